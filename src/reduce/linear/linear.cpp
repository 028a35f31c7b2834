// The linear method's survey of the rows, their keys and groups, and the scoring that runs its parts.
#include "reduce/linear/linear.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {
namespace {

// 19 bytes a row, so that a store of a million rows or more, where the
// planes are not sized, keeps to 40 bytes a row in all; and at least 40 KiB:
// past the groups (12 bytes a row at most) that always leaves the 8 KiB that
// their table needs.
constexpr std::size_t kWorkBytesPerRow = 19;
constexpr std::size_t kLeastWorkBytes = 40 * 1024;

// Whether the row's compared numbers rise from each to the next: then they are all different.
template <int W>
bool strictly_ascending(const std::uint8_t* x) noexcept {
    bool rising = true;
    for (std::size_t p = 1; p < W; ++p) rising &= x[p - 1] < x[p];
    return rising;
}

// The row's compared numbers in ascending order in v; whether they are all different.
template <int W>
bool sorted_numbers(const std::uint8_t* x, std::array<std::uint8_t, 8>& v) noexcept {
    // Hosts append their rows ascending: then the order is all there is to check.
    if (W >= 4 && strictly_ascending<W>(x)) {
        for (std::size_t p = 0; p < W; ++p) v[p] = x[p];
        return true;
    }
    for (std::size_t p = 0; p < W; ++p) {
        const std::uint8_t next = x[p];
        std::size_t q = p;
        for (; q > 0 && v[q - 1] > next; --q) v[q] = v[q - 1];
        v[q] = next;
    }
    bool distinct = true;
    for (std::size_t p = 1; p < W; ++p) distinct &= v[p] != v[p - 1];
    return distinct;
}

// The highest number in use (0 if none).
std::uint64_t highest_in_use(const Survey& survey) noexcept {
    std::uint64_t highest = 0;
    each_set(survey.in_use, [&](std::size_t v) { highest = v; });
    return highest;
}

// Whether every number from lo to hi is in use.
bool in_use_between(const Survey& survey, std::uint64_t lo, std::uint64_t hi) noexcept {
    bool all = true;
    for (std::uint64_t v = lo; v <= hi; ++v) all &= survey.in_use[static_cast<std::size_t>(v)];
    return all;
}

// The eight bytes in the opposite order (one instruction where there is one).
constexpr std::uint64_t reversed_bytes(std::uint64_t x) noexcept {
    std::uint64_t out = 0;
    for (int b = 0; b < 8; ++b) out |= ((x >> (8 * b)) & 0xFF) << (8 * (7 - b));
    return out;
}

// The key of an ascending row where the numbers in use have no gap: each
// number's rank is highest - number, highest first, so the row's bytes
// reversed taken from `every_byte` (highest in each of the W bytes).
template <int W>
std::uint64_t gapless_key(const std::uint8_t* x, std::uint64_t every_byte) noexcept {
    std::uint64_t word;
    std::memcpy(&word, x, sizeof word);
    return every_byte - (reversed_bytes(word) >> (8 * (8 - W)));
}

// Writes every row's key (see prepare()) and gathers those of the rows with
// repeats; returns how many. Factored: the common numbers are taken out of
// the rows of distinct numbers' keys and of the test for repeats.
template <int W, bool Factored>
std::size_t write_keys(const Job& job, const Survey& survey, std::uint64_t* gathered) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    std::size_t repeated = 0;
    // Where the numbers in use run from lowest to highest without a gap, a
    // number's rank is highest - number: the key of an ascending row is then
    // its bytes reversed and taken from `highest` in every byte at once.
    const std::uint64_t highest = highest_in_use(survey);
    const auto in_use = static_cast<std::uint64_t>(survey.values_in_use);
    const bool gapless = std::endian::native == std::endian::little && in_use != 0 &&
                         in_use_between(survey, highest + 1 - in_use, highest);
    std::uint64_t every_byte = 0;
    for (std::size_t p = 0; p < W; ++p) every_byte |= highest << (8 * p);
    if constexpr (!Factored && W >= 4) {
        if (gapless && survey.ascending_rows == static_cast<std::int64_t>(n)) {
            // Every row ascending, as the survey saw: nothing to test.
            for (std::size_t i = 1; i <= n; ++i) job.row_keys[i] = gapless_key<W>(job.numbers + 8 * i, every_byte);
            return 0;
        }
    }
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        if constexpr (!Factored && W >= 4) {
            // The host's ascending row: its ranks, highest number first, straight from the row.
            if (strictly_ascending<W>(x)) {
                std::uint64_t key = 0;
                if (gapless)
                    key = gapless_key<W>(x, every_byte);
                else
                    for (std::size_t p = 0; p < W; ++p) key |= std::uint64_t{survey.rank[x[W - 1 - p]]} << (8 * p);
                job.row_keys[i] = key;
                continue;
            }
        }
        std::array<std::uint8_t, 8> v;
        bool distinct = sorted_numbers<W>(x, v);
        std::array<std::uint8_t, 8> rest = v;
        std::size_t left = W;
        if constexpr (Factored) {
            left = 0;
            for (std::size_t p = 0; p < W; ++p)
                if (!survey.common[v[p]]) rest[left++] = v[p];
            distinct = true;
            for (std::size_t p = 1; p < left; ++p) distinct &= rest[p] != rest[p - 1];
        }
        std::uint64_t key = 0;
        if (distinct) {
            for (std::size_t p = 0; p < left; ++p) key |= std::uint64_t{survey.rank[rest[left - 1 - p]]} << (8 * p);
        } else {
            for (std::size_t p = 0; p < W; ++p) key |= std::uint64_t{v[p]} << (8 * p);
            key |= kRepeatedFlag;
            gathered[repeated++] = key;
        }
        job.row_keys[i] = key;
    }
    return repeated;
}

}  // namespace

std::uint64_t row_key_bytes(std::int64_t row_count) noexcept {
    return static_cast<std::uint64_t>(row_count + 1) * sizeof(std::uint64_t);
}

std::uint64_t work_bytes(std::int64_t row_count) noexcept {
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(row_count + 1) * kWorkBytesPerRow, kLeastWorkBytes);
}

namespace {

// The common numbers: those of row 1 that stand as often in every other
// row. The rows are read from the last: a host's ordered store ends far
// from where it starts, so its candidates go at once, as a random store's
// do within a few rows, and the loop ends there.
template <int W>
void find_common(const Job& job, Survey& survey) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    std::array<std::uint8_t, W> value{}, times{};
    std::size_t live = 0;
    const std::uint8_t* first = job.numbers + 8;
    for (int p = 0; p < W; ++p) {
        bool seen_before = false;
        for (int q = 0; q < p; ++q) seen_before |= first[q] == first[p];
        if (seen_before) continue;
        std::uint8_t c = 0;
        for (int q = p; q < W; ++q) c = static_cast<std::uint8_t>(c + (first[q] == first[p] ? 1 : 0));
        value[live] = first[p];
        times[live++] = c;
    }
    for (std::size_t i = n; i >= 2 && live != 0; --i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        for (std::size_t t = live; t-- > 0;) {
            int c = 0;
            for (int p = 0; p < W; ++p) c += x[p] == value[t] ? 1 : 0;
            if (c == times[t]) continue;
            --live;
            value[t] = value[live];
            times[t] = times[live];
        }
    }
    for (std::size_t t = 0; t < live; ++t) {
        survey.common[value[t]] = true;
        survey.common_count += times[t];
        survey.common_weight += times[t] * times[t];
    }
}

// The rows of distinct numbers and the numbers in use once the common
// numbers are taken out (a second pass, for the stores that have some).
template <int W>
void survey_factored(const Job& job, Survey& survey) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    survey.in_use = {};
    std::int64_t distinct_rows = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        // One place more than a row holds: GCC cannot see that the pair loop
        // below stays inside a one-number row, and warns.
        std::array<std::uint8_t, W + 1> rest{};
        std::size_t left = 0;
        for (int p = 0; p < W; ++p)
            if (!survey.common[x[p]]) rest[left++] = x[p];
        bool distinct = true;
        for (std::size_t p = 1; p < left; ++p)
            for (std::size_t q = 0; q < p; ++q) distinct &= rest[p] != rest[q];
        for (std::size_t p = 0; p < left; ++p) survey.in_use[rest[p]] |= distinct;
        distinct_rows += distinct ? 1 : 0;
    }
    survey.distinct_rows = distinct_rows;
}

}  // namespace

Survey survey_rows(const Job& job) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    Survey survey;
    auto& seen = survey.in_use;
    std::array<bool, 256> elsewhere{};  // the numbers of rows with repeats
    // Without branches on the data but one: for small stores this pass is a
    // fair part of a call, which the planes then make.
    with_width(job.width, [&](auto width) {
        constexpr int W = decltype(width)::value;
        std::int64_t distinct_rows = 0, ascending_rows = 0, zero_rows = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            const std::uint8_t* x = job.numbers + 8 * i;
            // From four numbers on the pairs are compared only where the row
            // is out of order: a host's rows are ascending, a random row of
            // so many numbers almost never, so the branch keeps to one way.
            const bool rising = W >= 4 && strictly_ascending<W>(x);
            ascending_rows += rising ? 1 : 0;
            bool distinct = rising;
            if (!distinct) {
                distinct = true;
                bool zero = true;  // a rising row holds no two zeros
                for (int p = 1; p < W; ++p)
                    for (int q = 0; q < p; ++q) distinct &= x[p] != x[q];
                for (int p = 0; p < W; ++p) zero &= x[p] == 0;
                zero_rows += zero ? 1 : 0;
            }
            // A row's numbers go to the numbers in use or, with a repeat, to
            // the others: one store a number, the two merged below.
            bool* mark = distinct ? seen.data() : elsewhere.data();
            for (int p = 0; p < W; ++p) mark[x[p]] = true;
            distinct_rows += distinct ? 1 : 0;
        }
        for (std::size_t v = 0; v < 256; ++v) survey.anywhere[v] = seen[v] || elsewhere[v];
        survey.distinct_rows = distinct_rows;
        survey.zero_rows = zero_rows;
        survey.whole_distinct_rows = distinct_rows;
        survey.ascending_rows = ascending_rows;
        find_common<W>(job, survey);
        if (survey.common_count != 0) survey_factored<W>(job, survey);
    });
    survey.factored_width = job.width - survey.common_count;
    survey.factored_need = job.need - survey.common_weight;
    survey.repeated_rows = static_cast<std::int64_t>(n) - survey.distinct_rows;
    each_set(seen, [&](std::size_t) { ++survey.values_in_use; });
    // Ranks count down from the highest number, so that rows in ascending
    // order, as hosts append them, have subsets of falling colexicographic
    // rank: the counters are met in order rather than at random.
    int next = survey.values_in_use;
    each_set(seen, [&](std::size_t v) { survey.rank[v] = static_cast<std::uint8_t>(--next); });
    return survey;
}

Job factored(const Job& job, const Survey& survey) noexcept {
    Job out = job;
    out.width = survey.factored_width;
    out.need = survey.factored_need;
    return out;
}

namespace {

// A random 64-bit value per number: a row's sum of them is the same for
// rows equal as multisets, in any order, so their distinct sums count the
// groups from below without sorting any row.
constexpr auto kSpread = [] {
    std::array<std::uint64_t, 256> spread{};
    for (std::size_t v = 0; v < 256; ++v) spread[v] = mix(v + 1);
    return spread;
}();

// Factored: a number common to every row does not make a repeat.
template <int W, bool Factored>
void count_groups_of(const Job& job, Survey& survey) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    constexpr std::size_t kBits = std::size_t{1} << 16;
    std::array<std::uint64_t, kBits / 64> seen{};
    std::array<bool, 256> standing{};
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        bool repeated = false;
        for (int p = 1; p < W; ++p)
            for (int q = 0; q < p; ++q) repeated |= x[p] == x[q] && (!Factored || !survey.common[x[p]]);
        if (!repeated) continue;
        std::uint64_t sum = 0;
        for (int p = 0; p < W; ++p) {
            sum += kSpread[x[p]];
            standing[x[p]] = true;
        }
        const auto bit = static_cast<std::size_t>(mix(sum)) & (kBits - 1);
        seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    survey.least_groups = 0;
    for (const std::uint64_t word : seen) survey.least_groups += static_cast<std::int64_t>(bit_count(word));
    survey.group_values = 0;
    each_set(standing, [&](std::size_t v) { survey.group_values += survey.in_use[v] ? 1 : 0; });
}

}  // namespace

Survey count_groups(const Job& job, const Survey& surveyed) noexcept {
    Survey survey = surveyed;
    with_width(job.width, [&](auto w) {
        constexpr int W = decltype(w)::value;
        if (survey.common_count == 0)
            count_groups_of<W, false>(job, survey);
        else
            count_groups_of<W, true>(job, survey);
    });
    return survey;
}

Survey prepare(const Job& job, const Survey& surveyed) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    const int width = job.width;
    Survey survey = surveyed;

    // Row keys: the ascending ranks of a row of distinct numbers (its common
    // numbers taken out), or the ascending numbers and the flag of a row with
    // repeats, one byte each, the first lowest. The keys of the latter are
    // gathered for grouping.
    auto* gathered = reinterpret_cast<std::uint64_t*>(job.work);
    std::size_t repeated = 0;
    with_width(width, [&](auto w) {
        constexpr int W = decltype(w)::value;
        if (survey.common_count == 0)
            repeated = write_keys<W, false>(job, survey, gathered);
        else
            repeated = write_keys<W, true>(job, survey, gathered);
    });
    std::sort(gathered, gathered + repeated);
    const auto count = static_cast<std::size_t>(std::unique(gathered, gathered + repeated) - gathered);
    const Groups groups = groups_of(job, count);
    std::fill(groups.value, groups.value + count, 0u);
    for (std::size_t i = 1; count != 0 && i <= n; ++i)
        if ((job.row_keys[i] & kRepeatedFlag) != 0) ++groups.value[groups.find(job.row_keys[i])];
    survey.repeated_groups = static_cast<std::int64_t>(count);
    std::array<bool, 256> standing{};
    for (std::size_t g = 0; g < count; ++g)
        for (int p = 0; p < width; ++p) standing[(groups.keys[g] >> (8 * p)) & 0xFF] = true;
    survey.group_values = 0;
    each_set(standing, [&](std::size_t v) { survey.group_values += survey.in_use[v] ? 1 : 0; });
    survey.counter_bytes = static_cast<std::int64_t>(job.work_bytes - groups.bytes());
    survey.grouped = true;
    return survey;
}

void score(const Job& job, const Survey& survey) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    std::fill(job.counts + 1, job.counts + n + 1, 0);
    const Groups groups = groups_of(job, static_cast<std::size_t>(survey.repeated_groups));
    // The rows of distinct numbers meet with their common numbers taken out;
    // the groups keep theirs and meet every row at the need as given.
    if (const Job rest = factored(job, survey); rest.need <= rest.width && survey.distinct_rows > 0) {
        std::uint8_t* memory = job.work + groups.bytes();
        score_distinct_rows(rest, survey, memory);
    }
    if (groups.count > 0) {
        // A row of one number never repeats it: widths from 2 on only.
        std::uint8_t* memory = job.work + groups.bytes();
        const std::size_t room = job.work_bytes - groups.bytes();
        const RepeatedPlan plan =
            plan_repeated(job.width, job.row_count, survey.distinct_rows, survey.repeated_groups, survey.values_in_use,
                          survey.group_values, static_cast<std::int64_t>(room));
        // A test build may send every store whose memory allows it this way.
        const bool forced = survey.multisets_forced &&
                            room >= group_count_bytes(groups.count) + kLeastSlots * sizeof(Entry);
        if (plan.subsets || forced) {
            score_repeated_by_subsets(job, survey, groups, memory, room, static_cast<std::size_t>(survey.counter_bytes),
                                      plan.multisets || forced);
            return;
        }
        score_repeated_by_scan(job, groups, memory);
    }
}

}  // namespace brovanta::reduce::linear
