// The five tests of one combination, branch-free over the settings as stored.
#pragma once

#include <array>
#include <cstdint>

#include "filter/settings.hpp"

#if defined(__SSE2__) && !defined(BROVANTA_PORTABLE)
#include <emmintrin.h>
#define BROVANTA_FILTER_SSE2 1
#endif

namespace brovanta::filter {

// ---- Run patterns -------------------------------------------------------
//
// A combination of N numbers has N - 1 neighbour steps. The set of steps that
// break a run (anything but +1) is an (N - 1)-bit mask, and it alone decides
// the run pattern. The pattern numbers (partitions of N, longest run first, in
// ascending lexicographic order) are worked out here at compile time, so a call
// needs one table lookup instead of measuring, sorting and matching lengths.

namespace detail {

// Immediate functions: the tables exist only as constants, and no code of
// their builders in any build. The helpers are lambdas, evaluated with the
// builder (clang 14 refuses a consteval helper called with a loop variable).
template <int N>
consteval std::array<std::uint8_t, (1u << (N - 1))> make_pattern_table() {
    // A mask's run lengths, non-increasing and zero-padded.
    using Runs = std::array<int, N>;
    const auto runs_of_break_mask = [](unsigned mask) {
        Runs r{};
        int count = 0;
        int current = 1;
        for (int i = 0; i < N - 1; ++i) {
            if ((mask >> i) & 1u) {
                r[count++] = current;
                current = 1;
            } else {
                ++current;
            }
        }
        r[count] = current;
        for (int i = 0; i < N; ++i)  // insertion sort, descending
            for (int j = i; j > 0 && r[j] > r[j - 1]; --j) {
                const int t = r[j];
                r[j] = r[j - 1];
                r[j - 1] = t;
            }
        return r;
    };
    const auto compare_runs = [](const Runs& a, const Runs& b) {
        for (int i = 0; i < N; ++i)
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        return 0;
    };
    constexpr unsigned masks = 1u << (N - 1);
    // The distinct patterns first (at most 15), then each mask's rank among
    // them: cheap enough for every compiler's constant-evaluation budget.
    std::array<Runs, masks> distinct{};
    unsigned count = 0;
    for (unsigned m = 0; m < masks; ++m) {
        const Runs r = runs_of_break_mask(m);
        bool seen = false;
        for (unsigned d = 0; d < count; ++d) seen = seen || compare_runs(distinct[d], r) == 0;
        if (!seen) distinct[count++] = r;
    }
    std::array<std::uint8_t, masks> table{};
    for (unsigned m = 0; m < masks; ++m) {
        const Runs r = runs_of_break_mask(m);
        int smaller = 0;
        for (unsigned d = 0; d < count; ++d) smaller += compare_runs(distinct[d], r) < 0 ? 1 : 0;
        table[m] = static_cast<std::uint8_t>(smaller + 1);
    }
    return table;
}

}  // namespace detail

template <int N>
inline constexpr auto kRunPattern = detail::make_pattern_table<N>();

// The tables must reproduce the documented numbering, e.g. for six numbers
// "3,2,1" is pattern 6 and "4,2" pattern 9.
static_assert(kRunPattern<5>[0b1111] == 1 && kRunPattern<5>[0b0000] == 7);
static_assert(kRunPattern<5>[0b0010] == 5 && kRunPattern<5>[0b1001] == 4);
static_assert(kRunPattern<6>[0b11111] == 1 && kRunPattern<6>[0b00000] == 11);
static_assert(kRunPattern<6>[0b10100] == 6 && kRunPattern<6>[0b01011] == 3 && kRunPattern<6>[0b00100] == 7);
static_assert(kRunPattern<6>[0b01010] == 4 && kRunPattern<6>[0b01000] == 9);
static_assert(kRunPattern<7>[0b111111] == 1 && kRunPattern<7>[0b000000] == 15);
static_assert(kRunPattern<7>[0b110100] == 6 && kRunPattern<7>[0b011010] == 4 && kRunPattern<7>[0b000010] == 13);
static_assert(kRunPattern<7>[0b001000] == 11 && kRunPattern<7>[0b010101] == 4);

// Bit tables indexed by 8-bit lane masks (bit i for number i; bits of lanes
// beyond the combination ignored), each giving the one class bit to test.

// 1 << (N - count): the class of "N minus how many lanes are set". The even
// count is N minus the odd numbers, the low count N minus the high numbers.
template <int N>
consteval std::array<std::uint16_t, 256> make_count_bits() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned m = 0; m < 256; ++m) {
        int set = 0;
        for (int i = 0; i < N; ++i) set += (m >> i) & 1u;
        t[m] = static_cast<std::uint16_t>(1u << (N - set));
    }
    return t;
}

// 1 << pattern, from the mask of neighbour steps that continue a run
// (bit i: number i + 1 is number i plus one).
template <int N>
consteval std::array<std::uint16_t, 256> make_pattern_bits() {
    std::array<std::uint16_t, 256> t{};
    constexpr unsigned steps = (1u << (N - 1)) - 1u;
    for (unsigned m = 0; m < 256; ++m) t[m] = static_cast<std::uint16_t>(1u << kRunPattern<N>[~m & steps]);
    return t;
}

template <int N>
inline constexpr auto kCountBit = make_count_bits<N>();
template <int N>
inline constexpr auto kPatternBit = make_pattern_bits<N>();

// ---- The judgement ---------------------------------------------------------
//
// The tests are independent of their order (a class can only reject), so a
// combination passes when no switched-on test finds it in a forbidden class.
// Every test is evaluated without early exits, which keeps the call free of
// data-dependent branches.
//
// Both range tests use one mask per measure x: bit i is x > b_i, except that
// bit 0 is x >= b_0, the closed lower end of range 1, found by comparing
// x + 1 > b_0. That cannot overflow: a sum is at most 7 * 255 and a span lies
// within -255..255.

// Range bits from such a mask: bit k (k = 1..7) set when range k,
// b(k-1) < x <= b(k), or b0 <= x <= b1 for k = 1, contains x. Works on two
// 8-bit groups at once.
constexpr unsigned ranges_from(unsigned above) noexcept {
    return (above << 1) & ~above & 0xFEFEu;
}

#if BROVANTA_FILTER_SSE2

// `a` holds the raw arguments: only their low 8 bits are numbers.
//
// Straight-line code: every test is computed, and a test that is switched off
// simply has no forbidden class. The switches become byte masks over the flag
// groups, so no branch depends on the settings or on the numbers.
template <int N>
inline bool passes(const FilterSettings& s, const std::array<std::uint32_t, N>& a) noexcept {
    static_assert(N >= 5 && N <= 7);
    const __m128i zero = _mm_setzero_si128();

    // The numbers as 16-bit lanes 0..N-1, the rest zero.
    const auto lane = [&a](int i) { return static_cast<short>(i < N ? a[static_cast<unsigned>(i) % N] : 0u); };
    __m128i v = _mm_setr_epi16(lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), 0);
    v = _mm_and_si128(v, _mm_setr_epi16(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, N >= 6 ? 0xFF : 0, N >= 7 ? 0xFF : 0, 0));

    // Switch i off -> byte i is 0xFF; spread to whole flag groups.
    const __m128i off = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.switches.data())), zero);
    const __m128i off16 = _mm_unpacklo_epi8(off, off);
    const __m128i off32 = _mm_unpacklo_epi16(off16, off16);   // parity, sum, high/low, span
    const __m128i off_run = _mm_shuffle_epi32(_mm_unpackhi_epi16(off16, off16), 0x00);
    // Forbidden (flag 0) and switched on: even counts 0..7 | sum ranges
    // (bits 9..15); low counts 0..7 | span ranges (bits 9..15); run patterns.
    const auto closed = [&zero](const std::uint8_t* flags, __m128i switched_off) {
        const __m128i f = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(flags)), zero);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(switched_off, f)));
    };
    const unsigned even_sum = closed(s.even_sum_flags.data(), _mm_shuffle_epi32(off32, 0x50));
    const unsigned low_span = closed(s.low_span_flags.data(), _mm_shuffle_epi32(off32, 0xFA));
    const unsigned runs = closed(s.run_pattern_allowed.data(), off_run);

    // Odd numbers by their low bit; high numbers against the limit, which
    // saturates to 16 bits without changing how it compares with 0..255.
    const __m128i limit32 = _mm_set1_epi32(s.high_low_limit);
    const __m128i odd = _mm_slli_epi16(v, 15);
    const __m128i high = _mm_cmpgt_epi16(v, _mm_packs_epi32(limit32, limit32));
    const auto lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(odd, high)));
    unsigned reject = (kCountBit<N>[lanes & 0xFFu] & even_sum) | (kCountBit<N>[lanes >> 8] & low_span);

    // Sum and span against their eight bounds in one mask (bits 0..7, 8..15).
    const __m128i floor_step = _mm_setr_epi32(1, 0, 0, 0);
    const __m128i sad = _mm_sad_epu8(v, zero);
    const __m128i xs = _mm_add_epi32(_mm_shuffle_epi32(sad, 0x88), _mm_shuffle_epi32(sad, 0x22));
    const std::int32_t span = static_cast<std::int32_t>(a[N - 1] & 0xFFu) - static_cast<std::int32_t>(a[0] & 0xFFu);
    const __m128i xd = _mm_set1_epi32(span);
    const auto* sum_bounds = reinterpret_cast<const __m128i*>(s.sum_bounds.data());
    const auto* span_bounds = reinterpret_cast<const __m128i*>(s.span_bounds.data());
    const __m128i above_sum = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_add_epi32(xs, floor_step), _mm_load_si128(sum_bounds)),
                                              _mm_cmpgt_epi32(xs, _mm_load_si128(sum_bounds + 1)));
    const __m128i above_span = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_add_epi32(xd, floor_step), _mm_load_si128(span_bounds)),
                                               _mm_cmpgt_epi32(xd, _mm_load_si128(span_bounds + 1)));
    const auto above = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(above_sum, above_span)));
    reject |= ranges_from(above) & ((even_sum >> 8) | (low_span & 0xFF00u));

    // Run steps: lane i is set when number i + 1 is number i plus one.
    const __m128i step = _mm_cmpeq_epi16(_mm_srli_si128(v, 2), _mm_add_epi16(v, _mm_set1_epi16(1)));
    const auto continues = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(step, zero)));
    reject |= kPatternBit<N>[continues] & runs;

    return reject == 0;
}

#else  // the plain C++ path, for targets without SSE2

inline unsigned forbidden_flags(const std::array<std::uint8_t, 16>& flags) noexcept {
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= static_cast<unsigned>(flags[i] == 0) << i;
    return m;
}

// The range mask of x against the eight bounds b (see ranges_from).
inline unsigned above_bounds(std::int32_t x, const std::array<std::int32_t, 8>& b) noexcept {
    unsigned above = static_cast<unsigned>(x + 1 > b[0]);
    for (unsigned i = 1; i < 8; ++i) above |= static_cast<unsigned>(x > b[i]) << i;
    return above;
}

template <int N>
inline bool passes(const FilterSettings& s, const std::array<std::uint32_t, N>& raw) noexcept {
    static_assert(N >= 5 && N <= 7);
    std::array<std::uint32_t, N> v{};
    for (int i = 0; i < N; ++i) v[i] = raw[i] & 0xFFu;
    // Forbidden classes: even counts | sum ranges, low counts | span ranges.
    const unsigned even_sum = forbidden_flags(s.even_sum_flags);
    const unsigned low_span = forbidden_flags(s.low_span_flags);
    unsigned reject = 0;
    if (s.parity_test_on()) {
        unsigned odd = 0;
        for (int i = 0; i < N; ++i) odd |= (v[i] & 1u) << i;
        reject |= kCountBit<N>[odd] & even_sum;
    }
    if (s.high_low_test_on()) {
        unsigned high = 0;
        for (int i = 0; i < N; ++i) high |= static_cast<unsigned>(static_cast<std::int32_t>(v[i]) > s.high_low_limit) << i;
        reject |= kCountBit<N>[high] & low_span;
    }
    if (s.sum_test_on() | s.span_test_on()) {
        std::int32_t sum = 0;
        for (int i = 0; i < N; ++i) sum += static_cast<std::int32_t>(v[i]);
        const std::int32_t span = static_cast<std::int32_t>(v[N - 1]) - static_cast<std::int32_t>(v[0]);
        const unsigned above = above_bounds(sum, s.sum_bounds) | above_bounds(span, s.span_bounds) << 8;
        const unsigned hits = ranges_from(above) & ((even_sum >> 8) | (low_span & 0xFF00u));
        if (s.sum_test_on()) reject |= hits & 0x00FFu;
        if (s.span_test_on()) reject |= hits & 0xFF00u;
    }
    if (s.run_test_on()) {
        unsigned continues = 0;
        for (int i = 0; i < N - 1; ++i) continues |= static_cast<unsigned>(v[i + 1] == v[i] + 1u) << i;
        reject |= kPatternBit<N>[continues] & forbidden_flags(s.run_pattern_allowed);
    }
    return reject == 0;
}

#endif

}  // namespace brovanta::filter
