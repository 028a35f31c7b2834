// The combination filter, case by case: switches, flag values, the five tests' classes and the range rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/arguments.hpp"
#include "support/filter_cases.hpp"
#include "support/library.hpp"

namespace {

using brovanta::Api;
using brovanta::test::Library;
using Combo = std::vector<std::int32_t>;

using Settings = brovanta::test::Arguments;
using brovanta::test::kEverythingInRange1;
using brovanta::test::run_flags;

std::string show(const Combo& c) {
    std::ostringstream s;
    s << '(';
    for (std::size_t i = 0; i < c.size(); ++i) s << (i ? ", " : "") << c[i];
    s << ')';
    return s.str();
}

// A few combinations of every size, ordinary and odd ones.
const std::vector<Combo>& sample_combinations() {
    static const std::vector<Combo> c = {
        {1, 2, 3, 4, 5},         {2, 4, 6, 8, 10},          {0, 0, 0, 0, 0},
        {255, 254, 3, 9, 1},     {11, 23, 35, 40, 49},      {1, 2, 3, 4, 5, 6},
        {2, 4, 6, 8, 10, 12},    {7, 7, 8, 9, 9, 10},       {200, 210, 220, 230, 240, 250},
        {1, 2, 3, 4, 5, 6, 7},   {1, 3, 5, 7, 9, 11, 13},   {0, 1, 2, 250, 251, 254, 255},
        {40, 30, 20, 10, 5, 3, 1},
    };
    return c;
}

class Filter : public ::testing::Test {
public:
    Library lib;
    const Api& api = lib.api();

    void load(const Settings& s, const std::array<std::int32_t, 15>& runs = run_flags(1)) {
        api.load_counts_and_ranges(s.a);
        api.load_run_patterns(runs);
    }
    std::int32_t judge(const Combo& c) const { return api.judge(c); }

    // The sample combinations' answers under what is loaded now. Both answers
    // must occur, or a change of settings could not show.
    std::vector<std::int32_t> sample_answers() const {
        std::vector<std::int32_t> answers;
        for (const Combo& c : sample_combinations()) answers.push_back(judge(c));
        EXPECT_NE(std::count(answers.begin(), answers.end(), 0), 0) << "no sample combination is rejected";
        EXPECT_NE(std::count(answers.begin(), answers.end(), 1), 0) << "no sample combination passes";
        return answers;
    }
    void expect_sample_answers(const std::vector<std::int32_t>& expected, const std::string& after) const {
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(judge(sample_combinations()[i]), expected[i]) << after << ", " << show(sample_combinations()[i]);
    }
};

TEST_F(Filter, NothingLoadedPassesEverything) {
    for (const Combo& c : sample_combinations()) EXPECT_EQ(judge(c), 1) << show(c);
    EXPECT_EQ(api.dSkrati5(-1, INT_MIN, INT_MAX, 256, 0x7FFFFF00), 1);
    EXPECT_EQ(api.dSkrati7(300, 300, 300, 300, 300, 300, 300), 1);
}

TEST_F(Filter, SwitchesAndAllowedFlagsUseTheirLowEightBits) {
    struct Value {
        std::int32_t raw;
        bool set;  // acts as on / allowed
    };
    const Value values[] = {{0, false},         {1, true},   {2, true},          {255, true},
                            {256, false},       {257, true}, {512, false},       {-1, true},
                            {INT_MIN, false},   {0x7FFFFF01, true}, {-256, false}};

    // Each test with every one of its classes forbidden: it rejects every
    // combination exactly when its switch is on.
    for (const Value& v : values) {
        for (int test = 0; test < 5; ++test) {
            Settings s;
            s.sum_bounds(kEverythingInRange1).span_bounds(kEverythingInRange1).limit(100);
            s.test_switch(test, v.raw);
            load(s, run_flags(0));
            for (const Combo& c : sample_combinations())
                EXPECT_EQ(judge(c), v.set ? 0 : 1) << "switch " << test + 1 << " = " << v.raw << ", " << show(c);
        }
    }

    // One class of each test given the value, every other class allowed, all
    // five tests on: the combination is rejected exactly when the value acts as 0.
    // 1, 2, 3, 4, 5: two even numbers, sum 15 in range 1, five low numbers
    // under limit 100, span 4 in range 1, run pattern 7 (all five consecutive).
    const Combo c{1, 2, 3, 4, 5};
    for (const Value& v : values) {
        for (int test = 0; test < 5; ++test) {
            Settings s;
            s.parity(1).sum(1).highlow(1).span(1).run(1).all_even(1).all_low(1).all_sum_flags(1).all_span_flags(1);
            s.sum_bounds(kEverythingInRange1).span_bounds(kEverythingInRange1).limit(100);
            std::array<std::int32_t, 15> runs = run_flags(1);
            switch (test) {
                case 0: s.even(2, v.raw); break;
                case 1: s.sum_flag(1, v.raw); break;
                case 2: s.low(5, v.raw); break;
                case 3: s.span_flag(1, v.raw); break;
                default: runs[6] = v.raw; break;
            }
            load(s, runs);
            EXPECT_EQ(judge(c), v.set ? 1 : 0) << "flag of test " << test + 1 << " = " << v.raw;
        }
    }
}

// Forbidding one class at a time: only the class that holds the measure
// rejects, and count classes above the combination's size never do.
struct CountCase {
    Combo numbers;
    std::int32_t limit;  // for the low count only
    int expected;        // the class: even count or low count
};

// The even-count test (parity) or the high/low test, on, with every class
// allowed except those `forbid` names.
template <typename Forbid>
Settings count_test(bool parity, std::int32_t limit, Forbid forbid) {
    Settings s = parity ? Settings{}.parity(1).all_even(1) : Settings{}.highlow(1).all_low(1).limit(limit);
    for (int k = 0; k <= 7; ++k)
        if (forbid(k)) parity ? s.even(k, 0) : s.low(k, 0);
    return s;
}

void expect_count_class(Filter& f, bool parity, const CountCase& t) {
    const int n = static_cast<int>(t.numbers.size());
    for (int k = 0; k <= 7; ++k) {
        f.load(count_test(parity, t.limit, [k](int c) { return c == k; }));
        EXPECT_EQ(f.judge(t.numbers), k == t.expected ? 0 : 1)
            << show(t.numbers) << ", limit " << t.limit << ", entry " << k << " forbidden";
    }
    // Only the entries a size can reach are read.
    f.load(count_test(parity, t.limit, [n](int c) { return c > n; }));
    EXPECT_EQ(f.judge(t.numbers), 1) << show(t.numbers) << ", entries above " << n << " forbidden";
}

TEST_F(Filter, EvenCountSelectsExactlyOneClass) {
    const CountCase cases[] = {
        {{1, 3, 5, 7, 9}, 0, 0},
        {{0, 2, 4, 6, 8}, 0, 5},
        {{2, 4, 6, 8, 10}, 0, 5},
        {{1, 2, 3, 4, 5}, 0, 2},
        {{2, 4, 6, 8, 10, 12}, 0, 6},
        {{1, 2, 3, 4, 5, 6}, 0, 3},
        {{1, 3, 5, 7, 9, 11}, 0, 0},
        {{2, 4, 6, 8, 10, 12, 14}, 0, 7},
        {{1, 2, 3, 4, 5, 6, 7}, 0, 3},
        {{0, 1, 2, 250, 251, 254, 255}, 0, 4},
        {{2, 2, 2, 3, 3}, 0, 3},              // repeats count every time
        {{9, 4, 255, 0, 7, 6}, 0, 3},         // order does not matter
        {{261, 256, 258, 259, 263}, 0, 2},    // 5, 0, 2, 3, 7
        {{-1, -2, -3, -4, -5, -6, -7}, 0, 3}, // 255, 254, ... 249
    };
    for (const CountCase& t : cases) expect_count_class(*this, true, t);
    // The same entry means the same count for every size.
    load(Settings{}.parity(1).all_even(1).even(6, 0).even(7, 0));
    EXPECT_EQ(api.dSkrati5(2, 4, 6, 8, 10), 1);
    EXPECT_EQ(api.dSkrati6(2, 4, 6, 8, 10, 12), 0);
}

TEST_F(Filter, LowCountSelectsExactlyOneClass) {
    const CountCase cases[] = {
        {{1, 2, 3, 4, 5}, 20, 5},
        {{1, 2, 3, 4, 20}, 20, 5},        // equal to the limit is low
        {{1, 2, 3, 4, 21}, 20, 4},
        {{1, 2, 3, 4, 5, 21}, 20, 5},
        {{1, 2, 3, 4, 5, 21, 22}, 20, 5},
        {{1, 2, 3, 4, 21, 22, 23}, 20, 4},
        {{5, 10, 30, 31, 40}, 30, 3},
        {{0, 1, 2, 3, 255}, -1, 0},       // everything above -1
        {{0, 0, 0, 0, 0, 0}, -1, 0},
        {{0, 0, 0, 0, 0, 0}, 0, 6},
        {{0, 100, 200, 254, 255}, 254, 4},
        {{0, 100, 200, 254, 255, 255, 255}, 255, 7},
        {{0, 100, 200, 254, 255, 255}, 256, 6},
        {{250, 251, 252, 253, 254, 255}, INT_MAX, 6},
        {{0, 1, 2, 3, 4, 5, 6}, INT_MIN, 0},
        // Limits past 8 and 16 bits compare as full 32-bit values.
        {{10, 20, 30, 40, 50}, 256 + 20, 5},
        {{10, 20, 30, 40, 50}, 0x10000 + 5, 5},
        {{10, 20, 30, 40, 50, 60, 70}, -0x10000 + 25, 0},
        {{10, 20, 30, 40, 50, 60, 70}, 32767, 7},
        {{10, 20, 30, 40, 50, 60, 70}, -32768, 0},
        // Numbers count by their low 8 bits: 261 is 5, -1 is 255.
        {{1, 2, 3, 4, 261}, 20, 5},
        {{1, 2, 3, -1, 25 + 512}, 20, 3},
    };
    for (const CountCase& t : cases) expect_count_class(*this, false, t);
}

// The range rule, for the sum and for the span: which of the seven ranges hold
// a value. Every range is forbidden alone, then all of them together.
struct RangeCase {
    std::array<std::int32_t, 8> bounds;
    std::int32_t value;
    std::set<int> ranges;
};

const std::vector<RangeCase>& shared_range_cases() {
    static const std::vector<RangeCase> cases = {
        // Ascending: range 1 closed at both ends, the others open below.
        {{100, 120, 140, 160, 180, 200, 220, 240}, 99, {}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 100, {1}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 120, {1}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 121, {2}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 140, {2}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 141, {3}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 200, {5}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 221, {7}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 240, {7}},
        {{100, 120, 140, 160, 180, 200, 220, 240}, 241, {}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 9, {}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 10, {1}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 20, {1}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 21, {2}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 50, {7}},
        {{10, 20, 25, 30, 35, 40, 45, 50}, 51, {}},
        // A range of one value, and equal bounds.
        {{60, 60, 70, 80, 90, 100, 110, 120}, 60, {1}},
        {{60, 60, 60, 60, 60, 60, 60, 61}, 61, {7}},
        {{60, 60, 60, 60, 60, 60, 60, 61}, 60, {1}},
        {{60, 60, 60, 60, 60, 60, 60, 60}, 59, {}},
        // Extreme bounds.
        {{INT_MIN, 150, 160, 170, 180, 190, 200, 210}, 0, {1}},
        {{INT_MIN, 150, 160, 170, 180, 190, 200, 210}, 150, {1}},
        {{0, 10, 20, 30, 40, 50, 60, INT_MAX}, 255, {7}},
        {{0, 10, 20, 30, 40, 50, 60, INT_MAX}, 60, {6}},
        {{INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 37, {1}},
        {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX}, 0, {7}},
        {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}, 5, {}},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 5, {}},
        {{INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN}, 5, {2, 4, 6}},
        {{INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX}, 5, {1, 3, 5, 7}},
        // Bounds past 16 bits compare in full.
        {{0, 0x10000 + 10, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000}, 100, {1}},
        {{-0x10000 + 5, 10, 20, 30, 40, 50, 60, 70}, 4, {1}},
        // Not ascending: empty ranges, and ranges that are not neighbours overlap.
        {{0, 100, 50, 150, 200, 250, 300, 350}, 75, {1, 3}},
        {{0, 100, 50, 150, 200, 250, 300, 350}, 100, {1, 3}},
        {{0, 100, 50, 150, 200, 250, 300, 350}, 50, {1}},
        {{0, 100, 50, 150, 200, 250, 300, 350}, 150, {3}},
        {{0, 100, 50, 150, 200, 250, 300, 350}, 151, {4}},
        {{350, 300, 250, 200, 150, 100, 50, 0}, 200, {}},
        {{0, 200, 5, 200, 5, 200, 5, 200}, 0, {1}},
        {{0, 200, 5, 200, 5, 200, 5, 200}, 6, {1, 3, 5, 7}},
        {{0, 200, 5, 200, 5, 200, 5, 200}, 5, {1}},
        {{0, 200, 5, 200, 5, 200, 5, 200}, 201, {}},
        {{100, 50, 0, 30, 20, 40, 10, 60}, 35, {5, 7}},
    };
    return cases;
}

// Spans below 0 come from combinations that descend.
const std::vector<RangeCase>& span_only_cases() {
    static const std::vector<RangeCase> cases = {
        {{10, 20, 25, 30, 35, 40, 45, 50}, -35, {}},
        {{-40, -30, 25, 30, 35, 40, 45, 50}, -35, {1}},
        {{-40, -30, 25, 30, 35, 40, 45, 50}, -30, {1}},
        {{-40, -30, 25, 30, 35, 40, 45, 50}, -29, {2}},
        {{-40, -30, 25, 30, 35, 40, 45, 50}, -41, {}},
        {{-255, -255, 0, 0, 0, 0, 0, 255}, -255, {1}},
        {{-255, -255, 0, 0, 0, 0, 0, 255}, -254, {2}},
        {{-255, -255, 0, 0, 0, 0, 0, 255}, 255, {7}},
        {{INT_MIN, -1, -1, -1, -1, -1, -1, -1}, -200, {1}},
        {{0, 200, -5, 200, -5, 200, -5, 200}, -3, {3, 5, 7}},
    };
    return cases;
}

// Sums above 255 per number need more numbers; the cases pick sizes that reach.
const std::vector<RangeCase>& sum_only_cases() {
    static const std::vector<RangeCase> cases = {
        {{0, 10, 20, 30, 40, 50, 60, INT_MAX}, 1275, {7}},
        {{1000, 1100, 1200, 1300, 1400, 1500, 1600, 1785}, 1785, {7}},
        {{1000, 1100, 1200, 1300, 1400, 1500, 1600, 1784}, 1785, {}},
        {{300, 500, 700, 900, 1100, 1300, 1500, 1700}, 501, {2}},
    };
    return cases;
}

// N numbers, smallest first, whose sum is x (0 <= x <= 255 * N).
Combo with_sum(int n, std::int32_t x) {
    Combo c(static_cast<std::size_t>(n), 0);
    for (int i = n - 1; i >= 0 && x > 0; --i) {
        const std::int32_t take = std::min<std::int32_t>(x, 255);
        c[static_cast<std::size_t>(i)] = take;
        x -= take;
    }
    std::sort(c.begin(), c.end());
    return c;
}

// N numbers whose last minus first is d (-255 <= d <= 255); the inner numbers
// repeat the first.
Combo with_span(int n, std::int32_t d) {
    const std::int32_t first = d >= 0 ? 0 : -d;
    Combo c(static_cast<std::size_t>(n), first);
    c.back() = first + d;
    return c;
}

void expect_ranges(Filter* f, bool sum_test, const RangeCase& t, const Combo& c) {
    const std::string where = std::string(sum_test ? "sum " : "span ") + std::to_string(t.value) + " of " + show(c);
    for (int r = 1; r <= 7; ++r) {
        Settings s;
        // The other test's bounds and flags are set so that mixing them up shows.
        if (sum_test)
            s.sum(1).all_sum_flags(1).sum_flag(r, 0).sum_bounds(t.bounds).span_bounds(kEverythingInRange1);
        else
            s.span(1).all_span_flags(1).span_flag(r, 0).span_bounds(t.bounds).sum_bounds(kEverythingInRange1);
        f->load(s);
        EXPECT_EQ(f->judge(c), t.ranges.count(r) ? 0 : 1) << where << ", range " << r << " forbidden";
    }
    Settings all;
    if (sum_test)
        all.sum(1).all_sum_flags(0).sum_bounds(t.bounds).all_span_flags(1);
    else
        all.span(1).all_span_flags(0).span_bounds(t.bounds).all_sum_flags(1);
    f->load(all);
    EXPECT_EQ(f->judge(c), t.ranges.empty() ? 1 : 0) << where << ", every range forbidden";
}

TEST_F(Filter, SumRangesFollowTheRangeRule) {
    std::vector<RangeCase> cases = shared_range_cases();
    for (const RangeCase& t : sum_only_cases()) cases.push_back(t);
    for (const RangeCase& t : cases)
        for (int n = 5; n <= 7; ++n)
            if (t.value >= 0 && t.value <= 255 * n) expect_ranges(this, true, t, with_sum(n, t.value));
    // A sum counts repeats and ignores the order.
    const RangeCase repeats{{0, 99, 100, 200, 300, 400, 500, 600}, 100, {2}};
    expect_ranges(this, true, repeats, Combo{20, 20, 20, 20, 20});
    expect_ranges(this, true, repeats, Combo{50, 0, 40, 0, 10, 0});
}

TEST_F(Filter, SpanRangesFollowTheRangeRule) {
    std::vector<RangeCase> cases = shared_range_cases();
    for (const RangeCase& t : span_only_cases()) cases.push_back(t);
    for (const RangeCase& t : cases)
        for (int n = 5; n <= 7; ++n)
            if (t.value >= -255 && t.value <= 255) expect_ranges(this, false, t, with_span(n, t.value));
    // The span is the last number minus the first, whatever lies between.
    const RangeCase inner{{10, 20, 25, 30, 35, 40, 45, 50}, 21, {2}};
    expect_ranges(this, false, inner, Combo{5, 255, 0, 100, 26});
    expect_ranges(this, false, inner, Combo{0, 1, 2, 3, 250, 255, 21});
    expect_ranges(this, false, RangeCase{{-40, -30, 25, 30, 35, 40, 45, 50}, -35, {1}}, Combo{40, 30, 20, 10, 5});
}

// Runs: the test's oracle is the literal list of patterns per size, each
// the sorted run lengths, numbered from 1 (typed once in tests/data/filter_cases.txt).
const std::vector<std::vector<int>>& patterns(int n) { return brovanta::test::filter_cases().patterns_of(n); }

int pattern_flag(int n, std::vector<int> lengths) {
    std::sort(lengths.begin(), lengths.end(), [](int x, int y) { return x > y; });
    const auto& list = patterns(n);
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k] == lengths) return static_cast<int>(k) + 1;
    return 0;
}

// The run flags, each forbidden alone: only the combination's own pattern
// rejects; flags above the size's count never do, alone or together.
void expect_pattern(Filter* f, const Combo& c, int expected) {
    const int n = static_cast<int>(c.size());
    const int flags = n == 5 ? 7 : n == 6 ? 11 : 15;
    for (int k = 1; k <= 15; ++k) {
        std::array<std::int32_t, 15> runs = run_flags(1);
        runs[static_cast<std::size_t>(k - 1)] = 0;
        f->load(Settings{}.run(1), runs);
        EXPECT_EQ(f->judge(c), k == expected ? 0 : 1) << show(c) << ", flag " << k << " forbidden";
    }
    std::array<std::int32_t, 15> only = run_flags(0);
    only[static_cast<std::size_t>(expected - 1)] = 1;
    for (int k = flags + 1; k <= 15; ++k) only[static_cast<std::size_t>(k - 1)] = 1;
    f->load(Settings{}.run(1), only);
    EXPECT_EQ(f->judge(c), 1) << show(c) << ", only its own pattern allowed";
    std::array<std::int32_t, 15> high = run_flags(1);
    for (int k = flags + 1; k <= 15; ++k) high[static_cast<std::size_t>(k - 1)] = 0;
    f->load(Settings{}.run(1), high);
    EXPECT_EQ(f->judge(c), 1) << show(c) << ", flags above " << flags << " forbidden";
}

TEST_F(Filter, RunPatternsOfWorkedCombinations) {
    struct Case {
        Combo numbers;
        int flag;
    };
    const Case cases[] = {
        {{1, 3, 5, 7, 9}, 1},
        {{5, 4, 3, 2, 1}, 1},                    // descending forms no run
        {{10, 11, 12, 13, 14}, 7},
        {{10, 11, 12, 13, 14, 15}, 11},
        {{10, 11, 12, 13, 14, 15, 16}, 15},
        {{1, 2, 3, 10, 11, 20, 30}, 6},
        {{1, 2, 3, 7, 9}, 4},                    // flag 4 differs by size
        {{1, 2, 4, 5, 7, 8}, 4},
        {{1, 2, 4, 5, 7, 8, 10}, 4},
        {{1, 5, 6, 7, 8, 9, 10}, 14},            // the longer run sorts first
        {{1, 2, 4, 5, 6}, 5},
        {{20, 21, 22, 23, 24, 25, 1}, 14},
        {{7, 7, 8, 9, 9, 10}, 6},                // a repeat starts a new run
        {{254, 255, 0, 1, 2}, 5},                // 255 then 0 is no step
        {{3, 9, 4, 20, 21, 30, 40}, 2},
        {{0, 1, 2, 3, 4}, 7},
        {{251, 252, 253, 254, 255}, 7},
        {{255, 0, 1, 2, 3, 4}, 10},
        {{5, 5, 5, 5, 5}, 1},
        {{9, 8, 7, 6, 5, 4, 3}, 1},
        {{261, 262, 263, 264, 265}, 7},          // 5..9 by their low 8 bits
        {{-1, 256, 257, 258, 300, 301}, 6},      // 255, 0, 1, 2, 44, 45: runs 1, 3, 2
        {{0x105, 0x206, 0x307, 1, 2, 3, 4}, 11}, // 5, 6, 7, then 1..4: runs 3, 4
    };
    for (const Case& t : cases) expect_pattern(this, t.numbers, t.flag);
}

TEST_F(Filter, EveryRunLayoutOfEverySize) {
    // Each way of cutting N positions into runs, numbers ascending with a gap
    // of 2 between runs, so the pattern is exactly that layout.
    for (int n = 5; n <= 7; ++n) {
        for (unsigned breaks = 0; breaks < (1u << (n - 1)); ++breaks) {
            Combo c{3};
            std::vector<int> lengths{1};
            for (int i = 1; i < n; ++i) {
                const bool cut = (breaks >> (i - 1)) & 1u;
                c.push_back(c.back() + (cut ? 2 : 1));
                if (cut)
                    lengths.push_back(1);
                else
                    ++lengths.back();
            }
            expect_pattern(this, c, pattern_flag(n, lengths));
        }
    }
}

TEST_F(Filter, LoadersOwnTheirOwnFields) {
    const Combo five{1, 2, 3, 4, 5};  // pattern 7, two even numbers

    // Run test on and never a GetParameters2: every run flag is 0.
    api.load_counts_and_ranges(Settings{}.run(1).a);
    for (const Combo& c : sample_combinations()) EXPECT_EQ(judge(c), 0) << show(c);
    api.load_run_patterns(run_flags(1));
    for (const Combo& c : sample_combinations()) EXPECT_EQ(judge(c), 1) << show(c);

    // GetParameters2 alone leaves the run switch and the parity settings on.
    api.load_counts_and_ranges(Settings{}.run(1).parity(1).all_even(1).even(2, 0).a);
    EXPECT_EQ(judge(five), 0);
    EXPECT_EQ(judge(Combo{1, 2, 3, 5, 7}), 1);
    std::array<std::int32_t, 15> runs = run_flags(1);
    runs[6] = 0;
    api.load_run_patterns(runs);
    EXPECT_EQ(judge(Combo{1, 3, 5, 7, 9}), 1);      // pattern 1, no even number
    EXPECT_EQ(judge(Combo{12, 13, 14, 15, 16}), 0); // pattern 7, now forbidden
    EXPECT_EQ(judge(Combo{2, 4, 5, 7, 9}), 0);      // two even numbers: parity still on
    EXPECT_EQ(judge(Combo{2, 3, 5, 7, 9}), 1);

    // GetParameters1 alone leaves the run flags as loaded.
    api.load_counts_and_ranges(Settings{}.run(1).a);
    EXPECT_EQ(judge(Combo{12, 13, 14, 15, 16}), 0);
    EXPECT_EQ(judge(five), 0);
    EXPECT_EQ(judge(Combo{2, 4, 5, 7, 9}), 1);

    // A GetParameters1 with every switch 0 turns every test off, whatever
    // the run flags say.
    api.load_run_patterns(run_flags(0));
    EXPECT_EQ(judge(five), 0);
    api.load_counts_and_ranges(Settings{}.all_even(0).a);
    for (const Combo& c : sample_combinations()) EXPECT_EQ(judge(c), 1) << show(c);
}

// One combination per run pattern and size, ascending with gaps of 2 between runs.
std::vector<std::pair<Combo, int>> one_per_pattern() {
    std::vector<std::pair<Combo, int>> out;
    for (int n = 5; n <= 7; ++n)
        for (std::size_t k = 0; k < patterns(n).size(); ++k) {
            Combo c;
            std::int32_t v = 1;
            for (int length : patterns(n)[k]) {
                for (int i = 0; i < length; ++i) c.push_back(v++);
                v += 1;
            }
            out.emplace_back(c, static_cast<int>(k) + 1);
        }
    return out;
}

TEST_F(Filter, GetParameters1NeverWritesRunFlags) {
    // Odd run flags forbidden, even ones allowed; then GetParameters1 loads,
    // with the run test on and every other field 0, or some other value.
    std::array<std::int32_t, 15> runs{};
    for (int k = 1; k <= 15; ++k) runs[static_cast<std::size_t>(k - 1)] = k % 2 == 0 ? 1 : 0;
    api.load_run_patterns(runs);
    for (std::int32_t fill : {0, 1, 255, 0x5A5A5A5A, -1}) {
        Settings s;
        for (std::size_t i = 5; i < s.a.size(); ++i) s.a[i] = fill;  // every argument after the switches
        s.run(1);
        api.load_counts_and_ranges(s.a);
        for (const auto& [c, flag] : one_per_pattern())
            EXPECT_EQ(judge(c), flag % 2 == 0 ? 1 : 0) << show(c) << " (pattern " << flag << "), other fields " << fill;
    }
}

TEST_F(Filter, GetParameters2WritesOnlyRunFlags) {
    // The four other tests with some forbidden classes, the run test off.
    Settings s;
    s.parity(1).sum(1).highlow(1).span(1);
    s.all_even(1).even(1, 0).even(4, 0).all_low(1).low(2, 0).low(6, 0).limit(30);
    s.sum_bounds({0, 20, 40, 60, 80, 100, 150, 1800}).all_sum_flags(1).sum_flag(2, 0).sum_flag(7, 0);
    s.span_bounds({-300, -1, 3, 5, 10, 100, 200, 255}).all_span_flags(1).span_flag(1, 0).span_flag(4, 0);
    api.load_counts_and_ranges(s.a);
    const auto expected = sample_answers();
    for (std::int32_t v : {0, 1, 255, 256, -1, INT_MIN, 0x01010101}) {
        api.load_run_patterns(run_flags(v));
        expect_sample_answers(expected, "run flags " + std::to_string(v));
    }
}

TEST_F(Filter, ReservedFlagsChangeNothing) {
    // Settings under which the sample combinations get both answers.
    Settings base;
    base.parity(1).sum(1).highlow(1).span(1).run(1);
    base.all_even(1).even(0, 0).all_low(1).low(3, 0).limit(9);
    base.sum_bounds({0, 20, 40, 60, 80, 100, 150, 1800}).all_sum_flags(1).sum_flag(2, 0);
    base.span_bounds({-300, -1, 3, 5, 10, 100, 200, 255}).all_span_flags(1).span_flag(1, 0);
    std::array<std::int32_t, 15> runs = run_flags(1);
    runs[1] = 0;
    runs[14] = 0;

    load(base, runs);
    const auto expected = sample_answers();
    for (std::int32_t v : {1, 2, 255, 256, -1, INT_MIN, INT_MAX, 0x5A5A5A5A}) {
        Settings s = base;
        for (int i = 1; i <= 4; ++i) s.reserved(i, v);
        load(s, runs);
        expect_sample_answers(expected, "reserved flags " + std::to_string(v));
    }
}

TEST_F(Filter, NumbersCountByTheirLowEightBits) {
    // Each setting rejects 1, 2, 3, 4, 5; the raw forms would escape it if the
    // high bits counted (a larger sum, a high number, a wider span, a broken run).
    const Settings sum = Settings{}.sum(1).all_sum_flags(1).sum_flag(1, 0).sum_bounds({15, 15, 16, 17, 18, 19, 20, 21});
    const Settings low = Settings{}.highlow(1).all_low(1).low(5, 0).limit(20);
    const Settings span = Settings{}.span(1).all_span_flags(1).span_flag(1, 0).span_bounds({4, 4, 5, 6, 7, 8, 9, 10});
    const Settings run = Settings{}.run(1);
    std::array<std::int32_t, 15> no_full_run = run_flags(1);
    no_full_run[6] = 0;

    const Combo raw_forms[] = {
        {1, 2, 3, 4, 5},
        {1, 2, 3, 4, 261},
        {257, 258, 259, 260, 261},
        {-255, 2, 3, 4, 5},
        {1, 2, 3, 4, 0x7FFFFF05},
        {INT_MIN + 1, 0x102, 0x10003, 4, -251},
    };
    for (const Combo& c : raw_forms) {
        load(sum);
        EXPECT_EQ(judge(c), 0) << "sum, " << show(c);
        load(low);
        EXPECT_EQ(judge(c), 0) << "low count, " << show(c);
        load(span);
        EXPECT_EQ(judge(c), 0) << "span, " << show(c);
        load(run, no_full_run);
        EXPECT_EQ(judge(c), 0) << "runs, " << show(c);
    }
    // And the same for six and seven numbers.
    load(run, run_flags(1));
    std::array<std::int32_t, 15> no_six = run_flags(1);
    no_six[10] = 0;
    no_six[14] = 0;
    load(run, no_six);
    EXPECT_EQ(api.dSkrati6(0x101, 0x102, 0x103, 0x104, 0x105, 0x106), 0);
    EXPECT_EQ(api.dSkrati7(-255, -254, -253, -252, -251, -250, -249), 0);
}

TEST_F(Filter, TestsCombineAsAnd) {
    // 10, 12, 14, 16, 18: five even, sum 70, five low under 20, span 8,
    // five singles. Each test alone rejects it; switched off, it passes.
    const Combo c{10, 12, 14, 16, 18};
    Settings s;
    s.all_even(1).even(5, 0);
    s.sum_bounds({60, 80, 90, 100, 110, 120, 130, 140}).all_sum_flags(1).sum_flag(1, 0);
    s.all_low(1).low(5, 0).limit(20);
    s.span_bounds({5, 10, 20, 30, 40, 50, 60, 70}).all_span_flags(1).span_flag(1, 0);
    std::array<std::int32_t, 15> runs = run_flags(1);
    runs[0] = 0;
    for (unsigned on = 0; on < 32; ++on) {
        Settings t = s;
        const auto bit = [on](unsigned i) { return static_cast<std::int32_t>((on >> i) & 1u); };
        t.parity(bit(0)).sum(bit(1)).highlow(bit(2)).span(bit(3)).run(bit(4));
        load(t, runs);
        EXPECT_EQ(judge(c), on == 0 ? 1 : 0) << "switches " << on;
        EXPECT_EQ(judge(Combo{11, 13, 30, 60, 61}), 1) << "switches " << on;  // in no forbidden class
    }
}

}  // namespace
