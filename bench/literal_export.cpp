// The literal step-by-step filter behind the same kind of export as the library's, for a fair benchmark.
#include <array>
#include <cstdint>

#include "reference/model.hpp"

namespace {
brovanta::model::Filter g_model;
}

#define LITERAL_API extern "C" __attribute__((visibility("default")))

LITERAL_API void literal_load(const std::int32_t* counts_and_ranges, const std::int32_t* runs) {
    std::array<std::int32_t, 56> a{};
    std::array<std::int32_t, 15> r{};
    for (int i = 0; i < 56; ++i) a[i] = counts_and_ranges[i];
    for (int i = 0; i < 15; ++i) r[i] = runs[i];
    g_model.load_counts_and_ranges(a);
    g_model.load_run_patterns(r);
}

LITERAL_API std::int32_t dSkrati6(std::int32_t n1, std::int32_t n2, std::int32_t n3, std::int32_t n4,
                                  std::int32_t n5, std::int32_t n6) {
    const std::int32_t v[6] = {n1, n2, n3, n4, n5, n6};
    return g_model.judge(v, 6) ? 1 : 0;
}
