// Sizing, filling and scoring of the row store.
#include "reduce/store.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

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

}  // namespace

RowStore::~RowStore() {
    // Counts first, then the rows, the order the library promises at unload.
    ::operator delete(cover_counts_);
    cover_counts_ = nullptr;
    ::operator delete(rows_);
    rows_ = nullptr;
}

void RowStore::size(std::int32_t row_count, std::int32_t numbers_per_row, std::uint8_t match_threshold) {
    // Anything below -1 is treated as -1: an empty, released store.
    if (row_count < -1) row_count = -1;
    const std::size_t slots = static_cast<std::size_t>(static_cast<std::int64_t>(row_count) + 1);
    if (!resize_buffer(rows_, slots_, slots) || !resize_buffer(cover_counts_, slots_, slots))
        fail_sizing(row_count);
    slots_ = slots;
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

std::int32_t RowStore::score() noexcept {
    if (row_count_ <= 0) return 1;
    // A row holds seven positions; a wider request compares those seven.
    const int width = std::min(numbers_per_row_, 7);
    const std::int32_t threshold = match_threshold_;
    for (std::int32_t i = 1; i <= row_count_; ++i) {
        std::int32_t count = 0;
        for (std::int32_t j = 1; j <= row_count_; ++j) {
            std::int32_t shared = 0;
            for (int p = 0; p < width; ++p)
                for (int q = 0; q < width; ++q)
                    shared += rows_[i].number[p] == rows_[j].number[q];
            count += shared > threshold;
        }
        cover_counts_[i] = count;
    }
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= row_count_; ++s)
        if (cover_counts_[s] > cover_counts_[best]) best = s;
    return best;
}

}  // namespace brovanta::reduce
