// bench_kernels: each scoring method's own work timed on many stores, beside the cost model's term counts, for bench/fit_costs.py.
//
// The program takes the library's code in-process (brovanta_in_process) and
// scores each store with each method forced, and times the survey of the rows
// alone; a method's own work is its call less the survey, which both methods
// share and the choice cannot change. For every timing it prints the counts of
// the cost model's terms for that method and store (as the store saw it, its
// rows with repeats grouped), so that the fit solves for nanoseconds per term.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "program.hpp"
#include "reduce/cost_model.hpp"
#include "reduce/cpu_features.hpp"
#include "reduce/linear/linear.hpp"
#include "reduce/store.hpp"
#include "stores.hpp"

namespace {

using brovanta::bench::Row;
using Clock = std::chrono::steady_clock;
namespace reduce = brovanta::reduce;

const char* const kUsage =
    "usage: bench_kernels [--quick] [--calls C] > kernels.tsv\n"
    "  --quick     fewer and smaller stores (seconds, to try the program)\n"
    "  --calls C   calls per method after the first, the fastest counts (default 3; at most 1\n"
    "              for the planes above 64,000 rows)\n";

struct Store {
    std::string family;
    int width;
    std::vector<Row> rows;
};

// The stores: random draws, the same with zero rows and repeats, rows drawn
// with replacement, and ordered runs of every combination; widths 1 to 4 on
// fewer of them, for the planes' steps of those widths.
std::vector<Store> stores(bool quick) {
    namespace b = brovanta::bench;
    struct Range {
        int lo, hi;
    };
    const std::vector<Range> ranges = quick ? std::vector<Range>{{1, 49}, {0, 255}}
                                            : std::vector<Range>{{1, 30}, {1, 49}, {1, 90}, {0, 255}};
    const std::vector<int> sizes = quick ? std::vector<int>{1000, 8000} : std::vector<int>{1000, 4000, 16000, 64000, 200000};
    std::vector<Store> out;
    std::uint32_t seed = 101;
    const auto name = [](const char* kind, int w, Range r) {
        return std::string(kind) + " " + std::to_string(w) + " of " + std::to_string(r.lo) + ".." + std::to_string(r.hi);
    };
    for (int w : {5, 6, 7})
        for (const Range& r : ranges)
            for (int n : sizes) {
                const auto count = static_cast<std::size_t>(n);
                auto drawn = b::draws(count, w, r.lo, r.hi, seed++);
                out.push_back({name("random", w, r), w, drawn});
                out.push_back({name("random with zeros and repeats", w, r), w,
                               b::with_repeats_and_zeros(std::move(drawn), w, r.lo, seed++)});
                if (n <= 16000) out.push_back({name("with replacement", w, r), w, b::with_replacement(count, w, r.lo, r.hi, seed++)});
            }
    for (int w : {5, 6, 7}) {
        const auto all = b::subsets(w, 1, 30);
        for (int n : sizes) {
            const auto count = std::min(static_cast<std::size_t>(n), all.size());
            const auto from = all.begin() + static_cast<std::ptrdiff_t>((all.size() - count) / 2);
            out.push_back({name("ordered", w, {1, 30}), w, std::vector<Row>(from, from + static_cast<std::ptrdiff_t>(count))});
        }
    }
    for (int w = 1; w <= 4; ++w)
        for (int n : {4000, 16000}) out.push_back({name("random", w, {1, 49}), w, b::draws(static_cast<std::size_t>(n), w, 1, 49, seed++)});
    return out;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The store's rows as the library lays them out, for the survey on its own.
std::vector<std::uint8_t> laid_out(const std::vector<Row>& rows) {
    std::vector<std::uint8_t> bytes(8 * (rows.size() + 1));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t p = 0; p < 7; ++p) bytes[8 * (i + 1) + p] = static_cast<std::uint8_t>(rows[i][p]);
    return bytes;
}

int run(int argc, char** argv) {
    bool quick = false;
    int calls = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--calls") calls = std::stoi(brovanta::bench::option_value(argc, argv, i));
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else
            throw std::invalid_argument(a + ": unknown option (see --help)");
    }
    if (!reduce::kernels_available(reduce::Kernels::avx2))
        throw std::runtime_error("the cost model is fitted to the AVX2 kernels, which this processor lacks");

    std::printf("method\tkernels\tfamily\twidth\trows\tneed\tns\tcall_ns\tsurvey_ns");
    for (std::size_t t = 0; t < reduce::kCostTerms; ++t) std::printf("\t%s", std::string(reduce::cost_term_name(t)).c_str());
    std::printf("\n");

    // The planes' calls grow with the square of the rows: the portable ones
    // above these would take the run's time. The AVX2 planes go to the
    // largest stores, where the choice between the methods is close on the
    // wide draws, with fewer calls above `planes_rows`.
    const std::size_t planes_rows = quick ? 8000 : 64000, portable_rows = quick ? 8000 : 16000;
    static reduce::RowStore store;  // large: not on the stack
    for (const Store& s : stores(quick)) {
        const auto n = static_cast<std::int32_t>(s.rows.size());
        const std::vector<std::uint8_t> bytes = laid_out(s.rows);
        // Past width * width no pair can reach the need, and neither method runs.
        for (int need = 1; need <= s.width + 1 && need <= s.width * s.width; ++need) {
            store.size(n, s.width, static_cast<std::uint8_t>(need - 1));
            for (const Row& r : s.rows) {
                std::array<std::uint8_t, 7> numbers;
                for (std::size_t p = 0; p < 7; ++p) numbers[p] = static_cast<std::uint8_t>(r[p]);
                store.append(numbers);
            }
            reduce::linear::Job job{};
            job.numbers = bytes.data();
            job.row_count = n;
            job.width = s.width;
            job.need = need;
            double survey = 1e300;
            for (int k = 0; k <= calls; ++k) {
                const auto t = Clock::now();
                const reduce::linear::Survey got = reduce::linear::survey_rows(job);
                survey = std::min(survey, seconds(t));
                if (got.distinct_rows < 0) return 1;  // keeps the call
            }
            struct Forced {
                reduce::ScoringMethod method;
                reduce::Kernels kernels;
                const char* method_name;
                const char* kernels_name;
                int calls;  // after the first; -1: not timed on this store
                double best = 1e300;
                reduce::StoreShape shape{};
            };
            const bool large = s.rows.size() > planes_rows;
            Forced forced[] = {
                {reduce::ScoringMethod::linear, reduce::Kernels::avx2, "linear", "avx2", calls},
                {reduce::ScoringMethod::planes, reduce::Kernels::avx2, "planes", "avx2", large ? std::min(calls, 1) : calls},
                {reduce::ScoringMethod::planes, reduce::Kernels::portable, "planes", "portable",
                 s.rows.size() <= portable_rows && s.width >= 5 ? calls : -1},
            };
            // The methods take turns call by call, so that a change in the
            // machine's load between them weighs on each alike.
            std::int32_t pick = 0;
            for (int k = 0; k <= calls; ++k)
                for (Forced& f : forced) {
                    if (k > f.calls) continue;
                    const auto t = Clock::now();
                    const std::int32_t got = store.score_with(f.method, f.kernels);
                    f.best = std::min(f.best, seconds(t));
                    if (pick != 0 && got != pick) throw std::runtime_error(s.family + ": the methods pick different rows");
                    pick = got;
                    f.shape = store.last_shape();
                }
            for (const Forced& f : forced) {
                if (f.calls < 0) continue;
                const reduce::CostTerms terms = f.method == reduce::ScoringMethod::planes ? reduce::planes_terms(f.shape)
                                                                                          : reduce::linear_terms(f.shape);
                std::printf("%s\t%s\t%s\t%d\t%d\t%d\t%.0f\t%.0f\t%.0f", f.method_name, f.kernels_name, s.family.c_str(),
                            s.width, n, need, std::max(0.0, f.best - survey) * 1e9, f.best * 1e9, survey * 1e9);
                for (double x : terms) std::printf(x == 0 ? "\t0" : "\t%.6g", x);
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return brovanta::bench::guarded_main("bench_kernels", [&] { return run(argc, argv); });
}
