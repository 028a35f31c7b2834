// The model's overlap scoring, counted by number, compiled without the fuzzer's comparison tracing.
#include "model_scoring.hpp"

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
    for (std::int32_t i = 1; i <= rows; ++i) model.cover_counts[static_cast<std::size_t>(i)] = model_cover_count(model, i);
    std::int32_t best = 1;
    for (std::int32_t s = 2; s <= rows; ++s)
        if (model.cover_counts[static_cast<std::size_t>(s)] > model.cover_counts[static_cast<std::size_t>(best)]) best = s;
    return best;
}

}  // namespace brovanta::fuzz
