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
// N comes from dense counters of every multiset of the groups' numbers
// where those are few, or else from a hash table of every sub-multiset of
// every group. Where that does not fit, it is filled in passes, each for a
// range of the classes (first, second and third number, or none) of the
// multisets: a multiset of three numbers or more has the class of all it
// grows into, so each pass searches its own classes with nothing missing.
// The common numbers are left out of both sides; the need is the factored one.
#include <algorithm>
#include <array>
#include <cstring>

#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {
namespace {

// A multiset's class: its first three numbers, each plus one in 9 bits (0:
// none), the first highest; the top 27 bits of its key (below). Classes
// ascend as the search grows multisets, and everything a multiset of three
// numbers or more grows into shares its class.
constexpr int kClassShift = 36;

std::uint64_t class_of(std::uint64_t first, std::uint64_t second_plus_one, std::uint64_t third_plus_one) noexcept {
    return ((first + 1) << 18) | (second_plus_one << 9) | third_plus_one;
}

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
    std::uint64_t lo, hi;
    // Whether the multiset of `key` is in it.
    bool holds(std::uint64_t key) const noexcept {
        const std::uint64_t c = key >> kClassShift;
        return c >= lo && c < hi;
    }
    // Whether it, of `size` numbers, or some multiset grown from it is.
    bool reaches(std::uint64_t key, int size) const noexcept {
        const std::uint64_t c = key >> kClassShift;
        const std::uint64_t below = size >= 3 ? 0 : (std::uint64_t{1} << (9 * (3 - size))) - 1;
        return c < hi && (c | below) >= lo;
    }
    // Whether some multiset that starts with value `first` is in it.
    bool meets(std::uint64_t first) const noexcept { return class_of(first, 0, 0) < hi && class_of(first, 256, 256) >= lo; }
};

// Adds `rows` to every sub-multiset of g in the range that extends `key`
// (of `size` numbers, the last g.value[last] standing `taken` times).
void insert_below(const MultisetTable& table, const Range& range, const Counted& g, std::uint32_t rows,
                  std::uint64_t key, int size, int last, int taken) noexcept {
    for (int j = last; j < g.size; ++j) {
        const bool again = j == last;
        if (again && taken == g.times[static_cast<std::size_t>(j)]) continue;
        const std::uint64_t next = appended(key, size, g.value[static_cast<std::size_t>(j)]);
        if (!range.reaches(next, size + 1)) continue;
        if (range.holds(next)) table.add(next, rows);
        if (size + 1 < 7) insert_below(table, range, g, rows, next, size + 1, j, again ? taken + 1 : 1);
    }
}

// Adds `rows` to the sub-multisets of g in the range whose first number is g.value[i].
void insert_from(const MultisetTable& table, const Range& range, const Counted& g, std::uint32_t rows, int i) noexcept {
    const std::uint64_t key = appended(0, 0, g.value[static_cast<std::size_t>(i)]);
    if (range.holds(key)) table.add(key, rows);
    insert_below(table, range, g, rows, key, 1, i, 1);
}

// The search from one group x: its numbers and counts, the need, its own rows.
struct Search {
    const Counted& x;
    int need;
    std::uint32_t own;
    std::uint32_t met = 0;  // modulo 2^32, like the accumulators
};

// The polynomial prod over the numbers of d of (1 - z^{c_x(v)}), of degree
// at most 7: coef(d) is the sum of its coefficients up to z^(<c_x, d> - need),
// so those sums are what is kept: sum[8 + t] up to z^t, below them eight 0s,
// so that a factor is one subtraction of the sums shifted (at most C(7, 3)
// in magnitude, 16 bits each).
struct Signs {
    std::array<std::int16_t, 16> sum{};

    std::int32_t up_to(int at) const noexcept { return sum[static_cast<std::size_t>(8 + std::min(at, 7))]; }
};

inline Signs with_number(const Signs& s, int times) noexcept {
    Signs out;
    for (std::size_t t = 0; t < 8; ++t)
        out.sum[8 + t] = static_cast<std::int16_t>(s.sum[8 + t] - s.sum[8 + t - static_cast<std::size_t>(times)]);
    return out;
}

// A node d of the search: its key, its place among the dense counters (where
// those hold N), its size, the last of x's numbers in it standing `taken`
// times, dot = <c_x, d>, lift = L(d), inside = d <= c_x, signs over d's numbers.
struct Node {
    std::uint64_t key;
    std::uint64_t place;
    int size, last, taken, dot, lift;
    bool inside;
    Signs signs;
};

// Every node below `at` that the table holds and some other group reaches:
// the table gives N(d) by rows(node) and says by visits(node) whether the
// search may look below d at all.
template <class Table>
void search_below(Search& s, const Table& table, const Node& at) noexcept {
    // The children first, their lookups started together: the search is a
    // chain of lookups that mostly miss the core's caches.
    std::array<Node, 7> next;
    int children = 0;
    for (int j = at.last; j < s.x.size; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const bool again = j == at.last;
        Node& n = next[static_cast<std::size_t>(children)];
        n.lift = at.lift + (again ? s.x.times[jj] : 0);
        if (n.lift >= s.need) continue;
        n.key = appended(at.key, at.size, s.x.value[jj]);
        n.size = at.size + 1;
        if (!table.visits(n)) continue;
        n.place = table.place_below(at, n, s.x.value[jj]);
        n.last = j;
        n.taken = again ? at.taken + 1 : 1;
        n.inside = at.inside && n.taken <= s.x.times[jj];
        if (table.holds(n)) table.prefetch(n);
        ++children;
    }
    for (std::size_t c = 0; c < static_cast<std::size_t>(children); ++c) {
        Node& n = next[c];
        // Below a multiset the table does not hold the search cannot stop: N is not at hand.
        const bool held = table.holds(n);
        const std::uint32_t others = held ? table.rows(n) - (n.inside ? s.own : 0) : 0;
        if (held && others == 0) continue;
        const int times = s.x.times[static_cast<std::size_t>(n.last)];
        n.signs = n.taken > 1 ? at.signs : with_number(at.signs, times);
        n.dot = at.dot + times;
        const int over = n.dot - s.need;
        if (held && over >= 0) s.met += others * static_cast<std::uint32_t>(n.signs.up_to(over));
        if (n.size < 7) search_below(s, table, n);
    }
}

// The rows that x meets through the multisets the table holds whose first number is x.value[i].
template <class Table>
std::uint32_t search_from(const Table& table, const Counted& x, int need, std::uint32_t own, int i) noexcept {
    Search s{x, need, own};
    Signs none;
    std::fill(none.sum.begin() + 8, none.sum.end(), std::int16_t{1});
    const auto ii = static_cast<std::size_t>(i);
    const int times = x.times[ii];
    Node start{};
    start.key = appended(0, 0, x.value[ii]);
    start.size = 1;
    start.place = table.place_below(Node{}, start, x.value[ii]);
    start.last = i;
    start.taken = 1;
    start.dot = times;
    start.inside = true;
    start.signs = with_number(none, times);
    if (table.holds(start)) {
        const std::uint32_t others = table.rows(start) - own;
        if (others == 0) return 0;
        if (times >= need) s.met += others * static_cast<std::uint32_t>(start.signs.up_to(times - need));
    }
    // Below a single number the table does not hold the search cannot stop: N is not at hand.
    search_below(s, table, start);
    return s.met;
}

// The hash table of one pass's range of classes.
struct RangedTable {
    const MultisetTable& table;
    const Range& range;

    bool holds(const Node& d) const noexcept { return range.holds(d.key); }
    bool visits(const Node& d) const noexcept { return range.reaches(d.key, d.size); }
    std::uint64_t place_below(const Node&, const Node&, std::uint64_t) const noexcept { return 0; }
    void prefetch(const Node& d) const noexcept { __builtin_prefetch(&table.entry[mix(d.key) & table.mask]); }
    std::uint32_t rows(const Node& d) const noexcept { return table.rows(d.key); }
};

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

// f(value, end, taken, bound) for each multiset one number longer than the
// one of g's numbers that ends at g.value[end], standing `taken` times: its
// last number, where it ends and how often, and how many sub-multisets of g
// grow from it (itself included).
template <class F>
void each_longer(const Counted& g, const std::array<std::uint64_t, 8>& above, int end, int taken, F&& f) {
    const auto e = static_cast<std::size_t>(end);
    if (g.times[e] > taken) f(g.value[e], end, taken + 1, (g.times[e] - static_cast<std::uint64_t>(taken)) * above[e + 1]);
    for (int j = end + 1; j < g.size; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        f(g.value[jj], j, 1, g.times[jj] * above[jj + 1]);
    }
}

constexpr std::size_t kSecondClasses = 257;  // second + 1, 0 for none

// The same for the classes of one first number: seconds[second + 1] and,
// where `thirds` is given, thirds[(second + 1) * 257 + third + 1] (0 for
// none), each a multiset's own class and all it grows into.
void count_below(const Job& job, const Survey& survey, const Groups& groups, std::size_t first,
                 std::array<std::uint32_t, kSecondClasses>& seconds, std::uint32_t* thirds) noexcept {
    seconds.fill(0);
    if (thirds != nullptr) std::fill(thirds, thirds + kSecondClasses * kSecondClasses, 0u);
    const auto add = [](std::uint32_t& to, std::uint64_t bound) { to = saturated(to + bound); };
    for (std::size_t k = 0; k < groups.count; ++k) {
        const Counted g = counted(groups.keys[k], job.width, survey);
        int i = 0;
        while (i < g.size && g.value[static_cast<std::size_t>(i)] != first) ++i;
        if (i == g.size) continue;
        const auto above = products_above(g);
        add(seconds[0], 1);
        each_longer(g, above, i, 1, [&](std::size_t second, int end, int taken, std::uint64_t bound) {
            add(seconds[second + 1], bound);
            if (thirds == nullptr) return;
            std::uint32_t* row = thirds + (second + 1) * kSecondClasses;
            add(row[0], 1);
            each_longer(g, above, end, taken, [&](std::size_t third, int, int, std::uint64_t b) { add(row[third + 1], b); });
        });
    }
}

// The scratch of one first number's classes split by their third number.
inline constexpr std::size_t kThirdsBytes = kSecondClasses * kSecondClasses * sizeof(std::uint32_t);

// The passes: ranges of classes whose sub-multisets, at most, fill a table
// to half its slots. Whole first numbers where they fit, else the classes of
// one first number split by the second, and where one of those alone
// overfills the largest table and `thirds` has room, by the third.
class Passes {
public:
    // `capacity`: what a pass holds at most, unless one class alone holds up to `most`.
    Passes(const Job& job, const Survey& survey, const Groups& groups, std::size_t capacity, std::size_t most,
           std::uint32_t* thirds) noexcept
        : job_(job), survey_(survey), groups_(groups), capacity_(capacity), most_(most), thirds_(thirds) {
        count_firsts(job, survey, groups, firsts_);
    }

    // The pass from class lo on: its end and its sub-multisets at most; an
    // end of lo where one class alone is more than the largest table holds.
    Range next(std::uint64_t lo, std::size_t& filled) noexcept {
        filled = 0;
        std::uint64_t hi = lo;
        // Takes a class of `bound` sub-multisets that ends at `end`; false where the pass ends before it.
        const auto take = [&](std::uint64_t bound, std::uint64_t end, bool& ends) {
            ends = false;
            if (filled + bound <= capacity_) {
                filled += static_cast<std::size_t>(bound);
                hi = end;
                return true;
            }
            // A class that alone overfills the preferred table takes a pass, and a larger table, of its own.
            if (filled == 0 && bound <= most_) {
                filled = static_cast<std::size_t>(bound);
                hi = end;
                ends = true;
                return true;
            }
            return false;
        };
        while (hi < kEnd) {
            const std::size_t first = static_cast<std::size_t>(hi >> 18) - 1;
            const std::size_t second = (hi >> 9) & 0x1FF, third = hi & 0x1FF;
            const std::uint64_t next_first = class_of(first + 1, 0, 0);
            const std::uint64_t next_second = second == 256 ? next_first : class_of(first, second + 1, 0);
            bool ends = false;
            if (split_ != first) {
                if (filled + firsts_[first] <= capacity_) {
                    filled += firsts_[first];
                    hi = next_first;
                    continue;
                }
                if (filled != 0) break;  // a first number split starts a pass of its own
                count_below(job_, survey_, groups_, first, seconds_, thirds_);
                split_ = first;
                split_second_ = kSecondClasses;
                continue;
            }
            if (split_second_ != second) {
                if (take(seconds_[second], next_second, ends)) {
                    if (ends) break;
                    continue;
                }
                if (filled != 0) break;
                // Nothing of it alone fits: by the third number, where there is room to count them.
                if (second == 0 || thirds_ == nullptr) return {lo, lo};
                split_second_ = second;
                continue;
            }
            const std::uint64_t bound = thirds_[second * kSecondClasses + third];
            if (take(bound, third == 256 ? next_second : hi + 1, ends)) {
                if (ends) break;
                continue;
            }
            if (filled != 0) break;
            return {lo, lo};
        }
        return {lo, hi};
    }

    static constexpr std::uint64_t kEnd = std::uint64_t{257} << 18;  // past the classes of 255

private:
    const Job& job_;
    const Survey& survey_;
    const Groups& groups_;
    std::size_t capacity_, most_;
    std::uint32_t* thirds_;
    std::array<std::uint32_t, 256> firsts_{};
    std::array<std::uint32_t, kSecondClasses> seconds_{};
    std::size_t split_ = 256, split_second_ = kSecondClasses;
};

// Dense counters for N where the groups' numbers are few: the multisets of
// k numbers among V (places 0..V-1, ascending with the numbers) are the
// k-subsets of V + k - 1, a multiset a_1 <= ... <= a_k standing at the
// colexicographic rank sum over i of C(a_i + i - 1, i), after those of
// fewer numbers. The sizes 1..F-1 are counted, F the numbers of a group past
// the common ones; a multiset of F numbers is a whole group, found among the
// groups themselves.
// The counters of up to three numbers take 32 bits; those of more, which
// hold few rows on the stores that take them, 16 bits, half the memory that
// the search's lookups miss. A store whose counts pass 65,535 there (many
// rows sharing a multiset of four numbers) takes the table instead.
constexpr int kWideSizes = 3;

struct DenseLayout {
    std::array<std::uint8_t, 256> place{};  // a number's place among the groups' numbers
    std::array<std::uint64_t, 8> base{};    // where the multisets of each size start, among the wide or the narrow
    int numbers = 0;                        // V
    int full = 0;                           // F
    std::uint64_t wide = 0, narrow = 0;     // counters of sizes 1..3 and 4..F - 1
    bool usable = true;                     // whether the places' binomials stay within the table

    // Counted in 64 bits: a 32-bit process's memory can be far below it.
    std::uint64_t wide_bytes() const noexcept { return (wide * sizeof(std::uint32_t) + 63) / 64 * 64; }
    std::uint64_t bytes() const noexcept { return wide_bytes() + (narrow * sizeof(std::uint16_t) + 63) / 64 * 64; }
};

DenseLayout dense_layout(const Job& job, const Survey& survey, const Groups& groups) noexcept {
    DenseLayout layout;
    std::array<bool, 256> standing{};
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        for (int i = 0; i < x.size; ++i) standing[x.value[static_cast<std::size_t>(i)]] = true;
    }
    for (std::size_t v = 0; v < 256; ++v)
        if (standing[v]) layout.place[v] = static_cast<std::uint8_t>(layout.numbers++);
    layout.full = survey.factored_width;
    // A place's binomials take at most V - 1 + F numbers, within the table's 256.
    if (layout.numbers == 0 || layout.numbers + layout.full > 256) {
        layout.usable = false;
        return layout;
    }
    for (int k = 1; k < layout.full; ++k) {
        std::uint64_t& count = k <= kWideSizes ? layout.wide : layout.narrow;
        layout.base[static_cast<std::size_t>(k)] = count;
        count += binomial(layout.numbers + k - 1, k);
    }
    return layout;
}

struct DenseCounters {
    const DenseLayout& layout;
    std::uint32_t* wide;
    std::uint16_t* narrow;

    DenseCounters(const DenseLayout& l, std::uint8_t* memory) noexcept
        : layout(l),
          wide(reinterpret_cast<std::uint32_t*>(memory)),
          narrow(reinterpret_cast<std::uint16_t*>(memory + static_cast<std::size_t>(l.wide_bytes()))) {}

    const void* at(int size, std::uint64_t place) const noexcept {
        const std::uint64_t c = layout.base[static_cast<std::size_t>(size)] + place;
        return size <= kWideSizes ? static_cast<const void*>(wide + c) : static_cast<const void*>(narrow + c);
    }
    std::uint32_t rows(int size, std::uint64_t place) const noexcept {
        const std::uint64_t c = layout.base[static_cast<std::size_t>(size)] + place;
        return size <= kWideSizes ? wide[c] : narrow[c];
    }
    // False where a narrow counter would pass its 16 bits.
    bool add(int size, std::uint64_t place, std::uint32_t rows) const noexcept {
        const std::uint64_t c = layout.base[static_cast<std::size_t>(size)] + place;
        if (size <= kWideSizes) {
            wide[c] += rows;
            return true;
        }
        const std::uint32_t sum = narrow[c] + rows;
        narrow[c] = static_cast<std::uint16_t>(sum);
        return sum <= 0xFFFF;
    }
};

// The groups' keys are their rows' keys: the compared numbers ascending, a
// byte each, and the flag of byte 7, which every group's key holds alike.
// The search asks for whole groups mostly in vain (about 1 in 20 is one on
// dense stores), so a filter of 16 bits a group, three of them set in one
// word per key, answers most of them before the sorted keys are searched.
struct WholeGroups {
    const Groups& groups;
    std::uint64_t* filter = nullptr;
    std::size_t filter_mask = 0;
    std::array<std::uint8_t, 7> common{};  // the common numbers, ascending, each as often as it stands
    int common_count = 0;
    std::uint64_t flag = 0;

    static std::size_t filter_words(std::size_t groups) noexcept {
        std::size_t words = 64;
        while (words * 4 < groups) words *= 2;
        return words;
    }

    static std::uint64_t bits_of(std::uint64_t hash) noexcept {
        return (std::uint64_t{1} << (hash & 63)) | (std::uint64_t{1} << ((hash >> 6) & 63)) |
               (std::uint64_t{1} << ((hash >> 12) & 63));
    }

    WholeGroups(const Job& job, const Survey& survey, const Groups& g, std::uint64_t* words) noexcept
        : groups(g), filter(words), filter_mask(filter_words(g.count) - 1) {
        const std::uint64_t key = groups.keys[0];
        for (int p = 0; p < job.width; ++p) {
            const auto v = static_cast<std::uint8_t>(key >> (8 * p));
            if (survey.common[v]) common[static_cast<std::size_t>(common_count++)] = v;
        }
        flag = key & (std::uint64_t{0xFF} << 56);
        std::fill(filter, filter + filter_mask + 1, std::uint64_t{0});
        for (std::size_t k = 0; k < groups.count; ++k) {
            const std::uint64_t hash = mix(groups.keys[k]);
            filter[word_at(hash)] |= bits_of(hash);
        }
    }

    // The key of the group whose numbers past the common ones are the
    // multiset `key` (multiset keys, as above) of `size` numbers.
    std::uint64_t key_of(std::uint64_t key, int size) const noexcept {
        std::array<std::uint8_t, 7> numbers{};
        for (int i = 0; i < size; ++i) numbers[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(((key >> (9 * (6 - i))) & 0x1FF) - 1);
        std::uint64_t whole = flag;
        int a = 0, b = 0;
        for (int p = 0; p < size + common_count; ++p) {
            const bool from_common =
                b == size || (a < common_count && common[static_cast<std::size_t>(a)] < numbers[static_cast<std::size_t>(b)]);
            const std::uint64_t v = from_common ? common[static_cast<std::size_t>(a++)] : numbers[static_cast<std::size_t>(b++)];
            whole |= v << (8 * p);
        }
        return whole;
    }

    std::size_t word_at(std::uint64_t hash) const noexcept { return static_cast<std::size_t>(hash >> 32) & filter_mask; }
    const std::uint64_t* filter_word(std::uint64_t whole) const noexcept { return &filter[word_at(mix(whole))]; }

    // The rows of the group of that key, 0 where there is none.
    std::uint32_t rows(std::uint64_t whole) const noexcept {
        const std::uint64_t hash = mix(whole);
        const std::uint64_t bits = bits_of(hash);
        if ((filter[word_at(hash)] & bits) != bits) return 0;
        const std::size_t g = groups.find(whole);
        return g < groups.count && groups.keys[g] == whole ? groups.value[g] : 0;
    }
};

struct DenseTable {
    const DenseCounters& counters;
    const WholeGroups& whole;

    bool holds(const Node&) const noexcept { return true; }
    bool visits(const Node&) const noexcept { return true; }
    // A multiset's counter below F numbers; at F, the whole group's key.
    std::uint64_t place_below(const Node& at, const Node& d, std::uint64_t v) const noexcept {
        if (d.size == counters.layout.full) return whole.key_of(d.key, d.size);
        return at.place + binomial(counters.layout.place[static_cast<std::size_t>(v)] + at.size, at.size + 1);
    }
    void prefetch(const Node& d) const noexcept {
        if (d.size < counters.layout.full) __builtin_prefetch(counters.at(d.size, d.place));
        if (d.size == counters.layout.full) __builtin_prefetch(whole.filter_word(d.place));
    }
    std::uint32_t rows(const Node& d) const noexcept {
        if (d.size < counters.layout.full) return counters.rows(d.size, d.place);
        return d.size == counters.layout.full ? whole.rows(d.place) : 0;
    }
};

// Adds `rows` to the counter of every sub-multiset of g below F numbers that
// extends the one at `place` (of `size` numbers, the last g.value[last]
// standing `taken` times); false where a counter passes its width.
bool insert_dense(const DenseCounters& counters, const Counted& g, std::uint32_t rows, std::uint64_t place, int size,
                  int last, int taken) noexcept {
    bool fits = true;
    for (int j = last; j < g.size; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const bool again = j == last;
        if (again && taken == g.times[jj]) continue;
        const std::uint64_t next = place + binomial(counters.layout.place[g.value[jj]] + size, size + 1);
        fits = counters.add(size + 1, next, rows) && fits;
        if (size + 2 < counters.layout.full) fits = insert_dense(counters, g, rows, next, size + 1, j, again ? taken + 1 : 1) && fits;
    }
    return fits;
}

// Where every pair reaches the need, each group meets every row.
void add_every_row(const Groups& groups, std::uint32_t* group_count) noexcept {
    std::uint32_t all = 0;
    for (std::size_t g = 0; g < groups.count; ++g) all += groups.value[g];
    for (std::size_t g = 0; g < groups.count; ++g) group_count[g] += all;
}

// A group's own rows, which the searches leave out of N.
void add_own_rows(const Job& job, const Survey& survey, const Groups& groups, std::uint32_t* group_count) noexcept {
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        int dot = 0;
        for (int i = 0; i < x.size; ++i) dot += x.times[static_cast<std::size_t>(i)] * x.times[static_cast<std::size_t>(i)];
        if (dot >= survey.factored_need) group_count[g] += groups.value[g];
    }
}

}  // namespace

bool score_groups_by_multisets(const Job& job, const Survey& survey, const Groups& groups, std::uint32_t* group_count,
                               std::uint8_t* memory, std::size_t bytes) noexcept {
    const int need = survey.factored_need;
    if (need <= 0) {
        add_every_row(groups, group_count);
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
    // The list starts on a 64-byte boundary, whatever `bytes` is.
    const std::size_t below_index = bytes >= index_bytes ? (bytes - index_bytes) / 64 * 64 : 0;
    const bool indexed = below_index >= kLeastSlots * sizeof(MultisetEntry);
    const std::size_t past_index = indexed ? below_index : bytes;
    // The table's sizes, and a dry run of the passes: a class too large for
    // the table leaves the groups to the scan, found before any count
    // changes. Where the classes split by the second number do not fit, the
    // thirds' scratch is taken from the table's memory and they are tried
    // split by the third.
    std::size_t most_slots = 0, capacity = 0, most = 0;
    std::uint32_t* thirds = nullptr;
    const auto plan = [&](std::size_t table_bytes) {
        most_slots = kLeastSlots;
        std::size_t budget_slots = kLeastSlots;
        while (most_slots * 2 * sizeof(MultisetEntry) <= table_bytes) most_slots *= 2;
        while (budget_slots < most_slots && budget_slots * 2 * sizeof(MultisetEntry) <= kMultisetTableBudget) budget_slots *= 2;
        if (!indexed) budget_slots = most_slots;
        capacity = budget_slots / 2;
        most = most_slots / 2;
        Passes dry(job, survey, groups, capacity, most, thirds);
        std::size_t filled = 0;
        for (std::uint64_t lo = class_of(0, 0, 0); lo < Passes::kEnd;) {
            const std::uint64_t hi = dry.next(lo, filled).hi;
            if (hi == lo) return false;
            lo = hi;
        }
        return true;
    };
    if (!plan(past_index)) {
        if (past_index < kThirdsBytes + 64 + kLeastSlots * sizeof(MultisetEntry)) return false;
        const std::size_t table_bytes = (past_index - kThirdsBytes) / 64 * 64;
        thirds = reinterpret_cast<std::uint32_t*>(memory + table_bytes);
        if (!plan(table_bytes)) return false;
    }

    auto* entries = reinterpret_cast<MultisetEntry*>(memory);
    // Past the table, and only where it fits: unlisted, bytes may be below index_bytes.
    std::uint32_t* holding = indexed ? reinterpret_cast<std::uint32_t*>(memory + past_index) : nullptr;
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
    add_own_rows(job, survey, groups, group_count);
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
        const auto first_of = [](std::uint64_t c) { return static_cast<std::size_t>(c >> 18) - 1; };
        for (std::size_t v = first_of(range.lo); v <= first_of(range.hi - 1) && v < 256; ++v) {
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
    Passes passes(job, survey, groups, capacity, most, thirds);
    for (std::uint64_t lo = class_of(0, 0, 0); lo < Passes::kEnd;) {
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
            const RangedTable ranged{table, range};
            group_count[g] += search_from(ranged, x, need, groups.value[g], i);
        });
    }
    return true;
}

bool score_groups_by_dense_multisets(const Job& job, const Survey& survey, const Groups& groups,
                                     std::uint32_t* group_count, std::uint8_t* memory, std::size_t bytes) noexcept {
    if (groups.count == 0) return true;
    const int need = survey.factored_need;
    if (need <= 0) {
        add_every_row(groups, group_count);
        return true;
    }
    const DenseLayout layout = dense_layout(job, survey, groups);
    const std::size_t filter_bytes = WholeGroups::filter_words(groups.count) * sizeof(std::uint64_t);
    if (!layout.usable || layout.bytes() + filter_bytes > bytes) return false;
    // Clearing the counters must not outweigh the sub-multisets they count.
    std::uint64_t visits = 0;
    for (std::size_t g = 0; g < groups.count; ++g) visits += products_above(counted(groups.keys[g], job.width, survey))[0];
    if (layout.wide + layout.narrow > kDenseCountersPerVisit * visits) return false;

    std::memset(memory, 0, static_cast<std::size_t>(layout.bytes()));
    const DenseCounters counters(layout, memory);
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        if (layout.full > 1 && !insert_dense(counters, x, groups.value[g], 0, 0, 0, 0)) return false;
    }
    add_own_rows(job, survey, groups, group_count);
    const WholeGroups whole(job, survey, groups, reinterpret_cast<std::uint64_t*>(memory + static_cast<std::size_t>(layout.bytes())));
    const DenseTable table{counters, whole};
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Counted x = counted(groups.keys[g], job.width, survey);
        for (int i = 0; i < x.size; ++i) group_count[g] += search_from(table, x, need, groups.value[g], i);
    }
    return true;
}

}  // namespace brovanta::reduce::linear
