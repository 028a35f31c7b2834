// The cost plans: how many passes each way of counting takes, for the scoring and the cost model alike.
#include <algorithm>

#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {

// How often, on average, rows of 7 may hold each 5-subset of the numbers in
// use for the buckets of lowest pairs to count: chosen from the choice
// sweep, where the buckets were the faster below about a tenth (random 7 of
// 1..90 at 200,000 rows, 0.096, took a quarter of the time) and up to 7
// times the slower above it (7 of 1..49 at 14,000 rows, 0.15, 1.7 times;
// at 48,000 rows, 0.53; 7 of 1..30 at 10,000 rows, 1.47, 6 times).
constexpr double kPairsMostFiveFold = 0.1;

SubsetPlan plan_subsets(int values_in_use, int width, int k, std::int64_t rows, std::int64_t counter_bytes) noexcept {
    const double total = static_cast<double>(binomial(values_in_use, k));
    const double counters = static_cast<double>(counter_bytes / static_cast<std::int64_t>(sizeof(std::uint32_t)));
    const double dense_passes = std::max(1.0, ceil_div(total, counters));
    const std::uint64_t visits = static_cast<std::uint64_t>(rows) * binomial(width, k);
    const auto slots = static_cast<double>(table_slots(static_cast<std::size_t>(counter_bytes), visits));
    // Three quarters of the half-load limit on average, so that few classes split.
    const auto occurrences = static_cast<double>(visits);
    const double hash_passes = std::max(1.0, ceil_div(occurrences, slots * 0.375));
    // Nanoseconds, roughly: a subset visit 2.5, a counter cleared 0.1, a
    // subset's two probes of a table far larger than the caches 20.
    const double dense_cost = dense_passes * 2 * occurrences * 2.5 + total * 0.1;
    const double hash_cost = hash_passes * (2 * occurrences * 2.5 + slots * 0.1) + occurrences * 20;
    if (dense_cost <= hash_cost) return {true, static_cast<std::uint64_t>(dense_passes), dense_cost};
    return {false, static_cast<std::uint64_t>(hash_passes), hash_cost};
}

bool counts_by_lowest_pairs(int values_in_use, int width, int need, std::int64_t rows,
                            std::int64_t counter_bytes) noexcept {
    if (width < 4 || std::max(need, 3) > width) return false;
    // The subsets of 5 numbers and more are counted only where all their
    // faces repeat, which pays where few do. Where rows of 7 hold each
    // 5-subset of the numbers in use kPairsMostFiveFold times or more on
    // average (random rows from 1..30 from about 700 rows, from 1..49 from
    // 9,000, from 1..90 from 200,000), nearly all do, and the buckets cost
    // up to 7 times the dense counters' ranges (10,000 rows of 7 from 1..30
    // at threshold 5: 5.3 ms against 0.9). Rows of 5 and 6 have fewer such
    // subsets, and the sweep found the buckets the faster there.
    if (width == 7 && static_cast<double>(rows) * static_cast<double>(binomial(width, 5)) >
                          kPairsMostFiveFold * static_cast<double>(binomial(values_in_use, 5)))
        return false;
    // Against the plans' own estimates, for the sizes they would count apart
    // (the whole sets' sort, a pass per byte of the keys, where it is taken).
    double planned = 0;
    bool apart = false;
    for (int k = std::max(need, 3); k <= width; ++k) {
        const SubsetPlan plan = plan_subsets(values_in_use, width, k, rows, counter_bytes);
        if (k == width && sorts_whole_sets(plan, rows, counter_bytes)) {
            planned += static_cast<double>(rows) * (width + 2) * 1.5;
            continue;
        }
        apart |= !plan.dense || plan.passes > 1;
        planned += plan.cost;
    }
    if (!apart) return false;
    const PairPlan pairs = plan_lowest_pairs(values_in_use, width, need, rows, counter_bytes);
    if (static_cast<double>(counter_bytes) < pairs.fixed_bytes + 65536) return false;
    // Nanoseconds, roughly, as those: a row read 1.5, an entry 20 (its
    // write and its accumulator's add meet memory at random), a subset 0.5,
    // a counter cleared 0.3.
    return pairs.row_passes * static_cast<double>(rows) * 1.5 + pairs.entries * 20 + pairs.subsets * 0.5 +
               pairs.counters_cleared * 0.3 <
           planned;
}

PairPlan plan_lowest_pairs(int values_in_use, int width, int need, std::int64_t rows, std::int64_t counter_bytes) noexcept {
    const int least = std::max(need, 3) - 2;  // uppers a row's entry needs
    double per_row = 0, subsets = 0;
    for (int q = 1; q <= width - 1 - least; ++q) {
        const int uppers = width - 1 - q;
        per_row += q;
        subsets += q * (static_cast<double>(need <= 3 ? uppers : 0) + static_cast<double>(binomial(uppers, 2)));
    }
    const auto n = static_cast<double>(rows);
    const double entries = per_row * n;
    // The bucket counters' and the two counters' arrays, then 8 bytes an entry.
    const auto buckets = static_cast<double>(binomial(values_in_use, 2));
    const double fixed = 8.0 * buckets + 4.0 * values_in_use;
    const double room = std::max(8.0, static_cast<double>(counter_bytes) - fixed);
    const double chunks = std::max(1.0, ceil_div(entries * 8, room));
    // The counters cleared once, and every bucket's position per chunk.
    return {1 + chunks * (width - 1 - least), entries, subsets * n, 2 * buckets + values_in_use + chunks * buckets,
            fixed};
}

bool sorts_whole_sets(const SubsetPlan& plan, std::int64_t rows, std::int64_t counter_bytes) noexcept {
    return (!plan.dense || plan.passes > 1) && 2 * rows * static_cast<std::int64_t>(sizeof(std::uint64_t)) <= counter_bytes;
}

RepeatedPlan plan_repeated(int width, std::int64_t rows, std::int64_t distinct_rows, std::int64_t groups,
                           int values_in_use, int group_values, std::int64_t memory_bytes) noexcept {
    const auto g = static_cast<double>(groups);
    const auto n = static_cast<double>(rows);
    const double batches = ceil_div(g, static_cast<double>(kBatchGroups));
    // Nanoseconds, roughly: a group and a row in the scan 2 per position.
    const double scan_cost = batches * n * (width + 2) * 2.0;
    const auto counts = static_cast<std::int64_t>(group_count_bytes(static_cast<std::size_t>(groups)));
    if (memory_bytes - counts < static_cast<std::int64_t>(kLeastSlots * sizeof(Entry)))
        return {false, static_cast<std::uint64_t>(batches), scan_cost, batches, 0, 0};
    double slots = kLeastSlots;
    while (slots * 2 * sizeof(Entry) <= static_cast<double>(memory_bytes - counts)) slots *= 2;
    const int support = std::min(width - 1, group_values);
    const double entries = g * static_cast<double>((1 << support) - 1);  // at most
    const double passes = std::max(1.0, ceil_div(entries, slots / 2));
    // Subsets a row of distinct numbers probes: those of its numbers that
    // stand in groups, (1 + q)^width - 1 for a share q of the numbers in use.
    const double q = values_in_use > 0 ? static_cast<double>(group_values) / values_in_use : 0.0;
    double probes = 1;
    for (int p = 0; p < width; ++p) probes *= 1 + q;
    probes -= 1;
    // A row read 1.5, a probe 6, a slot cleared 0.1, a group's subsets 60,
    // a pair of groups in their scan 3 per position (fitted to the call on
    // 100,000 draws with 1,900 groups over 1..12: about 9 ms for the groups).
    // The passes take the subsets by their lowest number, so a row probes each of its own once in all.
    const double tables_cost = passes * (n * 1.5 + slots * 0.1) + static_cast<double>(distinct_rows) * probes * 6.0 +
                               g * static_cast<double>(1 << support) * 60.0;
    const double among_scan = batches * g * (width + 2) * 3.0;
    // The groups among themselves by their sub-multisets: about 3 * 2^(width - 2)
    // of them a group (one number twice), 250 each for its insert and the
    // search that grows from it (most of that on dense stores, where small
    // sub-multisets reach past the group's own: 1,000,000 rows of 7 from
    // 1..30 search about 8 a sub-multiset, about 145 ns a sub-multiset in
    // all, but the meeting with the rows of distinct numbers costs more
    // than its terms there, and 200,000 such rows go faster by the planes);
    // and a pass over the groups per table, 20 a group.
    const double visits = g * 3.0 * static_cast<double>(1 << std::max(width - 2, 0));
    double multiset_slots = kLeastSlots;
    while (multiset_slots * 2 * sizeof(MultisetEntry) <= static_cast<double>(memory_bytes - counts)) multiset_slots *= 2;
    const double multiset_passes = std::max(1.0, ceil_div(visits, multiset_slots / 2));
    const double among_multisets = visits * 250.0 + multiset_passes * g * 20.0;
    const bool multisets = among_multisets < among_scan;
    const double subsets_cost = tables_cost + std::min(among_scan, among_multisets);
    if (subsets_cost < scan_cost)
        return {true,           static_cast<std::uint64_t>(passes),
                subsets_cost,   multisets ? 0.0 : batches,
                slots,          probes,
                multisets,      multisets ? multiset_passes : 0.0,
                multisets ? visits : 0.0};
    return {false, static_cast<std::uint64_t>(batches), scan_cost, batches, 0, 0};
}

}  // namespace brovanta::reduce::linear
