// The in-process harness: the library compiled into the program, reset between inputs, every scoring method cross-checked.
//
// The library's sources are built into the fuzzer with its coverage
// instrumentation, so libFuzzer steers by the library's own branches. The
// dlopen harness (load_unload.cpp) stays for what only a real unload shows.
#include <iterator>
#include <string>
#include <vector>

#include "brovanta.h"
#include "format.hpp"
#include "harness.hpp"
#include "interface/fuzzing.hpp"
#include "reduce/cost_model.hpp"
#include "reduce/cpu_features.hpp"
#include "reduce/store.hpp"

namespace brovanta::fuzz {
namespace {

// Lowest index of the highest count, as the scoring chooses.
std::int32_t best_row(const std::vector<std::int32_t>& counts) {
    std::int32_t best = 1;
    for (std::size_t s = 2; s < counts.size(); ++s)
        if (counts[s] > counts[static_cast<std::size_t>(best)]) best = static_cast<std::int32_t>(s);
    return best;
}

// Entries 0..RowCount of the store's counts from its last scoring.
std::vector<std::int32_t> store_counts(const reduce::RowStore& store, std::int32_t rows) {
    if (rows <= 0) return std::vector<std::int32_t>(1, 0);
    return {store.cover_counts(), store.cover_counts() + rows + 1};
}

struct Choice {
    reduce::ScoringMethod method;
    reduce::Kernels kernels;
    const char* name;
};
// The linear method runs no kernels: once is enough.
constexpr Choice kChoices[] = {
    {reduce::ScoringMethod::planes, reduce::Kernels::portable, "the planes on the portable kernels"},
    {reduce::ScoringMethod::planes, reduce::Kernels::avx2, "the planes on the AVX2 kernels"},
    {reduce::ScoringMethod::linear, reduce::Kernels::portable, "the linear method"},
};

// The counts behind Optimizacija() must be the model's, for the rows the
// model counted, and must give the index it returned. Then the store is
// scored again by the other methods and kernels the library has
// (score_with), by all of them for ScoreAllWays and by the next one in turn
// for a plain scoring (all three each time made the fuzzer five times
// slower): each must give the same counts, row for row, and the same index.
class ScoringCrossCheck final : public ScoringCheck {
public:
    void choose_slices(std::uint8_t byte) override {
        slice_words_ = slice_words(byte);
        interface::store_for_fuzzing().slice_words_for_fuzzing(slice_words_);
    }

    void check(int call, const model::Store& model, const std::vector<std::int32_t>& modelled,
               std::int32_t index, bool all_ways) override {
        // Written only for a finding, not for every scoring.
        const auto store = [&] {
            return " (RowCount " + std::to_string(model.row_count) + ", NumbersPerRow " +
                   std::to_string(model.numbers_per_row) + ", MatchThreshold " + std::to_string(model.match_threshold) +
                   (slice_words_ != 0 ? ", planes in slices of " + std::to_string(slice_words_) + " words"
                                      : std::string()) +
                   ")";
        };
        reduce::RowStore& library = interface::store_for_fuzzing();
        std::vector<std::int32_t> own = store_counts(library, model.row_count);
        // A refilled store keeps bounds for the rows that could not be best:
        // at least the model's count, and exact for the row returned.
        const bool bounds = library.last_scored_by_refill();
        for (std::int32_t r : modelled) {
            const auto at = static_cast<std::size_t>(r);
            const bool right = bounds && r != index ? own[at] >= model.cover_counts[at] : own[at] == model.cover_counts[at];
            if (!right)
                fail(call, "Optimizacija()" + store() + ": row " + std::to_string(r) + " covers " +
                               std::to_string(own[at]) + (bounds && r != index ? " (a bound)" : "") +
                               ", the model says " + std::to_string(model.cover_counts[at]));
        }
        if (!bounds && best_row(own) != index)
            fail(call, "Optimizacija() returned " + std::to_string(index) + " but its counts give row " +
                           std::to_string(best_row(own)) + store());
        bool first = bounds;  // the first method's counts then stand for the store's
        for (std::size_t c = 0; c < std::size(kChoices); ++c) {
            const Choice& choice = kChoices[c];
            if (!all_ways && c != turn_ % std::size(kChoices)) continue;
            if (!reduce::kernels_available(choice.kernels)) continue;
            // Without room for the planes the store scores by the linear method anyway.
            if (choice.method == reduce::ScoringMethod::planes && !library.planes_sized()) continue;
            const std::int32_t got = library.score_with(choice.method, choice.kernels);
            const std::vector<std::int32_t> counts = store_counts(library, model.row_count);
            if (first) {
                for (std::size_t r = 1; r < counts.size(); ++r)
                    if (counts[r] > own[r])
                        fail(call, std::string(choice.name) + store() + ": row " + std::to_string(r) + " covers " +
                                       std::to_string(counts[r]) + ", above Optimizacija()'s bound " +
                                       std::to_string(own[r]));
                own = counts;
                first = false;
            }
            for (std::size_t r = 1; r < counts.size(); ++r)
                if (counts[r] != own[r])
                    fail(call, std::string(choice.name) + store() + ": row " + std::to_string(r) + " covers " +
                                   std::to_string(counts[r]) + ", Optimizacija() counted " + std::to_string(own[r]));
            if (got != index)
                fail(call, std::string(choice.name) + store() + " gives row " + std::to_string(got) +
                               ", Optimizacija() returned " + std::to_string(index));
        }
        ++turn_;
    }

private:
    std::size_t turn_ = 0;
    std::size_t slice_words_ = 0;
};

}  // namespace

void run_one(const std::uint8_t* data, std::size_t size) {
    static const brovanta::Api api = brovanta::Api::linked();
    interface::reset_for_fuzzing();
    ScoringCrossCheck check;
    run_calls(api, data, size, &check);
}

}  // namespace brovanta::fuzz
