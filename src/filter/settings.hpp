// The filter settings record and its two loaders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brovanta::filter {

// The host's values exactly as they arrived, flags cut to 8 bits. Flags that
// the vector filter compares together share one aligned array, so each vector
// load reads one member only: the eight-byte switch block, and one 16-byte
// block per pair of tests (counts 0..7 in bytes 0..7, ranges 1..7 in bytes
// 9..15). The named accessors are the only way in. Byte 8 of the pair blocks,
// slot 0 of the run patterns and bytes 5..7 of the switches are never written
// and stay 0.
struct FilterSettings {
    alignas(8) std::array<std::uint8_t, 8> switches;           // parity, sum, high/low, span, run
    std::array<std::uint8_t, 5> reserved_flags;                // entries 1..4
    alignas(16) std::array<std::uint8_t, 16> even_sum_flags;   // even counts, sum ranges
    alignas(16) std::array<std::uint8_t, 16> low_span_flags;   // low counts, span ranges
    alignas(16) std::array<std::uint8_t, 16> run_pattern_allowed;  // entries 1..15
    alignas(16) std::array<std::int32_t, 8> sum_bounds;        // entries 0..7
    alignas(16) std::array<std::int32_t, 8> span_bounds;       // entries 0..7
    std::int32_t high_low_limit;

    static constexpr std::size_t kRangeOffset = 8;  // range r sits in byte 8 + r of a pair block

    constexpr std::uint8_t parity_test_on() const noexcept { return switches[0]; }
    constexpr std::uint8_t sum_test_on() const noexcept { return switches[1]; }
    constexpr std::uint8_t high_low_test_on() const noexcept { return switches[2]; }
    constexpr std::uint8_t span_test_on() const noexcept { return switches[3]; }
    constexpr std::uint8_t run_test_on() const noexcept { return switches[4]; }
    constexpr std::uint8_t& even_count_allowed(std::size_t k) noexcept { return even_sum_flags[k]; }
    constexpr std::uint8_t& sum_range_allowed(std::size_t r) noexcept { return even_sum_flags[kRangeOffset + r]; }
    constexpr std::uint8_t& low_count_allowed(std::size_t k) noexcept { return low_span_flags[k]; }
    constexpr std::uint8_t& span_range_allowed(std::size_t r) noexcept { return low_span_flags[kRangeOffset + r]; }
};

constexpr std::uint8_t flag(std::int32_t argument) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(argument) & 0xFFu);
}

// GetParameters1's arguments 1..56, in host order: the five switches and the
// classes, bounds and limit of the count and range tests.
using CountAndRangeArguments = std::array<std::int32_t, 56>;
// GetParameters2's arguments 1..15: the allowed run patterns.
using RunPatternArguments = std::array<std::int32_t, 15>;

// Writes every field the first loader owns and nothing else; no value is
// looked at, compared or normalised.
inline void load_counts_and_ranges(FilterSettings& s, const CountAndRangeArguments& a) noexcept {
    // a[i - 1] is argument i.
    for (std::size_t i = 0; i < 5; ++i) s.switches[i] = flag(a[i]);
    for (std::size_t i = 1; i <= 4; ++i) s.reserved_flags[i] = flag(a[4 + i]);
    for (std::size_t k = 0; k <= 7; ++k) s.even_count_allowed(k) = flag(a[9 + k]);
    for (std::size_t r = 1; r <= 7; ++r) s.sum_range_allowed(r) = flag(a[16 + r]);
    for (std::size_t i = 0; i <= 7; ++i) s.sum_bounds[i] = a[24 + i];
    for (std::size_t k = 0; k <= 7; ++k) s.low_count_allowed(k) = flag(a[32 + k]);
    for (std::size_t r = 1; r <= 7; ++r) s.span_range_allowed(r) = flag(a[39 + r]);
    for (std::size_t i = 0; i <= 7; ++i) s.span_bounds[i] = a[47 + i];
    s.high_low_limit = a[55];
}

inline void load_run_patterns(FilterSettings& s, const RunPatternArguments& a) noexcept {
    for (std::size_t p = 1; p <= 15; ++p) s.run_pattern_allowed[p] = flag(a[p - 1]);
}

}  // namespace brovanta::filter
