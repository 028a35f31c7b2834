// Sizing, filling and scoring of the row store.
#include "reduce/store.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "reduce/fatal.hpp"
#include "reduce/linear/linear.hpp"
#include "reduce/linear/refill.hpp"
#include "reduce/planes.hpp"
#include "reduce/test_switches.hpp"

namespace brovanta::reduce {
namespace {

// Words per number and plane for `row_count` rows: one bit per row, rounded
// up to whole steps so that every kernel step is full and aligned.
std::uint64_t plane_stride(std::int32_t row_count) noexcept {
    const std::uint64_t words = (static_cast<std::uint64_t>(row_count) + 63) / 64;
    return (words + planes::kStepWords - 1) / planes::kStepWords * planes::kStepWords;
}

// The planes are read with aligned vector loads; the 32-bit Windows C runtime
// aligns to 8 bytes only, so the block is over-allocated and aligned here.
constexpr std::size_t kAlignment = 64;

constexpr std::uint64_t align_up(std::uint64_t bytes) noexcept { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

// Sets the plane bits of rows 1..n, `Width` positions each: the rows of
// distinct numbers at bit positions from 0, the others from distinct_rows.
// The width is a template argument so that the loops over the positions
// unroll: for the small stores that most calls score, this pass costs more
// than the kernels that read the planes.
template <int Width>
void place_rows(const Row* rows, std::size_t n, std::uint64_t* const* plane, std::size_t stride,
                std::size_t distinct_rows) noexcept {
    std::size_t next_distinct = 0, next_repeated = distinct_rows;
    for (std::size_t i = 1; i <= n; ++i) {
        const auto& x = rows[i].number;
        bool distinct = true;
        for (int p = 1; p < Width; ++p)
            for (int q = 0; q < p; ++q) distinct &= x[p] != x[q];
        const std::size_t at = distinct ? next_distinct++ : next_repeated++;
        const std::size_t word = at / 64;
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        if (distinct) {
            // Every count is 1: plane 0 only.
            for (int p = 0; p < Width; ++p) plane[0][x[p] * stride + word] |= bit;
            continue;
        }
        for (int p = 0; p < Width; ++p) {
            // How often x[p] stands in the row, set at its first position only.
            bool first = true;
            for (int q = 0; q < p; ++q) first &= x[q] != x[p];
            if (!first) continue;
            unsigned count = 0;
            for (int q = p; q < Width; ++q) count += x[q] == x[p] ? 1u : 0u;
            for (std::size_t k = 0; k < planes::kPlanes; ++k)
                if ((count >> k) & 1u) plane[k][x[p] * stride + word] |= bit;
        }
    }
}

// From a million rows on the planes are not sized: a store that large keeps
// to 40 bytes a row (the rows, their counts and the linear method's keys and
// work memory, 39), where the planes alone would take 96. The linear method
// is the faster there on nearly every store; the rows with repeats that it
// meets by their sub-multisets take more passes in its own share than in the
// planes' block (docs/scoring.md, "State and memory").
constexpr std::int32_t kPlanesRowLimit = 999'999;

// Bytes of the planes and their prefix scratch, 0 when they are not sized.
std::uint64_t planes_bytes(std::int32_t row_count) noexcept {
    if (row_count < 1 || row_count > kPlanesRowLimit) return 0;
    const std::uint64_t stride = plane_stride(row_count);
    const std::uint64_t words = stride * planes::kPlanes * planes::kValues +
                                2 * std::min<std::uint64_t>(stride, planes::kMaxSliceWords);
    return words * sizeof(std::uint64_t);
}

// Bytes of the linear method's row keys and work memory, 0 for no rows.
std::uint64_t linear_bytes(std::int32_t row_count) noexcept {
    if (row_count < 1) return 0;
    return align_up(linear::row_key_bytes(row_count)) + linear::work_bytes(row_count);
}

// One sizing's new memory, asked for in full before any of it is written.
struct Pieces {
    void* block = nullptr;
    Row* rows = nullptr;
    std::int32_t* counts = nullptr;

    void release() noexcept {
        ::operator delete(block);
        ::operator delete(rows);
        ::operator delete(counts);
        *this = {};
    }
};

void* request(std::uint64_t bytes) noexcept {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    return bytes == 0 || bytes > limit ? nullptr : ::operator new(static_cast<std::size_t>(bytes), std::nothrow);
}

// The largest piece first, so that a sizing that cannot succeed fails at its
// first request. Granted requests are not written here, so a sizing that
// fails after some were granted has made the process touch none of them.
bool request_all(Pieces& got, std::uint64_t block_bytes, std::uint64_t slots) noexcept {
    if (block_bytes != 0 && (got.block = request(block_bytes + kAlignment)) == nullptr) return false;
    got.rows = static_cast<Row*>(request(slots * sizeof(Row)));
    got.counts = static_cast<std::int32_t*>(request(slots * sizeof(std::int32_t)));
    if (got.rows != nullptr && got.counts != nullptr) return true;
    got.release();
    return false;
}

// Rows are scored a slice of words at a time, small enough that the slices of
// every number in use stay near the core while all rows pass over them, and
// long enough that setting up a row's streams stays a small part of the work.
std::size_t slice_words(std::size_t values_in_use) noexcept {
    constexpr std::size_t kCacheWords = 64 * 1024 / sizeof(std::uint64_t);
    static_assert(kCacheWords <= planes::kMaxSliceWords);
    constexpr std::size_t kLeastWords = 64;
    const std::size_t words = std::max(kCacheWords / std::max<std::size_t>(values_in_use, 1), kLeastWords);
    return words / planes::kStepWords * planes::kStepWords;
}

// Memory kept from the last sizing serves the next when it holds at least
// what the next needs and at most this much more: a host's reduction sizes
// the store anew for every step, a little smaller each time, and fresh pages
// cost the kernel's faults and zeroing on first touch (a third of the step
// on the whole 6 of 49), while a store sized far down gives its memory back.
constexpr std::uint64_t kReuseSlackEighths = 2;  // a quarter more

bool reusable(std::uint64_t have, std::uint64_t need) noexcept {
    return need != 0 && have >= need && have - need <= need / 8 * kReuseSlackEighths;
}

}  // namespace

static_assert(sizeof(Row) == 8, "the kernels read row i at byte 8 * i");

RowStore::~RowStore() {
    // Counts first, then the rows, the order the library promises at unload;
    // the scoring's block holds nothing of the host's and goes last.
    ::operator delete(cover_counts_);
    cover_counts_ = nullptr;
    ::operator delete(rows_);
    rows_ = nullptr;
    ::operator delete(block_);
    block_ = nullptr;
    scratch_ = nullptr;
}

void RowStore::size(std::int32_t row_count, std::int32_t numbers_per_row, std::uint8_t match_threshold) {
    // Anything below -1 is treated as -1: an empty, released store.
    if (row_count < -1) row_count = -1;
    const auto slots = static_cast<std::uint64_t>(static_cast<std::int64_t>(row_count) + 1);
    const bool planes_wanted = planes_bytes(row_count) != 0;  // the planes are sized for this many rows
    const std::uint64_t with_planes = std::max(planes_bytes(row_count), linear_bytes(row_count));
    const std::uint64_t linear_only = linear_bytes(row_count);

    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(slots_, slots));
    const auto total = static_cast<std::size_t>(slots);
    // Kept only where a fresh sizing would give the same: the planes' block
    // wherever the planes are sized for this many rows.
    const bool reuse = reusable(slot_capacity_, slots) && reusable(block_capacity_, planes_wanted ? with_planes : linear_only);
    if (reuse) {
        // Nothing to ask for: the rows and counts stay where they are, the
        // slots past the kept ones are zeroed, and the block keeps what a
        // refilling needs (below); a full scoring rebuilds it anyway.
        std::memset(rows_ + kept, 0, (total - kept) * sizeof(Row));
        std::memset(cover_counts_ + kept, 0, (total - kept) * sizeof(std::int32_t));
        plane_stride_ = planes_wanted ? static_cast<std::size_t>(plane_stride(row_count)) : 0;
        scratch_bytes_ = static_cast<std::size_t>(planes_wanted ? with_planes : linear_only);
    } else {
        // The block is rebuilt by every scoring, so nothing in it is kept;
        // releasing it first lowers the peak while the rows are copied.
        ::operator delete(block_);
        block_ = nullptr;
        scratch_ = nullptr;
        block_capacity_ = 0;
        scratch_bytes_ = 0;
        plane_stride_ = 0;

        Pieces got;
        if (slots != 0) {
            // One block serves both methods. Where the planes cannot be had
            // (a 2 GB address space, say), the linear method's smaller block is
            // asked for instead, and every call is scored by it.
            const bool planes = planes_wanted && request_all(got, with_planes, slots);
            if (!planes && !request_all(got, linear_only, slots)) fail_sizing(row_count);
            if (planes) plane_stride_ = static_cast<std::size_t>(plane_stride(row_count));
            scratch_bytes_ = static_cast<std::size_t>(planes ? with_planes : linear_only);
        }

        // Everything is had: now the kept rows and counts move over and the new ones are zeroed.
        if (total != 0) {
            if (kept != 0) {
                std::memcpy(got.rows, rows_, kept * sizeof(Row));
                std::memcpy(got.counts, cover_counts_, kept * sizeof(std::int32_t));
            }
            std::memset(got.rows + kept, 0, (total - kept) * sizeof(Row));
            std::memset(got.counts + kept, 0, (total - kept) * sizeof(std::int32_t));
        }
        ::operator delete(cover_counts_);
        ::operator delete(rows_);
        rows_ = got.rows;
        cover_counts_ = got.counts;
        block_ = got.block;
        block_capacity_ = scratch_bytes_;
        if (block_ != nullptr) {
            const auto address = reinterpret_cast<std::uintptr_t>(block_);
            scratch_ = reinterpret_cast<std::uint8_t*>((address + kAlignment - 1) & ~std::uintptr_t{kAlignment - 1});
        }
        slot_capacity_ = total;
    }
    slots_ = total;

    // A filling may repeat the rows last scored, less some, only where they
    // stayed where they were: the memory kept, no more rows than then, and
    // no filling begun since (its appends overwrote some of them). Slots past
    // the new count keep their rows until a sizing grows into them and
    // zeroes them.
    const int width = std::clamp(numbers_per_row, 0, 7);
    const std::uint64_t tables = refill_.values > 0 ? linear::refill_table_bytes(refill_.values, refill_.width, refill_.need) : 0;
    if (reuse && !refill_.following && refill_.scored > 0 && tables != 0 && row_count >= 1 && row_count <= refill_.scored &&
        width == refill_.width && match_threshold + 1 == refill_.need &&
        align_up(tables) + linear::kRefillWorkBytes + 64 * sizeof(Row) <= scratch_bytes_) {
        refill_.following = true;
        refill_.next = 1;
        refill_.dropped = 0;
        // Room for a quarter of the rows at most: a filling of other rows
        // sets aside no more than that before it is seen to be one.
        const std::size_t space = (scratch_bytes_ - static_cast<std::size_t>(align_up(tables)) - linear::kRefillWorkBytes) /
                                  (sizeof(Row) + sizeof(std::int32_t));
        refill_.room = std::min(space, static_cast<std::size_t>(row_count) / 4 + 64);
    } else {
        refill_ = {};
    }

    next_row_ = 1;
    match_threshold_ = match_threshold;
    row_count_ = row_count;
    numbers_per_row_ = numbers_per_row;
}

std::size_t RowStore::build_planes(int width, const linear::Survey& survey) noexcept {
    const std::size_t stride = plane_stride_;
    const std::size_t n = static_cast<std::size_t>(row_count_);
    // Only the planes of the numbers in use are cleared and read; the rows
    // with no number twice are placed first.
    const auto& seen = survey.anywhere;
    const auto distinct_rows = static_cast<std::size_t>(survey.whole_distinct_rows);
    values_in_use_ = 0;
    linear::each_set(seen, [&](std::size_t) { ++values_in_use_; });
    // Words below fast_end hold rows of distinct numbers only. The step that
    // straddles the boundary goes to the general words, with its planes 1 and 2.
    const std::size_t fast_end =
        distinct_rows == n ? stride : distinct_rows / 64 / planes::kStepWords * planes::kStepWords;

    std::uint64_t* plane[planes::kPlanes];
    auto* planes = reinterpret_cast<std::uint64_t*>(scratch_);
    for (std::size_t k = 0; k < planes::kPlanes; ++k) plane[k] = planes + k * planes::kValues * stride;
    linear::each_set(seen, [&](std::size_t v) {
        std::memset(plane[0] + v * stride, 0, stride * sizeof(std::uint64_t));
        for (std::size_t k = 1; k < planes::kPlanes; ++k)
            std::memset(plane[k] + v * stride + fast_end, 0, (stride - fast_end) * sizeof(std::uint64_t));
    });

    linear::with_width(width, [&](auto w) { place_rows<decltype(w)::value>(rows_, n, plane, stride, distinct_rows); });
    return fast_end;
}

const std::int32_t* RowStore::cover_counts() const noexcept { return cover_counts_; }

#if defined(BROVANTA_FUZZING)
void RowStore::slice_words_for_fuzzing(std::size_t words) noexcept { fuzzing_slice_words_ = words; }
#endif

std::int32_t RowStore::best_row() const noexcept {
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= row_count_; ++s)
        if (cover_counts_[s] > cover_counts_[best]) best = s;
    return best;
}

void RowStore::score_planes(int width, int need, Kernels kernels, const linear::Survey& survey) noexcept {
    auto* planes = reinterpret_cast<std::uint64_t*>(scratch_);
    planes::Job job{};
    job.numbers = reinterpret_cast<const std::uint8_t*>(rows_);  // Row is exactly its eight bytes
    job.row_count = row_count_;
    job.width = width;
    job.need = need;
    job.planes = planes;
    job.stride = plane_stride_;
    job.fast_end = build_planes(width, survey);
    job.counts = cover_counts_;
    std::size_t slice = slice_words(values_in_use_);
#if defined(BROVANTA_FUZZING)
    if (fuzzing_slice_words_ != 0) slice = fuzzing_slice_words_;
#endif
    job.slice = std::min(slice, plane_stride_);
    job.scratch = planes + planes::kPlanes * planes::kValues * plane_stride_;
    planes::score(job, kernels);
}

void RowStore::score_linear(const linear::Job& job, linear::Survey& survey) noexcept {
    if (!survey.grouped) survey = linear::prepare(job, survey);
    if (const std::int64_t cap = test_switches().counter_bytes; cap != 0)
        survey.counter_bytes = std::min(survey.counter_bytes, cap);
    survey.multisets_forced = test_switches().multisets;
    linear::score(job, survey);
}

ScoringMethod RowStore::choose(const linear::Job& job, linear::Survey& survey, Kernels kernels) noexcept {
    // The shape holds both widths: the planes run at the width as given, the
    // linear method's rows of distinct numbers with their common numbers out.
    // Rows with repeats count as one group until the estimate favours the
    // linear method. If it still does with a group for every such row (the
    // zero rows one), they are grouped at once; otherwise a pass that writes
    // nothing counts their groups at least, and only if the linear method
    // still wins are they grouped (a sort the planes would not use). The
    // count is a pass over the rows: on the small stores it is a fair part
    // of the call, where the bound alone decides.
    const StoreShape surveyed = shape_of(job, survey, planes_sized(), kernels);
    const ScoringMethod first = choose_method(surveyed);
    if (first == ScoringMethod::planes || survey.repeated_rows == 0) return first;
    // At most a group a row with repeats, the zero rows one group between them.
    StoreShape most = surveyed;
    const std::int64_t zero_rows = job.width >= 2 ? std::min(survey.zero_rows, survey.repeated_rows) : 0;
    most.repeated_groups = survey.repeated_rows - zero_rows + (zero_rows > 0 ? 1 : 0);
    most.group_values = survey.values_in_use;
    most.counter_bytes -= static_cast<std::int64_t>(
        align_up(static_cast<std::uint64_t>(most.repeated_groups) * (sizeof(std::uint64_t) + sizeof(std::uint32_t))));
    if (choose_method(most) == ScoringMethod::planes) survey = linear::count_groups(job, survey);
    if (survey.least_groups > 0 && choose_method(shape_of(job, survey, planes_sized(), kernels)) == ScoringMethod::planes)
        return ScoringMethod::planes;
    survey = linear::prepare(job, survey);
    return choose_method(shape_of(job, survey, planes_sized(), kernels));
}

std::size_t RowStore::refill_work_offset() const noexcept {
    return static_cast<std::size_t>(align_up(linear::refill_table_bytes(refill_.values, refill_.width, refill_.need)));
}

void RowStore::pass_over(std::uint64_t word) noexcept {
    auto* set_aside = reinterpret_cast<Row*>(scratch_ + refill_work_offset() + linear::kRefillWorkBytes);
    auto* places = reinterpret_cast<std::int32_t*>(set_aside + refill_.room);
    while (refill_.next <= refill_.scored) {
        const Row& old = rows_[refill_.next];
        if (word_of(old) == word) {
            ++refill_.next;
            return;
        }
        if (refill_.dropped == refill_.room) break;
        places[refill_.dropped] = refill_.next;
        set_aside[refill_.dropped++] = old;
        ++refill_.next;
    }
    // Not a refilling, or too many rows dropped to take them out one by one.
    refill_ = {};
}

void RowStore::keep_for_refill(int width, int need, const linear::Survey& survey) noexcept {
    refill_.scored = row_count_;
    refill_.width = width;
    refill_.need = need;
    if (width >= 4 && need <= width && survey.ascending_rows == row_count_) {
        for (int v = 255; v >= 0; --v)
            if (survey.anywhere[static_cast<std::size_t>(v)]) {
                refill_.values = v + 1;
                break;
            }
    }
}

std::int32_t RowStore::score_refilled() noexcept {
    const std::size_t offset = refill_work_offset();
    linear::RefillJob job{};
    job.numbers = reinterpret_cast<const std::uint8_t*>(rows_);
    job.row_count = row_count_;
    job.width = refill_.width;
    job.need = refill_.need;
    job.values = refill_.values;
    const auto* set_aside = reinterpret_cast<const Row*>(scratch_ + offset + linear::kRefillWorkBytes);
    job.dropped = reinterpret_cast<const std::uint8_t*>(set_aside);
    job.dropped_at = reinterpret_cast<const std::int32_t*>(set_aside + refill_.room);
    job.dropped_count = refill_.dropped;
    job.last_best = refill_.best;
    job.tail = reinterpret_cast<const std::uint8_t*>(rows_ + refill_.next);
    job.tail_count = refill_.next <= refill_.scored ? static_cast<std::size_t>(refill_.scored - refill_.next + 1) : 0;
    job.tables = scratch_;
    job.build = !refill_.tables;
    job.work = scratch_ + offset;
    job.counts = cover_counts_;
    const linear::RefillBest best = linear::score_refill(job);
    refill_.best = best.count;
    return best.row;
}

// The tables are built on this many fillings in a row that each repeat the
// one before: a build costs about eight full scorings on the 6 of 49, which
// a single refilling would not repay.
constexpr int kChainBeforeTables = 2;

std::int32_t RowStore::score() noexcept {
    // A filling that repeated the rows last scored, less some, every one of
    // its rows appended; never where a test names the method to run.
    if (!refill_.following || next_row_ - 1 != row_count_ || test_switches().method) {
        refill_.chain = 0;
        refill_.refused = false;
        return score_by(test_switches().method, active_kernels());
    }
    const Refill was = refill_;
    const int chain = was.chain + 1;
    bool refused = was.refused;
    if (was.tables || (chain >= kChainBeforeTables && !refused)) {
        if (const std::int32_t best = score_refilled(); best != 0) {
            refill_.following = false;
            refill_.scored = row_count_;
            refill_.tables = true;
            refill_.chain = chain;
#if defined(BROVANTA_FUZZING)
            refilled_ = true;
#endif
            return best;
        }
        refused = true;
    }
    const std::int32_t best = score_by(std::nullopt, active_kernels());
    refill_.chain = chain;
    refill_.refused = refused;
    return best;
}

std::int32_t RowStore::score_with(ScoringMethod method, Kernels kernels) noexcept {
    return score_by(method, kernels_available(kernels) ? kernels : Kernels::portable);
}

std::int32_t RowStore::score_by(std::optional<ScoringMethod> method, Kernels kernels) noexcept {
    // The block is overwritten: the tables go, the chain of fillings stays
    // (score() decides whether this filling continued it).
    const int chain = refill_.chain;
    const bool refused = refill_.refused;
    refill_ = {};
    refill_.chain = chain;
    refill_.refused = refused;
#if defined(BROVANTA_FUZZING)
    refilled_ = false;
#endif
    if (row_count_ <= 0) return 1;
    // A row holds seven positions; a wider request compares those seven.
    const int width = std::clamp(numbers_per_row_, 0, 7);
    const int need = match_threshold_ + 1;
    if (width == 0 || need > width * width) {
        // No pair can share more than width * width numbers.
        std::fill(cover_counts_ + 1, cover_counts_ + row_count_ + 1, 0);
        return 1;
    }

    const std::uint64_t keys = align_up(linear::row_key_bytes(row_count_));
    linear::Job job{};
    job.numbers = reinterpret_cast<const std::uint8_t*>(rows_);
    job.row_count = row_count_;
    job.width = width;
    job.need = need;
    job.row_keys = reinterpret_cast<std::uint64_t*>(scratch_);
    job.work = scratch_ + keys;
    // All of the block past the keys: where the planes are sized, that is
    // several times what the linear method needs, and fewer passes.
    job.work_bytes = scratch_bytes_ - static_cast<std::size_t>(keys);
    job.counts = cover_counts_;

    // One survey serves the cost model and either method.
    linear::Survey survey = linear::survey_rows(job);
    if (survey.factored_need <= 0 || survey.factored_width == 0) {
        // The common numbers alone decide every pair: they reach the need
        // (every row counts every row), or nothing else stands in any row.
        const std::int32_t every = survey.factored_need <= 0 ? row_count_ : 0;
        std::fill(cover_counts_ + 1, cover_counts_ + row_count_ + 1, every);
        return 1;
    }
    const ScoringMethod chosen = !planes_sized() ? ScoringMethod::linear
                                 : method        ? *method
                                                 : choose(job, survey, kernels);
    if (chosen == ScoringMethod::planes)
        score_planes(width, need, kernels, survey);
    else
        score_linear(job, survey);
#if defined(BROVANTA_FUZZING)
    last_shape_ = shape_of(job, survey, planes_sized(), kernels);
#endif
    keep_for_refill(width, need, survey);
    const std::int32_t best = best_row();
    refill_.best = cover_counts_[best];
    return best;
}

}  // namespace brovanta::reduce
