// The groups of rows with repeats: the batch scan against every row, and their weighted subsets.
//
// Rows with a repeated number (rows of zeros among them) have multiset
// overlaps. They are few in what hosts score, and often equal (a store sized
// larger than it was filled holds millions of zero rows), so equal ones are
// grouped. The groups meet the rows of distinct numbers through their
// weighted subsets (below: dense counters where the groups' numbers are few,
// else tables by the subsets' lowest rank, else by batches of groups), and
// each other by their sub-multisets (multisets.cpp) or by a scan, 32 groups
// per pass; where that does not pay or fit, each group is scanned against
// every row. A group's count is written to each member.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {
namespace {

// The scan, 32 groups per pass. Byte t of table[v] holds how often v stands
// in group t of the batch, so the sum over a row's numbers holds its shared
// count with each group in one byte (at most 49), and adding 128 - need to
// every byte sets its top bit where the count reaches need. The table
// (8 KiB) lives in the work memory, which the counters have finished with.

// Byte t of table[v]: how often v stands in group first + t.
void fill_batch(Batch* table, const Groups& groups, std::size_t first, std::size_t batch, int width) noexcept {
    std::memset(table, 0, 256 * sizeof(Batch));
    for (std::size_t t = 0; t < batch; ++t) {
        const std::uint64_t key = groups.keys[first + t];
        for (int p = 0; p < width; ++p) ++reinterpret_cast<std::uint8_t*>(&table[(key >> (8 * p)) & 0xFF])[t];
    }
}

// One pass of the scan: the batch of groups first..first + batch - 1 against
// the others o = begin..end - 1, whose W numbers are number(o, 0..W-1).
// visit(o, reached) gets, in the top bit of byte t, whether o shares need or
// more numbers with group first + t.
template <int W, class Number, class Visit>
inline void scan_batch(Batch* table, const Groups& groups, std::size_t first, std::size_t batch, int need,
                       std::size_t begin, std::size_t end, Number&& number, Visit&& visit) {
    fill_batch(table, groups, first, batch, W);
    const Batch bias = Batch{} + static_cast<std::uint64_t>(128 - need) * 0x0101010101010101u;
    const Batch top = Batch{} + 0x8080808080808080u;
    for (std::size_t o = begin; o < end; ++o) {
        Batch shared = table[number(o, 0)];
        for (int q = 1; q < W; ++q) shared += table[number(o, q)];
        const Batch reached = (shared + bias) & top;
        visit(o, reached);
    }
}

// f(t) for every group t of the batch that a scan's `reached` marks.
template <class F>
inline void each_hit(const Batch& reached, F&& f) {
    for (std::size_t lane = 0; lane < kBatchGroups / 8; ++lane)
        for (std::uint64_t bits = reached[lane]; bits != 0; bits &= bits - 1)
            f(lane * 8 + static_cast<std::size_t>(__builtin_ctzll(bits) / 8));
}

// Each group of rows with repeats against every row by the scan.
template <int W>
void score_repeated(const Job& job, const Groups& groups, std::uint8_t* memory) {
    const auto n = static_cast<std::size_t>(job.row_count);
    auto* table = reinterpret_cast<Batch*>(memory);
    const auto number = [&](std::size_t j, int q) { return job.numbers[8 * j + static_cast<std::size_t>(q)]; };
    for (std::size_t first = 0; first < groups.count; first += kBatchGroups) {
        const std::size_t batch = std::min(kBatchGroups, groups.count - first);
        std::uint32_t size[kBatchGroups] = {}, hits[kBatchGroups] = {};
        bool single = true;  // every group of the batch one row: a hit adds 1
        for (std::size_t t = 0; t < batch; ++t) {
            size[t] = groups.value[first + t];
            single = single && size[t] == 1;
        }
        // Each group's hits, one byte each, folded into `hits` before a byte can pass 255.
        Batch tally{};
        int pending = 0;
        const auto fold = [&] {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&tally);
            for (std::size_t t = 0; t < batch; ++t) hits[t] += bytes[t];
            tally = Batch{};
            pending = 0;
        };
        scan_batch<W>(table, groups, first, batch, job.need, 1, n + 1, number, [&](std::size_t j, const Batch& reached) {
            tally += reached >> 7;
            if (++pending == 255) fold();
            if ((job.row_keys[j] & kRepeatedFlag) != 0) return;  // its count is its group's
            std::uint32_t added = 0;
            if (single) {
                // No branch per hit: hits are too frequent and too random to predict.
                // Bit 7 of each byte: gathered into the top byte by one multiply.
                for (std::size_t lane = 0; lane < kBatchGroups / 8; ++lane)
                    added += static_cast<std::uint32_t>(((reached[lane] >> 7) * 0x0101010101010101u) >> 56);
            } else {
                each_hit(reached, [&](std::size_t t) { added += size[t]; });
            }
            job.counts[j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(job.counts[j]) + added);
        });
        fold();
        for (std::size_t t = 0; t < batch; ++t) groups.value[first + t] = hits[t];
    }
    for (std::size_t j = 1; j <= n; ++j)
        if ((job.row_keys[j] & kRepeatedFlag) != 0)
            job.counts[j] = static_cast<std::int32_t>(groups.value[groups.find(job.row_keys[j])]);
}

// Rows with repeats against the rows of distinct numbers by subset counts.
// For a row A of distinct numbers and a group whose numbers u stand m_u
// times, the shared count is w(A ∩ U), the sum of m_u over the group's
// numbers in A. With g(T) = [w(T) >= need] over the subsets T of U and f its
// Möbius transform, f(T) = sum over T' ⊆ T of (-1)^(|T| - |T'|) g(T'), a hit
// is the sum of f(T) over the subsets T of A ∩ U. So the row gains the sum
// over its subsets T of F(T) = sum over the groups of size × f(T), and a
// group gains the sum over T of f(T) c(T), c(T) the rows of distinct numbers
// holding T: one table keyed by the groups' subsets serves both directions.
// No row of distinct numbers holds a number out of use, so a group's subsets
// are taken over its numbers in use alone (a zero group often has none).
// The common numbers are out of use: they add their weight to every pair,
// which the need of the factored rows already counts.
static_assert(sizeof(Entry) == 16);

// A group's numbers in use, their ranks ascending, and f over the masks of them.
struct Support {
    int size = 0;
    std::array<std::uint8_t, 7> rank{};
    std::array<std::int32_t, 64> f{};  // a row with a repeat has at most six different numbers
};

Support support_of(std::uint64_t key, int width, int need, const Survey& survey) noexcept {
    Support s;
    std::array<int, 7> times{};
    std::uint64_t previous = 256;
    for (int p = 0; p < width; ++p) {
        const std::uint64_t v = (key >> (8 * p)) & 0xFF;  // ascending: equal numbers stand together
        if (survey.in_use[static_cast<std::size_t>(v)]) {
            if (v != previous) s.rank[static_cast<std::size_t>(s.size++)] = survey.rank[static_cast<std::size_t>(v)];
            ++times[static_cast<std::size_t>(s.size - 1)];
        }
        previous = v;
    }
    // Ascending numbers have descending ranks.
    std::reverse(s.rank.begin(), s.rank.begin() + s.size);
    std::reverse(times.begin(), times.begin() + s.size);
    const unsigned masks = 1u << s.size;
    for (unsigned m = 0; m < masks; ++m) {
        int w = 0;
        for (int b = 0; b < s.size; ++b) w += ((m >> b) & 1) != 0 ? times[static_cast<std::size_t>(b)] : 0;
        s.f[m] = w >= need ? 1 : 0;
    }
    for (int b = 0; b < s.size; ++b)
        for (unsigned m = 0; m < masks; ++m)
            if (((m >> b) & 1) != 0) s.f[m] -= s.f[m ^ (1u << b)];
    return s;
}

// key[mask] for every subset of rank[0..size) (ascending): a mask's key is
// that of the mask without its highest bit, with that bit's rank on top.
void subset_keys(const std::uint8_t* rank, int size, std::uint64_t* key) noexcept {
    key[0] = 0;
    for (unsigned m = 1; m < (1u << size); ++m) {
        const int high = std::bit_width(m) - 1;
        const std::uint64_t below = key[m ^ (1u << high)];
        key[m] = below + (std::uint64_t{rank[high]} << (8 * (below >> 56))) + (std::uint64_t{1} << 56);
    }
}

struct SubsetTable {
    Entry* entry;
    std::size_t mask;

    Entry* find(std::uint64_t key) const noexcept {
        for (auto s = static_cast<std::size_t>(mix(key)) & mask;; s = (s + 1) & mask) {
            if (entry[s].key == key) return &entry[s];
            if (entry[s].key == 0) return nullptr;
        }
    }
    Entry& insert(std::uint64_t key, std::size_t& filled) const noexcept {
        auto s = static_cast<std::size_t>(mix(key)) & mask;
        for (; entry[s].key != key; s = (s + 1) & mask)
            if (entry[s].key == 0) {
                entry[s].key = key;
                ++filled;
                break;
            }
        return entry[s];
    }
};

// The same by dense counters where the groups' numbers in use are few: the
// k-subsets of their V places (ascending with the ranks) stand at their
// colexicographic rank, after those of fewer numbers, a weight and a count
// each. False, with nothing added, where they do not fit in `bytes` or would
// outnumber the table's entries by more than kDenseCountersPerVisit.
struct DenseSubset {
    std::uint32_t weight;  // F(T)
    std::uint32_t rows;    // c(T)
};

bool score_repeated_dense(const Job& job, const Survey& survey, const Groups& groups, std::uint32_t* group_count,
                          std::uint8_t* memory, std::size_t bytes) noexcept {
    const int width = job.width;
    std::array<bool, 256> standing{};  // ranks in some group
    std::uint64_t entries = 0;
    int widest = 0;
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
        for (unsigned m = 1; m < (1u << s.size); ++m) entries += s.f[m] != 0 ? 1 : 0;
        for (int b = 0; b < s.size; ++b) standing[s.rank[static_cast<std::size_t>(b)]] = true;
        widest = std::max(widest, s.size);
    }
    std::array<std::uint8_t, 256> place{};
    int numbers = 0;
    for (std::size_t r = 0; r < 256; ++r)
        if (standing[r]) place[r] = static_cast<std::uint8_t>(numbers++);
    std::array<std::uint64_t, 8> base{};
    std::uint64_t counters = 0;
    for (int k = 1; k <= widest; ++k) {
        base[static_cast<std::size_t>(k)] = counters;
        counters += binomial(numbers, k);
    }
    if (counters == 0 || counters > bytes / sizeof(DenseSubset) || counters > kDenseCountersPerVisit * entries) return false;

    auto* subset = reinterpret_cast<DenseSubset*>(memory);
    std::fill(subset, subset + counters, DenseSubset{0, 0});
    // index_of[mask]: the dense index of each subset of places p[0..size) (ascending).
    std::uint64_t rank_of[128];
    std::uint64_t index_of[128];
    int size_of[128];
    const auto index_all = [&](const std::uint8_t* p, int size) {
        rank_of[0] = 0;
        size_of[0] = 0;
        for (unsigned m = 1; m < (1u << size); ++m) {
            const int high = std::bit_width(m) - 1;
            const int k = size_of[m] = size_of[m ^ (1u << high)] + 1;
            rank_of[m] = rank_of[m ^ (1u << high)] + binomial(p[high], k);
            index_of[m] = k <= widest ? base[static_cast<std::size_t>(k)] + rank_of[m] : ~std::uint64_t{0};
        }
    };
    std::uint8_t p[8];
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
        for (int b = 0; b < s.size; ++b) p[b] = place[s.rank[static_cast<std::size_t>(b)]];
        index_all(p, s.size);
        const std::uint32_t size = groups.value[g];
        for (unsigned m = 1; m < (1u << s.size); ++m)
            if (s.f[m] != 0) subset[index_of[m]].weight += size * static_cast<std::uint32_t>(s.f[m]);
    }
    const auto n = static_cast<std::size_t>(job.row_count);
    auto* acc = reinterpret_cast<std::uint32_t*>(job.counts);
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint64_t key = job.row_keys[i];
        if ((key & kRepeatedFlag) != 0) continue;
        int size = 0;
        for (int q = 0; q < survey.factored_width; ++q) {
            const auto r = static_cast<std::uint8_t>(key >> (8 * q));
            p[size] = place[r];
            size += standing[r] ? 1 : 0;
        }
        if (size == 0) continue;
        index_all(p, size);
        std::uint32_t gained = 0;
        for (unsigned m = 1; m < (1u << size); ++m) {
            if (index_of[m] == ~std::uint64_t{0}) continue;
            DenseSubset& e = subset[index_of[m]];
            gained += e.weight;
            ++e.rows;
        }
        acc[i] += gained;
    }
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
        for (int b = 0; b < s.size; ++b) p[b] = place[s.rank[static_cast<std::size_t>(b)]];
        index_all(p, s.size);
        std::uint32_t hits = 0;
        for (unsigned m = 1; m < (1u << s.size); ++m)
            if (s.f[m] != 0) hits += static_cast<std::uint32_t>(s.f[m]) * subset[index_of[m]].rows;
        group_count[g] += hits;
    }
    return true;
}

// The same by the table, in passes over ranges of the subsets' lowest rank:
// each pass holds every group's subsets whose lowest rank lies in its range,
// each subset once, and a row probes only its own subsets of that range, so
// that over all passes a row probes each of its subsets once. A range whose
// subsets overfill the table is halved. Returns the rank from which the
// subsets are left to the passes by batches of groups: 256 where none are,
// lower where the subsets of one lowest rank alone overfill the table.
std::size_t score_repeated_by_lowest(const Job& job, const Survey& survey, const Groups& groups,
                                     std::uint32_t* group_count, const SubsetTable& table, std::size_t slots) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    const int width = job.width;
    auto* acc = reinterpret_cast<std::uint32_t*>(job.counts);
    std::array<bool, 256> standing{};  // ranks in some group
    // The subsets of each lowest rank, counted once for each group that holds them: at most the table's entries.
    std::array<std::uint64_t, 257> by_lowest{};
    int widest = 0;
    for (std::size_t g = 0; g < groups.count; ++g) {
        const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
        for (int b = 0; b < s.size; ++b) standing[s.rank[static_cast<std::size_t>(b)]] = true;
        for (unsigned m = 1; m < (1u << s.size); ++m)
            by_lowest[s.rank[static_cast<std::size_t>(std::countr_zero(m))]] += s.f[m] != 0 ? 1 : 0;
        widest = std::max(widest, s.size);
    }
    // No subset to count (a need beyond what a row of distinct numbers
    // shares with any group): the rows need not be read.
    if (std::all_of(by_lowest.begin(), by_lowest.end(), [](std::uint64_t b) { return b == 0; })) return 256;
    std::uint64_t key_of[128];
    // f(entry key, f(T), the group) for each subset T of a group with f(T) != 0 whose lowest rank is in lo..hi - 1.
    const auto each_group_subset = [&](std::size_t lo, std::size_t hi, auto&& f) {
        for (std::size_t g = 0; g < groups.count; ++g) {
            bool meets = false;  // a rank in the range, before the group's f is worked out
            for (int p = 0; p < width; ++p) {
                const auto v = static_cast<std::size_t>((groups.keys[g] >> (8 * p)) & 0xFF);
                meets = meets || (survey.in_use[v] && survey.rank[v] >= lo && survey.rank[v] < hi);
            }
            if (!meets) continue;
            const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
            int from = 0;
            while (from < s.size && s.rank[static_cast<std::size_t>(from)] < lo) ++from;
            if (from == s.size || s.rank[static_cast<std::size_t>(from)] >= hi) continue;
            subset_keys(s.rank.data(), s.size, key_of);
            for (unsigned m = 1u << from; m < (1u << s.size); ++m) {
                if (s.f[m] == 0) continue;
                const std::size_t lowest = key_of[m] & 0xFF;
                if (lowest >= lo && lowest < hi && !f(key_of[m], s.f[m], g)) return false;
            }
        }
        return true;
    };
    std::size_t lo = 0;
    while (lo < 256) {
        // The ranks whose subsets, counted once a group, fill the table twice
        // over: most of the small subsets stand in many groups.
        std::size_t hi = lo + 1;
        for (std::uint64_t bound = by_lowest[lo]; hi < 256 && bound + by_lowest[hi] <= slots; ++hi) bound += by_lowest[hi];
        std::size_t filled = 0;
        for (;;) {
            std::memset(table.entry, 0, slots * sizeof(Entry));
            filled = 0;
            const bool fits = each_group_subset(lo, hi, [&](std::uint64_t key, std::int32_t f, std::size_t g) {
                table.insert(key, filled).weight += groups.value[g] * static_cast<std::uint32_t>(f);
                return filled <= slots / 2;
            });
            if (fits) break;
            if (hi - lo == 1) return lo;
            hi = lo + (hi - lo) / 2;
        }
        for (std::size_t i = 1; filled != 0 && i <= n; ++i) {
            const std::uint64_t key = job.row_keys[i];
            if ((key & kRepeatedFlag) != 0) continue;
            std::uint8_t rank[8];
            int size = 0, first = 0, last = 0;  // rank[first..last): the range's
            for (int p = 0; p < survey.factored_width; ++p) {
                const auto r = static_cast<std::uint8_t>(key >> (8 * p));
                rank[size] = r;
                if (!standing[r]) continue;
                first += r < lo ? 1 : 0;
                last += r < hi ? 1 : 0;
                ++size;
            }
            if (first == last) continue;
            std::uint32_t gained = 0;
            for (int b = first; b < last; ++b) {
                // The subsets whose lowest is rank[b]: it, and any of those above.
                const int above = size - b - 1;
                subset_keys(rank + b + 1, above, key_of);
                for (unsigned m = 0; m < (1u << above); ++m) {
                    const std::uint64_t k = (key_of[m] >> 56) + 1;
                    if (static_cast<int>(k) > widest) continue;
                    const std::uint64_t subset = (k << 56) | ((key_of[m] & 0x00FFFFFFFFFFFFFFu) << 8) | rank[b];
                    if (Entry* e = table.find(subset)) {
                        gained += e->weight;
                        ++e->rows;
                    }
                }
            }
            acc[i] += gained;
        }
        each_group_subset(lo, hi, [&](std::uint64_t key, std::int32_t f, std::size_t g) {
            group_count[g] += static_cast<std::uint32_t>(f) * table.find(key)->rows;
            return true;
        });
        lo = hi;
    }
    return 256;
}

// `bytes` past the groups, of which the tables use at most `table_bytes`
// (below all of them only where a test build caps the counting memory).
void score_repeated_subsets(const Job& job, const Survey& survey, const Groups& groups, std::uint8_t* memory,
                            std::size_t bytes, std::size_t table_bytes, bool multisets) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    const int width = job.width;
    auto* acc = reinterpret_cast<std::uint32_t*>(job.counts);
    auto* group_count = reinterpret_cast<std::uint32_t*>(memory);
    std::uint8_t* tables = memory + group_count_bytes(groups.count);
    const std::size_t room = std::min(bytes - group_count_bytes(groups.count), table_bytes);
    std::size_t slots = kLeastSlots;
    while (slots * 2 * sizeof(Entry) <= room) slots *= 2;
    const SubsetTable table{reinterpret_cast<Entry*>(tables), slots - 1};
    std::fill(group_count, group_count + groups.count, 0u);

    std::uint64_t key_of[128];  // a row of seven distinct numbers has 128 subsets
    // The subsets from this lowest rank on are left to the batches below.
    const std::size_t from = score_repeated_dense(job, survey, groups, group_count, tables, room)
                                 ? 256
                                 : score_repeated_by_lowest(job, survey, groups, group_count, table, slots);
    const auto left = [&](std::uint64_t key) { return (key & 0xFF) >= from; };
    for (std::size_t first = from == 256 ? groups.count : 0; first < groups.count;) {
        // As many groups as the table holds at half load.
        std::memset(table.entry, 0, slots * sizeof(Entry));
        std::array<bool, 256> standing{};  // ranks in the pass's groups
        std::size_t filled = 0, last = first;
        int widest = 0;
        for (; last < groups.count; ++last) {
            const Support s = support_of(groups.keys[last], width, survey.factored_need, survey);
            const unsigned masks = 1u << s.size;
            std::size_t adds = 0;
            subset_keys(s.rank.data(), s.size, key_of);
            for (unsigned m = 1; m < masks; ++m) adds += s.f[m] != 0 && left(key_of[m]) ? 1 : 0;
            if (last > first && filled + adds > slots / 2) break;
            const std::uint32_t size = groups.value[last];
            for (unsigned m = 1; m < masks; ++m)
                if (s.f[m] != 0 && left(key_of[m])) table.insert(key_of[m], filled).weight += size * static_cast<std::uint32_t>(s.f[m]);
            for (int b = 0; b < s.size; ++b) standing[s.rank[static_cast<std::size_t>(b)]] = true;
            widest = std::max(widest, s.size);
        }
        if (filled > 0) {
            for (std::size_t i = 1; i <= n; ++i) {
                const std::uint64_t key = job.row_keys[i];
                if ((key & kRepeatedFlag) != 0) continue;
                std::uint8_t rank[8];
                int size = 0;
                for (int p = 0; p < survey.factored_width; ++p) {
                    const auto r = static_cast<std::uint8_t>(key >> (8 * p));
                    rank[size] = r;
                    size += standing[r] ? 1 : 0;
                }
                if (size == 0) continue;
                subset_keys(rank, size, key_of);
                std::uint32_t gained = 0;
                for (unsigned m = 1; m < (1u << size); ++m) {
                    if (static_cast<int>(key_of[m] >> 56) > widest) continue;
                    if (Entry* e = table.find(key_of[m])) {
                        gained += e->weight;
                        ++e->rows;
                    }
                }
                acc[i] += gained;
            }
            for (std::size_t g = first; g < last; ++g) {
                const Support s = support_of(groups.keys[g], width, survey.factored_need, survey);
                subset_keys(s.rank.data(), s.size, key_of);
                std::uint32_t hits = 0;
                for (unsigned m = 1; m < (1u << s.size); ++m)
                    if (s.f[m] != 0 && left(key_of[m])) hits += static_cast<std::uint32_t>(s.f[m]) * table.find(key_of[m])->rows;
                group_count[g] += hits;
            }
        }
        first = last;
    }

    // The groups against each other by their shared sub-multisets or by the
    // scan, each hit adding the other group's size.
    if (multisets && (score_groups_by_dense_multisets(job, survey, groups, group_count, tables, room) ||
                      score_groups_by_multisets(job, survey, groups, group_count, tables,
                                                std::max(room, kLeastSlots * sizeof(Entry))))) {
        for (std::size_t j = 1; j <= n; ++j)
            if ((job.row_keys[j] & kRepeatedFlag) != 0)
                job.counts[j] = static_cast<std::int32_t>(group_count[groups.find(job.row_keys[j])]);
        return;
    }
    auto* batch_table = reinterpret_cast<Batch*>(tables);
    with_width(width, [&](auto w) {
        const auto number = [&](std::size_t h, int q) { return (groups.keys[h] >> (8 * q)) & 0xFF; };
        for (std::size_t first = 0; first < groups.count; first += kBatchGroups) {
            const std::size_t batch = std::min(kBatchGroups, groups.count - first);
            std::uint32_t hits[kBatchGroups] = {};
            scan_batch<decltype(w)::value>(batch_table, groups, first, batch, job.need, 0, groups.count, number,
                                           [&](std::size_t h, const Batch& reached) {
                                               const std::uint32_t size = groups.value[h];
                                               each_hit(reached, [&](std::size_t t) { hits[t] += size; });
                                           });
            for (std::size_t t = 0; t < batch; ++t) group_count[first + t] += hits[t];
        }
    });
    for (std::size_t j = 1; j <= n; ++j)
        if ((job.row_keys[j] & kRepeatedFlag) != 0)
            job.counts[j] = static_cast<std::int32_t>(group_count[groups.find(job.row_keys[j])]);
}


}  // namespace

void score_repeated_by_scan(const Job& job, const Groups& groups, std::uint8_t* memory) noexcept {
    with_width(job.width, [&](auto width) {
        if constexpr (decltype(width)::value >= 2) score_repeated<decltype(width)::value>(job, groups, memory);
    });
}

void score_repeated_by_subsets(const Job& job, const Survey& survey, const Groups& groups, std::uint8_t* memory,
                               std::size_t bytes, std::size_t table_bytes, bool multisets) noexcept {
    score_repeated_subsets(job, survey, groups, memory, bytes, table_bytes, multisets);
}

}  // namespace brovanta::reduce::linear
