// The differential run of one fuzz input: decoding, the paired calls and the comparison.
#include "harness.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "format.hpp"
#include "model_scoring.hpp"

namespace brovanta::fuzz {

void fail(int call, const std::string& what) {
    std::fprintf(stderr, "brovanta fuzz: call %d: %s\n", call, what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string list(const std::int32_t* v, std::size_t n) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + ")";
}

std::int32_t fold_rows(std::int32_t rows) { return rows > kMaxRows ? rows % (kMaxRows + 1) : rows; }

class Run {
public:
    Run(const brovanta::Api& api, Reader& in, ScoringCheck* extra) : api_(api), in_(in), extra_(extra) {}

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
                size(rows, width, threshold);
                break;
            }
            case Op::SizeNearGroup: {
                const int words = in_.byte();
                const auto delta = static_cast<std::int8_t>(in_.byte());
                const std::int32_t rows = fold_rows(64 * words + delta);
                const std::int32_t width = in_.value();
                const std::int32_t threshold = in_.value();
                size(rows, width, threshold);
                break;
            }
            case Op::Score: score(); break;
            case Op::ScoreAllWays: {
                const std::uint8_t slices = in_.byte();
                if (extra_ != nullptr) extra_->choose_slices(slices);
                score(true);
                break;
            }
            case Op::Append: {
                std::array<std::int32_t, 7> row{};
                for (auto& v : row) v = in_.value();
                append(row);
                break;
            }
            case Op::AppendMany: {
                const int count = in_.byte() + 1;
                const std::uint8_t largest = in_.byte();
                std::uint32_t state = in_.byte();
                for (int i = 0; i < count; ++i) append(generated_row(state, largest));
                break;
            }
            case Op::AppendCombinations: {
                const int count = room(in_.count16());
                const std::uint8_t first = in_.byte();
                const int range = in_.byte();
                const int k = in_.byte() % 7 + 1;
                Combinations rows(first, range, k, in_.byte());
                for (int i = 0; i < count; ++i) append(rows.next());
                break;
            }
            case Op::AppendRepeated: {
                const int count = room(in_.count16());
                std::array<std::int32_t, 7> row{};
                for (auto& v : row) v = in_.value();
                for (int i = 0; i < count; ++i) append(row);
                break;
            }
            case Op::JudgeSteps: {
                const int n = 5 + in_.byte() % 3;
                const std::int32_t first = in_.byte();
                const unsigned runs = in_.byte();
                judge(stepped_combination(n, first, runs, 2 + in_.byte() % 8));
                break;
            }
            case Op::Judge7: judge(7); break;
            case Op::Judge6: judge(6); break;
            case Op::Judge5: judge(5); break;
            case Op::Load2: {
                std::array<std::int32_t, 15> a{};
                for (auto& v : a) v = in_.value();
                load_run_patterns(a);
                break;
            }
            case Op::Load1: {
                std::array<std::int32_t, 56> a{};
                for (auto& v : a) v = in_.value();
                load_counts_and_ranges(a);
                break;
            }
            case Op::Load1Compact: {
                const auto switches = in_.byte();
                const std::uint32_t flags = in_.bits(4);
                const std::int32_t sum_base = in_.value();
                const int sum_step = static_cast<std::int8_t>(in_.byte());
                const std::int32_t span_base = in_.value();
                const int span_step = static_cast<std::int8_t>(in_.byte());
                load_counts_and_ranges(compact_settings(switches, flags, sum_base, sum_step, span_base, span_step, in_.value()));
                break;
            }
            case Op::Load2Compact: load_run_patterns(compact_patterns(in_.bits(2))); break;
        }
    }

    void size(std::int32_t rows, std::int32_t width, std::int32_t threshold) {
        api_.GetParametersOpt(rows, width, threshold);
        store_.size(rows, width, threshold);
        modelled_current_ = false;
    }

    void load_counts_and_ranges(const std::array<std::int32_t, 56>& a) {
        api_.load_counts_and_ranges(a);
        filter_.load_counts_and_ranges(a);
    }
    void load_run_patterns(const std::array<std::int32_t, 15>& a) {
        api_.load_run_patterns(a);
        filter_.load_run_patterns(a);
    }

    void append(const std::array<std::int32_t, 7>& row) {
        api_.append(row);
        store_.append(row);
        modelled_current_ = false;
    }

    // Of `count` appends, those that find room and one more that finds none:
    // the rest would change nothing on either side.
    int room(int count) const {
        const std::int64_t free = store_.next_row >= 1 ? std::int64_t{store_.row_count} - store_.next_row + 1 : 0;
        return static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(free, 0) + 1));
    }

    void judge(int n) {
        std::vector<std::int32_t> numbers(static_cast<std::size_t>(n));
        for (auto& v : numbers) v = in_.value();
        judge(numbers);
    }

    void judge(const std::vector<std::int32_t>& numbers) {
        const std::size_t n = numbers.size();
        const std::int32_t got = api_.judge(numbers);
        const std::int32_t want = filter_.judge(numbers) ? 1 : 0;
        if (got != want)
            fail(call_, "dSkrati" + std::to_string(n) + list(numbers.data(), numbers.size()) + " returned " +
                            std::to_string(got) + ", the model says " + std::to_string(want));
    }

    void score(bool all_ways = false) {
        const std::int64_t rows = store_.row_count > 0 ? store_.row_count : 0;
        if (rows * rows > budget_) return;
        budget_ -= rows * rows;
        const std::int32_t got = api_.Optimizacija();
        // A store scored again unchanged (a Score before ScoreAllWays, the
        // closing scoring after a Score) keeps the model's counts of the
        // scoring before: the model counts each state of the store once.
        if (!modelled_current_) model_counts();
        if (model_all_rows_ && got != model_best_)
            fail(call_, "Optimizacija() returned " + std::to_string(got) + ", the model says " +
                            std::to_string(model_best_) + " (RowCount " + std::to_string(store_.row_count) +
                            ", NumbersPerRow " + std::to_string(store_.numbers_per_row) + ", MatchThreshold " +
                            std::to_string(store_.match_threshold) + ", NextRow " +
                            std::to_string(store_.next_row) + ")");
        if (extra_ != nullptr) extra_->check(call_, store_, modelled_, got, all_ways);
    }

    // The model's counts of the rows it counts in the store as it stands,
    // and its best row when it counted them all.
    void model_counts() {
        const std::int64_t rows = store_.row_count > 0 ? store_.row_count : 0;
        modelled_ = model_rows();
        // Every row modelled: model_score counts them all, each pair once.
        model_all_rows_ = rows == 0 || static_cast<std::int64_t>(modelled_.size()) == rows;
        if (model_all_rows_)
            model_best_ = model_score(store_);
        else
            for (std::int32_t r : modelled_)
                store_.cover_counts[static_cast<std::size_t>(r)] = model_cover_count(store_, r);
        modelled_current_ = true;
    }

    // The rows the model counts in this scoring, within its budget: all of a
    // small store, else kSampledRows spread from the first row to the last.
    std::vector<std::int32_t> model_rows() {
        const std::int32_t rows = store_.row_count > 0 ? store_.row_count : 0;
        const std::int32_t checked = rows <= kModelRows ? rows : kSampledRows;
        const std::int64_t cost = std::int64_t{rows} * checked;
        if (cost > model_budget_) return {};
        model_budget_ -= cost;
        std::vector<std::int32_t> list;
        for (std::int32_t k = 0; k < checked; ++k)
            list.push_back(checked == rows ? k + 1
                                           : 1 + static_cast<std::int32_t>(std::int64_t{k} * (rows - 1) /
                                                                           (checked - 1)));
        return list;
    }

    const brovanta::Api& api_;
    Reader& in_;
    model::Filter filter_;
    model::Store store_;
    ScoringCheck* extra_;
    std::int64_t budget_ = kScoreBudget;
    std::int64_t model_budget_ = kModelBudget;
    int call_ = 0;
    // What model_counts() found, valid while modelled_current_.
    std::vector<std::int32_t> modelled_;
    bool model_all_rows_ = false;
    std::int32_t model_best_ = 1;
    bool modelled_current_ = false;
};

}  // namespace

void run_calls(const brovanta::Api& api, const std::uint8_t* data, std::size_t size, ScoringCheck* extra) {
    Reader in(data, size);
    // On the heap: under MemorySanitizer the padding of a Run left on the
    // stack stays marked uninitialised, and libFuzzer's own string code
    // (from the uninstrumented C++ library) reuses those slots later.
    const auto run = std::make_unique<Run>(api, in, extra);
    run->all();
}

}  // namespace brovanta::fuzz
