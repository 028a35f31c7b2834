// dSkrati5/6/7 against the step-by-step model on random settings and combinations drawn to hit the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/model.hpp"
#include "support/arguments.hpp"
#include "support/library.hpp"

namespace {

using brovanta::test::Library;

// A reproducible source: raw mt19937 words mapped by hand, so the same seed
// draws the same cases with every standard library.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : gen_(seed) {}
    std::uint32_t word() { return static_cast<std::uint32_t>(gen_()); }
    // 0 .. n-1
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((std::uint64_t{word()} * n) >> 32); }
    std::int32_t between(std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) +
                                         static_cast<std::int64_t>(below(static_cast<std::uint32_t>(
                                             static_cast<std::int64_t>(hi) - lo + 1))));
    }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    T pick(const T (&options)[N]) { return options[below(N)]; }

private:
    std::mt19937 gen_;
};

// A flag or a switch: the values that act alike and the ones that look alike.
std::int32_t draw_flag(Draw& d, std::uint32_t zero_percent) {
    if (d.chance(zero_percent)) return d.chance(70) ? 0 : static_cast<std::int32_t>(d.below(0x1000000) << 8);
    const std::int32_t set[] = {1, 2, 255, 257, -1, 0x7FFFFF01};
    return d.chance(60) ? d.pick(set) : static_cast<std::int32_t>(d.word() | 1u);
}

// Eight bounds for a measure whose typical values lie in lo..hi.
std::array<std::int32_t, 8> draw_bounds(Draw& d, std::int32_t lo, std::int32_t hi) {
    std::array<std::int32_t, 8> b{};
    const std::int32_t extremes[] = {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, -1, 0, 0x10000, -0x10000};
    switch (d.below(5)) {
        case 0:  // ascending over the typical values
        case 1:
            for (auto& v : b) v = d.between(lo, hi);
            std::sort(b.begin(), b.end());
            break;
        case 2:  // descending
            for (auto& v : b) v = d.between(lo, hi);
            std::sort(b.begin(), b.end(), [](std::int32_t x, std::int32_t y) { return x > y; });
            break;
        case 3:  // any order, negatives
            for (auto& v : b) v = d.between(lo - 300, hi);
            break;
        default:  // anything, with the extremes
            for (auto& v : b) v = d.chance(40) ? d.pick(extremes) : static_cast<std::int32_t>(d.word());
            break;
    }
    // Often open the ends wide.
    if (d.chance(20)) b[0] = INT_MIN;
    if (d.chance(20)) b[7] = INT_MAX;
    return b;
}

struct RandomSettings {
    std::array<std::int32_t, 56> one{};
    std::array<std::int32_t, 15> two{};
};

RandomSettings draw_settings(Draw& d) {
    RandomSettings s;
    brovanta::test::Arguments a;
    // How often a flag forbids its class varies from settings to settings, so
    // that every test gets to decide some combinations.
    const std::uint32_t forbid = d.pick({5u, 15u, 35u, 60u});
    for (int t = 0; t < 5; ++t) a.test_switch(t, draw_flag(d, 45));
    for (int i = 1; i <= 4; ++i) a.reserved(i, static_cast<std::int32_t>(d.word()));
    for (int k = 0; k <= 7; ++k) a.even(k, draw_flag(d, forbid));
    for (int r = 1; r <= 7; ++r) a.sum_flag(r, draw_flag(d, forbid));
    a.sum_bounds(draw_bounds(d, 0, d.chance(50) ? 350 : 1785));
    for (int k = 0; k <= 7; ++k) a.low(k, draw_flag(d, forbid));
    for (int r = 1; r <= 7; ++r) a.span_flag(r, draw_flag(d, forbid));
    a.span_bounds(draw_bounds(d, d.chance(30) ? -255 : 0, d.chance(50) ? 60 : 255));
    const std::int32_t limits[] = {-1, 0, 254, 255, 256, INT_MIN, INT_MAX, 0x10000 + 20, -0x10000 + 20, 32767, -32768};
    a.limit(d.chance(30) ? d.pick(limits) : d.chance(50) ? d.between(0, 255) : d.between(0, 60));
    s.one = a.a;
    for (auto& f : s.two) f = draw_flag(d, forbid);
    return s;
}

std::vector<std::int32_t> draw_combination(Draw& d, int n) {
    std::vector<std::int32_t> c(static_cast<std::size_t>(n));
    const std::int32_t top = d.chance(50) ? 49 : 255;
    switch (d.below(6)) {
        case 0:  // ascending, distinct
        case 1: {
            std::vector<std::int32_t> pool;
            while (pool.size() < c.size()) {
                const std::int32_t v = d.between(0, top);
                if (std::find(pool.begin(), pool.end(), v) == pool.end()) pool.push_back(v);
            }
            std::sort(pool.begin(), pool.end());
            c = pool;
            break;
        }
        case 2: {  // runs: steps of 1 mostly
            std::int32_t v = d.between(0, 255);
            for (auto& x : c) {
                x = v & 0xFF;
                v += d.chance(65) ? 1 : d.between(0, 4);
            }
            break;
        }
        case 3:  // any order, repeats
            for (auto& x : c) x = d.between(0, top);
            break;
        case 4: {  // the ends of the number range
            const std::int32_t ends[] = {0, 1, 2, 253, 254, 255};
            for (auto& x : c) x = d.pick(ends);
            if (d.chance(50)) std::sort(c.begin(), c.end());
            break;
        }
        default:  // descending
            for (auto& x : c) x = d.between(0, top);
            std::sort(c.begin(), c.end(), [](std::int32_t x, std::int32_t y) { return x > y; });
            break;
    }
    // High bits that must not count.
    if (d.chance(20))
        for (auto& x : c)
            if (d.chance(50)) x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) | (d.word() & 0xFFFFFF00u));
    return c;
}

std::string describe(const RandomSettings& s, const std::vector<std::int32_t>& c) {
    std::ostringstream o;
    o << "GetParameters1(";
    for (std::size_t i = 0; i < s.one.size(); ++i) o << (i ? ", " : "") << s.one[i];
    o << ")\nGetParameters2(";
    for (std::size_t i = 0; i < s.two.size(); ++i) o << (i ? ", " : "") << s.two[i];
    o << ")\ndSkrati" << c.size() << '(';
    for (std::size_t i = 0; i < c.size(); ++i) o << (i ? ", " : "") << c[i];
    o << ')';
    return o.str();
}

TEST(DifferentialFilter, MatchesTheModel) {
    constexpr std::uint32_t kSeeds[] = {20240601u, 7u};
    constexpr int kSettingsPerSeed = 1000;
    constexpr int kCombinationsPerSize = 200;

    Library lib;
    const auto& api = lib.api();
    const auto start = std::chrono::steady_clock::now();
    long calls = 0, mismatches = 0, passes = 0;
    for (std::uint32_t seed : kSeeds) {
        Draw d(seed);
        for (int round = 0; round < kSettingsPerSeed; ++round) {
            const RandomSettings s = draw_settings(d);
            brovanta::model::Filter model;
            model.load_counts_and_ranges(s.one);
            model.load_run_patterns(s.two);
            api.load_counts_and_ranges(s.one);
            api.load_run_patterns(s.two);
            for (int n = 5; n <= 7; ++n)
                for (int k = 0; k < kCombinationsPerSize; ++k) {
                    const std::vector<std::int32_t> c = draw_combination(d, n);
                    const std::int32_t expected = model.judge(c) ? 1 : 0;
                    const std::int32_t got = api.judge(c);
                    ++calls;
                    passes += got == 1;
                    if (got != expected && ++mismatches <= 5)
                        ADD_FAILURE() << "seed " << seed << ", settings " << round << ": library " << got
                                      << ", model " << expected << "\n" << describe(s, c);
                }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld judgements, %ld passed, %ld mismatches, %.2f s\n", calls, passes, mismatches, seconds);
    EXPECT_EQ(mismatches, 0);
    // Both answers must be common, or the draw tests little.
    EXPECT_GT(passes, calls / 10);
    EXPECT_LT(passes, calls - calls / 10);
}

}  // namespace
