// The filter settings record and its two loaders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brovanta::filter {

// The host's values exactly as they arrived, flags cut to 8 bits. The byte
// arrays are laid out in 16-byte groups so that one vector load and compare
// yields the forbidden classes of two tests at once; slot 0 of the 1-based
// range and pattern arrays is never written and stays 0.
struct FilterSettings {
    std::uint8_t ParityTestOn;
    std::uint8_t SumTestOn;
    std::uint8_t HighLowTestOn;
    std::uint8_t SpanTestOn;
    std::uint8_t RunTestOn;
    std::array<std::uint8_t, 5> ReservedFlags;  // entries 1..4

    alignas(16) std::array<std::uint8_t, 8> EvenCountAllowed;  // entries 0..7
    std::array<std::uint8_t, 8> SumRangeAllowed;               // entries 1..7
    std::array<std::uint8_t, 8> LowCountAllowed;               // entries 0..7
    std::array<std::uint8_t, 8> SpanRangeAllowed;              // entries 1..7
    std::array<std::uint8_t, 16> RunPatternAllowed;            // entries 1..15

    alignas(16) std::array<std::int32_t, 8> SumBounds;  // entries 0..7
    std::array<std::int32_t, 8> SpanBounds;             // entries 0..7
    std::int32_t HighLowLimit;
};

// The vector filter reads the five switches as one 8-byte load.
static_assert(offsetof(FilterSettings, RunTestOn) == offsetof(FilterSettings, ParityTestOn) + 4);
static_assert(offsetof(FilterSettings, ReservedFlags) + sizeof(FilterSettings::ReservedFlags) >=
              offsetof(FilterSettings, ParityTestOn) + 8);

constexpr std::uint8_t flag(std::int32_t argument) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(argument) & 0xFFu);
}

// Arguments 1..56 of the first loader, in host order.
using Part1Arguments = std::array<std::int32_t, 56>;
// Arguments 1..15 of the second loader.
using RunPatternArguments = std::array<std::int32_t, 15>;

// Writes every field the first loader owns and nothing else; no value is
// looked at, compared or normalised.
inline void load_part1(FilterSettings& s, const Part1Arguments& a) noexcept {
    // a[i - 1] is argument i.
    s.ParityTestOn = flag(a[0]);
    s.SumTestOn = flag(a[1]);
    s.HighLowTestOn = flag(a[2]);
    s.SpanTestOn = flag(a[3]);
    s.RunTestOn = flag(a[4]);
    for (int i = 1; i <= 4; ++i) s.ReservedFlags[i] = flag(a[4 + i]);
    for (int k = 0; k <= 7; ++k) s.EvenCountAllowed[k] = flag(a[9 + k]);
    for (int r = 1; r <= 7; ++r) s.SumRangeAllowed[r] = flag(a[16 + r]);
    for (int i = 0; i <= 7; ++i) s.SumBounds[i] = a[24 + i];
    for (int k = 0; k <= 7; ++k) s.LowCountAllowed[k] = flag(a[32 + k]);
    for (int r = 1; r <= 7; ++r) s.SpanRangeAllowed[r] = flag(a[39 + r]);
    for (int i = 0; i <= 7; ++i) s.SpanBounds[i] = a[47 + i];
    s.HighLowLimit = a[55];
}

inline void load_run_patterns(FilterSettings& s, const RunPatternArguments& a) noexcept {
    for (int p = 1; p <= 15; ++p) s.RunPatternAllowed[p] = flag(a[p - 1]);
}

}  // namespace brovanta::filter
