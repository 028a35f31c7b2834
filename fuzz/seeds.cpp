// Writes the seed corpus: one short call sequence per kind of misuse and per edge case of the exports.
//
// Usage: brovanta_fuzz_seeds <directory>. The committed corpus under
// fuzz/corpus/ is this program's output; rerun it after a change of the input
// format, since old seeds would then decode into different calls.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "format.hpp"

namespace {

using brovanta::fuzz::kMaxRows;
using brovanta::fuzz::Writer;
using Settings = std::array<std::int32_t, 56>;
using Patterns = std::array<std::int32_t, 15>;
using Row = std::array<std::int32_t, 7>;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Argument i of the 56-value loader is a[i - 1]; these name its groups.
struct S {
    Settings a{};
    S& on(int test, std::int32_t v = 1) { a[static_cast<std::size_t>(test)] = v; return *this; }  // 0..4
    S& reserved(int i, std::int32_t v) { a[static_cast<std::size_t>(4 + i)] = v; return *this; }  // 1..4
    S& even(int k, std::int32_t v) { a[static_cast<std::size_t>(9 + k)] = v; return *this; }      // 0..7
    S& sum_ok(int r, std::int32_t v) { a[static_cast<std::size_t>(16 + r)] = v; return *this; }   // 1..7
    S& sum_bound(int i, std::int32_t v) { a[static_cast<std::size_t>(24 + i)] = v; return *this; } // 0..7
    S& low(int k, std::int32_t v) { a[static_cast<std::size_t>(32 + k)] = v; return *this; }      // 0..7
    S& span_ok(int r, std::int32_t v) { a[static_cast<std::size_t>(39 + r)] = v; return *this; }  // 1..7
    S& span_bound(int i, std::int32_t v) { a[static_cast<std::size_t>(47 + i)] = v; return *this; } // 0..7
    S& limit(std::int32_t v) { a[55] = v; return *this; }
    S& all_allowed() {
        for (int k = 0; k <= 7; ++k) even(k, 1).low(k, 1);
        for (int r = 1; r <= 7; ++r) sum_ok(r, 1).span_ok(r, 1);
        return *this;
    }
};
enum { Parity = 0, Sum = 1, HighLow = 2, Span = 3, Runs = 4 };

Patterns patterns(std::int32_t v) {
    Patterns p{};
    p.fill(v);
    return p;
}

// A handful of combinations of every size, ascending, descending and with repeats.
void judge_mix(Writer& w) {
    w.judge({1, 2, 3, 4, 5}).judge({2, 4, 6, 8, 10}).judge({10, 20, 30, 40, 50}).judge({50, 40, 30, 20, 10});
    w.judge({1, 2, 3, 4, 5, 6}).judge({2, 4, 6, 8, 10, 12}).judge({1, 2, 3, 4, 5, 21}).judge({7, 7, 7, 7, 7, 7});
    w.judge({1, 2, 3, 4, 5, 6, 7}).judge({1, 2, 3, 4, 21, 22, 23}).judge({0, 1, 2, 40, 41, 42, 255});
    w.judge({255, 254, 200, 100, 50, 2, 0});
}

void fill(Writer& w, const std::vector<Row>& rows) {
    for (const Row& r : rows) w.append(r);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    int written = 0;
    auto seed = [&](const std::string& name, const Writer& w) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(w.bytes().data()), static_cast<std::streamsize>(w.bytes().size()));
        ++written;
    };

    {   // Every export before any settings load or sizing; an append with no store at all.
        Writer w;
        w.judge({1, 2, 3, 4, 5}).judge({9, 8, 7, 6, 5, 4}).judge({0, 0, 0, 0, 0, 0, 0}).score();
        w.append({1, 2, 3, 4, 5, 6, 7}).score().size(2, 7, 0).score();
        seed("before-any-call", w);
    }
    {   // Arguments wider than 8 bits and negative ones: only the low byte counts.
        Writer w;
        w.load1(S{}.on(Parity, 256).on(Sum, 257).on(Span, -255).all_allowed()
                    .sum_ok(3, 256).sum_ok(4, 512).sum_ok(5, -256)
                    .sum_bound(0, 0).sum_bound(1, 5).sum_bound(2, 10).sum_bound(3, 15).sum_bound(4, 20)
                    .sum_bound(5, 25).sum_bound(6, 30).sum_bound(7, 35)
                    .span_ok(2, 0x100).span_bound(0, 0).span_bound(1, 3).span_bound(2, 6).span_bound(3, 9)
                    .span_bound(4, 12).span_bound(5, 15).span_bound(6, 18).span_bound(7, 21).a);
        w.judge({261, 257, 258, 259, 260}).judge({-1, -2, -3, -4, -5}).judge({1, 2, 3, 4, 65536 + 5});
        w.judge({256, 257, 258, 259, 260, 261}).judge({kMin, kMax, 0, 1, 2, 3, 4});
        w.size(3, 7, 258).append({261, 262, 263, 264, 265, 266, 267}).append({5, 6, 7, 8, 9, 10, 11});
        w.append({-251, -250, -249, -248, -247, -246, -245}).score();
        seed("wide-and-negative-values", w);
    }
    {   // Bounds at the signed extremes, out of order and equal; negative spans.
        Writer w;
        S s;
        s.on(Sum).on(Span).all_allowed().sum_ok(1, 0).sum_ok(4, 0).span_ok(1, 0).span_ok(7, 0);
        s.sum_bound(0, kMin).sum_bound(1, -1).sum_bound(2, 100).sum_bound(3, 50).sum_bound(4, 120)
            .sum_bound(5, 120).sum_bound(6, kMax).sum_bound(7, kMax);
        s.span_bound(0, -255).span_bound(1, -1).span_bound(2, 0).span_bound(3, 10).span_bound(4, 5)
            .span_bound(5, 30).span_bound(6, 200).span_bound(7, kMax);
        w.load1(s.a);
        judge_mix(w);
        w.judge({90, 1, 2, 3, 4}).judge({0, 1, 2, 3, 4, 0}).judge({30, 30, 30, 30, 30, 30, 29});
        seed("bounds-extreme-and-unordered", w);
    }
    {   // RowCount -1 empties the store; appends then find no room; a regrown store holds zeros.
        Writer w;
        w.size(3, 7, 2);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 10, 11, 12, 13}, {20, 21, 22, 23, 24, 25, 26}});
        w.score().size(-1, 7, 2).append({1, 2, 3, 4, 5, 6, 7}).score().size(3, 7, 6).score();
        seed("rowcount-minus-one", w);
    }
    {   // RowCount below -1.
        Writer w;
        w.size(2, 7, 1).append({1, 2, 3, 4, 5, 6, 7}).size(-2, 7, 1).append({9, 9, 9, 9, 9, 9, 9}).score();
        w.size(kMin, 7, 1).score().append({1, 1, 1, 1, 1, 1, 1}).size(kMin + 1, 3, 0).score();
        w.size(2, 7, 6).append({1, 2, 3, 4, 5, 6, 7}).score();
        seed("rowcount-below-minus-one", w);
    }
    {   // NumbersPerRow above 7, at the extremes, 0 and negative.
        Writer w;
        w.size(3, 8, 6);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 8}, {1, 2, 3, 4, 5, 6, 9}});
        w.score().size(3, kMax, 6).score().size(3, 6, 5).score().size(3, 0, 0).score();
        w.size(3, -5, 0).score().size(3, kMin, 0).score().size(3, 1, 0).score();
        seed("numbers-per-row-out-of-range", w);
    }
    {   // Appends past the end of the store, and into a store of no rows.
        Writer w;
        w.size(2, 7, 1);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 8}, {50, 51, 52, 53, 54, 55, 56},
                 {50, 51, 52, 53, 54, 55, 57}});
        w.score().size(3, 7, 1).score().size(0, 7, 0).append({1, 2, 3, 4, 5, 6, 7}).score();
        w.size(1, 7, 0).score();
        seed("append-past-end", w);
    }
    {   // Settings reloaded midway, each loader alone and both in turn.
        Writer w;
        w.load1(S{}.on(Parity).a);  // every even count forbidden
        judge_mix(w);
        w.load2(patterns(1));
        judge_mix(w);
        w.load1(S{}.on(Parity).on(Runs).all_allowed().even(0, 0).a);
        judge_mix(w);
        w.load2(patterns(0));
        judge_mix(w);
        w.load1(S{}.a);  // all switches off again
        judge_mix(w);
        seed("settings-reloaded", w);
    }
    {   // The run test switched on before any run-pattern flags were loaded, then patterns one by one.
        Writer w;
        w.load1(S{}.on(Runs).all_allowed().a);
        judge_mix(w);
        w.load2(patterns(1));
        judge_mix(w);
        Patterns p = patterns(1);
        p[0] = 0;
        p[6] = 0;
        p[10] = 0;
        p[14] = 0;
        w.load2(p);
        judge_mix(w);
        w.judge({1, 2, 3, 4, 6}).judge({1, 2, 4, 5, 7, 8}).judge({1, 2, 3, 5, 6, 7, 9}).judge({1, 3, 5, 7, 9, 11, 13});
        seed("runs-without-patterns", w);
    }
    {   // Resizing keeps the rows that remain, zeroes new ones and drops the rest.
        Writer w;
        w.size(3, 7, 2);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 10, 11, 12, 13}, {20, 21, 22, 23, 24, 25, 26}});
        w.score().size(5, 7, 2).score().append({20, 21, 22, 23, 24, 25, 26}).score();
        w.size(2, 7, 2).score().size(3, 7, 2).score();
        seed("resize-keeps-and-drops", w);
    }
    {   // Worked scoring results, with repeats, ties, partial fillings and zero rows.
        Writer w;
        w.size(4, 7, 5);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {10, 11, 12, 13, 14, 15, 16}, {10, 11, 12, 13, 14, 15, 17},
                 {10, 11, 12, 13, 14, 16, 17}});
        w.score().size(2, 7, 12).append({5, 5, 5, 1, 2, 3, 4}).append({5, 6, 7, 8, 9, 10, 11}).score();
        w.size(2, 7, 13).score().size(3, 3, 2);
        fill(w, {{1, 2, 3, 40, 41, 42, 43}, {1, 2, 3, 50, 51, 52, 53}, {60, 61, 62, 40, 41, 42, 43}});
        w.score().size(3, 7, 6).append({1, 2, 3, 4, 5, 6, 7}).score();
        seed("scoring-worked", w);
    }
    {   // The high/low limit, a number equal to it, and limits below 0 and above 255.
        Writer w;
        w.load1(S{}.on(HighLow).all_allowed().low(5, 0).limit(20).a);
        w.judge({1, 2, 3, 4, 5}).judge({1, 2, 3, 4, 20}).judge({1, 2, 3, 4, 21});
        w.judge({1, 2, 3, 4, 5, 21}).judge({1, 2, 3, 4, 5, 21, 22}).judge({1, 2, 3, 4, 21, 22, 23});
        w.load1(S{}.on(HighLow).all_allowed().low(0, 0).limit(-1).a);
        judge_mix(w);
        w.load1(S{}.on(HighLow).all_allowed().low(7, 0).low(6, 0).low(5, 0).limit(kMax).a);
        judge_mix(w);
        w.load1(S{}.on(HighLow).all_allowed().low(0, 0).limit(kMin).a);
        judge_mix(w);
        seed("highlow-limit", w);
    }
    {   // Even-count flags beyond the size of the combination are never read for it.
        Writer w;
        w.load1(S{}.on(Parity).all_allowed().even(6, 0).even(7, 0).a);
        w.judge({2, 4, 6, 8, 10}).judge({2, 4, 6, 8, 10, 12}).judge({0, 2, 4, 6, 8, 10, 12});
        w.load1(S{}.on(Parity, 2).all_allowed().even(0, 0).even(5, 256).reserved(1, 0).reserved(4, 255).a);
        judge_mix(w);
        seed("parity-per-size", w);
    }
    {   // Every test on together, every class forbidden in turn by the fuzzer's mutations of this.
        Writer w;
        S s;
        s.on(Parity).on(Sum).on(HighLow).on(Span).on(Runs).all_allowed().even(3, 0).low(2, 0).sum_ok(6, 0)
            .span_ok(3, 0).limit(25).reserved(2, 9);
        for (int i = 0; i <= 7; ++i) s.sum_bound(i, 40 * i).span_bound(i, 8 * i);
        w.load1(s.a).load2(patterns(1));
        judge_mix(w);
        Patterns p = patterns(1);
        p[1] = 0;
        p[4] = 0;
        w.load2(p);
        judge_mix(w);
        seed("all-tests-on", w);
    }
    {   // Thresholds at the edges: 0, at and above the widest shared count, and wrapped by 8-bit truncation.
        Writer w;
        w.size(3, 7, 0);
        fill(w, {{1, 2, 3, 4, 5, 6, 7}, {7, 8, 9, 10, 11, 12, 13}, {14, 15, 16, 17, 18, 19, 20}});
        w.score().size(3, 7, 48).score().size(3, 7, 49).score().size(3, 7, 255).score();
        w.size(3, 7, 256).score().size(3, 7, -1).score().size(3, 7, -256).score();
        seed("threshold-edges", w);
    }
    {   // A shared count equal to the threshold does not count; ties go to the lowest row.
        Writer w;
        w.size(3, 7, 6);
        fill(w, {{20, 21, 22, 23, 24, 25, 26}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 8}});
        w.score().size(3, 7, 5).score().size(3, 6, 5).score().size(3, 6, 6).score();
        seed("threshold-strict", w);
    }
    {   // The largest store the harness allows, partly filled, and a size folded down from the maximum.
        Writer w;
        w.size(kMaxRows, 7, 3);
        for (int i = 0; i < 40; ++i)
            w.append({i, i + 1, i + 2, (i * 7) % 50, (i * 11) % 50, (i * 13) % 50, 49 - i % 50});
        w.score().size(kMax, 7, 3).size(kMaxRows - 1, 7, 6).size(500, 7, 3).append_many(200, 90, 8).score();
        seed("largest-store", w);
    }
    {   // Stores of a few hundred generated rows: rows of distinct numbers, rows
        // with repeats, and a mixture, across several 64-row words.
        Writer w;
        w.size(300, 7, 2).append_many(256, 60, 1).append_many(44, 60, 2).score();
        w.size(200, 7, 4).append_many(200, 9, 3).score();
        w.size(450, 6, 3).append_many(130, 200, 4).append_many(70, 5, 5).append_many(250, 40, 6).score();
        w.size(129, 7, 0).append_many(129, 255, 7).score().size(129, 3, 1).score();
        seed("generated-stores", w);
    }
    {   // The filter and the store used in turn, as a host interleaves the two jobs.
        Writer w;
        w.size(2, 7, 3).load1(S{}.on(Parity).all_allowed().even(2, 0).a).append({1, 2, 3, 4, 5, 6, 7});
        w.judge({1, 2, 3, 4, 5}).score().load2(patterns(1)).append({1, 2, 3, 4, 8, 9, 10});
        w.judge({1, 2, 3, 4, 5, 6}).score().size(1, 7, 0).judge({1, 3, 5, 7, 9, 11, 13}).score();
        seed("filter-and-store-interleaved", w);
    }
    {   // Ordered combinations, as a host enumerates a system: long runs of
        // rows that share all but their last number, over several slices.
        Writer w;
        w.size_near(5, -4, 7, 3).append_combinations(316, 1, 12, 7, 0).score().score_all_ways();
        w.size(210, 6, 2).append_combinations(210, 20, 10, 6, 0).score().score_all_ways();
        w.size(120, 5, 1).append_combinations(120, 250, 10, 7, 9).score();  // numbers wrap past 255
        seed("ordered-combinations", w);
    }
    {   // Repeated rows, rows with repeats and zero rows after rows of distinct
        // numbers, so that the boundary between them falls inside a group.
        Writer w;
        w.size(300, 7, 4).append_combinations(260, 10, 15, 7, 0).append_repeated(30, {5, 5, 5, 1, 2, 3, 4});
        w.score().score_all_ways().size(300, 7, 12).score();
        w.size(64, 7, 0).append_repeated(64, {0, 0, 0, 0, 0, 0, 0}).score().size(65, 7, 48).score();
        seed("repeated-and-zero-rows", w);
    }
    // The planes in slices of a few words (the in-process harness's choice),
    // so that stores within the scoring budget cross slice boundaries: prefix
    // groups running over a boundary, the rows with repeats starting at one,
    // and one slice holding both kinds of rows. One scoring each, as the
    // budget allows.
    {
        Writer w;
        w.size(300, 7, 3).append_combinations(300, 1, 12, 7, 0).score_all_ways(4);
        seed("slices-prefix-groups", w);
    }
    {
        Writer w;
        w.size(310, 6, 2).append_combinations(270, 10, 14, 6, 0).append_repeated(40, {5, 5, 1, 2, 3, 4, 0});
        w.score_all_ways(4);
        seed("slices-repeated-rows", w);
    }
    {
        Writer w;
        w.size(300, 3, 1).append_many(256, 40, 7).append_many(44, 40, 9).score_all_ways(4);
        seed("slices-crowded-width-3", w);
    }
    {   // Store sizes on both sides of the 64-row words and the 256-row groups.
        Writer w;
        for (int delta : {-1, 0, 1}) w.size_near(1, delta, 7, 2).append_combinations(65, 3, 11, 7, 0).score();
        for (int delta : {-1, 0, 1}) w.size_near(2, delta, 6, 3).append_many(129, 60, 4).score();
        w.size_near(4, -1, 7, 3).append_combinations(255, 1, 13, 7, 0).score();
        w.size_near(4, 1, 7, 3).append_combinations(257, 1, 13, 7, 0).score();
        seed("word-group-edges", w);
    }
    // Every width with every threshold up to it, on 256 rows of distinct
    // numbers (the one-bit sums of the first group) and one with repeats (the
    // general sums); as many scorings per seed as the budget allows.
    for (int width = 1; width <= 7; ++width)
        for (int from = 0; from <= width; from += 6) {
            Writer w;
            w.size(257, width, 0).append_combinations(256, 1, 11, 7, 0).append_repeated(1, {1, 1, 2, 2, 3, 3, 4});
            for (int threshold = from; threshold <= width && threshold < from + 6; ++threshold)
                w.size(257, width, threshold).score();
            seed("width-" + std::to_string(width) + "-thresholds-from-" + std::to_string(from), w);
        }
    {   // The largest sizes, which the harness folds: sized and filled, then
        // shrunk to a store it scores.
        Writer w;
        w.size_near(68, 0, 7, 3).append_combinations(4352, 1, 16, 7, 0).size(kMaxRows, 7, 2);
        w.append_repeated(65536, {1, 2, 3, 4, 5, 6, 7}).size(600, 7, 3).score();
        seed("folded-sizes", w);
    }
    {   // Whole filter scenarios in a few bytes each: every test on with some
        // classes forbidden, the run test with every other pattern forbidden.
        Writer w;
        w.load1_compact(0x1F, 0x2EF7BDEFu, 0, 30, 0, 5, 20).load2_compact(0x5555);
        w.judge({1, 2, 3, 5, 6, 8, 9}).judge({1, 2, 3, 5, 6, 7, 9}).judge({2, 3, 4, 10, 11, 20});
        w.judge({1, 2, 4, 5, 7}).judge({1, 3, 5, 7, 9, 11, 13});
        w.load1_compact(0x10, 0, 0, 0, 0, 0, 0).load2_compact(0x2AAA).judge({1, 2, 3, 5, 6, 7, 9});
        for (int n = 5; n <= 7; ++n) w.judge_steps(n, 3, 0x1B, 3).judge_steps(n, 250, 0x0F, 9);
        seed("compact-filter", w);
    }
    {   // A host's reduction in small: two runs of ordered rows over numbers
        // they share, filled again and again with the first run a little
        // shorter, so that each filling repeats the last less some rows in
        // its middle; then the same rows once more.
        Writer w;
        for (int first = 60; first >= 48; first -= 4)
            w.size(first + 60, 6, 3).append_combinations(first, 1, 11, 6, 0).append_combinations(60, 3, 11, 6, 0).score();
        w.size(108, 6, 3).append_combinations(48, 1, 11, 6, 0).append_combinations(60, 3, 11, 6, 0).score_all_ways();
        seed("refilled-stores", w);
    }
    std::printf("wrote %d seeds to %s\n", written, dir.string().c_str());
    return 0;
}
