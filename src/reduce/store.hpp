// The row store: rows of seven numbers, their cover counts and the scoring parameters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A row's eight bytes as one word, as they stand in memory.
inline std::uint64_t word_of(const Row& row) noexcept {
    std::uint64_t word;
    std::memcpy(&word, row.number.data(), sizeof word);
    return word;
}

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
    //
    // While the filling repeats the rows last scored, less some, in their
    // order, the rows passed over are set aside with their places, so that
    // the next scoring takes only those away (refill.hpp).
    void append(const std::array<std::uint8_t, 7>& numbers) noexcept {
        if (next_row_ < 1 || next_row_ > row_count_) return;  // no room: nothing changes
        // Built in a register: a row put together in memory a byte at a time
        // and read back whole would wait for the bytes' stores.
        std::uint64_t word = 0;
        for (std::size_t p = 0; p < 7; ++p)
            word |= std::uint64_t{numbers[p]} << (std::endian::native == std::endian::little ? 8 * p : 56 - 8 * p);
        if (refill_.following) {
            // The scored row at refill_.next is not yet overwritten: every
            // row of the filling so far has passed at least one of them.
            if (refill_.next <= refill_.scored && word_of(rows_[refill_.next]) == word)
                ++refill_.next;
            else
                pass_over(word);
        } else {
            refill_.scored = 0;  // the rows last scored are changing
        }
        std::memcpy(rows_[next_row_].number.data(), &word, sizeof word);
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

    // Whether the last scoring took only the rows that its filling dropped.
    bool last_scored_by_refill() const noexcept { return refilled_; }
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
    // Passes over the scored rows up to one equal to `row`, setting them aside;
    // stops following where none is left or the room is full.
    void pass_over(std::uint64_t word) noexcept;
    // After a full scoring: what a refilling may build on.
    void keep_for_refill(int width, int need, const linear::Survey& survey) noexcept;
    // A filling that repeated the scored rows less some, scored from the
    // subset tables (built first where they are not kept): the best row, or
    // 0 where the build was refused.
    std::int32_t score_refilled() noexcept;
    // Where the block keeps the subset tables, the work, and the rows set aside.
    std::size_t refill_work_offset() const noexcept;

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
    // What the last scoring leaves for a filling that repeats its rows less
    // some, as a host's reduction does at every step (refill.hpp).
    struct Refill {
        std::int32_t scored = 0;   // rows 1..scored are those last scored, their counts (or bounds) in place; 0: none kept
        int width = 0;             // of that scoring
        int need = 0;
        int values = 0;            // every number of those rows is below it; 0: not every row ascending
        bool tables = false;       // the subset tables at the block's start hold those rows
        bool refused = false;      // the tables' build found too many rows of the same numbers
        int chain = 0;             // fillings in a row that repeated the one before, less some
        bool following = false;    // this filling so far repeats the scored rows, less some
        std::int32_t next = 0;     // the first scored row this filling has not passed
        std::size_t dropped = 0;   // scored rows passed over, set aside in the block with their places
        std::size_t room = 0;      // rows the block can take so
        std::int32_t best = 0;     // the best count of the last scoring
    };
    Refill refill_{};
#if defined(BROVANTA_FUZZING)
    bool refilled_ = false;
    std::size_t fuzzing_slice_words_ = 0;
    StoreShape last_shape_{};
#endif
};

}  // namespace brovanta::reduce
