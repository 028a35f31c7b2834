// Sizing, filling and scoring of the row store.
#include "reduce/store.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "reduce/scoring.hpp"

namespace brovanta::reduce {
namespace {

// The one failure the library meets. The host cannot be handed a partly sized
// store, and no export reports errors, so the process ends here with a line
// naming the library and the size that was asked for.
[[noreturn]] void fail_sizing(std::int32_t row_count) noexcept {
    std::fprintf(stderr, "brovanta: out of memory: cannot size the row store for %ld rows\n",
                 static_cast<long>(row_count));
    std::fflush(stderr);
    std::abort();
}

// Bytes for `count` elements of `size` bytes, or 0 with ok = false when the
// product does not fit the address space. Computed in 64 bits so that a 32-bit
// build can never wrap a huge request into a small allocation.
std::size_t checked_bytes(std::uint64_t count, std::uint64_t size, bool& ok) noexcept {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    ok = count <= limit / size;
    return ok ? static_cast<std::size_t>(count * size) : 0;
}

// Reallocates to exactly `new_count` elements, keeping the first ones and
// zeroing the added ones; 0 releases the buffer. Returns false when memory
// runs out, leaving the old buffer in place.
template <typename T>
bool resize_buffer(T*& buffer, std::size_t old_count, std::size_t new_count) noexcept {
    if (new_count == 0) {
        ::operator delete(buffer);
        buffer = nullptr;
        return true;
    }
    bool ok = false;
    const std::size_t bytes = checked_bytes(new_count, sizeof(T), ok);
    if (!ok) return false;
    T* fresh = static_cast<T*>(::operator new(bytes, std::nothrow));
    if (fresh == nullptr) return false;
    const std::size_t kept = std::min(old_count, new_count);
    if (kept != 0) std::memcpy(fresh, buffer, kept * sizeof(T));
    std::memset(fresh + kept, 0, (new_count - kept) * sizeof(T));
    ::operator delete(buffer);
    buffer = fresh;
    return true;
}

// Words per number and plane for `row_count` rows: one bit per row, rounded
// up to whole groups so that every kernel step is a full aligned group.
std::uint64_t plane_stride(std::int32_t row_count) noexcept {
    const std::uint64_t words = (static_cast<std::uint64_t>(row_count) + 63) / 64;
    return (words + scoring::kGroupWords - 1) / scoring::kGroupWords * scoring::kGroupWords;
}

// The planes are read with aligned vector loads; the 32-bit Windows C runtime
// aligns to 8 bytes only, so the block is over-allocated and aligned here.
constexpr std::size_t kPlaneAlignment = 64;

// Rows are scored a slice of words at a time, small enough that the slices of
// every number in use stay near the core while all rows pass over them, and
// long enough that setting up a row's streams stays a small part of the work.
std::size_t chunk_words(std::size_t values_in_use) noexcept {
    constexpr std::size_t kCacheWords = 64 * 1024 / sizeof(std::uint64_t);
    static_assert(kCacheWords <= scoring::kMaxChunkWords);
    constexpr std::size_t kLeastWords = 64;
    const std::size_t words = std::max(kCacheWords / std::max<std::size_t>(values_in_use, 1), kLeastWords);
    return words / scoring::kGroupWords * scoring::kGroupWords;
}

bool use_avx2() noexcept {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(BROVANTA_PORTABLE)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

}  // namespace

static_assert(sizeof(Row) == 8, "the kernels read row i at byte 8 * i");

RowStore::~RowStore() {
    // Counts first, then the rows, the order the library promises at unload;
    // the bit planes hold nothing of the host's and go last.
    ::operator delete(cover_counts_);
    cover_counts_ = nullptr;
    ::operator delete(rows_);
    rows_ = nullptr;
    ::operator delete(planes_block_);
    planes_block_ = nullptr;
    planes_ = nullptr;
}

void RowStore::size(std::int32_t row_count, std::int32_t numbers_per_row, std::uint8_t match_threshold) {
    // Anything below -1 is treated as -1: an empty, released store.
    if (row_count < -1) row_count = -1;
    const std::size_t slots = static_cast<std::size_t>(static_cast<std::int64_t>(row_count) + 1);

    // The planes are rebuilt by every scoring, so nothing in them is kept;
    // releasing them first lowers the peak while the rows are copied.
    ::operator delete(planes_block_);
    planes_block_ = nullptr;
    planes_ = nullptr;
    plane_stride_ = 0;

    if (!resize_buffer(rows_, slots_, slots) || !resize_buffer(cover_counts_, slots_, slots))
        fail_sizing(row_count);
    slots_ = slots;

    if (row_count >= 1) {
        const std::uint64_t stride = plane_stride(row_count);
        bool ok = false;
        // The planes, then the prefix sums of one chunk (see scoring.hpp).
        std::size_t words = checked_bytes(stride, scoring::kPlanes * scoring::kValues, ok);  // a count of words
        if (ok) words += 2 * static_cast<std::size_t>(std::min<std::uint64_t>(stride, scoring::kMaxChunkWords));
        std::size_t bytes = ok ? checked_bytes(words, sizeof(std::uint64_t), ok) : 0;
        if (ok && bytes > std::numeric_limits<std::size_t>::max() - kPlaneAlignment) ok = false;
        if (ok) {
            bytes += kPlaneAlignment;
            planes_block_ = ::operator new(bytes, std::nothrow);
        }
        if (planes_block_ == nullptr) fail_sizing(row_count);
        const auto address = reinterpret_cast<std::uintptr_t>(planes_block_);
        planes_ = reinterpret_cast<std::uint64_t*>((address + kPlaneAlignment - 1) & ~(kPlaneAlignment - 1));
        plane_stride_ = static_cast<std::size_t>(stride);
    }

    next_row_ = 1;
    match_threshold_ = match_threshold;
    row_count_ = row_count;
    numbers_per_row_ = numbers_per_row;
}

void RowStore::append(const std::array<std::uint8_t, 7>& numbers) noexcept {
    if (next_row_ < 1 || next_row_ > row_count_) return;  // no room: nothing changes
    Row& row = rows_[next_row_];
    std::copy(numbers.begin(), numbers.end(), row.number.begin());
    ++next_row_;
}

std::size_t RowStore::build_planes(int width) noexcept {
    const std::size_t stride = plane_stride_;
    const std::size_t n = static_cast<std::size_t>(row_count_);

    // Which numbers occur (only their planes are cleared and read) and how
    // many rows have no number twice (they are placed first).
    bool seen[scoring::kValues] = {};
    std::size_t distinct_rows = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const auto& x = rows_[i].number;
        bool distinct = true;
        for (int p = 0; p < width; ++p) {
            seen[x[p]] = true;
            for (int q = 0; q < p; ++q) distinct = distinct && x[p] != x[q];
        }
        distinct_rows += distinct;
    }
    values_in_use_ = static_cast<std::size_t>(std::count(std::begin(seen), std::end(seen), true));
    // Words below fast_end hold rows of distinct numbers only. The group that
    // straddles the boundary goes to the general words, with its planes 1 and 2.
    const std::size_t fast_end =
        distinct_rows == n ? stride : distinct_rows / 64 / scoring::kGroupWords * scoring::kGroupWords;

    std::uint64_t* plane[scoring::kPlanes];
    for (std::size_t k = 0; k < scoring::kPlanes; ++k) plane[k] = planes_ + k * scoring::kValues * stride;
    for (std::size_t v = 0; v < scoring::kValues; ++v) {
        if (!seen[v]) continue;
        std::memset(plane[0] + v * stride, 0, stride * sizeof(std::uint64_t));
        for (std::size_t k = 1; k < scoring::kPlanes; ++k)
            std::memset(plane[k] + v * stride + fast_end, 0, (stride - fast_end) * sizeof(std::uint64_t));
    }

    std::size_t next_distinct = 0, next_repeated = distinct_rows;
    for (std::size_t i = 1; i <= n; ++i) {
        const auto& x = rows_[i].number;
        // count[p]: how often x[p] stands in the row, at its first position only.
        int count[7];
        bool distinct = true;
        for (int p = 0; p < width; ++p) {
            bool first = true;
            for (int q = 0; q < p; ++q) first = first && x[q] != x[p];
            count[p] = 0;
            if (first)
                for (int q = p; q < width; ++q) count[p] += x[q] == x[p] ? 1 : 0;
            distinct = distinct && first;
        }
        const std::size_t at = distinct ? next_distinct++ : next_repeated++;
        const std::size_t word = at / 64;
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        for (int p = 0; p < width; ++p)
            for (std::size_t k = 0; k < scoring::kPlanes; ++k)
                if ((count[p] >> k) & 1) plane[k][x[p] * stride + word] |= bit;
    }
    return fast_end;
}

std::int32_t RowStore::best_row() const noexcept {
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= row_count_; ++s)
        if (cover_counts_[s] > cover_counts_[best]) best = s;
    return best;
}

std::int32_t RowStore::score() noexcept {
    if (row_count_ <= 0) return 1;
    // A row holds seven positions; a wider request compares those seven.
    const int width = std::clamp(numbers_per_row_, 0, 7);
    const int need = match_threshold_ + 1;
    if (width == 0 || need > width * width) {
        // No pair can share more than width * width numbers.
        std::fill(cover_counts_ + 1, cover_counts_ + row_count_ + 1, 0);
        return 1;
    }

    scoring::Job job{};
    job.numbers = reinterpret_cast<const std::uint8_t*>(rows_);  // Row is exactly its eight bytes
    job.row_count = row_count_;
    job.width = width;
    job.need = need;
    job.planes = planes_;
    job.stride = plane_stride_;
    job.fast_end = build_planes(width);
    job.counts = cover_counts_;
    job.chunk = std::min(chunk_words(values_in_use_), plane_stride_);
    job.scratch = planes_ + scoring::kPlanes * scoring::kValues * plane_stride_;
    if (use_avx2())
        scoring::score_avx2(job);
    else
        scoring::score_portable(job);
    return best_row();
}

}  // namespace brovanta::reduce
