// The host helper brovanta.hpp: its builders against hand-worked arguments, and a round trip through the library.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brovanta.hpp"
#include "reference/model.hpp"
#include "support/filter_cases.hpp"
#include "support/library.hpp"

namespace {

// Checks the host helper from three sides: against expected values kept in the cases file, against
// a reference model of the filter, and against the loaded library itself. Settings are built by
// chained calls and read out as a 56-element and a 15-element integer array, and the same arrays
// typed by hand are fed to the library to compare verdicts. Range numbers, pattern numbers and
// best-row answers count from 1, while the C++ containers holding them count from 0. The library
// tests open it by path and release it at the end of their scope, which the last test relies on.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using brovanta::test::filter_cases;
using brovanta::test::RangeBuilderCase;

// Copies the pairs in order and without checking them, so an inverted or overlapping pair in the
// cases file reaches the builder unchanged.
std::vector<brovanta::Interval> intervals_of(const RangeBuilderCase& c) {
    std::vector<brovanta::Interval> v;
    for (const auto& i : c.allowed) v.push_back({i[0], i[1]});
    return v;
}

// The plain statement of what a range test should let through, independent of how bounds and flags
// encode it. Both ends are inclusive, and an empty list admits nothing.
bool inside(const std::vector<brovanta::Interval>& allowed, std::int32_t x) {
    for (const auto& i : allowed)
        if (i.lo <= x && x <= i.hi) return true;
    return false;
}

TEST(HelperRangeBuilders, ProduceTheHandWorkedBoundsAndFlags) {
    // The checks sit inside the loop below, so without this an empty cases file would pass with
    // nothing tested.
    ASSERT_FALSE(filter_cases().ranges.empty());
    for (const RangeBuilderCase& worked : filter_cases().ranges) {
        SCOPED_TRACE(worked.name);
        const auto allowed = intervals_of(worked);
        const auto t = brovanta::RangeTest::allowing(allowed);
        EXPECT_EQ(t.bounds, worked.bounds);
        // t.allowed is indexed by range number 1 to 7, but worked.flags starts at 0, hence the r -
        // 1.
        for (int r = 1; r <= 7; ++r) EXPECT_EQ(t.allowed[r] ? 1 : 0, worked.flags[r - 1]) << "range " << r;

        // Whatever the encoding, the literal range rule must pass exactly the
        // allowed values, probed at every interval end and the 32-bit extremes.
        std::int32_t b[8];
        // The loop fills elements 1 to 7; element 0 matches no range number and keeps the zero
        // from the initialiser.
        std::uint8_t f[8] = {};
        for (int i = 0; i < 8; ++i) b[i] = t.bounds[i];
        for (int r = 1; r <= 7; ++r) f[r] = t.allowed[r];
        // Probes are 64-bit so that stepping one past an interval end at kMin or kMax cannot
        // overflow; the loop below drops those that do not fit in 32 bits.
        std::vector<std::int64_t> probes = {kMin, std::int64_t{kMin} + 1, -1, 0, 1, kMax - 1, kMax};
        for (const auto& i : allowed)
            for (std::int64_t d = -1; d <= 1; ++d) {
                // One below, on and one above each end catches a bound that is off by one. For {5,
                // 6} this probes 4, 5, 6 and 5, 6, 7.
                probes.push_back(std::int64_t{i.lo} + d);
                probes.push_back(std::int64_t{i.hi} + d);
            }
        for (std::int64_t p : probes) {
            if (p < kMin || p > kMax) continue;
            const auto x = static_cast<std::int32_t>(p);
            // The model answers "rejects" and inside() answers "allowed", so one of them has to be
            // negated.
            EXPECT_EQ(!brovanta::model::Filter::range_test_rejects(x, b, f), inside(allowed, x)) << "value " << x;
        }
    }
}

TEST(HelperRangeBuilders, RefuseWhatSevenRangesCannotHold) {
    // Separate intervals need a range each, plus one for each gap and one for each open end. Four
    // here take 4 + 3 + 2 = 9 ranges, more than seven; three inner intervals would take 3 + 2 + 2
    // = 7 and just fit.
    EXPECT_THROW(brovanta::RangeTest::allowing({{0, 1}, {3, 4}, {6, 7}, {9, 10}}), std::invalid_argument);
    // An inverted interval is refused rather than swapped or treated as empty.
    EXPECT_THROW(brovanta::RangeTest::allowing({{5, 4}}), std::invalid_argument);
    EXPECT_THROW(brovanta::Settings().sum_not_between(10, 9), std::invalid_argument);
    EXPECT_THROW(brovanta::Settings().even_count_between(3, 8), std::invalid_argument);
    EXPECT_THROW(brovanta::Settings().low_count_between(20, -1, 2), std::invalid_argument);
    EXPECT_THROW(brovanta::Settings().even_counts_only({9}), std::invalid_argument);
    EXPECT_THROW(brovanta::Settings().longest_run_at_most(6, 0), std::invalid_argument);
    // Three intervals touching the 32-bit ends need only five ranges.
    EXPECT_NO_THROW(brovanta::RangeTest::allowing({{kMin, 0}, {5, 6}, {10, kMax}}));
}

// The typical setting in words and, typed by hand in the cases file, the same
// setting as the library's 56 + 15 positional arguments.
brovanta::Settings typical(int size) {
    brovanta::Settings s;
    // Only the run limit depends on the size. The other four rules are the same for sizes 5, 6 and
    // 7, which is why typical_raw() takes no size while no_run_of_four_raw() does.
    s.even_count_between(2, 4).sum_between(60, 120).low_count_between(12, 2, 4).span_at_least(12).longest_run_at_most(size, 3);
    return s;
}

const std::array<std::int32_t, 56>& typical_raw() { return filter_cases().typical; }

// "No run of four or longer", per size.
const std::array<std::int32_t, 15>& no_run_of_four_raw(int size) {
    // Sizes 5, 6 and 7 map to entries 0, 1 and 2. A smaller size would wrap to a huge index in the
    // cast, so callers must stay within 5 to 7.
    return filter_cases().no_run_of_four[static_cast<std::size_t>(size - 5)];
}

TEST(HelperSettings, BuildersFillTheArgumentsInLibraryOrder) {
    for (int size = 5; size <= 7; ++size) {
        SCOPED_TRACE(size);
        const auto s = typical(size);
        EXPECT_EQ(s.parameters1(), typical_raw());
        EXPECT_EQ(s.parameters2(), no_run_of_four_raw(size));
        EXPECT_EQ(s.run_pattern_size, size);
    }
    // A default Settings is the library's state after load.
    const brovanta::Settings zero;
    EXPECT_EQ(zero.parameters1(), (std::array<std::int32_t, 56>{}));
    EXPECT_EQ(zero.parameters2(), (std::array<std::int32_t, 15>{}));
}

TEST(HelperSettings, RunBuildersAddUpWithinOneSizeAndRefuseAnother) {
    brovanta::Settings s;
    // A 1 means the pattern is allowed. The limit of 3 clears 8 {4,1,1}, 9 {4,2}, 10 {5,1} and 11
    // {6}; the forbid clears 4 {2,2,2}; the allow then sets 9 again, so later calls override
    // earlier ones. Size 6 has 11 patterns, and the unused places 12 to 15 stay 1.
    s.longest_run_at_most(6, 3).forbid_run_pattern(6, {2, 2, 2}).allow_run_pattern(6, {2, 4});
    //                                        1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
    EXPECT_EQ(s.parameters2(), (std::array<std::int32_t, 15>{1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1}));
    // The 15 flags are numbered for one size, so a second size in the same Settings would give the
    // same places another meaning. The builder throws instead of mixing them.
    EXPECT_THROW(s.forbid_run_pattern(5, {5}), std::logic_error);
    EXPECT_THROW(s.longest_run_at_most(7, 3), std::logic_error);

    brovanta::Settings only;
    // Starts from nothing allowed but patterns 1 and 2, then number 2 is taken away, leaving a
    // single 1. Size 7 uses all 15 places, so no spare ones remain set.
    only.run_patterns_only(7, {{1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1}}).forbid_run_pattern_number(7, 2);
    EXPECT_EQ(only.parameters2(), (std::array<std::int32_t, 15>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(only.run_on);
}

TEST(HelperRunPatterns, NumberingMatchesThePublishedTables) {
    for (int size = 5; size <= 7; ++size) {
        const auto& table = filter_cases().patterns_of(size);
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(brovanta::run_patterns(size), table);
        EXPECT_EQ(brovanta::run_pattern_count(size), static_cast<int>(table.size()));
        for (int p = 1; p <= static_cast<int>(table.size()); ++p) {
            // The table is 0-based and pattern numbers are 1-based. Checking both directions shows
            // that the number and the lengths are inverses of each other.
            EXPECT_EQ(brovanta::run_pattern_number(size, table[static_cast<std::size_t>(p - 1)]), p);
            EXPECT_EQ(brovanta::run_pattern_lengths(size, p), table[static_cast<std::size_t>(p - 1)]);
        }
    }
    EXPECT_EQ(brovanta::run_pattern_number(6, {1, 2, 3}), 6);  // any order
    EXPECT_THROW(brovanta::run_pattern_number(6, {3, 2}), std::invalid_argument);
    // These lengths do add up to 6, so a check of the sum alone would let the negative length
    // through.
    EXPECT_THROW(brovanta::run_pattern_number(6, {7, -1}), std::invalid_argument);
    // Five numbers split into runs in seven ways, so 8 is the first number past the end.
    EXPECT_THROW(brovanta::run_pattern_lengths(5, 8), std::invalid_argument);
    EXPECT_THROW(brovanta::run_patterns(4), std::invalid_argument);

    EXPECT_EQ(brovanta::run_lengths_of(std::vector<int>{1, 2, 3, 10, 11, 20, 30}), (std::vector<int>{3, 2, 1, 1}));
    // 255 followed by 0 does not continue a run, and the result lists the longest run first, not
    // in order of appearance.
    EXPECT_EQ(brovanta::run_lengths_of(std::vector<int>{254, 255, 0, 1, 2}), (std::vector<int>{3, 2}));
    // A repeated number ends the run: 7 | 7, 8, 9 | 9, 10 gives lengths 1, 3 and 2, reported as 3,
    // 2, 1.
    EXPECT_EQ(brovanta::run_lengths_of(std::vector<int>{7, 7, 8, 9, 9, 10}), (std::vector<int>{3, 2, 1}));
}

// Every combination of `size` from 1..n, in lexicographic order.
template <typename F>
void each_combination(int n, int size, F f) {
    std::vector<std::int32_t> c(static_cast<std::size_t>(size));
    // The first combination is 1 to size. This needs n to be at least size, otherwise the stop
    // condition below is not met at the start and values run past n.
    for (int i = 0; i < size; ++i) c[static_cast<std::size_t>(i)] = i + 1;
    for (;;) {
        // The same vector is changed in place between calls, so a callback that wants to keep a
        // combination must copy it.
        f(c);
        // Finds the rightmost position that can still grow; position i can reach at most n - size
        // + i + 1. With n = 24 and size 5, {1, 2, 3, 23, 24} has its last two at their limits, so
        // the 3 becomes 4 and the tail restarts as 5, 6.
        int i = size - 1;
        while (i >= 0 && c[static_cast<std::size_t>(i)] == n - size + i + 1) --i;
        if (i < 0) return;
        ++c[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < size; ++j) c[static_cast<std::size_t>(j)] = c[static_cast<std::size_t>(j - 1)] + 1;
    }
}

TEST(HelperRoundTrip, BuiltSettingsJudgeAsTheRawArgumentsDo) {
    brovanta::Library lib(brovanta::test::library_path());
    brovanta::test::Library raw(brovanta::test::library_path());
    for (int size = 5; size <= 7; ++size) {
        SCOPED_TRACE(size);
        // Keeps the exhaustive walk short: 7 of 20 is 77,520 combinations, where 7 of 24 would be
        // 346,104.
        const int n = size == 7 ? 20 : 24;
        lib.load(typical(size));
        std::vector<bool> helper;
        // The helper's verdicts are gathered in full before the raw arguments are loaded. Both
        // objects open the same library file, which a process normally maps once, so the later
        // load may replace the settings used here.
        each_combination(n, size, [&](const std::vector<std::int32_t>& c) { helper.push_back(lib.judge(c)); });

        raw.api().load_counts_and_ranges(typical_raw());
        raw.api().load_run_patterns(no_run_of_four_raw(size));
        brovanta::model::Filter model;
        model.load_counts_and_ranges(typical_raw());
        model.load_run_patterns(no_run_of_four_raw(size));
        std::size_t i = 0, kept = 0, differ = 0, off_model = 0;
        // Walks the combinations in the same order as the helper pass, so i pairs each verdict
        // with its counterpart. Mismatches are counted and checked once, instead of producing a
        // failure message per combination.
        each_combination(n, size, [&](const std::vector<std::int32_t>& c) {
            const bool r = raw.api().judge(c) != 0;
            differ += r != helper[i];
            off_model += r != model.judge(c);
            kept += r;
            ++i;
        });
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(off_model, 0u);
        EXPECT_GT(kept, 0u);  // every test would be pointless if all or none passed
        EXPECT_LT(kept, helper.size());
    }
}

TEST(HelperRoundTrip, EachWordedTestRejectsWhatItSays) {
    brovanta::Library lib(brovanta::test::library_path());
    struct Case {
        const char* name;
        brovanta::Settings settings;
        std::vector<std::int32_t> keep, reject;
    };
    // Most pairs straddle a limit by one: sums of 100 and 99, then 200 and 201; two numbers up to
    // 24 and then one; spans of 21 - 1 = 20 and 20 - 1 = 19. The even case keeps 2 evens and
    // rejects 5.
    const std::vector<Case> cases = {
        {"even 2..4", brovanta::Settings().even_count_between(2, 4), {1, 2, 3, 4, 5, 7}, {2, 4, 6, 8, 10, 11}},
        {"sum 100..200 at the lower bound", brovanta::Settings().sum_between(100, 200), {1, 2, 3, 4, 40, 50},
         {1, 2, 3, 4, 39, 50}},
        {"sum 100..200 at the upper bound", brovanta::Settings().sum_between(100, 200), {10, 20, 30, 40, 49, 51},
         {10, 20, 30, 40, 49, 52}},
        {"low 24: 2..4", brovanta::Settings().low_count_between(24, 2, 4), {1, 24, 25, 26, 27, 28},
         {1, 25, 26, 27, 28, 29}},
        {"span at least 20", brovanta::Settings().span_at_least(20), {1, 2, 3, 4, 5, 21}, {1, 2, 3, 4, 5, 20}},
        {"no run of four", brovanta::Settings().longest_run_at_most(6, 3), {1, 2, 3, 5, 6, 7}, {1, 2, 3, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading must replace the previous settings, not add to them: the span case keeps a row
        // that sums to 36, which the earlier sum rule would reject.
        lib.load(c.settings);
        EXPECT_TRUE(lib.judge(c.keep));
        EXPECT_FALSE(lib.judge(c.reject));
    }
    lib.load(brovanta::Settings().longest_run_at_most(6, 3));
    EXPECT_THROW(lib.judge({1, 2, 3, 4, 5}), std::logic_error);  // size-6 flags mean other patterns for 5
    EXPECT_THROW(lib.judge({1, 2, 3, 4}), std::invalid_argument);
    lib.load(brovanta::Settings());
    // Default settings lift the tie to size 6 as well as the run limit, so a run of five is judged
    // and passes.
    EXPECT_TRUE(lib.judge({1, 2, 3, 4, 5}));
}

TEST(HelperBestRow, AnswersAsTheStoreScoresTheRows) {
    brovanta::Library lib(brovanta::test::library_path());
    using Rows = std::vector<std::vector<int>>;
    struct Case {
        Rows rows;
        int numbers_per_row, threshold, best;
    };
    // Answers are 1-based. In the first case rows 2 and 3 share six numbers, above the threshold
    // of 5, and the tie goes to the lower row. With no rows the answer is still 1.
    const std::vector<Case> cases = {
        {{{1, 2, 3, 4, 5, 6, 7}, {10, 11, 12, 13, 14, 15, 16}, {10, 11, 12, 13, 14, 15, 17}}, 7, 5, 2},
        {{{1, 2, 3, 40, 41, 42, 43}, {1, 2, 3, 50, 51, 52, 53}, {60, 61, 62, 40, 41, 42, 43}}, 3, 2, 1},
        // Short rows are padded with zeros that numbers_per_row 4 leaves out.
        {{{1, 2, 3, 4}, {5, 6, 7, 8}, {5, 6, 7, 9}}, 4, 2, 2},
        {{}, 6, 3, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(lib.best_row(c.rows, c.numbers_per_row, c.threshold), c.best);
    // Every pair here shares at least 4 numbers, so counting partners would tie all four rows. The
    // numbers shared with the other rows total 14, 14, 13 and 15, which fits row 4 as the answer.
    EXPECT_EQ(lib.best_row({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 8, 9}, {1, 2, 3, 4, 5, 9}}, 6, 4), 4);
    EXPECT_THROW(lib.best_row(Rows{{1, 2, 3, 4, 5, 6, 7, 8}}, 7, 2), std::invalid_argument);
    // The row width is checked even when there are no rows to score.
    EXPECT_THROW(lib.best_row(Rows{}, 8, 2), std::invalid_argument);
}

TEST(HelperLoader, NamesWhatIsMissingAndUnloadsWhenDone) {
    try {
        brovanta::Library missing("no-such-directory/libbrovanta-none.so");
        FAIL() << "loaded a library that does not exist";
    } catch (const brovanta::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-directory/libbrovanta-none.so"), std::string::npos) << e.what();
    }
#if defined(_WIN32)
    // A system library that does load but lacks the expected exports, so the failure comes from
    // the symbol lookup and not from opening the file.
    const char* other = "kernel32.dll";
#else
    const char* other = "libm.so.6";
#endif
    try {
        brovanta::Library wrong(other);
        FAIL() << other << " passed for the library";
    } catch (const brovanta::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("no export GetParametersOpt"), std::string::npos) << e.what();
    }

    // Also depends on the earlier tests in this process having released their handles; one left
    // open would fail here.
    ASSERT_FALSE(brovanta::test::Library::is_resident());
    {
        brovanta::Library first(brovanta::test::library_path());
        EXPECT_TRUE(brovanta::test::Library::is_resident());
        // Both objects are destroyed at the end of the block, so the moved-from one must no longer
        // own the handle, or it would be closed twice.
        brovanta::Library second = std::move(first);  // the handle moves, nothing is closed
        EXPECT_TRUE(brovanta::test::Library::is_resident());
        EXPECT_TRUE(second.judge({1, 2, 3, 4, 5}));
    }
    EXPECT_FALSE(brovanta::test::Library::is_resident());
}

}  // namespace
