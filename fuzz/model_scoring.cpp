// The model's overlap scoring, compiled without the fuzzer's comparison tracing.
#include "model_scoring.hpp"

namespace brovanta::fuzz {

std::int32_t model_score(model::Store& model) { return model.score(); }

}  // namespace brovanta::fuzz
