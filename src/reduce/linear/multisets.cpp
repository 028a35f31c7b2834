// The groups of rows with repeats against each other, by the sub-multisets they share.
//
// For groups x and y with counts c_x, c_y the shared count is <c_x, c_y>,
// which depends on c_y only through r, its restriction to x's numbers S.
// With N(d) the rows (of all groups) whose multiset holds the multiset d,
// the rows whose restriction is exactly r number the sum over e in {0,1}^S
// of (-1)^|e| N(r + e) (Möbius inversion over a product of chains). So x
// meets
//     sum over d of N(d) coef(d),  coef(d) = sum over e <= 1_supp(d) of (-1)^|e| [<c_x, d - e> >= need]
// rows. coef(d) is 0 unless <c_x, d> reaches the need while
// L(d) = sum over v of c_x(v) (d_v - 1)_+ stays below it, and L only grows
// with d, as N only falls: a search over d from the empty multiset, one
// number appended at a time in ascending order, stops where either fails.
// x's own rows hold every d <= c_x and add [<c_x, c_x> >= need] times their
// number in all; they are taken out of N, so that the search stops wherever
// no other group holds d, which for most d of three numbers or more is at once.
//
// N comes from a hash table of every sub-multiset of every group. Where it
// does not fit, it is filled in passes, each for a range of the classes
// (first number, second number or none) of the multisets: a multiset of two
// numbers or more has the class of all it grows into, so each pass searches
// its own classes with nothing missing. The common numbers are left out of
// both sides; the need is the factored one.
#include <algorithm>
#include <array>
#include <cstring>

#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {
namespace {

constexpr std::size_t kClasses = 256 * 257;  // (first, second + 1), second 0: none

std::size_t class_of(std::size_t first, std::size_t second_plus_one) noexcept { return first * 257 + second_plus_one; }

// A multiset's key: its numbers ascending, each plus one in 9 bits, the
// first highest; never 0.
std::uint64_t appended(std::uint64_t key, int size, std::uint64_t v) noexcept {
    return key | ((v + 1) << (9 * (6 - size)));
}

// A group's numbers past the common ones: ascending, each with its count.
struct Counted {
    int size = 0;
    std::array<std::uint8_t, 7> value{};
    std::array<std::uint8_t, 7> times{};
};

Counted counted(std::uint64_t key, int width, const Survey& survey) noexcept {
    Counted c;
    std::uint64_t previous = 256;
    for (int p = 0; p < width; ++p) {
        const std::uint64_t v = (key >> (8 * p)) & 0xFF;  // ascending: equal numbers stand together
        if (survey.common[static_cast<std::size_t>(v)]) continue;
        if (v != previous) c.value[static_cast<std::size_t>(c.size++)] = static_cast<std::uint8_t>(v);
        ++c.times[static_cast<std::size_t>(c.size - 1)];
        previous = v;
    }
    return c;
}

struct MultisetTable {
    MultisetEntry* entry;
    std::size_t mask;

    std::uint32_t rows(std::uint64_t key) const noexcept {
        for (auto s = static_cast<std::size_t>(mix(key)) & mask;; s = (s + 1) & mask) {
            if (entry[s].key == key) return entry[s].rows;
            if (entry[s].key == 0) return 0;
        }
    }
    void add(std::uint64_t key, std::uint32_t rows) const noexcept {
        auto s = static_cast<std::size_t>(mix(key)) & mask;
        for (; entry[s].key != key; s = (s + 1) & mask)
            if (entry[s].key == 0) {
                entry[s].key = key;
                break;
            }
        entry[s].rows += rows;
    }
};

// The classes lo..hi - 1 of one pass.
struct Range {
    std::size_t lo, hi;
    bool holds(std::size_t c) const noexcept { return c >= lo && c < hi; }
    // Whether some multiset that starts with value `first` alone is in it.
    bool meets(std::size_t first) const noexcept { return class_of(first, 0) < hi && class_of(first, 256) >= lo; }
};

// Adds `rows` to every sub-multiset of g in the range that extends `key`
// (of `size` numbers, the last g.value[last] standing `taken` times).
void insert_below(const MultisetTable& table, const Range& range, const Counted& g, std::uint32_t rows,
                  std::uint64_t key, int size, int last, int taken, std::size_t first) noexcept {
    for (int j = last; j < g.size; ++j) {
        const bool again = j == last;
        if (again && taken == g.times[static_cast<std::size_t>(j)]) continue;
        const std::size_t c = size == 1 ? class_of(first, std::size_t{g.value[static_cast<std::size_t>(j)]} + 1) : 0;
        if (size == 1 && !range.holds(c)) continue;
        const std::uint64_t next = appended(key, size, g.value[static_cast<std::size_t>(j)]);
        table.add(next, rows);
        if (size + 1 < 7) insert_below(table, range, g, rows, next, size + 1, j, again ? taken + 1 : 1, first);
    }
}

// Adds `rows` to the sub-multisets of g in the range whose first number is g.value[i].
void insert_from(const MultisetTable& table, const Range& range, const Counted& g, std::uint32_t rows, int i) noexcept {
    const std::size_t first = g.value[static_cast<std::size_t>(i)];
    const std::uint64_t key = appended(0, 0, first);
    if (range.holds(class_of(first, 0))) table.add(key, rows);
    insert_below(table, range, g, rows, key, 1, i, 1, first);
}

// The search from one group x: its numbers and counts, the need, its own rows.
struct Search {
    const MultisetTable& table;
    const Range& range;
    const Counted& x;
    int need;
    std::uint32_t own;
    std::uint32_t met = 0;  // modulo 2^32, like the accumulators
};

// The polynomial prod over the numbers of d of (1 - z^{c_x(v)}), of degree
// at most 7: coef(d) is the sum of its coefficients up to z^(<c_x, d> - need).
struct Signs {
    std::array<std::int32_t, 8> coefficient{};

    std::int32_t up_to(int at) const noexcept {
        std::int32_t sum = 0;
        for (std::size_t t = 0; t < 8; ++t) sum += static_cast<int>(t) <= at ? coefficient[t] : 0;
        return sum;
    }
};

inline Signs with_number(const Signs& s, int times) noexcept {
    Signs out = s;
    for (std::size_t t = static_cast<std::size_t>(times); t < 8; ++t)
        out.coefficient[t] -= s.coefficient[t - static_cast<std::size_t>(times)];
    return out;
}

// Node d (key, size numbers, the last x.value[last] standing `taken` times),
// dot = <c_x, d>, lift = L(d), inside = d <= c_x, signs over d's numbers.
void search_below(Search& s, std::uint64_t key, int size, int last, int taken, int dot, int lift, bool inside,
                  const Signs& signs, std::size_t first) noexcept {
    for (int j = last; j < s.x.size; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const bool again = j == last;
        const int times = s.x.times[jj];
        const int next_lift = lift + (again ? times : 0);
        if (next_lift >= s.need) continue;
        if (size == 1 && !s.range.holds(class_of(first, std::size_t{s.x.value[jj]} + 1))) continue;
        const std::uint64_t next = appended(key, size, s.x.value[jj]);
        const int next_taken = again ? taken + 1 : 1;
        const bool next_inside = inside && next_taken <= times;
        const std::uint32_t others = s.table.rows(next) - (next_inside ? s.own : 0);
        if (others == 0) continue;
        const Signs next_signs = again ? signs : with_number(signs, times);
        const int next_dot = dot + times;
        const int at = next_dot - s.need;
        if (at >= 0) s.met += others * static_cast<std::uint32_t>(next_signs.up_to(at));
        if (size + 1 < 7) search_below(s, next, size + 1, j, next_taken, next_dot, next_lift, next_inside, next_signs, first);
    }
}

// The rows that x meets through the multisets of the range whose first number is x.value[i].
std::uint32_t search_from(const MultisetTable& table, const Range& range, const Counted& x, int need,
                          std::uint32_t own, int i) noexcept {
    Search s{table, range, x, need, own};
    Signs none;
    none.coefficient[0] = 1;
    const auto ii = static_cast<std::size_t>(i);
    const std::size_t first = x.value[ii];
    const int times = x.times[ii];
    const std::uint64_t key = appended(0, 0, first);
    const Signs signs = with_number(none, times);
    if (range.holds(class_of(first, 0))) {
        const std::uint32_t others = table.rows(key) - own;
        if (others == 0) return 0;
        if (times >= need) s.met += others * static_cast<std::uint32_t>(signs.up_to(times - need));
    }
    // Below a single number outside the range the search cannot stop: N is not at hand.
    search_below(s, key, 1, i, 1, times, 0, true, signs, first);
    return s.met;
}

std::uint32_t saturated(std::uint64_t sum) noexcept { return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu)); }

// prod over the numbers of g past i of (count + 1), for i = 0..size.
std::array<std::uint64_t, 8> products_above(const Counted& g) noexcept {
    std::array<std::uint64_t, 8> above{};
    above[static_cast<std::size_t>(g.size)] = 1;
    for (int i = g.size; i-- > 0;)
        above[static_cast<std::size_t>(i)] = above[static_cast<std::size_t>(i) + 1] * (g.times[static_cast<std::size_t>(i)] + 1u);
    return above;
}

// The sub-multisets of the groups that start with each number, at most (a
// multiset counted once for each group that holds it).
void count_firsts(const Job& job, const Survey& survey, const Groups& groups, std::array<std::uint32_t, 256>& visits) noexcept {
    visits.fill(0);
    for (std::size_t k = 0; k < groups.count; ++k) {
        const Counted g = counted(groups.keys[k], job.width, survey);
        const auto above = products_above(g);
        for (std::size_t i = 0; i < static_cast<std::size_t>(g.size); ++i)
            visits[g.value[i]] = saturated(visits[g.value[i]] + std::uint64_t{g.times[i]} * above[i + 1]);
    }
}

// The same for the classes of one first number: second + 1, 0 for none.
void count_seconds(const Job& job, const Survey& survey, const Groups& groups, std::size_t first,
                   std::array<std::uint32_t, 257>& visits) noexcept {
    visits.fill(0);
    for (std::size_t k = 0; k < groups.count; ++k) {
        const Counted g = counted(groups.keys[k], job.width, survey);
        const auto above = products_above(g);
        for (std::size_t i = 0; i < static_cast<std::size_t>(g.size); ++i) {
            if (g.value[i] != first) continue;
            visits[0] = saturated(visits[0] + 1);
            if (g.times[i] >= 2) visits[first + 1] = saturated(visits[first + 1] + (g.times[i] - 1u) * above[i + 1]);
            for (std::size_t j = i + 1; j < static_cast<std::size_t>(g.size); ++j)
                visits[std::size_t{g.value[j]} + 1] =
                    saturated(visits[std::size_t{g.value[j]} + 1] + std::uint64_t{g.times[j]} * above[j + 1]);
        }
    }
}

// The passes: ranges of classes whose sub-multisets, at most, fill a table
// to half its slots. Whole first numbers where they fit, else the classes of
// one first number split by the second.
class Passes {
public:
    // `capacity`: what a pass holds at most, unless one class alone holds up to `most`.
    Passes(const Job& job, const Survey& survey, const Groups& groups, std::size_t capacity, std::size_t most) noexcept
        : job_(job), survey_(survey), groups_(groups), capacity_(capacity), most_(most) {
        count_firsts(job, survey, groups, firsts_);
    }

    // The pass from class lo on: its end and its sub-multisets at most; an
    // end of lo where one class alone is more than the largest table holds.
    Range next(std::size_t lo, std::size_t& filled) noexcept {
        filled = 0;
        std::size_t hi = lo;
        while (hi < kClasses) {
            const std::size_t first = hi / 257;
            if (hi % 257 == 0 && filled + firsts_[first] <= capacity_) {
                filled += firsts_[first];
                hi += 257;
                continue;
            }
            if (hi % 257 == 0 && filled != 0) break;  // the next first number starts a pass of its own
            if (split_ != first) {
                count_seconds(job_, survey_, groups_, first, seconds_);
                split_ = first;
            }
            const std::size_t second = hi % 257;
            if (filled + seconds_[second] > capacity_) {
                // A class that alone overfills the preferred table takes a pass, and a larger table, of its own.
                if (filled == 0 && seconds_[second] <= most_) {
                    filled = seconds_[second];
                    ++hi;
                }
                break;
            }
            filled += seconds_[second];
            ++hi;
        }
        return {lo, hi};
    }

private:
    const Job& job_;
    const Survey& survey_;
    const Groups& groups_;
    std::size_t capacity_, most_;
    std::array<std::uint32_t, 256> firsts_{};
    std::array<std::uint32_t, 257> seconds_{};
    std::size_t split_ = 256;
};

}  // namespace

bool score_groups_by_multisets(const Job& job, const Survey& survey, const Groups& groups, std::uint32_t* group_count,
                               std::uint8_t* memory, std::size_t bytes) noexcept {
    const int need = survey.factored_need;
    if (need <= 0) {
        // Every pair reaches the need.
        std::uint32_t all = 0;
        for (std::size_t g = 0; g < groups.count; ++g) all += groups.value[g];
        for (std::size_t g = 0; g < groups.count; ++g) group_count[g] += all;
        return true;
    }
    // The groups by each of their numbers, where the memory holds that
    // beside a table: a pass then reads only the groups that hold its first
    // numbers, and the tables can stay small enough for the shared cache.
    // Otherwise every pass reads every group.
    std::array<std::size_t, 257> listed{};  // the groups holding number v: holding[listed[v] .. listed[v + 1])
    std::size_t pairs = 0;
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        for (std::size_t i = 0; i < static_cast<std::size_t>(x.size); ++i) ++listed[std::size_t{x.value[i]} + 1];
        pairs += static_cast<std::size_t>(x.size);
    }
    const std::size_t index_bytes = align_up(pairs * sizeof(std::uint32_t));
    const bool indexed = bytes >= index_bytes + kLeastSlots * sizeof(MultisetEntry);
    const std::size_t table_bytes = indexed ? bytes - index_bytes : bytes;
    std::size_t most_slots = kLeastSlots, budget_slots = kLeastSlots;
    while (most_slots * 2 * sizeof(MultisetEntry) <= table_bytes) most_slots *= 2;
    while (budget_slots < most_slots && budget_slots * 2 * sizeof(MultisetEntry) <= kMultisetTableBudget) budget_slots *= 2;
    if (!indexed) budget_slots = most_slots;
    const std::size_t capacity = budget_slots / 2, most = most_slots / 2;
    // A class too large for the table leaves the groups to the scan, found before any count changes.
    {
        Passes dry(job, survey, groups, capacity, most);
        std::size_t filled = 0;
        for (std::size_t lo = 0; lo < kClasses;) {
            const std::size_t hi = dry.next(lo, filled).hi;
            if (hi == lo) return false;
            lo = hi;
        }
    }

    auto* entries = reinterpret_cast<MultisetEntry*>(memory);
    // Past the table, and only where it fits: unlisted, bytes may be below index_bytes.
    std::uint32_t* holding = indexed ? reinterpret_cast<std::uint32_t*>(memory + (bytes - index_bytes)) : nullptr;
    if (indexed) {
        for (std::size_t v = 0; v < 256; ++v) listed[v + 1] += listed[v];
        std::array<std::size_t, 256> next{};
        std::copy(listed.begin(), listed.begin() + 256, next.begin());
        for (std::size_t g = 0; g < groups.count; ++g) {
            const Counted x = counted(groups.keys[g], job.width, survey);
            for (std::size_t i = 0; i < static_cast<std::size_t>(x.size); ++i)
                holding[next[x.value[i]]++] = static_cast<std::uint32_t>(g);
        }
    }
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        int dot = 0;
        for (int i = 0; i < x.size; ++i) dot += x.times[static_cast<std::size_t>(i)] * x.times[static_cast<std::size_t>(i)];
        if (dot >= need) group_count[g] += groups.value[g];
    }
    // f(g, i) for every group g and position i of its numbers whose number
    // starts multisets of the range.
    const auto each_start = [&](const Range& range, auto&& f) {
        if (!indexed) {
            for (std::size_t g = 0; g < groups.count; ++g) {
                const Counted x = counted(groups.keys[g], job.width, survey);
                for (int i = 0; i < x.size; ++i)
                    if (range.meets(x.value[static_cast<std::size_t>(i)])) f(g, x, i);
            }
            return;
        }
        for (std::size_t v = range.lo / 257; v <= (range.hi - 1) / 257 && v < 256; ++v) {
            if (!range.meets(v)) continue;
            for (std::size_t k = listed[v]; k < listed[v + 1]; ++k) {
                const std::size_t g = holding[k];
                const Counted x = counted(groups.keys[g], job.width, survey);
                int i = 0;
                while (x.value[static_cast<std::size_t>(i)] != v) ++i;
                f(g, x, i);
            }
        }
    };
    Passes passes(job, survey, groups, capacity, most);
    for (std::size_t lo = 0; lo < kClasses;) {
        std::size_t filled = 0;
        const Range range = passes.next(lo, filled);
        lo = range.hi;
        if (filled == 0) continue;
        std::size_t slots = kLeastSlots;
        while (slots < 2 * filled && slots < most_slots) slots *= 2;
        const MultisetTable filling{entries, slots - 1};
        std::memset(entries, 0, slots * sizeof(MultisetEntry));
        each_start(range, [&](std::size_t g, const Counted& x, int i) { insert_from(filling, range, x, groups.value[g], i); });
        const MultisetTable& table = filling;
        each_start(range, [&](std::size_t g, const Counted& x, int i) {
            group_count[g] += search_from(table, range, x, need, groups.value[g], i);
        });
    }
    return true;
}

}  // namespace brovanta::reduce::linear
