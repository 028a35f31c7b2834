// The model's overlap scoring, counted by number, compiled without the fuzzer's comparison tracing.
#include "model_scoring.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

namespace brovanta::fuzz {
namespace {

// The positions a scoring compares: the first NumbersPerRow, at most 7, none
// when it is 0 or negative.
std::int32_t compared_positions(const model::Store& model) {
    return std::clamp(model.numbers_per_row, std::int32_t{0}, std::int32_t{7});
}

// f(std::integral_constant<std::int32_t, width>{}): the loops over a row's
// positions get a fixed bound, which the compiler unrolls; a loop bound read
// at run time kept every lookup behind a compare and a branch.
template <class F>
auto with_positions(std::int32_t width, F f) {
    switch (width) {
        case 1: return f(std::integral_constant<std::int32_t, 1>{});
        case 2: return f(std::integral_constant<std::int32_t, 2>{});
        case 3: return f(std::integral_constant<std::int32_t, 3>{});
        case 4: return f(std::integral_constant<std::int32_t, 4>{});
        case 5: return f(std::integral_constant<std::int32_t, 5>{});
        case 6: return f(std::integral_constant<std::int32_t, 6>{});
        case 7: return f(std::integral_constant<std::int32_t, 7>{});
        default: return f(std::integral_constant<std::int32_t, 0>{});
    }
}

using Row = std::array<std::uint8_t, 8>;
using Times = std::array<std::int32_t, 256>;

// The shared count of `other` with the row that `times` holds.
template <std::int32_t Width>
std::int32_t shared(const Times& times, const Row& other) {
    std::int32_t n = 0;
    for (std::int32_t q = 1; q <= Width; ++q) n += times[other[q]];
    return n;
}

}  // namespace

std::int32_t model_cover_count(const model::Store& model, std::int32_t row) {
    return with_positions(compared_positions(model), [&](auto width) {
        Times times{};
        for (std::int32_t p = 1; p <= width; ++p) ++times[model.rows[static_cast<std::size_t>(row)][p]];
        std::int32_t counter = 0;
        for (std::int32_t j = 1; j <= model.row_count; ++j)
            if (shared<width>(times, model.rows[static_cast<std::size_t>(j)]) >
                static_cast<std::int32_t>(model.match_threshold))
                ++counter;
        return counter;
    });
}

std::int32_t model_score(model::Store& model) {
    const std::int32_t rows = model.row_count;
    if (rows <= 0) return 1;
    // The shared count of a pair is the same from either side: each pair is
    // counted once and adds to both rows (the row itself once), half the pairs
    // of counting every row apart.
    const auto threshold = static_cast<std::int32_t>(model.match_threshold);
    auto& counts = model.cover_counts;
    std::fill(counts.begin() + 1, counts.begin() + rows + 1, 0);
    with_positions(compared_positions(model), [&](auto width) {
        Times times{};
        for (std::int32_t i = 1; i <= rows; ++i) {
            const Row& row = model.rows[static_cast<std::size_t>(i)];
            for (std::int32_t p = 1; p <= width; ++p) ++times[row[p]];
            std::int32_t counter = 0;
            for (std::int32_t j = i; j <= rows; ++j)
                if (shared<width>(times, model.rows[static_cast<std::size_t>(j)]) > threshold) {
                    ++counter;
                    if (j != i) ++counts[static_cast<std::size_t>(j)];
                }
            counts[static_cast<std::size_t>(i)] += counter;
            for (std::int32_t p = 1; p <= width; ++p) times[row[p]] = 0;
        }
    });
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= rows; ++s)
        if (counts[static_cast<std::size_t>(s)] > counts[static_cast<std::size_t>(best)]) best = s;
    return best;
}

}  // namespace brovanta::fuzz
