// The model's overlap scoring behind a call of its own, built apart from the harness.
#pragma once

#include <cstdint>

#include "reference/model.hpp"

namespace brovanta::fuzz {

// model.score(), compiled in model_scoring.cpp without comparison tracing or
// sanitizers in the fuzzer: its inner loop, every position of every pair of
// rows, would otherwise take most of the fuzzer's time and tell it nothing
// that the library's answer does not.
std::int32_t model_score(model::Store& model);

}  // namespace brovanta::fuzz
