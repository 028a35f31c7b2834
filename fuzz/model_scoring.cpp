// The model's overlap scoring, counted by number, compiled without the fuzzer's comparison tracing.
#include "model_scoring.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace brovanta::fuzz {

std::int32_t model_cover_count(const model::Store& model, std::int32_t row) {
    const std::int32_t width = model.numbers_per_row > 7 ? 7 : model.numbers_per_row;
    std::array<std::int32_t, 256> times{};
    for (std::int32_t p = 1; p <= width; ++p) ++times[model.rows[static_cast<std::size_t>(row)][p]];
    std::int32_t counter = 0;
    for (std::int32_t j = 1; j <= model.row_count; ++j) {
        const auto& other = model.rows[static_cast<std::size_t>(j)];
        std::int32_t shared = 0;
        for (std::int32_t q = 1; q <= width; ++q) shared += times[other[q]];
        if (shared > static_cast<std::int32_t>(model.match_threshold)) ++counter;
    }
    return counter;
}

std::int32_t model_score(model::Store& model) {
    const std::int32_t rows = model.row_count;
    if (rows <= 0) return 1;
    // The shared count of a pair is the same from either side: each pair is
    // counted once and adds to both rows (the row itself once), half the pairs
    // of counting every row apart.
    const std::int32_t width = model.numbers_per_row > 7 ? 7 : model.numbers_per_row;
    const auto threshold = static_cast<std::int32_t>(model.match_threshold);
    auto& counts = model.cover_counts;
    std::fill(counts.begin() + 1, counts.begin() + rows + 1, 0);
    std::array<std::int32_t, 256> times{};
    for (std::int32_t i = 1; i <= rows; ++i) {
        const auto& row = model.rows[static_cast<std::size_t>(i)];
        for (std::int32_t p = 1; p <= width; ++p) ++times[row[p]];
        std::int32_t counter = 0;
        for (std::int32_t j = i; j <= rows; ++j) {
            const auto& other = model.rows[static_cast<std::size_t>(j)];
            std::int32_t shared = 0;
            for (std::int32_t q = 1; q <= width; ++q) shared += times[other[q]];
            if (shared > threshold) {
                ++counter;
                if (j != i) ++counts[static_cast<std::size_t>(j)];
            }
        }
        counts[static_cast<std::size_t>(i)] += counter;
        for (std::int32_t p = 1; p <= width; ++p) times[row[p]] = 0;
    }
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= rows; ++s)
        if (counts[static_cast<std::size_t>(s)] > counts[static_cast<std::size_t>(best)]) best = s;
    return best;
}

}  // namespace brovanta::fuzz
