// A store filled again with the rows it last scored, less some: the best row against the model at every step, and every way a filling stops being one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reduce/store.hpp"
#include "reference/model.hpp"
#include "support/xorshift.hpp"

namespace brovanta::reduce {
namespace {

using Numbers = std::array<std::int32_t, 7>;

// The library's store and the model side by side, as a host drives them.
struct Pair {
    RowStore store;
    model::Store model;
    int refilled = 0;  // scorings that took only the dropped rows away

    void size(std::int32_t rows, std::int32_t width, std::int32_t threshold) {
        store.size(rows, width, static_cast<std::uint8_t>(threshold));
        model.size(rows, width, threshold);
    }
    void append(const Numbers& n) {
        std::array<std::uint8_t, 7> b{};
        for (std::size_t p = 0; p < 7; ++p) b[p] = static_cast<std::uint8_t>(n[p]);
        store.append(b);
        model.append(n);
    }
    void fill(const std::vector<Numbers>& rows, std::int32_t width, std::int32_t threshold) {
        size(static_cast<std::int32_t>(rows.size()), width, threshold);
        for (const auto& r : rows) append(r);
    }
    // The model's best row; the store's counts at least the model's, and
    // exact for the row it returns.
    std::int32_t score(const std::string& where) {
        const std::int32_t got = store.score();
        const std::int32_t want = model.score();
        EXPECT_EQ(got, want) << where;
        const std::int32_t* counts = store.cover_counts();
        const bool bounds = store.last_scored_by_refill();
        refilled += bounds ? 1 : 0;
        for (std::int32_t r = 1; r <= model.row_count; ++r) {
            const auto exact = model.cover_counts[static_cast<std::size_t>(r)];
            if (!bounds || r == got)
                EXPECT_EQ(counts[r], exact) << where << ", row " << r;
            else
                EXPECT_GE(counts[r], exact) << where << ", row " << r;
        }
        return got;
    }
};

int shared(const Numbers& a, const Numbers& b, int width) {
    int s = 0;
    for (int p = 0; p < width; ++p)
        for (int q = 0; q < width; ++q) s += a[static_cast<std::size_t>(p)] == b[static_cast<std::size_t>(q)] ? 1 : 0;
    return s;
}

// Every k of 1..n, ascending, the last positions 0.
std::vector<Numbers> every(int k, int n) {
    std::vector<Numbers> out;
    Numbers c{};
    std::vector<int> at(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) at[static_cast<std::size_t>(i)] = i + 1;
    for (;;) {
        for (int i = 0; i < k; ++i) c[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i)];
        out.push_back(c);
        int i = k - 1;
        while (i >= 0 && at[static_cast<std::size_t>(i)] == n - k + i + 1) --i;
        if (i < 0) return out;
        ++at[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < k; ++j) at[static_cast<std::size_t>(j)] = at[static_cast<std::size_t>(j - 1)] + 1;
    }
}

struct Reduction {
    int k, n, threshold;
};

class Refill : public ::testing::TestWithParam<Reduction> {};

// The host's greedy reduction: score, drop every open row the best one
// reaches, fill again with the rest, for the first 40 steps. From the third
// step on every scoring takes only the dropped rows away.
TEST_P(Refill, GreedyReductionKeepsTheModelsPicks) {
    const Reduction c = GetParam();
    std::vector<Numbers> open = every(c.k, c.n);
    Pair pair;
    int steps = 0;
    while (!open.empty() && steps < 40) {
        pair.fill(open, c.k, c.threshold);
        const std::int32_t best = pair.score("step " + std::to_string(steps + 1));
        const Numbers winner = open[static_cast<std::size_t>(best - 1)];
        std::erase_if(open, [&](const Numbers& r) { return shared(r, winner, c.k) > c.threshold; });
        ++steps;
    }
    // Each step drops a few hundredths of the rows; the chain starts anew,
    // with two full scorings, where the store has shrunk by a fifth and is
    // sized afresh (every few steps in games this small): at least a third
    // of the steps build on the last.
    EXPECT_GE(3 * pair.refilled, steps) << steps << " steps";
}

INSTANTIATE_TEST_SUITE_P(Stores, Refill,
                         ::testing::Values(Reduction{6, 13, 4}, Reduction{5, 13, 3}, Reduction{7, 13, 5},
                                           Reduction{4, 16, 2}),
                         [](const auto& param_info) {
                             const Reduction& c = param_info.param;
                             return std::to_string(c.k) + "_of_" + std::to_string(c.n) + "_t" +
                                    std::to_string(c.threshold);
                         });

// Random drops anywhere: the first row, runs, the last rows (that no row
// after them shows were dropped), nothing at all.
TEST(Refill, RandomDropsAnywhere) {
    test::XorShift random{20261226};
    std::vector<Numbers> open = every(6, 13);
    Pair pair;
    for (int step = 0; step < 24 && open.size() > 10; ++step) {
        pair.fill(open, 6, 3);
        pair.score("step " + std::to_string(step + 1));
        std::vector<Numbers> kept;
        const std::uint32_t way = step % 4;
        for (std::size_t i = 0; i < open.size(); ++i) {
            const bool drop = way == 0   ? random.below(40) == 0
                              : way == 1 ? i == 0 || random.below(200) == 0
                              : way == 2 ? i + 30 >= open.size()
                                         : false;
            if (!drop) kept.push_back(open[i]);
        }
        open = kept;
    }
    EXPECT_GE(pair.refilled, 18);
}

// What breaks a refilling, done once the chain holds its tables: each is
// scored in full, right, and the chain is taken up again after it.
TEST(Refill, AnyOtherFillingScoresInFull) {
    struct Break {
        const char* name;
        bool still_refills;  // the filling is one after all
    };
    const Break breaks[] = {{"a row changed", false},     {"two rows swapped", false},
                            {"one row short", false},     {"another threshold", false},
                            {"fewer positions", false},   {"one row more", false},
                            {"appends after the scoring", false}, {"a fifth and more dropped", false},
                            {"sized again while filling", false}, {"the same rows again", true}};
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.name);
        const std::string name = b.name;
        std::vector<Numbers> open = every(6, 13);
        Pair pair;
        for (int step = 0; step < 3; ++step) {
            pair.fill(open, 6, 3);
            pair.score("before");
            open.erase(open.begin() + 7 * step + 3);
        }
        ASSERT_GE(pair.refilled, 1);
        const int refilled = pair.refilled;
        std::vector<Numbers> rows = open;
        std::int32_t width = 6, threshold = 3, count = static_cast<std::int32_t>(rows.size());
        if (name == "a row changed") rows[100][5] = 14;
        if (name == "two rows swapped") std::swap(rows[10], rows[11]);
        if (name == "one row short") rows.pop_back();
        if (name == "another threshold") threshold = 2;
        if (name == "fewer positions") width = 5;
        if (name == "one row more") rows.push_back({1, 2, 3, 4, 5, 7, 0}), count = static_cast<std::int32_t>(rows.size());
        if (name == "a fifth and more dropped") rows.resize(rows.size() * 3 / 4), count = static_cast<std::int32_t>(rows.size());
        pair.size(count, width, threshold);
        if (name == "sized again while filling") {
            // Half the rows less one, then, sized again, all the rows less
            // that one: the rows the store holds then are no longer those
            // it scored.
            for (std::size_t i = 0; i < rows.size() / 2; ++i)
                if (i != 20) pair.append(rows[i]);
            rows.erase(rows.begin() + 20);
            count = static_cast<std::int32_t>(rows.size());
            pair.size(count, width, threshold);
        }
        for (const auto& r : rows) pair.append(r);
        if (name == "appends after the scoring") {
            pair.score("refilled first");
            pair.append({1, 2, 3, 4, 5, 6, 0});  // no room: the filling is complete
            pair.size(count, width, threshold);
            for (std::size_t i = 0; i + 1 < rows.size(); ++i) pair.append(rows[i]);
            pair.score("appends then");
            pair.append({1, 2, 3, 4, 5, 13, 0});  // the last row, another one
        }
        const int before = pair.refilled;
        pair.score("broken");
        EXPECT_EQ(pair.refilled - before, b.still_refills ? 1 : 0);
        // Two refillings later the chain holds its tables again.
        rows.resize(rows.size() - 5);
        for (int step = 0; step < 3; ++step) {
            rows.erase(rows.begin() + 2 * step);
            pair.fill(rows, width, threshold);
            pair.score("after");
        }
        EXPECT_GT(pair.refilled, refilled);
    }
}

// Rows the tables do not take (repeats, out of order, more than a byte's
// count of one set) are scored in full at every step, and right.
TEST(Refill, RowsTheTablesDoNotTake) {
    struct Case {
        const char* name;
        int width;
    };
    for (const Case c : {Case{"repeats", 6}, Case{"out of order", 6}, Case{"one set 300 times", 6}, Case{"three numbers", 3}}) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        std::vector<Numbers> rows = every(c.width, 12);
        if (name == "repeats") rows[100] = {1, 1, 2, 3, 4, 5, 0};
        if (name == "out of order") std::swap(rows[9][0], rows[9][1]);
        if (name == "one set 300 times") rows.insert(rows.begin() + 50, 300, rows[50]);
        Pair pair;
        for (int step = 0; step < 5; ++step) {
            pair.fill(rows, c.width, 2);
            pair.score("step " + std::to_string(step + 1));
            rows.erase(rows.begin() + 1 + step);
        }
        EXPECT_EQ(pair.refilled, 0);
    }
}

}  // namespace
}  // namespace brovanta::reduce
