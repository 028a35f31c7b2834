// Every scoring kernel on the store behind the exports, for the in-process harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brovanta::fuzz {

enum class Kernels { portable, avx2 };
inline constexpr Kernels kAllKernels[] = {Kernels::portable, Kernels::avx2};

const char* name(Kernels kernels);

// Whether this build has the kernels and the processor can run them.
bool available(Kernels kernels);

// The kernels the store's own scoring runs on this processor.
Kernels store_kernels();

// The cover counts that the store's last scoring wrote, entries 1..RowCount.
std::vector<std::int32_t> store_counts();

// The cover counts that `kernels` give for the store as it stands, entries
// 1..RowCount (entry 0 unused), scored in slices of `slice_words` words, or
// the whole store in one slice for 0. The store's own counts stay untouched.
std::vector<std::int32_t> score_counts(Kernels kernels, std::size_t slice_words);

}  // namespace brovanta::fuzz
