// The groups of rows with repeats against each other by their shared sub-multisets, at the memory sizes that pick each way of filling the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "reduce/linear/shared.hpp"
#include "reference/model.hpp"
#include "support/xorshift.hpp"

namespace brovanta::reduce::linear {
namespace {

using Multiset = std::array<std::uint8_t, 7>;  // ascending in the first `width` places

// Groups as the linear method holds them: distinct multisets, ascending by
// key, each with its rows; every one holds some number twice.
struct GroupSet {
    int width = 0;
    int need = 0;        // the shared count a pair must reach, common numbers included
    int padding = 0;     // 0s that every group holds, the common number
    std::vector<Multiset> multisets;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> rows;
};

std::uint64_t key_of(const Multiset& m, int width) {
    std::uint64_t key = 0;
    for (int p = 0; p < width; ++p) key |= std::uint64_t{m[static_cast<std::size_t>(p)]} << (8 * p);
    return key;
}

using Random = brovanta::test::XorShift;

// Orders the multisets by key and gives each its key.
void finish(GroupSet& set) {
    std::vector<std::size_t> order(set.multisets.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    std::vector<std::uint64_t> keys(order.size());
    for (std::size_t g = 0; g < order.size(); ++g) keys[g] = key_of(set.multisets[g], set.width);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Multiset> multisets;
    std::vector<std::uint32_t> rows;
    for (const std::size_t g : order) {
        multisets.push_back(set.multisets[g]);
        rows.push_back(set.rows[g]);
        set.keys.push_back(keys[g]);
    }
    set.multisets = std::move(multisets);
    set.rows = std::move(rows);
}

// `count` groups of `width` numbers from 1..hi (after `padding` 0s), 1..3 rows each.
GroupSet random_groups(int width, int hi, std::size_t count, int need, int padding, std::uint32_t seed) {
    GroupSet set{width, need, padding, {}, {}, {}};
    std::set<std::uint64_t> seen;
    Random random{seed};
    while (set.multisets.size() < count) {
        std::vector<std::uint8_t> drawn;
        for (int p = padding; p < width; ++p) drawn.push_back(static_cast<std::uint8_t>(1 + random.below(static_cast<std::uint32_t>(hi))));
        std::sort(drawn.begin(), drawn.end());
        Multiset m{};
        std::copy(drawn.begin(), drawn.end(), m.begin() + padding);
        bool repeat = false;
        for (int p = padding + 1; p < width; ++p) repeat = repeat || m[static_cast<std::size_t>(p)] == m[static_cast<std::size_t>(p - 1)];
        if (!repeat || !seen.insert(key_of(m, width)).second) continue;
        set.multisets.push_back(m);
        set.rows.push_back(1 + random.below(3));
    }
    finish(set);
    return set;
}

Survey survey_of(const GroupSet& set) {
    Survey survey;
    if (set.padding > 0) {
        survey.common[0] = true;
        survey.common_count = set.padding;
        survey.common_weight = set.padding * set.padding;
    }
    survey.factored_width = set.width - set.padding;
    survey.factored_need = set.need - survey.common_weight;
    return survey;
}

// Each group's count from the plain model: every row of the groups against every row.
std::vector<std::uint32_t> modelled(const GroupSet& set) {
    model::Store store;
    std::int32_t total = 0;
    for (const std::uint32_t r : set.rows) total += static_cast<std::int32_t>(r);
    store.size(total, set.width, set.need - 1);
    std::vector<std::int32_t> first_row;
    for (std::size_t g = 0; g < set.multisets.size(); ++g) {
        first_row.push_back(store.next_row);
        std::array<std::int32_t, 7> numbers{};
        for (std::size_t p = 0; p < 7; ++p) numbers[p] = set.multisets[g][p];
        for (std::uint32_t r = 0; r < set.rows[g]; ++r) store.append(numbers);
    }
    store.score();
    std::vector<std::uint32_t> counts;
    for (const std::int32_t row : first_row) counts.push_back(static_cast<std::uint32_t>(store.cover_counts[static_cast<std::size_t>(row)]));
    return counts;
}

// The same rule for thousands of groups, which the model's every row
// against every row would take too long for: the positions of one group
// tallied by number, then each position of the other looked up.
std::vector<std::uint32_t> tallied(const GroupSet& set) {
    std::vector<std::uint32_t> counts(set.multisets.size(), 0);
    for (std::size_t x = 0; x < set.multisets.size(); ++x) {
        std::array<int, 256> tally{};
        for (int p = 0; p < set.width; ++p) ++tally[set.multisets[x][static_cast<std::size_t>(p)]];
        for (std::size_t y = 0; y < set.multisets.size(); ++y) {
            int shared = 0;
            for (int q = 0; q < set.width; ++q) shared += tally[set.multisets[y][static_cast<std::size_t>(q)]];
            if (shared >= set.need) counts[x] += set.rows[y];
        }
    }
    return counts;
}

// The bytes of the groups' list by number, as the scoring lays it out past its table.
std::size_t index_bytes(const GroupSet& set) {
    std::size_t pairs = 0;
    for (const Multiset& m : set.multisets)
        for (int p = set.padding; p < set.width; ++p)
            pairs += p == set.padding || m[static_cast<std::size_t>(p)] != m[static_cast<std::size_t>(p - 1)];
    return align_up(pairs * sizeof(std::uint32_t));
}

struct Scored {
    bool done;
    std::vector<std::uint32_t> counts;
};

Scored scored(const GroupSet& set, std::size_t bytes) {
    GroupSet copy = set;  // the groups' arrays as the scoring may use them
    const Groups groups{copy.keys.data(), copy.rows.data(), copy.keys.size()};
    Job job{};
    job.width = set.width;
    job.need = set.need;
    std::vector<std::uint64_t> memory((bytes + 7) / 8);  // 8-byte aligned, like the work memory
    Scored out{false, std::vector<std::uint32_t>(groups.count, 0)};
    out.done = score_groups_by_multisets(job, survey_of(set), groups, out.counts.data(),
                                         reinterpret_cast<std::uint8_t*>(memory.data()), bytes);
    return out;
}

constexpr std::size_t kEntryBytes = sizeof(MultisetEntry);
constexpr std::size_t kLeastTable = kLeastSlots * kEntryBytes;

// One byte short of the list by number beside the least table: every pass
// reads every group, and the table takes all the memory. It must count as
// the model does, and as the listed groups do with the least table (many
// small passes) or with room to spare.
TEST(Multisets, UnlistedGroupsCountAsTheModel) {
    struct Case {
        int width, hi;
        std::size_t groups;
        int need, padding;
    };
    for (const Case& c : {Case{7, 12, 30, 5, 0}, Case{7, 30, 80, 3, 0}, Case{6, 9, 60, 4, 0},
                          Case{4, 6, 60, 2, 0}, Case{5, 4, 40, 1, 0}, Case{7, 10, 60, 7, 2}, Case{7, 40, 80, 9, 0}}) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups of " << c.width << " from 1.." << c.hi << ", need "
                                        << c.need << ", " << c.padding << " common");
        const GroupSet set = random_groups(c.width, c.hi, c.groups, c.need, c.padding, 11u * static_cast<std::uint32_t>(c.hi + c.width));
        const std::vector<std::uint32_t> expected = modelled(set);
        ASSERT_EQ(tallied(set), expected) << "the tally of the large class's test";
        const std::size_t listed = index_bytes(set) + kLeastTable;
        struct Memory {
            const char* name;
            std::size_t bytes;
        };
        for (const Memory& m : {Memory{"unlisted", listed - 1},
                                Memory{"listed, least table", listed}, Memory{"listed, room to spare", listed + (std::size_t{1} << 20)}}) {
            SCOPED_TRACE(m.name);
            const Scored s = scored(set, m.bytes);
            ASSERT_TRUE(s.done);
            EXPECT_EQ(s.counts, expected);
        }
    }
}

// Groups that all hold 1 twice beside five other numbers: each has 2^5
// sub-multisets that start 1, 1, so that class alone overfills the table
// budget. The memory must then hold a table of it alone; one byte less, and
// the class is split by its third number into passes of the smaller table.
// The least table, with no room to count the thirds, refuses the groups with
// nothing counted.
TEST(Multisets, ClassBeyondTheBudgetTakesATableOfItsOwnOrSplits) {
    constexpr std::size_t kBudgetVisits = kMultisetTableBudget / kEntryBytes / 2;  // a table at half load
    constexpr std::size_t kPerGroup = 32;
    GroupSet set{7, 0, 0, {}, {}, {}};
    const std::size_t count = kBudgetVisits / kPerGroup + 500;
    // Every five of 2..21, in order, as many as needed.
    Multiset m{1, 1, 2, 3, 4, 5, 6};
    while (set.multisets.size() < count) {
        set.multisets.push_back(m);
        set.rows.push_back(1 + static_cast<std::uint32_t>(set.multisets.size() % 3));
        int p = 6;
        while (m[static_cast<std::size_t>(p)] == 21 - (6 - p)) --p;
        ASSERT_GE(p, 2) << "too few five-number sets";
        ++m[static_cast<std::size_t>(p)];
        for (int q = p + 1; q < 7; ++q) m[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(m[static_cast<std::size_t>(q - 1)] + 1);
    }
    finish(set);
    const std::size_t visits = count * kPerGroup;
    ASSERT_GT(visits, kBudgetVisits);
    std::size_t slots = kLeastSlots;
    while (slots / 2 < visits) slots *= 2;
    const std::size_t bytes = index_bytes(set) + slots * kEntryBytes;

    for (const int need : {5, 6, 7, 9}) {
        SCOPED_TRACE(testing::Message() << "need " << need);
        set.need = need;
        const Scored s = scored(set, bytes);
        ASSERT_TRUE(s.done);
        EXPECT_EQ(s.counts, tallied(set));

        const Scored split = scored(set, bytes - 1);
        ASSERT_TRUE(split.done);
        EXPECT_EQ(split.counts, s.counts);

        const Scored refused = scored(set, index_bytes(set) + kLeastTable);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.counts, std::vector<std::uint32_t>(count, 0));
    }
}

Scored scored_dense(const GroupSet& set, std::size_t bytes) {
    GroupSet copy = set;
    const Groups groups{copy.keys.data(), copy.rows.data(), copy.keys.size()};
    Job job{};
    job.width = set.width;
    job.need = set.need;
    std::vector<std::uint64_t> memory((bytes + 7) / 8);
    Scored out{false, std::vector<std::uint32_t>(groups.count, 0)};
    out.done = score_groups_by_dense_multisets(job, survey_of(set), groups, out.counts.data(),
                                               reinterpret_cast<std::uint8_t*>(memory.data()), bytes);
    return out;
}

// Many groups over few numbers take dense counters, and whole groups for
// the multisets of all their numbers past the common ones: widths 2 to 7,
// needs from the least to beyond any pair, and common 0s (one of them
// lowering the need to nothing). Each must count as the model, and memory
// too small for the counters must refuse with nothing counted.
TEST(Multisets, DenseCountersCountAsTheModel) {
    struct Case {
        int width, hi;
        std::size_t groups;
        int need, padding;
    };
    for (const Case& c : {Case{7, 8, 300, 5, 0}, Case{7, 12, 400, 4, 0}, Case{7, 9, 250, 11, 0}, Case{6, 9, 200, 4, 0},
                          Case{4, 6, 60, 2, 0}, Case{5, 4, 40, 1, 0}, Case{7, 10, 200, 7, 2}, Case{7, 10, 60, 4, 2},
                          Case{3, 6, 6, 3, 1}, Case{3, 5, 20, 2, 0}, Case{2, 9, 9, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups of " << c.width << " from 1.." << c.hi << ", need "
                                        << c.need << ", " << c.padding << " common");
        const GroupSet set = random_groups(c.width, c.hi, c.groups, c.need, c.padding, 7u * static_cast<std::uint32_t>(c.hi + c.width));
        const std::vector<std::uint32_t> expected = modelled(set);
        const Scored s = scored_dense(set, std::size_t{8} << 20);
        ASSERT_TRUE(s.done) << "dense counters should pay for these groups";
        EXPECT_EQ(s.counts, expected);
        if (c.need > c.padding * c.padding) {
            const Scored short_of = scored_dense(set, 64);
            EXPECT_FALSE(short_of.done);
            EXPECT_EQ(short_of.counts, std::vector<std::uint32_t>(set.multisets.size(), 0));
        }
    }
}

}  // namespace
}  // namespace brovanta::reduce::linear
