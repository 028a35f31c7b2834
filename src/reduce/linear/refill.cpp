// Keeping the refilled store's subset tables, and finding its best row by counting anew only the rows that could be it.
#include "reduce/linear/refill.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "reduce/linear/linear.hpp"
#include "reduce/linear/shared.hpp"

namespace brovanta::reduce::linear {
namespace {

// Where each size's counters start: 32-bit counters for the sizes below the
// width, one byte for the whole sets (a host's rows are different sets, and
// the byte keeps the largest table, C(49, 6) of a 6 of 49 game, at 14 MB).
struct Tables {
    std::array<std::uint32_t*, 8> counters{};
    std::uint8_t* whole = nullptr;
};

std::uint64_t counter_bytes(int values, int k, int width) noexcept {
    const std::uint64_t each = k == width ? 1 : sizeof(std::uint32_t);
    return (binomial(values, k) * each + 63) / 64 * 64;
}

Tables tables_at(const RefillJob& job) noexcept {
    Tables t;
    std::uint8_t* at = job.tables;
    for (int k = job.need; k < job.width; ++k) {
        t.counters[static_cast<std::size_t>(k)] = reinterpret_cast<std::uint32_t*>(at);
        at += counter_bytes(job.values, k, job.width);
    }
    t.whole = at;
    return t;
}

// The colex rank of the numbers of ascending row x at positions `at`:
// below C(values, K), so it indexes the size's counters.
template <std::size_t K>
std::uint64_t rank_of(const std::uint8_t* x, const std::array<std::uint8_t, K>& at) noexcept {
    std::uint64_t rank = 0;
    for (std::size_t j = 0; j < K; ++j) rank += kBinomial[x[at[j]]][j + 1];
    return rank;
}

// f(K, rank) for every subset of K = S..W numbers of ascending row x, K as
// a compile-time constant.
template <int W, int S, int K = S, class F>
void each_subset(const std::uint8_t* x, F&& f) noexcept {
    for (const auto& at : kPositions<W, K>) f(std::integral_constant<int, K>{}, rank_of<K>(x, at));
    if constexpr (K < W) each_subset<W, S, K + 1>(x, f);
}

// Counts row x's subsets in; false where a whole set's byte is full.
template <int W, int S>
bool count_in(const std::uint8_t* x, const Tables& t) noexcept {
    bool full = false;
    each_subset<W, S>(x, [&](auto k, std::uint64_t rank) {
        if constexpr (decltype(k)::value == W) {
            full |= t.whole[rank] == 255;
            if (!full) ++t.whole[rank];
        } else {
            ++t.counters[decltype(k)::value][rank];
        }
    });
    return !full;
}

// Takes row x's subsets out again.
template <int W, int S>
void count_out(const std::uint8_t* x, const Tables& t) noexcept {
    each_subset<W, S>(x, [&](auto k, std::uint64_t rank) {
        if constexpr (decltype(k)::value == W)
            --t.whole[rank];
        else
            --t.counters[decltype(k)::value][rank];
    });
}

// The rows that share S numbers or more with row x, itself included: the
// sums of its K-subsets' counts (each such row stands C(shared, K) times in
// the K-th), inverted as the linear method inverts them.
template <int W, int S>
std::uint32_t count_of(const std::uint8_t* x, const Tables& t) noexcept {
    std::uint32_t sum = 0;
    each_subset<W, S>(x, [&](auto k, std::uint64_t rank) {
        constexpr int K = decltype(k)::value;
        const std::uint32_t rows = K == W ? t.whole[rank] : t.counters[K][rank];
        sum += moment_coefficient(K, S) * rows;
    });
    return sum;
}

// Bounds just below the last best count that the first round sorts into
// buckets, for the levels of the rounds after it.
constexpr std::int32_t kWindow = kRefillWorkBytes / sizeof(std::uint32_t);

// Rows counted anew in the second round; each further round takes this many
// times more. Chosen on the 6 of 49 reduction: a step's best row is almost
// always among the first few dozen bounds below the last best count.
constexpr std::uint64_t kSecondRound = 64;
constexpr std::uint64_t kRoundGrowth = 8;

template <int W, int S>
RefillBest refill(const RefillJob& job, const Tables& t) noexcept {
    const auto n = job.row_count;
    auto row = [&](std::int32_t i) { return job.numbers + 8 * static_cast<std::size_t>(i); };
    if (job.build) {
        for (std::int32_t i = 1; i <= n; ++i)
            if (!count_in<W, S>(row(i), t)) return {0, 0};
    } else {
        for (std::size_t i = 0; i < job.dropped_count; ++i) count_out<W, S>(job.dropped + 8 * i, t);
        for (std::size_t i = 0; i < job.tail_count; ++i) count_out<W, S>(job.tail + 8 * i, t);
    }

    std::int32_t best = 0, best_count = -1;
    auto consider = [&](std::int32_t i) {
        const auto count = static_cast<std::int32_t>(count_of<W, S>(row(i), t));
        if (count > best_count || (count == best_count && i < best)) {
            best = i;
            best_count = count;
        }
        return count;
    };

    // The first round moves each bound down to its row's new place (past
    // the rows dropped before it) and counts anew the rows whose bound is the
    // last best count, which no count can pass; the bounds just below it go
    // into the buckets.
    auto* histogram = reinterpret_cast<std::uint32_t*>(job.work);
    std::fill(histogram, histogram + kWindow, 0u);
    const std::int32_t top = job.last_best;
    const std::int32_t low = std::max(top - kWindow, 0);
    std::size_t skip = 0;
    std::int32_t from = 1;
    for (std::int32_t i = 1; i <= n; ++i, ++from) {
        while (skip < job.dropped_count && job.dropped_at[skip] == from) ++skip, ++from;
        std::int32_t bound = job.counts[from];
        if (bound >= top)
            bound = consider(i);
        else if (bound >= low)
            ++histogram[bound - low];
        job.counts[i] = bound;
    }

    // Each further round counts anew every row whose bound reaches a lower
    // level, the highest that gathers the round's rows (every row once the
    // buckets run out); once the best count found reaches the level, no
    // other row can match it.
    std::int32_t level = top;
    std::int32_t bucket = top - low - 1;
    std::uint64_t gathered = 0;
    for (std::uint64_t want = kSecondRound; best_count < level; want *= kRoundGrowth) {
        // At least one bucket more each round, so that the level falls.
        std::int32_t floor = 0;
        if (bucket >= 0) {
            do gathered += histogram[bucket--];
            while (bucket >= 0 && gathered < want);
            floor = gathered >= want ? low + bucket + 1 : 0;
        }
        for (std::int32_t i = 1; i <= n; ++i)
            if (job.counts[i] >= floor && job.counts[i] < level) job.counts[i] = consider(i);
        level = floor;
    }
    return {best, best_count};
}

template <int W>
RefillBest refill_by_need(const RefillJob& job, const Tables& t) noexcept {
    if constexpr (W >= 4) {
        switch (job.need) {
            case 1: return refill<W, 1>(job, t);
            case 2: return refill<W, 2>(job, t);
            case 3: return refill<W, 3>(job, t);
            case 4: return refill<W, 4>(job, t);
            case 5: if constexpr (W >= 5) return refill<W, 5>(job, t); break;
            case 6: if constexpr (W >= 6) return refill<W, 6>(job, t); break;
            case 7: if constexpr (W >= 7) return refill<W, 7>(job, t); break;
            default: break;
        }
    }
    return {0, 0};  // outside what the store sends here
}

}  // namespace

std::uint64_t refill_table_bytes(int values, int width, int need) noexcept {
    std::uint64_t bytes = 0;
    for (int k = need; k <= width; ++k) bytes += counter_bytes(values, k, width);
    return bytes;
}

RefillBest score_refill(const RefillJob& job) noexcept {
    if (job.build) std::memset(job.tables, 0, static_cast<std::size_t>(refill_table_bytes(job.values, job.width, job.need)));
    const Tables t = tables_at(job);
    RefillBest best{0, 0};
    with_width(job.width, [&](auto w) { best = refill_by_need<decltype(w)::value>(job, t); });
    return best;
}

}  // namespace brovanta::reduce::linear
