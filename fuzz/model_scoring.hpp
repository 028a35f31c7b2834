// The model's overlap scoring behind calls of its own, built apart from the harness.
#pragma once

#include <cstdint>

#include "reference/model.hpp"

namespace brovanta::fuzz {

// What model.score() writes into entry `row` of model.cover_counts, counted
// from the other side: the row's compared numbers as a table of how often
// each number stands there, so that the shared count with row j is the sum of
// that table over row j's compared numbers (the same pairs of positions, 7
// lookups instead of 49 comparisons), and one row costs RowCount pairs.
// Compiled in model_scoring.cpp without comparison tracing or sanitizers: the
// model's pairwise loop took most of the fuzzer's time and tells it nothing
// that the library's answer does not.
std::int32_t model_cover_count(const model::Store& model, std::int32_t row);

// What model.score() returns and writes: every row's count, then the best row (each pair of rows
// counted once, for both).
std::int32_t model_score(model::Store& model);

}  // namespace brovanta::fuzz
