// The cost model's terms for stores scored in-process: each method priced at the width it runs with.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "reduce/cost_model.hpp"
#include "reduce/cpu_features.hpp"
#include "reduce/linear/linear.hpp"
#include "reduce/store.hpp"

namespace brovanta::reduce {
namespace {

using Numbers = std::array<std::uint8_t, 7>;

// `count` rows of `k` distinct numbers from 1..hi, the rest of the seven positions 0.
std::vector<Numbers> draws(std::size_t count, int k, int hi, std::uint32_t seed) {
    std::vector<Numbers> rows(count);
    std::uint32_t x = seed;
    for (Numbers& row : rows) {
        row.fill(0);
        for (int p = 0; p < k;) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const auto v = static_cast<std::uint8_t>(1 + x % static_cast<std::uint32_t>(hi));
            bool fresh = true;
            for (int q = 0; q < p; ++q) fresh = fresh && row[static_cast<std::size_t>(q)] != v;
            if (fresh) row[static_cast<std::size_t>(p++)] = v;
        }
    }
    return rows;
}

// The shape the store had when scored by the linear method.
StoreShape scored_shape(RowStore& store, const std::vector<Numbers>& rows, int width, int threshold) {
    store.size(static_cast<std::int32_t>(rows.size()), width, static_cast<std::uint8_t>(threshold));
    for (const Numbers& row : rows) store.append(row);
    store.score_with(ScoringMethod::linear, Kernels::portable);
    return store.last_shape();
}

RowStore& store() {
    static RowStore s;  // large: not on the stack
    return s;
}

// A host that passes five numbers and compares seven pads every row with two
// zeros, which the linear method takes out (need lower by 2 x 2) and the
// planes do not. Each method must be priced as it runs: the linear method as
// the store of the five numbers, the planes at width 7 over rows that all
// hold a repeat.
TEST(CostModel, PaddedRowsPriceEachMethodAtItsOwnWidth) {
    struct Case {
        std::size_t rows;
        int hi, threshold;
    };
    for (const Case& c : {Case{3000, 30, 4}, Case{3000, 49, 5}, Case{20000, 90, 6}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of 5 from 1.." << c.hi << ", threshold " << c.threshold);
        const std::vector<Numbers> rows = draws(c.rows, 5, c.hi, 7);
        const StoreShape padded = scored_shape(store(), rows, 7, c.threshold);
        EXPECT_EQ(padded.width, 7);
        EXPECT_EQ(padded.need, c.threshold + 1);
        EXPECT_EQ(padded.factored_width, 5);
        EXPECT_EQ(padded.factored_need, c.threshold + 1 - 4);
        EXPECT_EQ(padded.whole_distinct_rows, 0);

        const StoreShape plain = scored_shape(store(), rows, 5, c.threshold - 4);
        const CostTerms padded_linear = linear_terms(padded), plain_linear = linear_terms(plain);
        for (std::size_t t = 0; t < kCostTerms; ++t)
            EXPECT_EQ(padded_linear[t], plain_linear[t]) << cost_term_name(t);

        const CostTerms padded_planes = planes_terms(padded), plain_planes = planes_terms(plain);
        EXPECT_GT(padded_planes[kPlanesGeneralStep + 6], 0) << "every padded row holds 0 twice";
        EXPECT_EQ(plain_planes[kPlanesGeneralStep + 4], 0);
        for (int need = 1; need <= 7; ++need) {
            EXPECT_EQ(padded_planes[kPlanesFastStep + 7 * 4 + static_cast<std::size_t>(need - 1)], 0);
            EXPECT_EQ(padded_planes[kPlanesFastStep + 7 * 6 + static_cast<std::size_t>(need - 1)], 0);
        }
        // The zeros are a number the planes hold: one more in use than the linear method counts.
        EXPECT_EQ(padded.values_anywhere, padded.values_in_use + 1);
        EXPECT_GT(planes_cost(padded), planes_cost(plain));
    }
}

// Where the counters of the whole sets would take more than one pass, the
// scoring sorts the rows' keys instead: the model must price the sort, not
// the subset passes the scoring skips.
TEST(CostModel, WholeSetsPricedAsTheScoringCountsThem) {
    struct Case {
        std::size_t rows;
        int k, hi;
        bool sorted;
    };
    // C(49, 6) counters are 56 MB: past any block of 2,000 or 20,000 rows.
    // C(20, 5) counters are 62 KB: one pass, no sort.
    for (const Case& c : {Case{2000, 6, 49, true}, Case{20000, 6, 49, true}, Case{2000, 5, 20, false}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.k << " from 1.." << c.hi);
        const StoreShape shape = scored_shape(store(), draws(c.rows, c.k, c.hi, 11), c.k, c.k - 1);
        const CostTerms t = linear_terms(shape);
        const double subset_work = t[kLinearRank] + t[kLinearHashedRank];
        if (c.sorted) {
            EXPECT_EQ(subset_work, 0);
            EXPECT_EQ(t[kLinearSetDigit], static_cast<double>(c.rows) * c.k);
        } else {
            EXPECT_GT(subset_work, 0);
            EXPECT_EQ(t[kLinearSetDigit], 0);
        }
    }
}

// A row of distinct numbers shares with a group of rows with repeats at most
// the group's positions: past the width the scoring's tables of the groups'
// subsets stay empty and no row probes them, so the model must not price
// those probes, and where the need can be reached it must.
TEST(CostModel, GroupTablesPricedOnlyWhereARowCanReachTheNeed) {
    // Every 25th row five of 1..12 with its first number twice: groups whose
    // numbers few rows hold, which the subset tables score (the scan would
    // take a group of every number).
    std::vector<Numbers> rows = draws(4000, 5, 49, 9);
    const std::vector<Numbers> low = draws(rows.size() / 25, 5, 12, 10);
    for (std::size_t i = 0; i < low.size(); ++i) {
        rows[25 * i] = low[i];
        rows[25 * i][1] = low[i][0];
    }
    for (int threshold : {2, 4, 5}) {
        SCOPED_TRACE(testing::Message() << "threshold " << threshold);
        const StoreShape shape = scored_shape(store(), rows, 5, threshold);
        ASSERT_GT(shape.repeated_groups, 0);
        const linear::RepeatedPlan plan =
            linear::plan_repeated(shape.width, shape.rows, shape.distinct_rows, shape.repeated_groups,
                                  shape.values_in_use, shape.group_values, shape.counter_bytes);
        ASSERT_TRUE(plan.subsets) << "the store must take the groups' subset tables";
        const CostTerms t = linear_terms(shape);
        EXPECT_GT(t[kLinearGroupSubset], 0) << "every group is weighed at any need";
        if (threshold + 1 <= shape.factored_width) {
            EXPECT_GT(t[kLinearGroupProbe], 0);
            EXPECT_GT(t[kLinearGroupRow], 0);
        } else {
            EXPECT_EQ(t[kLinearGroupProbe], 0);
            EXPECT_EQ(t[kLinearGroupRow], 0);
        }
    }
}

// Before choosing, the groups of the rows with repeats are counted without
// writing: never more than the grouping finds (the choice would price the
// linear method too high), one at least where such rows stand, and the
// numbers in use among them exactly as the grouping counts them.
TEST(CostModel, CountedGroupsBoundTheGroupsFromBelow) {
    enum class Kind { one_repeat_each, zero_rows_and_repeats, padded };
    struct Case {
        Kind kind;
        int k, hi;
        int width;  // compared positions: above k, every row holds zeros
    };
    for (const Case& c : {Case{Kind::one_repeat_each, 7, 20, 7}, Case{Kind::one_repeat_each, 5, 90, 5},
                          Case{Kind::zero_rows_and_repeats, 6, 49, 6}, Case{Kind::padded, 5, 49, 7}}) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", " << c.k << " of 1.." << c.hi
                                        << " at " << c.width);
        std::vector<Numbers> rows = draws(5000, c.k, c.hi, 3);
        std::uint32_t x = 5;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            if (c.kind == Kind::one_repeat_each)
                rows[i][(x >> 8) % static_cast<std::uint32_t>(c.k)] = rows[i][(x >> 16) % static_cast<std::uint32_t>(c.k)];
            else if (c.kind == Kind::zero_rows_and_repeats && i % 20 == 3)
                rows[i].fill(0);
            else if (c.kind == Kind::zero_rows_and_repeats && i % 50 == 7)
                for (int p = 0; p < c.k; ++p) rows[i][static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(1 + (x >> (4 * p)) % 12);
        }
        std::vector<std::uint8_t> numbers(8 * (rows.size() + 1));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t p = 0; p < 7; ++p) numbers[8 * (i + 1) + p] = rows[i][p];
        const auto n = static_cast<std::int32_t>(rows.size());
        std::vector<std::uint64_t> keys(rows.size() + 1), work(linear::work_bytes(n) / sizeof(std::uint64_t));
        std::vector<std::int32_t> counts(rows.size() + 1);
        linear::Job job{};
        job.numbers = numbers.data();
        job.row_count = n;
        job.width = c.width;
        job.need = 3;
        job.row_keys = keys.data();
        job.work = reinterpret_cast<std::uint8_t*>(work.data());
        job.work_bytes = work.size() * sizeof(std::uint64_t);
        job.counts = counts.data();

        const linear::Survey surveyed = linear::survey_rows(job);
        const linear::Survey counted = linear::count_groups(job, surveyed);
        const linear::Survey grouped = linear::prepare(job, surveyed);
        if (c.kind == Kind::padded) {
            // The zeros stand twice in every row: taken out, no row holds a repeat.
            EXPECT_EQ(surveyed.repeated_rows, 0);
            EXPECT_EQ(counted.least_groups, 0);
            continue;
        }
        ASSERT_GT(surveyed.repeated_rows, 0);
        EXPECT_GE(counted.least_groups, 1);
        EXPECT_LE(counted.least_groups, grouped.repeated_groups);
        EXPECT_EQ(counted.group_values, grouped.group_values);
    }
}

}  // namespace
}  // namespace brovanta::reduce
