// Optimizacija through the loaded library against the literal pairwise model, on the stores hosts build.
//
// Only the scoring call is timed; sizing and filling happen once per benchmark.
// The literal model costs RowCount^2 x NumbersPerRow^2 comparisons, so on the
// large stores it is timed on a prefix of the rows and scaled by the square of
// the row ratio (docs/plot_scoring.py does the scaling and prints the ratios).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "reference/model.hpp"
#include "support/library.hpp"

namespace {

using Row = std::array<std::int32_t, 7>;

// Every 6-subset of 1..n in lexicographic order (the host's full system).
std::vector<Row> subsets_of(int n) {
    std::vector<Row> rows;
    Row r{};
    for (r[0] = 1; r[0] <= n; ++r[0])
        for (r[1] = r[0] + 1; r[1] <= n; ++r[1])
            for (r[2] = r[1] + 1; r[2] <= n; ++r[2])
                for (r[3] = r[2] + 1; r[3] <= n; ++r[3])
                    for (r[4] = r[3] + 1; r[4] <= n; ++r[4])
                        for (r[5] = r[4] + 1; r[5] <= n; ++r[5]) rows.push_back(r);
    return rows;
}

// Random draws of 6 distinct numbers from 1..49, ascending, position 7 zero.
std::vector<Row> lotto_rows(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Row> rows;
    while (rows.size() < count) {
        std::array<bool, 50> taken{};
        Row r{};
        for (int drawn = 0; drawn < 6;) {
            const int n = std::uniform_int_distribution<int>(1, 49)(rng);
            if (!taken[n]) taken[n] = true, ++drawn;
        }
        int p = 0;
        for (int n = 1; n <= 49; ++n)
            if (taken[n]) r[p++] = n;
        rows.push_back(r);
    }
    return rows;
}

// Draws as above, with one row in five holding repeated numbers (from 1..12)
// and one in ten all zeros, as unfilled rows are.
std::vector<Row> mixed_rows(std::size_t count, std::uint32_t seed) {
    std::vector<Row> rows = lotto_rows(count, seed);
    std::mt19937 rng(seed + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 10 == 3) rows[i] = Row{};
        if (i % 5 == 1)
            for (auto& n : rows[i]) n = std::uniform_int_distribution<int>(1, 12)(rng);
    }
    return rows;
}

const std::vector<Row>& subsets20() {
    static const std::vector<Row> rows = subsets_of(20);  // 38,760 rows
    return rows;
}
const std::vector<Row>& subsets30() {
    static const std::vector<Row> rows = subsets_of(30);  // 593,775 rows
    return rows;
}

void label(benchmark::State& state, std::size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
}

// The library scoring the first `count` rows.
void library_case(benchmark::State& state, const std::vector<Row>& all, std::size_t count, int width,
                  int threshold) {
    brovanta::test::Library lib;
    const auto& api = lib.api();
    api.GetParametersOpt(static_cast<std::int32_t>(count), width, threshold);
    for (std::size_t i = 0; i < count; ++i) api.append(all[i]);
    std::int32_t best = 0;
    for (auto _ : state) {
        best = api.Optimizacija();
        benchmark::DoNotOptimize(best);
    }
    state.counters["best"] = best;
    label(state, count);
}

// The literal model scoring the first `count` rows.
void literal_case(benchmark::State& state, const std::vector<Row>& all, std::size_t count, int width,
                  int threshold) {
    brovanta::model::Store model;
    model.size(static_cast<std::int32_t>(count), width, threshold);
    for (std::size_t i = 0; i < count; ++i) model.append(all[i]);
    std::int32_t best = 0;
    for (auto _ : state) {
        best = model.score();
        benchmark::DoNotOptimize(best);
    }
    state.counters["best"] = best;
    label(state, count);
}

std::size_t rows_arg(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// 2,000 random draws, threshold 2; the same family at other sizes for the plot.
void BM_Library_Lotto(benchmark::State& state) {
    library_case(state, lotto_rows(rows_arg(state), 49), rows_arg(state), 6, 2);
}
void BM_Literal_Lotto(benchmark::State& state) {
    literal_case(state, lotto_rows(rows_arg(state), 49), rows_arg(state), 6, 2);
}

// Every 6-subset of 1..20, threshold 3; the literal on a prefix of the subsets.
void BM_Library_Subsets20(benchmark::State& state) { library_case(state, subsets20(), rows_arg(state), 6, 3); }
void BM_Literal_Subsets20(benchmark::State& state) { literal_case(state, subsets20(), rows_arg(state), 6, 3); }

// Repeated numbers and zero rows mixed in, all seven positions compared.
void BM_Library_Mixed(benchmark::State& state) {
    library_case(state, mixed_rows(rows_arg(state), 7), rows_arg(state), 7, 2);
}
void BM_Literal_Mixed(benchmark::State& state) {
    literal_case(state, mixed_rows(rows_arg(state), 7), rows_arg(state), 7, 2);
}

// Every 6-subset of 1..30, threshold 3.
void BM_Library_Subsets30(benchmark::State& state) { library_case(state, subsets30(), rows_arg(state), 6, 3); }
void BM_Literal_Subsets30(benchmark::State& state) { literal_case(state, subsets30(), rows_arg(state), 6, 3); }

}  // namespace

// 250, 500, ..., up to `top` rows, doubling.
void doubling(benchmark::internal::Benchmark* b, std::int64_t top) {
    for (std::int64_t rows = 250; rows <= top; rows *= 2) b->Arg(rows);
}

BENCHMARK(BM_Library_Lotto)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { doubling(b, 256000); });
BENCHMARK(BM_Literal_Lotto)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { doubling(b, 4000); });
BENCHMARK(BM_Library_Subsets20)->Unit(benchmark::kMillisecond)->Arg(4000)->Arg(38760);
BENCHMARK(BM_Literal_Subsets20)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(4000);
BENCHMARK(BM_Library_Mixed)->Unit(benchmark::kMillisecond)->Arg(2000);
BENCHMARK(BM_Literal_Mixed)->Unit(benchmark::kMillisecond)->Arg(2000);
BENCHMARK(BM_Library_Subsets30)->Unit(benchmark::kMillisecond)->Arg(593775)->Iterations(1);
BENCHMARK(BM_Literal_Subsets30)->Unit(benchmark::kMillisecond)->Arg(4000)->Iterations(1);
BENCHMARK_MAIN();
