// What the parts of the linear method share: the row keys' flag, binomials, hashing and the groups' layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "reduce/linear/linear.hpp"

namespace brovanta::reduce::linear {

inline constexpr std::uint64_t kRepeatedFlag = std::uint64_t{1} << 56;  // byte 7 of a row key

// C(v, j) for v = 0..256 and j = 0..7; the largest, C(256, 7), is below 2^43.
inline constexpr auto kBinomial = [] {
    std::array<std::array<std::uint64_t, 8>, 257> c{};
    for (std::size_t v = 0; v <= 256; ++v) {
        c[v][0] = 1;
        for (std::size_t j = 1; j < 8; ++j) c[v][j] = v == 0 ? 0 : c[v - 1][j - 1] + c[v - 1][j];
    }
    return c;
}();

// The k-subsets of the positions 0..W-1, each ascending, in lexicographic order.
template <int W, int K>
inline constexpr auto kPositions = [] {
    std::array<std::array<std::uint8_t, K>, kBinomial[W][K]> out{};
    std::array<std::uint8_t, K> c{};
    for (std::size_t j = 0; j < K; ++j) c[j] = static_cast<std::uint8_t>(j);
    for (auto& subset : out) {
        subset = c;
        int j = K - 1;
        while (j >= 0 && c[static_cast<std::size_t>(j)] == W - K + j) --j;
        if (j < 0) break;
        ++c[static_cast<std::size_t>(j)];
        for (auto m = static_cast<std::size_t>(j) + 1; m < K; ++m) c[m] = static_cast<std::uint8_t>(c[m - 1] + 1);
    }
    return out;
}();

inline std::uint64_t binomial(int v, int j) noexcept {
    return j < 0 || j > 7 || v < 0 ? 0 : kBinomial[static_cast<std::size_t>(v)][static_cast<std::size_t>(j)];
}

// Adds one to the count of key k (never 0; 0 marks an empty slot) in an
// open-addressing table of mask + 1 slots, probing from `start`. False, the
// table left as it was, where k is new and the table already holds `most`
// keys: the caller then splits its class of keys.
inline bool count_in_table(std::uint64_t* key, std::uint32_t* count, std::size_t mask, std::size_t start,
                           std::uint64_t k, std::size_t& filled, std::size_t most) noexcept {
    for (std::size_t s = start;; s = (s + 1) & mask) {
        if (key[s] == k) {
            ++count[s];
            return true;
        }
        if (key[s] == 0) {
            if (filled == most) return false;
            ++filled;
            key[s] = k;
            count[s] = 1;
            return true;
        }
    }
}

// A bijection on 64 bits that spreads subset ranks over a table's slots.
constexpr std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 31;
    x *= 0x7FB5D329728EA185u;
    x ^= x >> 27;
    x *= 0x81DADEF4BC2DD44Du;
    x ^= x >> 33;
    return x;
}

// Odd, so that rank × kClassSpread is a bijection whose high bits spread
// consecutive ranks evenly (multiplicative hashing by the golden ratio).
inline constexpr std::uint64_t kClassSpread = 0x9E3779B97F4A7C15u;

// Which of `classes` hash classes h falls in: the high word of h × classes.
// Class c of m is then classes 2c and 2c + 1 of 2m, so a class splits in two,
// and no division is needed (one per subset visit took most of a pass). The
// plain C++ build takes the four-product form that 32-bit targets need, so
// that the test build of the library runs it on every Linux build.
inline std::uint64_t hash_class(std::uint64_t h, std::uint64_t classes) noexcept {
#if defined(__SIZEOF_INT128__) && !defined(BROVANTA_PORTABLE)
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<std::uint64_t>((static_cast<Wide>(h) * classes) >> 64);
#else
    const std::uint64_t h_low = h & 0xFFFFFFFFu, h_high = h >> 32, c_low = classes & 0xFFFFFFFFu, c_high = classes >> 32;
    const std::uint64_t low_high = h_low * c_high, high_low = h_high * c_low;
    const std::uint64_t middle = ((h_low * c_low) >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
    return h_high * c_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
#endif
}

// One pass's hash class: `which` of `classes`.
struct HashClass {
    std::uint64_t classes, which;
    // Whether a key whose spread is h falls in it (one class: every key).
    bool holds(std::uint64_t h) const noexcept { return classes == 1 || hash_class(h, classes) == which; }
};

// Runs count(pass) for each of `classes` hash classes and, where it did not
// overfill its table (it returns true), gather(pass). A class that overfills
// is split in two and each half counted in turn, depth first, so every class
// is counted exactly whatever its hashes: at most one waiting half per
// split, 64 splits at most.
template <class Count, class Gather>
void each_hash_class(std::uint64_t classes, Count&& count, Gather&& gather) noexcept {
    HashClass pending[130];
    std::size_t waiting = 0;
    for (std::uint64_t c = classes; c-- > 0;) {
        pending[waiting++] = {classes, c};
        while (waiting > 0) {
            const HashClass pass = pending[--waiting];
            if (!count(pass)) {
                pending[waiting++] = {pass.classes * 2, pass.which * 2 + 1};
                pending[waiting++] = {pass.classes * 2, pass.which * 2};
                continue;
            }
            gather(pass);
        }
    }
}

// The bits set in x, by shifts and masks: without a popcount instruction in
// the build, std::popcount would call the compiler's runtime, which the
// library does not link.
inline std::uint64_t bit_count(std::uint64_t x) noexcept {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (x * 0x0101010101010101u) >> 56;
}

// (-1)^(K-s) C(K-1, s-1), modulo 2^32 like the accumulators: M_K's share in
// the rows that reach the need s.
inline std::uint32_t moment_coefficient(int k, int need) noexcept {
    const auto magnitude = static_cast<std::uint32_t>(binomial(k - 1, need - 1));
    return (k - need) % 2 == 0 ? magnitude : 0u - magnitude;
}

// Slots of a subset hash table (a key and a count, 12 bytes) in `bytes`: a
// power of two, as many as the memory holds at half load, but no more than
// keep all `visits` subset visits below 3/8 of them (one pass, no split), so
// that a small store clears a small table.
inline std::size_t table_slots(std::size_t bytes, std::uint64_t visits) noexcept {
    std::size_t slots = 1;
    while (slots * 2 * (sizeof(std::uint64_t) + sizeof(std::uint32_t)) <= bytes && slots * 3 < visits * 8) slots *= 2;
    return slots;
}

inline std::size_t align_up(std::size_t bytes) noexcept { return (bytes + 63) / 64 * 64; }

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

inline Groups groups_of(const Job& job, std::size_t count) noexcept {
    auto* keys = reinterpret_cast<std::uint64_t*>(job.work);
    return {keys, reinterpret_cast<std::uint32_t*>(keys + count), count};
}

// The groups' scan takes 32 of them per pass, a byte each (groups.cpp).
typedef std::uint64_t Batch __attribute__((vector_size(32)));
inline constexpr std::size_t kBatchGroups = sizeof(Batch);

// An entry of the table of the groups' weighted subsets (groups.cpp).
struct Entry {
    std::uint64_t key;     // the subset's ranks ascending, a byte each, its size in byte 7; 0: empty
    std::uint32_t weight;  // F(T), modulo 2^32 like the accumulators
    std::uint32_t rows;    // c(T)
};
static_assert(sizeof(Entry) == 16);

// The least table, 8 KiB: the scan of the groups against each other then
// finds the room for its own table in the same place.
inline constexpr std::size_t kLeastSlots = 512;

// An entry of the table of the groups' sub-multisets (multisets.cpp).
struct MultisetEntry {
    std::uint64_t key;  // 0: empty
    std::uint32_t rows;
};

// The most a table of sub-multisets takes where the groups are listed by
// number: passes are then cheap, and a table that stays in the shared cache
// makes the search's lookups several times faster than one in memory.
inline constexpr std::size_t kMultisetTableBudget = std::size_t{8} << 20;

// Dense counters of the groups' sub-multisets are taken where they number at
// most this many per sub-multiset the groups hold (counted once per group):
// clearing one costs about a sixteenth of an insert and its search, and the
// dense lookups are faster than the table's, so 4 keeps the clearing below a
// third of the work at worst.
inline constexpr std::uint64_t kDenseCountersPerVisit = 4;

// The group counts ahead of the tables in the memory past the groups.
inline std::size_t group_count_bytes(std::size_t groups) noexcept { return align_up(groups * sizeof(std::uint32_t)); }

// Rows of distinct numbers against each other, into the accumulators
// (moments.cpp); `memory`: the work memory past the groups.
void score_distinct_rows(const Job& job, const Survey& survey, std::uint8_t* memory) noexcept;

// The rows of distinct numbers' subsets of 3 numbers and more (sizes from
// the need up), by the buckets of their lowest pair (lowest_pairs.cpp), into
// the accumulators; false, with nothing added, where `bytes` of `memory`
// cannot hold the largest bucket's rows beside the counters.
bool score_by_lowest_pairs(const Job& job, const Survey& survey, std::uint8_t* memory, std::size_t bytes) noexcept;

// The groups against each other by the sub-multisets they share
// (multisets.cpp): adds each group's rows met to group_count, in `bytes` of
// memory (kLeastSlots * 16 at least); false, with nothing added, where the
// table cannot hold the sub-multisets of one class (its first three numbers).
bool score_groups_by_multisets(const Job& job, const Survey& survey, const Groups& groups, std::uint32_t* group_count,
                               std::uint8_t* memory, std::size_t bytes) noexcept;

// The same by dense counters of every sub-multiset (multisets.cpp), where
// the groups' numbers are few enough for them to fit in `bytes` and to pay;
// false, with nothing added, where not.
bool score_groups_by_dense_multisets(const Job& job, const Survey& survey, const Groups& groups,
                                     std::uint32_t* group_count, std::uint8_t* memory, std::size_t bytes) noexcept;

// The groups against every row by the scan (groups.cpp), for widths 2..7.
void score_repeated_by_scan(const Job& job, const Groups& groups, std::uint8_t* memory) noexcept;

// The groups against the rows of distinct numbers by their weighted subsets
// and against each other by the scan or, `multisets`, by their shared
// sub-multisets where those fit (groups.cpp): `bytes` past the groups, of
// which the tables use at most `table_bytes`.
void score_repeated_by_subsets(const Job& job, const Survey& survey, const Groups& groups, std::uint8_t* memory,
                               std::size_t bytes, std::size_t table_bytes, bool multisets) noexcept;

}  // namespace brovanta::reduce::linear
