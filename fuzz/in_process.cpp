// The in-process harness: the library compiled into the program, reset between inputs, every kernel cross-checked.
//
// The library's sources are built into the fuzzer with its coverage
// instrumentation, so libFuzzer steers by the library's own branches. The
// dlopen harness (load_unload.cpp) stays for what only a real unload shows.
#include <string>
#include <vector>

#include "brovanta.h"
#include "harness.hpp"
#include "interface/fuzzing.hpp"
#include "store_access.hpp"

namespace brovanta::fuzz {
namespace {

// Lowest index of the highest count, as the scoring chooses.
std::int32_t best_row(const std::vector<std::int32_t>& counts) {
    std::int32_t best = 1;
    for (std::size_t s = 2; s < counts.size(); ++s)
        if (counts[s] > counts[static_cast<std::size_t>(best)]) best = static_cast<std::int32_t>(s);
    return best;
}

// The counts behind Optimizacija() must be the model's, for the rows the
// model counted, and must give the index it returned. Then the other kernels
// score the store again, and for a sliced scoring every kernel in slices of
// the width asked for: their counts must be those behind Optimizacija(),
// which scored the store in slices of its own choosing, row for row.
class KernelCheck final : public ScoringCheck {
public:
    void check(int call, const model::Store& model, const std::vector<std::int32_t>& modelled, std::int32_t index,
               std::size_t slice_words) override {
        const std::string store = " (RowCount " + std::to_string(model.row_count) + ", NumbersPerRow " +
                                  std::to_string(model.numbers_per_row) + ", MatchThreshold " +
                                  std::to_string(model.match_threshold) + ")";
        const std::vector<std::int32_t> own = store_counts();
        for (std::int32_t r : modelled)
            if (own[static_cast<std::size_t>(r)] != model.cover_counts[static_cast<std::size_t>(r)])
                fail(call, "Optimizacija()" + store + ": row " + std::to_string(r) + " covers " +
                               std::to_string(own[static_cast<std::size_t>(r)]) + ", the model says " +
                               std::to_string(model.cover_counts[static_cast<std::size_t>(r)]));
        if (best_row(own) != index)
            fail(call, "Optimizacija() returned " + std::to_string(index) + " but its counts give row " +
                           std::to_string(best_row(own)) + store);
        for (Kernels kernels : kAllKernels) {
            if (!available(kernels) || (slice_words == 0 && kernels == store_kernels())) continue;
            const std::string what = std::string(name(kernels)) + " kernels in slices of " +
                                     (slice_words == 0 ? std::string("the whole store")
                                                       : std::to_string(slice_words) + " words") + store;
            compare(call, what, score_counts(kernels, slice_words), own);
        }
    }

private:
    static void compare(int call, const std::string& what, const std::vector<std::int32_t>& got,
                        const std::vector<std::int32_t>& want) {
        for (std::size_t r = 1; r < got.size(); ++r)
            if (got[r] != want[r])
                fail(call, what + ": row " + std::to_string(r) + " covers " + std::to_string(got[r]) +
                               ", Optimizacija() counted " + std::to_string(want[r]));
    }
};

}  // namespace

void run_one(const std::uint8_t* data, std::size_t size) {
    static const brovanta::Api api = brovanta::Api::linked();
    interface::reset_for_fuzzing();
    KernelCheck check;
    run_calls(api, data, size, &check);
}

}  // namespace brovanta::fuzz
