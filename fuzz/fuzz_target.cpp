// The libFuzzer entry point: every input is one differential run.
#include <cstddef>
#include <cstdint>

#include "harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brovanta::fuzz::run_one(data, size);
    return 0;
}
