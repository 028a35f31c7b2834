// The full 6-of-49 enumeration judged by the library, by the literal model and by an empty export.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

#include "reference/model.hpp"
#include "support/library.hpp"

namespace {

// A typical host setting with all five tests on.
constexpr std::array<std::int32_t, 56> kTypical = {
    1, 1, 1, 1, 1,                  // switches
    0, 0, 0, 0,                     // reserved
    0, 1, 1, 1, 1, 1, 0, 0,         // even counts 1..5 allowed
    0, 1, 1, 1, 1, 1, 0,            // sum ranges 2..6 allowed
    21, 90, 110, 130, 150, 170, 190, 279,  // sum bounds
    0, 1, 1, 1, 1, 1, 0, 0,         // low counts 1..5 allowed
    0, 1, 1, 1, 1, 1, 1,            // span ranges 2..7 allowed
    5, 20, 25, 30, 35, 40, 45, 48,  // span bounds
    24,                             // high/low limit
};
constexpr std::array<std::int32_t, 15> kRuns = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1};

// Calls judge(a..f) for every 6-subset of 1..49, ascending; returns the kept count.
template <typename Judge>
std::int64_t enumerate_6_of_49(Judge&& judge) {
    std::int64_t kept = 0;
    for (std::int32_t a = 1; a <= 44; ++a)
        for (std::int32_t b = a + 1; b <= 45; ++b)
            for (std::int32_t c = b + 1; c <= 46; ++c)
                for (std::int32_t d = c + 1; d <= 47; ++d)
                    for (std::int32_t e = d + 1; e <= 48; ++e)
                        for (std::int32_t f = e + 1; f <= 49; ++f) kept += judge(a, b, c, d, e, f);
    return kept;
}

constexpr double kCombinations = 13983816.0;

void report(benchmark::State& state, std::int64_t kept) {
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["ns_per_call"] = benchmark::Counter(kCombinations * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The enumeration through an export resolved by pointer, as a host calls it.
void time_export(benchmark::State& state, brovanta_dSkrati6_fn fn) {
    std::int64_t kept = 0;
    for (auto _ : state) {
        kept = enumerate_6_of_49([fn](auto... n) { return fn(n...); });
        benchmark::DoNotOptimize(kept);
    }
    report(state, kept);
}

void BM_Library(benchmark::State& state) {
    brovanta::test::Library lib;
    const auto& api = lib.api();
    api.load_counts_and_ranges(kTypical);
    api.load_run_patterns(kRuns);
    time_export(state, api.dSkrati6);
}

// A one-export library loaded by path; its dSkrati6 is called like the library's.
struct Other {
    void* handle;
    brovanta_dSkrati6_fn judge;
    explicit Other(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + path);
        judge = reinterpret_cast<brovanta_dSkrati6_fn>(dlsym(handle, "dSkrati6"));
    }
    ~Other() { dlclose(handle); }
};

// The literal transcription: every class examined, the bubble sort, the
// condition table, early exits on rejection, behind an export.
void BM_LiteralExport(benchmark::State& state) {
    Other lib(BROVANTA_LITERAL_LIBRARY_PATH);
    using Load = void (*)(const std::int32_t*, const std::int32_t*);
    reinterpret_cast<Load>(dlsym(lib.handle, "literal_load"))(kTypical.data(), kRuns.data());
    time_export(state, lib.judge);
}

// The same model compiled into the loop, where the compiler may hoist the
// settings out of the enumeration: the literal code at its very best.
void BM_LiteralInlined(benchmark::State& state) {
    brovanta::model::Filter model;
    model.load_counts_and_ranges(kTypical);
    model.load_run_patterns(kRuns);
    std::int64_t kept = 0;
    for (auto _ : state) {
        kept = enumerate_6_of_49([&model](auto... n) {
            const std::int32_t v[6] = {n...};
            return model.judge(v, 6) ? 1 : 0;
        });
        benchmark::DoNotOptimize(kept);
    }
    report(state, kept);
}

void BM_EmptyExport(benchmark::State& state) {
    Other lib(BROVANTA_NULL_LIBRARY_PATH);
    time_export(state, lib.judge);
}

}  // namespace

BENCHMARK(BM_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralInlined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyExport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
