// The linear-time scoring: rows of distinct numbers by subset counts, rows with repeats grouped and scanned.
//
// For rows a and b of distinct numbers the shared count is |A ∩ B|. With c(X)
// the number of such rows containing the set X, the moment
//     M_k(a) = sum over the k-subsets X of A of c(X) = sum over b of C(|A ∩ B|, k),
// and for s = MatchThreshold + 1 the rows b with |A ∩ B| >= s number
//     sum over k = s..width of (-1)^(k-s) C(k-1, s-1) M_k(a)
// (the binomial inversion of the moments, summed over the overlaps >= s).
// So every row needs one accumulator and, per k, one pass that counts the
// subsets and one that gathers them. The accumulator is computed modulo 2^32:
// the terms pass 2^31, the result lies in 0..RowCount, so it comes out exact.
//
// Rows with a repeated number (rows of zeros among them) have multiset
// overlaps. They are few in what hosts score, and often equal (a store sized
// larger than it was filled holds millions of zero rows), so equal ones are
// grouped and each group is compared with every row, eight groups per pass,
// its counts added to the other rows and its own count written to each member.
#include "reduce/linear.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace brovanta::reduce::linear {
namespace {

constexpr std::size_t kWorkBytesPerRow = 16;
constexpr std::size_t kLeastWorkBytes = 64 * 1024;
constexpr std::uint64_t kRepeatedFlag = std::uint64_t{1} << 56;  // byte 7 of a row key

// C(v, j) for v = 0..256 and j = 0..7; the largest, C(256, 7), is below 2^43.
constexpr auto kBinomial = [] {
    std::array<std::array<std::uint64_t, 8>, 257> c{};
    for (std::size_t v = 0; v <= 256; ++v) {
        c[v][0] = 1;
        for (std::size_t j = 1; j < 8; ++j) c[v][j] = v == 0 ? 0 : c[v - 1][j - 1] + c[v - 1][j];
    }
    return c;
}();

std::uint64_t binomial(int v, int j) noexcept {
    return j < 0 || j > 7 || v < 0 ? 0 : kBinomial[static_cast<std::size_t>(v)][static_cast<std::size_t>(j)];
}

// A bijection on 64 bits that spreads subset ranks over hash classes and slots.
constexpr std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 31;
    x *= 0x7FB5D329728EA185u;
    x ^= x >> 27;
    x *= 0x81DADEF4BC2DD44Du;
    x ^= x >> 33;
    return x;
}

template <std::size_t N>
void sort_small(std::array<std::uint8_t, N>& v, int n) noexcept {
    for (int p = 1; p < n; ++p)
        for (int q = p; q > 0 && v[static_cast<std::size_t>(q - 1)] > v[static_cast<std::size_t>(q)]; --q)
            std::swap(v[static_cast<std::size_t>(q - 1)], v[static_cast<std::size_t>(q)]);
}

bool all_different(const std::uint8_t* x, int width) noexcept {
    for (int p = 1; p < width; ++p)
        for (int q = 0; q < p; ++q)
            if (x[p] == x[q]) return false;
    return true;
}

std::size_t align_up(std::size_t bytes) noexcept { return (bytes + 63) / 64 * 64; }

// The groups of rows with repeats at the start of the work memory: their keys
// (ascending), then one 32-bit value each (first their sizes, then their counts).
struct Groups {
    std::uint64_t* keys;
    std::uint32_t* value;
    std::size_t count;

    std::size_t find(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>(std::lower_bound(keys, keys + count, key) - keys);
    }
    std::size_t bytes() const noexcept { return align_up(count * (sizeof(std::uint64_t) + sizeof(std::uint32_t))); }
};

Groups groups_of(const Job& job, std::size_t count) noexcept {
    auto* keys = reinterpret_cast<std::uint64_t*>(job.work);
    return {keys, reinterpret_cast<std::uint32_t*>(keys + count), count};
}

// Calls visit(rank) for every k-subset of the row's sorted value ranks r,
// rank being the subset's colexicographic rank sum_j C(r[c_j], j + 1).
template <int K, int J = 0, class Visit>
inline void each_subset(const std::uint8_t* r, int width, int from, std::uint64_t partial, Visit& visit) {
    if constexpr (J == K) {
        visit(partial);
    } else {
        for (int p = from; p <= width - (K - J); ++p)
            each_subset<K, J + 1>(r, width, p + 1, partial + kBinomial[r[p]][J + 1], visit);
    }
}

// Calls visit(row, rank) for every k-subset of every row of distinct numbers.
template <int K, class Visit>
void each_row_subset(const Job& job, Visit&& visit) {
    const auto n = static_cast<std::size_t>(job.row_count);
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint64_t key = job.row_keys[i];
        if ((key & kRepeatedFlag) != 0) continue;
        std::uint8_t r[7];
        for (int p = 0; p < job.width; ++p) r[p] = static_cast<std::uint8_t>(key >> (8 * p));
        auto at_row = [&](std::uint64_t rank) { visit(i, rank); };
        each_subset<K>(r, job.width, 0, 0, at_row);
    }
}

// Adds coefficient * M_k to every row's accumulator, subsets counted densely:
// ranks [lo, lo + span) per pass, one 32-bit counter each.
template <int K>
void add_moment_dense(const Job& job, std::uint32_t* counter, std::size_t counters, std::uint64_t total,
                      std::uint32_t coefficient) {
    auto* acc = reinterpret_cast<std::uint32_t*>(job.counts);
    for (std::uint64_t lo = 0; lo < total; lo += counters) {
        const std::uint64_t span = std::min<std::uint64_t>(counters, total - lo);
        std::memset(counter, 0, static_cast<std::size_t>(span) * sizeof *counter);
        each_row_subset<K>(job, [&](std::size_t, std::uint64_t rank) {
            if (rank - lo < span) ++counter[rank - lo];
        });
        each_row_subset<K>(job, [&](std::size_t i, std::uint64_t rank) {
            if (rank - lo < span) acc[i] += coefficient * counter[rank - lo];
        });
    }
}

// The same with hash tables: one hash class per pass, (rank + 1, count)
// pairs in open addressing. A class with more distinct subsets than a table
// holds at half load is split in two and each half counted in turn, so any
// store is counted exactly, whatever its hashes.
template <int K>
void add_moment_hashed(const Job& job, std::uint8_t* memory, std::size_t bytes, std::uint64_t classes,
                       std::uint32_t coefficient) {
    auto* acc = reinterpret_cast<std::uint32_t*>(job.counts);
    std::size_t slots = 1;
    while (slots * 2 * (sizeof(std::uint64_t) + sizeof(std::uint32_t)) <= bytes) slots *= 2;
    auto* key = reinterpret_cast<std::uint64_t*>(memory);
    auto* count = reinterpret_cast<std::uint32_t*>(key + slots);
    const std::size_t mask = slots - 1, most = slots / 2;

    struct Pass {
        std::uint64_t classes, which;
    };
    Pass pending[130];  // depth-first: at most one waiting half per split, 64 splits at most
    std::size_t waiting = 0;
    for (std::uint64_t c = classes; c-- > 0;) {
        pending[waiting++] = {classes, c};
        while (waiting > 0) {
            const Pass pass = pending[--waiting];
            std::memset(key, 0, slots * sizeof *key);
            std::size_t filled = 0;
            bool overflow = false;
            // The class takes h modulo the classes, the slot the low bits of a second mix.
            const auto slot_of = [&](std::uint64_t h) { return static_cast<std::size_t>(mix(h)) & mask; };
            each_row_subset<K>(job, [&](std::size_t, std::uint64_t rank) {
                const std::uint64_t h = mix(rank);
                if (overflow || h % pass.classes != pass.which) return;
                for (std::size_t s = slot_of(h);; s = (s + 1) & mask) {
                    if (key[s] == rank + 1) {
                        ++count[s];
                        return;
                    }
                    if (key[s] == 0) {
                        if (filled == most) {
                            overflow = true;
                            return;
                        }
                        ++filled;
                        key[s] = rank + 1;
                        count[s] = 1;
                        return;
                    }
                }
            });
            if (overflow) {
                pending[waiting++] = {pass.classes * 2, pass.which + pass.classes};
                pending[waiting++] = {pass.classes * 2, pass.which};
                continue;
            }
            each_row_subset<K>(job, [&](std::size_t i, std::uint64_t rank) {
                const std::uint64_t h = mix(rank);
                if (h % pass.classes != pass.which) return;
                std::size_t s = slot_of(h);
                while (key[s] != rank + 1) s = (s + 1) & mask;
                acc[i] += coefficient * count[s];
            });
        }
    }
}

template <int K>
void add_moment(const Job& job, const Survey& survey, std::uint8_t* memory, std::uint32_t coefficient) {
    const auto bytes = static_cast<std::size_t>(survey.counter_bytes);
    const SubsetPlan plan = plan_subsets(survey.values_in_use, job.width, K, survey.distinct_rows, survey.counter_bytes);
    if (plan.dense)
        add_moment_dense<K>(job, reinterpret_cast<std::uint32_t*>(memory), bytes / sizeof(std::uint32_t),
                            binomial(survey.values_in_use, K), coefficient);
    else
        add_moment_hashed<K>(job, memory, bytes, plan.passes, coefficient);
}

// Rows of distinct numbers against each other: the accumulators of every row.
void score_distinct(const Job& job, const Survey& survey, std::uint8_t* memory) {
    const int s = job.need;
    for (int k = s; k <= job.width; ++k) {
        // (-1)^(k-s) C(k-1, s-1), modulo 2^32 like the accumulators.
        const auto magnitude = static_cast<std::uint32_t>(binomial(k - 1, s - 1));
        const std::uint32_t coefficient = (k - s) % 2 == 0 ? magnitude : 0u - magnitude;
        switch (k) {
            case 1: add_moment<1>(job, survey, memory, coefficient); break;
            case 2: add_moment<2>(job, survey, memory, coefficient); break;
            case 3: add_moment<3>(job, survey, memory, coefficient); break;
            case 4: add_moment<4>(job, survey, memory, coefficient); break;
            case 5: add_moment<5>(job, survey, memory, coefficient); break;
            case 6: add_moment<6>(job, survey, memory, coefficient); break;
            default: add_moment<7>(job, survey, memory, coefficient); break;
        }
    }
}

// Each group of rows with repeats against every row. Byte t of table[v] holds
// how often v stands in group t of the batch, so the sum over a row's numbers
// holds its shared count with each of eight groups in one byte each (at most
// 49), and adding 128 - need to every byte sets its top bit where the count
// reaches need.
void score_repeated(const Job& job, const Groups& groups) {
    constexpr std::size_t kBatch = 8;
    const auto n = static_cast<std::size_t>(job.row_count);
    const std::uint64_t bias = static_cast<std::uint64_t>(128 - job.need) * 0x0101010101010101u;
    for (std::size_t first = 0; first < groups.count; first += kBatch) {
        const std::size_t batch = std::min(kBatch, groups.count - first);
        std::uint64_t table[256] = {};
        std::uint32_t size[kBatch] = {}, hits[kBatch] = {};
        for (std::size_t t = 0; t < batch; ++t) {
            const std::uint64_t key = groups.keys[first + t];
            for (int p = 0; p < job.width; ++p) table[(key >> (8 * p)) & 0xFF] += std::uint64_t{1} << (8 * t);
            size[t] = groups.value[first + t];
        }
        for (std::size_t j = 1; j <= n; ++j) {
            const std::uint8_t* x = job.numbers + 8 * j;
            std::uint64_t shared = 0;
            for (int q = 0; q < job.width; ++q) shared += table[x[q]];
            std::uint64_t reached = (shared + bias) & 0x8080808080808080u;
            if (reached == 0) continue;
            const bool repeated = (job.row_keys[j] & kRepeatedFlag) != 0;
            std::uint32_t added = 0;
            for (; reached != 0; reached &= reached - 1) {
                const auto t = static_cast<std::size_t>(__builtin_ctzll(reached) / 8);
                ++hits[t];
                added += size[t];
            }
            if (!repeated) job.counts[j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(job.counts[j]) + added);
        }
        for (std::size_t t = 0; t < batch; ++t) groups.value[first + t] = hits[t];
    }
    for (std::size_t j = 1; j <= n; ++j)
        if ((job.row_keys[j] & kRepeatedFlag) != 0)
            job.counts[j] = static_cast<std::int32_t>(groups.value[groups.find(job.row_keys[j])]);
}

}  // namespace

std::int64_t subsets_per_row(int width, int need) noexcept {
    std::int64_t visits = 0;
    for (int k = std::max(need, 1); k <= width; ++k) visits += static_cast<std::int64_t>(binomial(width, k));
    return visits;
}

SubsetPlan plan_subsets(int values_in_use, int width, int k, std::int64_t rows, std::int64_t counter_bytes) noexcept {
    const double total = static_cast<double>(binomial(values_in_use, k));
    const double counters = static_cast<double>(counter_bytes / static_cast<std::int64_t>(sizeof(std::uint32_t)));
    const double dense_passes = std::max(1.0, std::ceil(total / counters));
    std::size_t slots = 1;
    while (static_cast<double>(slots) * 2 * 12 <= static_cast<double>(counter_bytes)) slots *= 2;
    // Three quarters of the half-load limit on average, so that few classes split.
    const double occurrences = static_cast<double>(rows) * static_cast<double>(binomial(width, k));
    const double hash_passes = std::max(1.0, std::ceil(occurrences / (static_cast<double>(slots) * 0.375)));
    // Nanoseconds, roughly: a subset visit 1, a counter cleared 0.1, a probe 3.
    const double dense_cost = dense_passes * 2 * occurrences + total * 0.1;
    const double hash_cost = hash_passes * (2 * occurrences + static_cast<double>(slots) * 0.1) + occurrences * 6;
    if (dense_cost <= hash_cost) return {true, static_cast<std::uint64_t>(dense_passes), dense_cost};
    return {false, static_cast<std::uint64_t>(hash_passes), hash_cost};
}

std::uint64_t row_key_bytes(std::int64_t row_count) noexcept {
    return static_cast<std::uint64_t>(row_count + 1) * sizeof(std::uint64_t);
}

std::uint64_t work_bytes(std::int64_t row_count) noexcept {
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(row_count + 1) * kWorkBytesPerRow, kLeastWorkBytes);
}

namespace {

// The survey, and each number's rank among the numbers in use (rows of distinct numbers only).
Survey survey_ranks(const Job& job, std::uint8_t (&rank)[256]) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    Survey survey;
    bool seen[256] = {};
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        if (all_different(x, job.width)) {
            ++survey.distinct_rows;
            for (int p = 0; p < job.width; ++p) seen[x[p]] = true;
        }
    }
    survey.repeated_rows = static_cast<std::int64_t>(n) - survey.distinct_rows;
    for (int v = 0; v < 256; ++v)
        if (seen[v]) rank[v] = static_cast<std::uint8_t>(survey.values_in_use++);
    return survey;
}

}  // namespace

Survey survey_rows(const Job& job) noexcept {
    std::uint8_t rank[256] = {};
    return survey_ranks(job, rank);
}

Survey prepare(const Job& job) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    const int width = job.width;
    std::uint8_t rank[256] = {};
    Survey survey = survey_ranks(job, rank);

    // Row keys: the sorted ranks of a row of distinct numbers, or the sorted
    // numbers and the flag of a row with repeats, one byte each, the first
    // lowest. The keys of the latter are gathered for grouping as well.
    auto* gathered = reinterpret_cast<std::uint64_t*>(job.work);
    std::size_t repeated = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t* x = job.numbers + 8 * i;
        const bool distinct = all_different(x, width);
        std::array<std::uint8_t, 8> v{};
        for (int p = 0; p < width; ++p) v[static_cast<std::size_t>(p)] = distinct ? rank[x[p]] : x[p];
        sort_small(v, width);
        std::uint64_t key = 0;
        for (int p = 0; p < width; ++p) key |= std::uint64_t{v[static_cast<std::size_t>(p)]} << (8 * p);
        if (!distinct) {
            key |= kRepeatedFlag;
            gathered[repeated++] = key;
        }
        job.row_keys[i] = key;
    }
    std::sort(gathered, gathered + repeated);
    const auto count = static_cast<std::size_t>(std::unique(gathered, gathered + repeated) - gathered);
    const Groups groups = groups_of(job, count);
    std::fill(groups.value, groups.value + count, 0u);
    for (std::size_t i = 1; i <= n; ++i)
        if ((job.row_keys[i] & kRepeatedFlag) != 0) ++groups.value[groups.find(job.row_keys[i])];
    survey.repeated_groups = static_cast<std::int64_t>(count);
    survey.counter_bytes = static_cast<std::int64_t>(job.work_bytes - groups.bytes());
    return survey;
}

void score(const Job& job, const Survey& survey) noexcept {
    const auto n = static_cast<std::size_t>(job.row_count);
    std::fill(job.counts + 1, job.counts + n + 1, 0);
    const Groups groups = groups_of(job, static_cast<std::size_t>(survey.repeated_groups));
    if (job.need <= job.width && survey.distinct_rows > 0) score_distinct(job, survey, job.work + groups.bytes());
    if (groups.count > 0) score_repeated(job, groups);
}

}  // namespace brovanta::reduce::linear
