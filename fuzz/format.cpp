// The row generator of AppendCombinations, apart from the harness so that the fuzzer does not trace its loops.
//
// An input's AppendCombinations appends up to thousands of rows; the
// generator's loop bounds, compared on every row, took 2 % of the in-process
// fuzzer's time in the comparison tracer and hold no value an input must guess
// (the count, range and k that the input gives are read by the harness).
#include "format.hpp"

namespace brovanta::fuzz {

std::array<std::int32_t, 7> Combinations::next() {
    std::array<std::int32_t, 7> row{};
    for (int p = 0; p < 7; ++p) row[p] = p < k_ ? (first_ + index_[p]) & 0xFF : pad_;
    int p = k_ - 1;
    while (p >= 0 && index_[p] == range_ - k_ + p) --p;
    if (p < 0) {
        restart();
    } else {
        ++index_[p];
        for (int q = p + 1; q < k_; ++q) index_[q] = index_[q - 1] + 1;
    }
    return row;
}

void Combinations::restart() {
    for (int p = 0; p < k_; ++p) index_[p] = p;
}

}  // namespace brovanta::fuzz
