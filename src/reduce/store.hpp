// The row store: rows of seven numbers, their cover counts and the scoring parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brovanta::reduce {

// One stored row: positions 1..7 at indices 0..6, index 7 is padding that is
// never read, so a row is one aligned 8-byte word.
struct Row {
    std::array<std::uint8_t, 8> number;
};

class RowStore {
public:
    constexpr RowStore() noexcept = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    // Resizes to row_count + 1 slots (none for -1 and below), keeping the rows
    // that remain and zeroing new ones, and starts a new filling at row 1.
    // Also sizes the scoring's bit planes, so that scoring never allocates.
    // Ends the process if the memory cannot be had.
    void size(std::int32_t row_count, std::int32_t numbers_per_row, std::uint8_t match_threshold);

    // Writes the next row; without room it changes nothing.
    void append(const std::array<std::uint8_t, 7>& numbers) noexcept;

    // The 1-based index of the row whose cover count is highest, lowest first.
    std::int32_t score() noexcept;

private:
    // Rebuilds the bit planes from rows 1..row_count_ for `width` positions;
    // returns the first word that may hold a count above 1.
    std::size_t build_planes(int width) noexcept;
    std::int32_t best_row() const noexcept;

    Row* rows_ = nullptr;              // slots 0..row_count_, slot 0 unused
    std::int32_t* cover_counts_ = nullptr;  // entries 0..row_count_, entry 0 unused
    std::size_t slots_ = 0;
    std::int32_t row_count_ = 0;
    std::int32_t numbers_per_row_ = 0;
    std::uint8_t match_threshold_ = 0;
    std::int32_t next_row_ = 0;
    // The scoring's bit planes (see scoring.hpp): 3 x 256 runs of plane_stride_
    // words, then the shared-prefix scratch, 64-byte aligned inside
    // planes_block_ and rebuilt by every score().
    void* planes_block_ = nullptr;
    std::uint64_t* planes_ = nullptr;
    std::size_t plane_stride_ = 0;
    std::size_t values_in_use_ = 0;  // distinct numbers at compared positions, from the last build
};

}  // namespace brovanta::reduce
