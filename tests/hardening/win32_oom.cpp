// Host for 32-bit Windows: a sizing whose byte count does not fit 32 bits must end the process, never wrap.
//
// Usage: hardening_win32_oom <rows>. Run through expect_fatal.cmake, which
// passes only if the process ends with a non-zero status and the library's
// message on stderr. Returning here means the byte count wrapped into a small
// allocation and the library went on with a store far smaller than asked for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/library.hpp"

int main(int argc, char** argv) {
    const auto rows = static_cast<std::int32_t>(argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2147483647L);
    brovanta::test::Library library;
    const auto& api = library.api();
    api.GetParametersOpt(rows, 7, 2);
    api.NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 7);
    std::printf("GetParametersOpt(%ld, 7, 2) returned, Optimizacija() = %ld\n", static_cast<long>(rows),
                static_cast<long>(api.Optimizacija()));
    return 0;
}
