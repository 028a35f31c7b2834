// The store's kernels called one by one on its bit planes, through the access a fuzzing build grants.
#include "store_access.hpp"

#include <algorithm>

#include "interface/fuzzing.hpp"
#include "reduce/scoring.hpp"
#include "reduce/store.hpp"

namespace brovanta::reduce {

// Sets up the kernels' job as RowStore::score() does, except that the counts
// go to a buffer of the caller's and the slice width is the caller's too.
struct FuzzingAccess {
    static std::vector<std::int32_t> cover_counts(const RowStore& store) {
        if (store.row_count_ <= 0) return std::vector<std::int32_t>(1, 0);
        return {store.cover_counts_, store.cover_counts_ + store.row_count_ + 1};
    }

    static std::vector<std::int32_t> score_counts(RowStore& store, fuzz::Kernels kernels, std::size_t slice_words) {
        std::vector<std::int32_t> counts(store.row_count_ > 0 ? static_cast<std::size_t>(store.row_count_) + 1 : 1, 0);
        if (store.row_count_ <= 0) return counts;
        const int width = std::clamp(store.numbers_per_row_, 0, 7);
        const int need = store.match_threshold_ + 1;
        if (width == 0 || need > width * width) return counts;  // no pair can reach it

        scoring::Job job{};
        job.numbers = reinterpret_cast<const std::uint8_t*>(store.rows_);
        job.row_count = store.row_count_;
        job.width = width;
        job.need = need;
        job.planes = store.planes_;
        job.stride = store.plane_stride_;
        job.fast_end = store.build_planes(width);
        job.counts = counts.data();
        const std::size_t whole = std::min(store.plane_stride_, scoring::kMaxChunkWords);
        job.chunk = slice_words == 0 ? whole : std::min(slice_words, whole);
        job.scratch = store.planes_ + scoring::kPlanes * scoring::kValues * store.plane_stride_;
        if (kernels == fuzz::Kernels::avx2) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(BROVANTA_PORTABLE)
            scoring::score_avx2(job);
#endif
        } else {
            scoring::score_portable(job);
        }
        return counts;
    }
};

}  // namespace brovanta::reduce

namespace brovanta::fuzz {

const char* name(Kernels kernels) { return kernels == Kernels::avx2 ? "AVX2" : "portable"; }

bool available(Kernels kernels) {
    if (kernels == Kernels::portable) return true;
#if (defined(__x86_64__) || defined(__i386__)) && !defined(BROVANTA_PORTABLE)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

Kernels store_kernels() { return available(Kernels::avx2) ? Kernels::avx2 : Kernels::portable; }

std::vector<std::int32_t> store_counts() { return reduce::FuzzingAccess::cover_counts(interface::store_for_fuzzing()); }

std::vector<std::int32_t> score_counts(Kernels kernels, std::size_t slice_words) {
    return reduce::FuzzingAccess::score_counts(interface::store_for_fuzzing(), kernels, slice_words);
}

}  // namespace brovanta::fuzz
