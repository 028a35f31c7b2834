// The differential run of one fuzz input: decoding, the paired calls and the comparison.
#include "harness.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format.hpp"
#include "model_scoring.hpp"
#include "reference/model.hpp"
#include "support/library.hpp"

namespace brovanta::fuzz {
namespace {

// A finding: the process must end here so that the fuzzer keeps the input.
[[noreturn]] void fail(int call, const std::string& what) {
    std::fprintf(stderr, "brovanta fuzz: call %d: %s\n", call, what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string list(const std::int32_t* v, std::size_t n) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + ")";
}

std::int32_t fold_rows(std::int32_t rows) { return rows > kMaxRows ? rows % (kMaxRows + 1) : rows; }

class Run {
public:
    Run(const brovanta::Api& api, Reader& in) : api_(api), in_(in) {}

    void all() {
        while (!in_.empty()) {
            ++call_;
            step(static_cast<Op>(in_.byte() % kOps));
        }
        // A last scoring exposes whatever the final appends and sizings did.
        ++call_;
        score();
    }

private:
    void step(Op op) {
        switch (op) {
            case Op::Size: {
                const std::int32_t rows = fold_rows(in_.value());
                const std::int32_t width = in_.value();
                const std::int32_t threshold = in_.value();
                api_.GetParametersOpt(rows, width, threshold);
                store_.size(rows, width, threshold);
                break;
            }
            case Op::Score: score(); break;
            case Op::Append: {
                std::array<std::int32_t, 7> row{};
                for (auto& v : row) v = in_.value();
                api_.append(row);
                store_.append(row);
                break;
            }
            case Op::AppendMany: {
                const int count = in_.byte() + 1;
                const std::uint8_t largest = in_.byte();
                std::uint32_t state = in_.byte();
                for (int i = 0; i < count; ++i) {
                    const auto row = generated_row(state, largest);
                    api_.append(row);
                    store_.append(row);
                }
                break;
            }
            case Op::Judge7: judge(7); break;
            case Op::Judge6: judge(6); break;
            case Op::Judge5: judge(5); break;
            case Op::Load2: {
                std::array<std::int32_t, 15> a{};
                for (auto& v : a) v = in_.value();
                api_.load_run_patterns(a);
                filter_.load_run_patterns(a);
                break;
            }
            case Op::Load1: {
                std::array<std::int32_t, 56> a{};
                for (auto& v : a) v = in_.value();
                api_.load_counts_and_ranges(a);
                filter_.load_counts_and_ranges(a);
                break;
            }
        }
    }

    void judge(int n) {
        std::vector<std::int32_t> numbers(static_cast<std::size_t>(n));
        for (auto& v : numbers) v = in_.value();
        const std::int32_t got = api_.judge(numbers);
        const std::int32_t want = filter_.judge(numbers) ? 1 : 0;
        if (got != want)
            fail(call_, "dSkrati" + std::to_string(n) + list(numbers.data(), numbers.size()) + " returned " +
                            std::to_string(got) + ", the model says " + std::to_string(want));
    }

    void score() {
        const std::int64_t rows = store_.row_count > 0 ? store_.row_count : 0;
        if (rows * rows > budget_) return;
        budget_ -= rows * rows;
        const std::int32_t got = api_.Optimizacija();
        const std::int32_t want = model_score(store_);
        if (got != want)
            fail(call_, "Optimizacija() returned " + std::to_string(got) + ", the model says " +
                            std::to_string(want) + " (RowCount " + std::to_string(store_.row_count) +
                            ", NumbersPerRow " + std::to_string(store_.numbers_per_row) + ", MatchThreshold " +
                            std::to_string(store_.match_threshold) + ", NextRow " +
                            std::to_string(store_.next_row) + ")");
    }

    const brovanta::Api& api_;
    Reader& in_;
    model::Filter filter_;
    model::Store store_;
    std::int64_t budget_ = kScoreBudget;
    int call_ = 0;
};

}  // namespace

void run_one(const std::uint8_t* data, std::size_t size) {
    {
        test::Library library;
        Reader in(data, size);
        Run(library.api(), in).all();
    }
    if (test::Library::is_resident()) fail(0, "the library is still mapped after it was unloaded");
}

}  // namespace brovanta::fuzz
