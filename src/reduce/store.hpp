// The row store: rows of seven numbers, their cover counts and the scoring parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "reduce/cost_model.hpp"
#include "reduce/cpu_features.hpp"
#include "reduce/linear/linear.hpp"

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
    // Also sizes the scoring's working memory, so that scoring never
    // allocates. Ends the process if the memory cannot be had, before any of
    // it is written.
    void size(std::int32_t row_count, std::int32_t numbers_per_row, std::uint8_t match_threshold);

    // Writes the next row; without room it changes nothing. Inline, and the
    // row written whole with its pad byte, so that an export's seven
    // arguments become one 8-byte store: a host's reduction appends every
    // open row at every step.
    void append(const std::array<std::uint8_t, 7>& numbers) noexcept {
        if (next_row_ < 1 || next_row_ > row_count_) return;  // no room: nothing changes
        rows_[next_row_].number = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], 0};
        ++next_row_;
    }

    // The 1-based index of the row whose cover count is highest, lowest first,
    // by the method the cost model chooses and the active kernels.
    std::int32_t score() noexcept;

    // The same by the method and kernels given: identical results. Kernels
    // that this processor lacks are replaced by the portable ones, and the
    // planes by the linear method when the sizing left no room for them.
    std::int32_t score_with(ScoringMethod method, Kernels kernels) noexcept;

    // Whether the last sizing gave the store room for the bit planes.
    bool planes_sized() const noexcept { return plane_stride_ != 0; }

    // The counts of the last scoring, entries 1..row_count (for tests and
    // fuzzers built with the library's sources; out of line, so that the
    // call runs in the library's code, which coverage builds instrument).
    const std::int32_t* cover_counts() const noexcept;

#if defined(BROVANTA_FUZZING)
    // Fuzzing builds: the planes scored in slices of `words` words (a
    // multiple of planes::kStepWords; 0 for the store's own choice), so
    // that stores of a few hundred rows cross slice boundaries.
    void slice_words_for_fuzzing(std::size_t words) noexcept;

    // What the cost model knew of the store after the last scoring, the rows
    // with repeats grouped if the linear method ran: bench_kernels prints the
    // model's terms for it beside the time the call took.
    const StoreShape& last_shape() const noexcept { return last_shape_; }
#endif

private:
    // By the method given, or the cost model's choice; by available kernels.
    std::int32_t score_by(std::optional<ScoringMethod> method, Kernels kernels) noexcept;
    // The method the cost model expects to be faster. Where that is the
    // linear method and rows with repeats stand, their groups are counted
    // (at least) to tell what they cost, and if the linear method still wins
    // they are grouped and the survey is left prepared.
    ScoringMethod choose(const linear::Job& job, linear::Survey& survey, Kernels kernels) noexcept;
    void score_linear(const linear::Job& job, linear::Survey& survey) noexcept;
    // Rebuilds the bit planes from rows 1..row_count_ for `width` positions;
    // returns the first word that may hold a count above 1.
    std::size_t build_planes(int width, const linear::Survey& survey) noexcept;
    void score_planes(int width, int need, Kernels kernels, const linear::Survey& survey) noexcept;
    std::int32_t best_row() const noexcept;

    Row* rows_ = nullptr;              // slots 0..row_count_, slot 0 unused
    std::int32_t* cover_counts_ = nullptr;  // entries 0..row_count_, entry 0 unused
    std::size_t slots_ = 0;
    std::size_t slot_capacity_ = 0;      // slots the rows and counts have room for
    std::uint64_t block_capacity_ = 0;   // bytes the block has room for past its alignment
    std::int32_t row_count_ = 0;
    std::int32_t numbers_per_row_ = 0;
    std::uint8_t match_threshold_ = 0;
    std::int32_t next_row_ = 0;
    // The scoring's working memory, one block for both methods (a call uses
    // one of them), rebuilt by every score(), 64-byte aligned at `scratch_`.
    // The bit planes (see planes.hpp): 3 x 256 streams of plane_stride_
    // words, then the shared-prefix scratch; plane_stride_ is 0 when the
    // sizing left room for the linear method only. The linear method: the
    // row keys, then its work memory (see linear.hpp).
    void* block_ = nullptr;
    std::uint8_t* scratch_ = nullptr;
    std::size_t scratch_bytes_ = 0;
    std::size_t plane_stride_ = 0;
    std::size_t values_in_use_ = 0;  // distinct numbers at compared positions, from the last planes build
#if defined(BROVANTA_FUZZING)
    std::size_t fuzzing_slice_words_ = 0;
    StoreShape last_shape_{};
#endif
};

}  // namespace brovanta::reduce
