// The rows of distinct numbers counted in the buckets of their lowest pair, every row's count against a tally, at the memory sizes that split the work.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "reduce/linear/linear.hpp"
#include "reduce/linear/shared.hpp"
#include "support/xorshift.hpp"

namespace brovanta::reduce::linear {
namespace {

using Row = std::array<std::uint8_t, 7>;

using Random = brovanta::test::XorShift;

Row distinct_row(Random& random, int lo, int hi) {
    Row r{};
    for (std::size_t p = 0; p < 7; ++p) {
        bool fresh = false;
        while (!fresh) {
            r[p] = static_cast<std::uint8_t>(lo + static_cast<int>(random.below(static_cast<std::uint32_t>(hi - lo + 1))));
            fresh = std::find(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(p), r[p]) == r.begin() + static_cast<std::ptrdiff_t>(p);
        }
    }
    return r;
}

// `r` with `changed` of its positions given numbers it does not hold.
Row near(const Row& r, int changed, Random& random) {
    Row out = r;
    for (int c = 0; c < changed; ++c) {
        const std::size_t p = random.below(7);
        std::uint8_t v = 0;
        do v = static_cast<std::uint8_t>(random.below(256));
        while (std::find(out.begin(), out.end(), v) != out.end());
        out[p] = v;
    }
    return out;
}

// Random rows over 0..255 with the overlaps that random rows almost never
// have: exact copies, and rows that keep 6, 5, 4 or 3 of another's numbers;
// a family that shares its two highest numbers (the lowest ranks, one
// bucket), each with near copies, so that the bucket holds many different
// repeated subsets of every size; rows with repeats and rows of zeros,
// which the buckets leave to the groups.
std::vector<Row> planted_rows(std::size_t count, std::uint32_t seed) {
    Random random{seed};
    std::vector<Row> rows;
    while (rows.size() < count) {
        const std::uint32_t pick = random.below(100);
        if (rows.empty() || pick < 45) {
            rows.push_back(distinct_row(random, 0, 255));
        } else if (pick < 55) {
            rows.push_back(rows[random.below(static_cast<std::uint32_t>(rows.size()))]);
        } else if (pick < 80) {
            rows.push_back(near(rows[random.below(static_cast<std::uint32_t>(rows.size()))], 1 + static_cast<int>(random.below(4)), random));
        } else if (pick < 92) {
            Row r = distinct_row(random, 0, 253);
            r[random.below(7)] = 255;
            std::uint8_t* other = &r[random.below(7)];
            while (*other == 255) other = &r[random.below(7)];
            *other = 254;
            rows.push_back(r);
            if (random.below(2) == 0) {
                Row twin = r;
                std::size_t p = random.below(7);
                while (twin[p] >= 254) p = random.below(7);
                std::uint8_t v = 0;
                do v = static_cast<std::uint8_t>(random.below(254));
                while (std::find(twin.begin(), twin.end(), v) != twin.end());
                twin[p] = v;
                rows.push_back(twin);
            }
        } else if (pick < 97) {
            Row r = distinct_row(random, 0, 255);
            r[1] = r[0];
            rows.push_back(r);
        } else {
            rows.push_back(Row{});
        }
    }
    rows.resize(count);
    return rows;
}

bool distinct_within(const Row& r, int width) {
    for (int p = 1; p < width; ++p)
        for (int q = 0; q < p; ++q)
            if (r[static_cast<std::size_t>(p)] == r[static_cast<std::size_t>(q)]) return false;
    return true;
}

// Every row's count of rows sharing more than `threshold` of the first
// `width` positions, pair by pair, for thresholds 0..7 at once; `among_distinct`:
// the rows of distinct numbers against each other alone, the others 0.
std::vector<std::array<std::int32_t, 8>> tallied(const std::vector<Row>& rows, int width, bool among_distinct = false) {
    std::vector<std::array<std::int32_t, 8>> counts(rows.size(), std::array<std::int32_t, 8>{});
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (among_distinct && !distinct_within(rows[i], width)) continue;
        std::array<int, 256> tally{};
        for (std::size_t p = 0; p < w; ++p) ++tally[rows[i][p]];
        for (std::size_t j = 0; j < rows.size(); ++j) {
            if (among_distinct && !distinct_within(rows[j], width)) continue;
            int shared = 0;
            for (std::size_t q = 0; q < w; ++q) shared += tally[rows[j][q]];
            for (int t = 0; t < 8 && t < shared; ++t) ++counts[i][static_cast<std::size_t>(t)];
        }
    }
    return counts;
}

struct Scored {
    bool chosen;                       // whether the call counts the sizes from 3 up in the buckets
    std::vector<std::int32_t> counts;  // the call's
    bool direct;                       // whether the buckets alone, asked whatever the choice, counted
    std::vector<std::int32_t> bucket_counts;  // theirs: the rows of distinct numbers against each other
};

// The linear method's whole call on `rows` with `bytes` of work memory,
// and the buckets' own count on the same memory.
Scored scored(const std::vector<Row>& rows, int width, int threshold, std::size_t bytes) {
    std::vector<std::uint8_t> numbers(8 * (rows.size() + 1));
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::copy(rows[i].begin(), rows[i].end(), numbers.begin() + static_cast<std::ptrdiff_t>(8 * (i + 1)));
    std::vector<std::uint64_t> keys(rows.size() + 1), work((bytes + 7) / 8);
    Scored out{false, std::vector<std::int32_t>(rows.size() + 1), false, std::vector<std::int32_t>(rows.size() + 1)};
    Job job{};
    job.numbers = numbers.data();
    job.row_count = static_cast<std::int32_t>(rows.size());
    job.width = width;
    job.need = threshold + 1;
    job.row_keys = keys.data();
    job.work = reinterpret_cast<std::uint8_t*>(work.data());
    job.work_bytes = work.size() * sizeof(std::uint64_t);
    job.counts = out.counts.data();
    const Survey survey = prepare(job, survey_rows(job));
    const Job rest = factored(job, survey);
    out.chosen = counts_by_lowest_pairs(survey.values_in_use, rest.width, rest.need, survey.distinct_rows,
                                        survey.counter_bytes);
    // The memory past the groups, as the call will find it and write over it.
    Job alone = rest;
    alone.counts = out.bucket_counts.data();
    const std::size_t groups = job.work_bytes - static_cast<std::size_t>(survey.counter_bytes);
    out.direct = score_by_lowest_pairs(alone, survey, job.work + groups, static_cast<std::size_t>(survey.counter_bytes));
    score(job, survey);
    return out;
}

struct Case {
    int width;
    std::size_t bytes;  // work memory: ample, or a little past the buckets' counters, which splits the work
};

TEST(LowestPairs, EveryRowsCountMatchesTheTally) {
    const std::vector<Row> rows = planted_rows(2500, 20261225u);
    for (const Case c : {Case{7, 4u << 20}, Case{7, 300u << 10}, Case{7, 290u << 10}, Case{6, 1u << 20},
                         Case{6, 300u << 10}, Case{5, 1u << 20}, Case{4, 1u << 20}, Case{4, 280u << 10}}) {
        const auto expected = tallied(rows, c.width);
        const auto among_distinct = tallied(rows, c.width, true);
        for (int threshold = 0; threshold <= c.width; ++threshold) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << ", threshold " << threshold << ", " << c.bytes
                                            << " bytes");
            const Scored got = scored(rows, c.width, threshold, c.bytes);
            // Below the width less one some size short of the whole sets
            // would be hashed; at it the whole sets' sort is cheaper. (With
            // little room past their counters the call takes the plans.)
            if (threshold < c.width - 1 && c.bytes >= (1u << 20)) {
                EXPECT_TRUE(got.chosen);
            }
            for (std::size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(got.counts[i + 1], expected[i][static_cast<std::size_t>(threshold)]) << "row " << i + 1;
            // From a need of 3 the buckets count every size there is.
            if (threshold < 2 || threshold >= c.width) continue;
            ASSERT_TRUE(got.direct);
            for (std::size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(got.bucket_counts[i + 1], among_distinct[i][static_cast<std::size_t>(threshold)])
                    << "row " << i + 1 << ", the buckets alone";
        }
    }
}

// Where the largest bucket's rows cannot be held, the buckets decline
// before they add anything, and the counts come from the other plans.
TEST(LowestPairs, DeclinesWhereTheLargestBucketDoesNotFit) {
    Random random{7};
    // One row without the pair, so that it is no common pair to take out.
    std::vector<Row> rows = {distinct_row(random, 0, 253)};
    for (int i = 0; i < 3000; ++i) {
        Row r = distinct_row(random, 0, 253);
        r[0] = 254;
        r[1] = 255;
        rows.push_back(r);
    }
    const auto expected = tallied(rows, 7);
    const Scored got = scored(rows, 7, 2, 300u << 10);
    EXPECT_FALSE(got.direct);
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(got.counts[i + 1], expected[i][2]) << "row " << i + 1;
    const Scored ample = scored(rows, 7, 2, 4u << 20);
    EXPECT_TRUE(ample.direct);
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(ample.counts[i + 1], expected[i][2]) << "row " << i + 1;
}

// Rows over few numbers hold most 5-subsets several times, so that nearly
// every larger subset's faces repeat: the buckets are declined there, and
// taken for as many rows spread over 0..255. (10,000 rows in about the
// memory the planes' block gives them, where the buckets' estimate alone
// took them and they cost 6 times the other plans.)
TEST(LowestPairs, DeclinedWhereMostFiveSubsetsRepeat) {
    Random random{11};
    std::vector<Row> dense, spread;
    for (int i = 0; i < 10000; ++i) {
        dense.push_back(distinct_row(random, 1, 30));
        spread.push_back(distinct_row(random, 0, 255));
    }
    const auto expected = tallied(dense, 7);
    for (const int threshold : {4, 5}) {
        SCOPED_TRACE(testing::Message() << "threshold " << threshold);
        const Scored got = scored(dense, 7, threshold, 900u << 10);
        EXPECT_FALSE(got.chosen);
        for (std::size_t i = 0; i < dense.size(); ++i)
            ASSERT_EQ(got.counts[i + 1], expected[i][static_cast<std::size_t>(threshold)]) << "row " << i + 1;
        EXPECT_TRUE(scored(spread, 7, threshold, 900u << 10).chosen);
    }
}

}  // namespace
}  // namespace brovanta::reduce::linear
