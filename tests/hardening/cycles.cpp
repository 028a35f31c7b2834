// Host that loads, uses and unloads the library over and over, checking that every load starts from zero.
//
// Usage: hardening_cycles [cycles]. Each cycle leaves the library in a state
// that differs from the zero state in every group (settings that reject
// everything, a filled store), so a load that inherited anything from an
// earlier one shows it in its very first answers.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "reference/model.hpp"
#include "support/library.hpp"

namespace {

using brovanta::Api;
using brovanta::test::Library;

[[noreturn]] void fail(long cycle, const char* what) {
    std::fprintf(stderr, "cycle %ld: %s\n", cycle, what);
    std::exit(1);
}

// The library's answers right after a load must be those of the zero state.
void check_zero_state(const Api& api, long cycle) {
    if (api.dSkrati5(2, 4, 6, 8, 10) != 1 || api.dSkrati6(1, 2, 3, 4, 5, 6) != 1 ||
        api.dSkrati7(0, 1, 2, 3, 4, 5, 255) != 1)
        fail(cycle, "a test rejected a combination before any settings were loaded");
    if (api.Optimizacija() != 1) fail(cycle, "Optimizacija did not return 1 before any sizing");
    // An append before any sizing finds no room; a sizing then adds rows of
    // zeros, which all match one another. Rows inherited from the last cycle
    // (see use()) would make row 2 the best instead.
    api.NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 7);
    api.GetParametersOpt(3, 7, 6);
    if (api.Optimizacija() != 1) fail(cycle, "a fresh store did not hold rows of zeros");
}

// Loads settings, sizes, fills and scores a store whose size varies by cycle,
// and checks every answer against the model.
void use(const Api& api, long cycle) {
    brovanta::model::Filter filter;
    std::array<std::int32_t, 56> settings{};
    settings[0] = 1;  // parity on, every even count forbidden: everything is rejected
    settings[4] = static_cast<std::int32_t>(cycle & 1);  // run test on in odd cycles, with no patterns
    api.load_counts_and_ranges(settings);
    filter.load_counts_and_ranges(settings);
    const std::array<std::int32_t, 7> combination{3, 8, 13, 20, 21, 22, 40};
    if (api.dSkrati7(3, 8, 13, 20, 21, 22, 40) != (filter.judge(combination.data(), 7) ? 1 : 0))
        fail(cycle, "dSkrati7 differs from the model");

    brovanta::model::Store store;
    const std::int32_t rows = 3 + static_cast<std::int32_t>(cycle % 61);
    api.GetParametersOpt(rows, 7, 6);
    store.size(rows, 7, 6);
    for (std::int32_t r = 1; r <= rows; ++r) {
        std::array<std::int32_t, 7> row{};
        for (std::int32_t p = 0; p < 7; ++p)
            row[static_cast<std::size_t>(p)] = r == 1 ? 1 + p : r <= 3 ? 10 + p : (r * 7 + p * 13 + static_cast<std::int32_t>(cycle)) % 45;
        api.append(row);
        store.append(row);
    }
    if (api.Optimizacija() != store.score()) fail(cycle, "Optimizacija differs from the model");
    // Every fourth cycle the store is emptied before the unload, the others
    // unload with both arrays allocated, grown once more in every other cycle.
    if (cycle % 4 == 3)
        api.GetParametersOpt(-1, 7, 6);
    else if (cycle % 2 == 1)
        api.GetParametersOpt(rows + 100, 7, 6);
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (cycles <= 0) fail(0, "the number of cycles must be positive");
    for (long cycle = 0; cycle < cycles; ++cycle) {
        {
            Library library;
            check_zero_state(library.api(), cycle);
            use(library.api(), cycle);
        }
        if (Library::is_resident()) fail(cycle, "the library is still mapped after it was unloaded");
    }
    std::printf("%ld load/unload cycles: every load started from the zero state, every unload unmapped the library\n",
                cycles);
    return 0;
}
