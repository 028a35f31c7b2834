// The cost model's terms for each method, the one table of their fitted costs, and the choice between them.
#include "reduce/cost_model.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

#include "reduce/linear/shared.hpp"
#include "reduce/planes.hpp"

namespace brovanta::reduce {
namespace {

// Nanoseconds per term on one core of the benchmark machine (an AMD EPYC with
// AVX2, 1 MiB of cache per core, 32 MiB shared), in the order of CostTerm.
// Chosen by bench/fit_costs.py: a least-squares fit, in relative error and with
// no cost below zero, of the terms' counts to two runs of bench_kernels'
// timings of each method's own work (the call less the survey both share) on
// random draws, draws with zero rows and repeats and rows drawn with
// replacement, 5 to 7 numbers over 1..30 to 0..255 (and widths 1 to 4 over
// 1..49), every threshold, 1,000 to 200,000 rows; terms that no timing counts
// keep the values they had (the tables past the shared cache take the
// shared cache's cost). Re-run it when a kernel changes: bench/fit_costs.sh
// measures, fits and rewrites the lines between the markers.
constexpr double kCost[] = {
    // fitted costs: begin
    6414,  // planes_call
    0.7387,  // planes_row
    5.425,  // planes_row_slice
    1.283,  // planes_word
    0.36,  // planes_fast_step_w1_need1
    2.2,  // planes_fast_step_w1_need2
    2.2,  // planes_fast_step_w1_need3
    2.2,  // planes_fast_step_w1_need4
    2.2,  // planes_fast_step_w1_need5
    2.2,  // planes_fast_step_w1_need6
    2.2,  // planes_fast_step_w1_need7
    0.4991,  // planes_fast_step_w2_need1
    0.5119,  // planes_fast_step_w2_need2
    2.75,  // planes_fast_step_w2_need3
    2.75,  // planes_fast_step_w2_need4
    2.75,  // planes_fast_step_w2_need5
    2.75,  // planes_fast_step_w2_need6
    2.75,  // planes_fast_step_w2_need7
    0.6141,  // planes_fast_step_w3_need1
    0.7644,  // planes_fast_step_w3_need2
    0.9545,  // planes_fast_step_w3_need3
    3.3,  // planes_fast_step_w3_need4
    3.3,  // planes_fast_step_w3_need5
    3.3,  // planes_fast_step_w3_need6
    3.3,  // planes_fast_step_w3_need7
    1.485,  // planes_fast_step_w4_need1
    1.508,  // planes_fast_step_w4_need2
    1.826,  // planes_fast_step_w4_need3
    1.489,  // planes_fast_step_w4_need4
    3.85,  // planes_fast_step_w4_need5
    3.85,  // planes_fast_step_w4_need6
    3.85,  // planes_fast_step_w4_need7
    1.835,  // planes_fast_step_w5_need1
    1.799,  // planes_fast_step_w5_need2
    2.124,  // planes_fast_step_w5_need3
    1.788,  // planes_fast_step_w5_need4
    2.148,  // planes_fast_step_w5_need5
    4.4,  // planes_fast_step_w5_need6
    4.4,  // planes_fast_step_w5_need7
    2.483,  // planes_fast_step_w6_need1
    2.169,  // planes_fast_step_w6_need2
    2.593,  // planes_fast_step_w6_need3
    2.256,  // planes_fast_step_w6_need4
    2.612,  // planes_fast_step_w6_need5
    2.337,  // planes_fast_step_w6_need6
    4.95,  // planes_fast_step_w6_need7
    2.741,  // planes_fast_step_w7_need1
    2.453,  // planes_fast_step_w7_need2
    2.828,  // planes_fast_step_w7_need3
    2.523,  // planes_fast_step_w7_need4
    2.872,  // planes_fast_step_w7_need5
    2.676,  // planes_fast_step_w7_need6
    2.817,  // planes_fast_step_w7_need7
    6.6,  // planes_general_step_w1
    8.25,  // planes_general_step_w2
    9.9,  // planes_general_step_w3
    11.55,  // planes_general_step_w4
    11.57,  // planes_general_step_w5
    15.88,  // planes_general_step_w6
    18.19,  // planes_general_step_w7
    4.646,  // planes_portable_step
    111.3,  // linear_call
    1.424,  // linear_row
    10.44,  // linear_sorted_row
    0,  // linear_row_pass
    0.4128,  // linear_rank
    1.683,  // linear_hashed_rank
    0,  // linear_counter_near
    0.7555,  // linear_counter_mid
    7.811,  // linear_counter_shared
    7.811,  // linear_counter_far
    0.3349,  // linear_counter_cleared
    12.89,  // linear_probe_near
    21.75,  // linear_probe_mid
    68.17,  // linear_probe_shared
    68.17,  // linear_probe_far
    0,  // linear_slot_cleared
    0,  // linear_set_row
    1.446,  // linear_set_digit
    0.4308,  // linear_set_search
    11.69,  // linear_group_row
    8.493,  // linear_group_probe
    0,  // linear_group_slot_cleared
    12.8,  // linear_group_subset
    0.9296,  // linear_group_scan
    0.3099,  // linear_group_hit
    250,  // linear_group_multiset
    20,  // linear_group_multiset_pass
    1.5,  // linear_pair_row
    20,  // linear_pair_entry
    0.5,  // linear_pair_subset
    // fitted costs: end
};
static_assert(std::size(kCost) == kCostTerms, "one cost a term");

// Words per number and plane, and the first word that may hold a count
// above 1, as the store lays the planes out for `shape`.
struct PlaneLayout {
    double stride, fast_end, slices;
};

PlaneLayout plane_layout(const StoreShape& shape) noexcept {
    const auto n = static_cast<double>(shape.rows);
    const double stride = linear::ceil_div(linear::ceil_div(n, 64.0), planes::kStepWords) * planes::kStepWords;
    const auto distinct = static_cast<double>(shape.whole_distinct_rows);
    const double fast_end =
        shape.whole_distinct_rows == shape.rows
            ? stride
            : static_cast<double>(static_cast<std::uint64_t>(distinct / 64 / planes::kStepWords)) * planes::kStepWords;
    // The store's slice: 64 KiB of plane words over the numbers in use, 64 words at least.
    const double in_use = std::max(1.0, static_cast<double>(shape.values_anywhere));
    const double slice = std::min(stride, std::max(64.0, static_cast<double>(static_cast<std::uint64_t>(8192 / in_use / 4)) * 4));
    return {stride, fast_end, linear::ceil_div(stride, slice)};
}

// The cache level that a table of `bytes` fits in: near, mid, shared or far.
// Near is half the core's 1 MiB: the rows and their keys stream through it
// on every pass too, and the 847 KB of counters for the 4-subsets of 1..49
// cost on 4,000 rows what the shared cache's touches cost, not the core's.
// Mid is the core's cache and about its share of the 32 MiB shared by 15
// cores: past it, while the other cores are busy, the shared cache holds
// little of a table. As fitted, a counter touch in the 8 MB of counters
// for the 7-subsets of 1..30 (200,000 rows) costs 7.8 ns, one in 1 MiB
// 0.76 ns; a hash table's probe 68 ns and 22 ns.
std::size_t tier(double bytes) noexcept {
    constexpr double kNear = 1 << 19, kMid = 4 << 20, kShared = 32 << 20;
    return bytes <= kNear ? 0 : bytes <= kMid ? 1 : bytes <= kShared ? 2 : 3;
}

double dot(const CostTerms& terms) noexcept {
    double sum = 0;
    for (std::size_t t = 0; t < kCostTerms; ++t) sum += terms[t] * kCost[t];
    return sum;
}

// "planes_fast_step_w6_need4" and the like, built at compile time so that
// the library holds no strings it would have to allocate.
using TermName = std::array<char, 32>;

constexpr TermName term_name(std::string_view stem, int width = 0, int need = 0) noexcept {
    TermName name{};
    std::size_t at = 0;
    for (char c : stem) name[at++] = c;
    if (width != 0) {
        for (char c : std::string_view("_w")) name[at++] = c;
        name[at++] = static_cast<char>('0' + width);
    }
    if (need != 0) {
        for (char c : std::string_view("_need")) name[at++] = c;
        name[at++] = static_cast<char>('0' + need);
    }
    return name;
}

constexpr auto kTermNames = [] {
    std::array<TermName, kCostTerms> n{};
    n[kPlanesCall] = term_name("planes_call");
    n[kPlanesRow] = term_name("planes_row");
    n[kPlanesRowSlice] = term_name("planes_row_slice");
    n[kPlanesWord] = term_name("planes_word");
    for (int w = 1; w <= 7; ++w) {
        for (int need = 1; need <= 7; ++need)
            n[kPlanesFastStep + static_cast<std::size_t>(7 * (w - 1) + need - 1)] = term_name("planes_fast_step", w, need);
        n[kPlanesGeneralStep + static_cast<std::size_t>(w - 1)] = term_name("planes_general_step", w);
    }
    n[kPlanesPortableStep] = term_name("planes_portable_step");
    n[kLinearCall] = term_name("linear_call");
    n[kLinearRow] = term_name("linear_row");
    n[kLinearSortedRow] = term_name("linear_sorted_row");
    n[kLinearRowPass] = term_name("linear_row_pass");
    n[kLinearRank] = term_name("linear_rank");
    n[kLinearHashedRank] = term_name("linear_hashed_rank");
    n[kLinearCounterNear] = term_name("linear_counter_near");
    n[kLinearCounterMid] = term_name("linear_counter_mid");
    n[kLinearCounterShared] = term_name("linear_counter_shared");
    n[kLinearCounterFar] = term_name("linear_counter_far");
    n[kLinearCounterCleared] = term_name("linear_counter_cleared");
    n[kLinearProbeNear] = term_name("linear_probe_near");
    n[kLinearProbeMid] = term_name("linear_probe_mid");
    n[kLinearProbeShared] = term_name("linear_probe_shared");
    n[kLinearProbeFar] = term_name("linear_probe_far");
    n[kLinearSlotCleared] = term_name("linear_slot_cleared");
    n[kLinearSetRow] = term_name("linear_set_row");
    n[kLinearSetDigit] = term_name("linear_set_digit");
    n[kLinearSetSearch] = term_name("linear_set_search");
    n[kLinearGroupRow] = term_name("linear_group_row");
    n[kLinearGroupProbe] = term_name("linear_group_probe");
    n[kLinearGroupSlotCleared] = term_name("linear_group_slot_cleared");
    n[kLinearGroupSubset] = term_name("linear_group_subset");
    n[kLinearGroupScan] = term_name("linear_group_scan");
    n[kLinearGroupHit] = term_name("linear_group_hit");
    n[kLinearGroupMultiset] = term_name("linear_group_multiset");
    n[kLinearGroupMultisetPass] = term_name("linear_group_multiset_pass");
    n[kLinearPairRow] = term_name("linear_pair_row");
    n[kLinearPairEntry] = term_name("linear_pair_entry");
    n[kLinearPairSubset] = term_name("linear_pair_subset");
    return n;
}();

}  // namespace

std::string_view cost_term_name(std::size_t term) noexcept {
    return term < kCostTerms ? std::string_view(kTermNames[term].data()) : std::string_view();
}

StoreShape shape_of(const linear::Job& job, const linear::Survey& survey, bool planes_sized, Kernels kernels) noexcept {
    StoreShape shape{};
    shape.rows = job.row_count;
    shape.width = job.width;
    shape.need = job.need;
    linear::each_set(survey.anywhere, [&](std::size_t) { ++shape.values_anywhere; });
    shape.whole_distinct_rows = survey.whole_distinct_rows;
    shape.factored_width = survey.factored_width;
    shape.factored_need = survey.factored_need;
    shape.values_in_use = survey.values_in_use;
    shape.distinct_rows = survey.distinct_rows;
    if (survey.grouped) {
        shape.repeated_groups = survey.repeated_groups;
        shape.group_values = survey.group_values;
        shape.counter_bytes = survey.counter_bytes;
    } else {
        // Before the grouping: the least groups counted, or one.
        shape.repeated_groups = std::max(survey.least_groups, std::min<std::int64_t>(survey.repeated_rows, 1));
        shape.group_values = survey.least_groups > 0 ? survey.group_values : 0;
        const auto groups = static_cast<std::size_t>(shape.repeated_groups);
        shape.counter_bytes = static_cast<std::int64_t>(job.work_bytes) -
                              static_cast<std::int64_t>(linear::align_up(groups * (sizeof(std::uint64_t) + sizeof(std::uint32_t))));
    }
    shape.planes_sized = planes_sized;
    shape.kernels = kernels;
    return shape;
}

CostTerms planes_terms(const StoreShape& shape) noexcept {
    CostTerms t{};
    const auto n = static_cast<double>(shape.rows);
    const PlaneLayout layout = plane_layout(shape);
    const auto in_use = static_cast<double>(shape.values_anywhere);
    const auto w = static_cast<std::size_t>(std::clamp(shape.width, 1, 7));
    t[kPlanesCall] = 1;
    t[kPlanesRow] = n;
    t[kPlanesRowSlice] = n * layout.slices;
    t[kPlanesWord] = in_use * (layout.stride + 2 * (layout.stride - layout.fast_end));
    // Above the width no row of distinct numbers can reach the need: their words are skipped.
    const double fast_steps = shape.need <= shape.width ? n * layout.fast_end / planes::kStepWords : 0;
    const double general_steps = n * (layout.stride - layout.fast_end) / planes::kStepWords;
    if (fast_steps != 0) t[kPlanesFastStep + 7 * (w - 1) + static_cast<std::size_t>(shape.need - 1)] = fast_steps;
    t[kPlanesGeneralStep + w - 1] = general_steps;
    // The portable kernels make the same steps, each at a cost of its own on top.
    if (shape.kernels == Kernels::portable) t[kPlanesPortableStep] = fast_steps + general_steps;
    return t;
}

namespace {

// The share of the scan's lanes (8 groups of a batch, against one row or
// group) where some pair reaches `need`: each such lane costs a step per hit
// and a branch that the hits make unpredictable. A pair's shared count
// counts the position pairs that hold the same number, W^2 of them, each
// for random rows about 1 in `values`; taken as independent, the shared
// count is binomial. Rows with repeats are not random, and the scan has not
// run: this is the one count there is before it does.
double lanes_reaching(int width, int need, int values) noexcept {
    const int pairs = width * width;
    const double p = 1.0 / std::max(values, 1), q = 1 - p;
    double term = 1;  // P(shared = j), from j = 0
    for (int j = 0; j < pairs; ++j) term *= q;
    double below = 0;
    for (int j = 0; j < need && j <= pairs; ++j) {
        below += term;
        term = q > 0 ? term * (pairs - j) / (j + 1) * p / q : 0;
    }
    double none = 1;  // no pair of the lane's 8 reaches the need
    for (int lane = 0; lane < 8; ++lane) none *= std::min(1.0, below);
    return 1 - none;
}

// The rows of distinct numbers against each other: for every subset size
// from the factored need up, its passes over the rows, or for the whole sets
// the sort of the rows' keys where the scoring sorts them.
void add_distinct_terms(const StoreShape& shape, CostTerms& t) noexcept {
    const int width = shape.factored_width;
    if (shape.factored_need > width || shape.factored_need < 1 || shape.distinct_rows <= 0) return;
    const auto n = static_cast<double>(shape.rows);
    const auto rows = static_cast<double>(shape.distinct_rows);
    const double counters = static_cast<double>(shape.counter_bytes / static_cast<std::int64_t>(sizeof(std::uint32_t)));
    int last = width;
    if (linear::counts_by_lowest_pairs(shape.values_in_use, width, shape.factored_need, shape.distinct_rows,
                                       shape.counter_bytes)) {
        // From 3 numbers up in the buckets of the lowest pairs, their
        // repeated subsets of 5 and more taken as few as in random rows.
        const linear::PairPlan plan = linear::plan_lowest_pairs(shape.values_in_use, width, shape.factored_need,
                                                                shape.distinct_rows, shape.counter_bytes);
        t[kLinearPairRow] += plan.row_passes * rows;
        t[kLinearPairEntry] += plan.entries;
        t[kLinearPairSubset] += plan.subsets;
        t[kLinearCounterCleared] += plan.counters_cleared;
        last = 2;
    }
    for (int k = shape.factored_need; k <= last; ++k) {
        const linear::SubsetPlan plan =
            linear::plan_subsets(shape.values_in_use, width, k, shape.distinct_rows, shape.counter_bytes);
        if (k == width && linear::sorts_whole_sets(plan, shape.distinct_rows, shape.counter_bytes)) {
            // Two reads of every row's key (gather, then add), the radix
            // sort's pass per key byte, and each row's binary search among
            // the sets that stand more than once: for random rows, about
            // rows^2 / 2 pairs over the C(values, width) sets.
            t[kLinearSetRow] += 2 * n;
            t[kLinearSetDigit] += rows * width;
            const auto sets = static_cast<double>(linear::binomial(shape.values_in_use, width));
            const double repeated_sets = sets > 0 ? std::min(rows / 2, rows * rows / (2 * sets)) : 0;
            if (repeated_sets >= 1)
                t[kLinearSetSearch] += rows * static_cast<double>(std::bit_width(static_cast<std::uint64_t>(repeated_sets)));
            continue;
        }
        const auto passes = static_cast<double>(plan.passes);
        const auto visits = static_cast<std::uint64_t>(shape.distinct_rows) * linear::binomial(width, k);
        const auto touches = 2 * static_cast<double>(visits);
        // Every pass counts, then gathers: two reads of the rows, each
        // working out every subset's rank; each subset touches its
        // counter in one pass of each.
        t[kLinearRowPass] += 2 * passes * n;
        t[plan.dense ? kLinearRank : kLinearHashedRank] += passes * touches;
        if (plan.dense) {
            const auto total = static_cast<double>(linear::binomial(shape.values_in_use, k));
            t[kLinearCounterNear + tier(std::min(total, counters) * sizeof(std::uint32_t))] += touches;
            t[kLinearCounterCleared] += total;
        } else {
            const auto slots =
                static_cast<double>(linear::table_slots(static_cast<std::size_t>(shape.counter_bytes), visits));
            t[kLinearProbeNear + tier(slots * (sizeof(std::uint64_t) + sizeof(std::uint32_t)))] += touches;
            t[kLinearSlotCleared] += passes * slots;
        }
    }
}

// The groups of rows with repeats, at the width and need as given: the
// plan's tables of their weighed subsets and their scan against each other
// or their sub-multisets' tables, or the scan against every row.
void add_group_terms(const StoreShape& shape, CostTerms& t) noexcept {
    if (shape.repeated_groups <= 0) return;
    const auto n = static_cast<double>(shape.rows);
    const auto groups = static_cast<double>(shape.repeated_groups);
    const double repeated = n - static_cast<double>(shape.distinct_rows);
    const auto depth = static_cast<double>(std::bit_width(static_cast<std::uint64_t>(repeated) + 2));  // log2, roughly
    t[kLinearSortedRow] = repeated * depth;
    const linear::RepeatedPlan plan =
        linear::plan_repeated(shape.width, shape.rows, shape.distinct_rows, shape.repeated_groups, shape.values_in_use,
                              shape.group_values, shape.counter_bytes);
    const auto width = static_cast<double>(shape.width);
    const double lanes = 4 * lanes_reaching(shape.width, shape.need, shape.values_anywhere);
    if (!plan.subsets) {
        t[kLinearGroupScan] = plan.batches * n * width;
        // A batch of groups of one row each adds its hits without a branch;
        // with larger groups every lane that holds a hit takes its steps.
        if (groups < repeated) t[kLinearGroupHit] = plan.batches * n * lanes;
        return;
    }
    // A row of distinct numbers shares with a group at most the group's
    // positions in use, the factored width: past it no subset of a group
    // goes in the table, and one cleared table ends the rows' passes
    // before they begin.
    if (shape.factored_need <= shape.factored_width) {
        const auto passes = static_cast<double>(plan.passes);
        t[kLinearGroupRow] = passes * n;
        // The passes take the subsets by their lowest number: a row probes each of its own once in all.
        t[kLinearGroupProbe] = static_cast<double>(shape.distinct_rows) * plan.probes;
        t[kLinearGroupSlotCleared] = passes * plan.slots;
    } else {
        t[kLinearGroupSlotCleared] = plan.slots;
    }
    const int support = std::clamp(std::min(shape.width - 1, shape.group_values), 0, 6);
    t[kLinearGroupSubset] = groups * static_cast<double>(1 << support);
    t[kLinearGroupScan] = plan.batches * groups * width;
    t[kLinearGroupHit] = plan.batches * groups * lanes;
    // Or, where the plan has the groups meet by their sub-multisets (no batches then):
    t[kLinearGroupMultiset] = plan.multiset_visits;
    t[kLinearGroupMultisetPass] = plan.multiset_passes * groups;
}

}  // namespace

CostTerms linear_terms(const StoreShape& shape) noexcept {
    CostTerms t{};
    t[kLinearCall] = 1;
    t[kLinearRow] = static_cast<double>(shape.rows);
    add_distinct_terms(shape, t);
    add_group_terms(shape, t);
    return t;
}

double planes_cost(const StoreShape& shape) noexcept { return dot(planes_terms(shape)); }

double linear_cost(const StoreShape& shape) noexcept { return dot(linear_terms(shape)); }

ScoringMethod choose_method(const StoreShape& shape) noexcept {
    if (!shape.planes_sized) return ScoringMethod::linear;
    return linear_cost(shape) < planes_cost(shape) ? ScoringMethod::linear : ScoringMethod::planes;
}

}  // namespace brovanta::reduce
