// What a fuzzing build (BROVANTA_FUZZING) adds to the library compiled into the fuzzer; nothing of it is exported.
#pragma once

#include "reduce/store.hpp"

#if !defined(BROVANTA_FUZZING)
#error "only fuzzing builds reach into the module state"
#endif

namespace brovanta::interface {

// The module state as a fresh load finds it: every setting zero, the store unsized.
void reset_for_fuzzing() noexcept;

// The store behind the exports, so that the fuzzer can score it by every method and kernels
// and choose the slices of its planes (RowStore::slice_words_for_fuzzing).
reduce::RowStore& store_for_fuzzing() noexcept;

}  // namespace brovanta::interface
