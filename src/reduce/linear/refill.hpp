// The scoring of a store filled again with the rows it last scored, less some: counts kept, the best row found lazily.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brovanta::reduce::linear {

// A host's reduction scores its open rows, drops those the best one reaches
// and fills the store again with the rest, in the same order. A row's count
// can then only fall, so the count it had is a bound on the count it has,
// and the best row is found by counting anew only the rows whose bounds
// could still beat the best count found: a handful a step, where every row
// of the store changes its count by the dropped rows that reach it.
//
// The counts anew come from tables, kept between the calls in the scoring's
// memory, of every subset of the need and more of the rows: dense counters
// over the numbers below `values` (a byte for the whole sets, 32 bits for
// the others), from which the dropped rows' subsets are taken away. Every
// row holds `width` different numbers in ascending order.
struct RefillJob {
    const std::uint8_t* numbers;  // row i's positions at numbers[8 * i ..], rows 1..row_count, each ascending
    std::int32_t row_count;
    int width;                    // 4..7
    int need;                     // 1..width
    int values;                   // every number of every row is below it, 1..256
    const std::uint8_t* dropped;      // rows dropped, 8 bytes each (positions as in `numbers`),
    const std::int32_t* dropped_at;   // and where each stood in the store last scored, ascending
    std::size_t dropped_count;
    const std::uint8_t* tail;     // the rows dropped past the last row that stays, the same way
    std::size_t tail_count;
    std::int32_t last_best;       // the best count of the last scoring: no count can now pass it
    std::uint8_t* tables;         // refill_table_bytes(), 64-byte aligned, kept from the last call
    bool build;                   // the tables are counted from the rows first; else the dropped rows leave them
    std::uint8_t* work;           // kRefillWorkBytes, 64-byte aligned
    // Entries 1..the rows last scored: at least each of those rows' counts;
    // on return, entries 1..row_count, at least each row's count now, exact
    // for the best row and every row whose bound reached the best count.
    std::int32_t* counts;
};

// The subset tables' bytes, 0 where they would not fit in 64 bits.
std::uint64_t refill_table_bytes(int values, int width, int need) noexcept;

// The buckets of the bounds that pick which rows are counted anew.
inline constexpr std::size_t kRefillWorkBytes = 4096 * sizeof(std::uint32_t);

struct RefillBest {
    std::int32_t row;    // the lowest row of the highest count; 0 where the build was refused
    std::int32_t count;
};

// The best row and its count; row 0, the tables left unusable, where a build
// finds more than 255 rows of the same numbers (a byte's count).
RefillBest score_refill(const RefillJob& job) noexcept;

}  // namespace brovanta::reduce::linear
