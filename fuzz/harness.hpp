// The differential run of one fuzz input: the library, through its eight exports, against the reference model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reference/model.hpp"
#include "brovanta_loader.hpp"

namespace brovanta::fuzz {

// A second opinion on every scoring, from a harness that sees more of the
// library than its exports do.
class ScoringCheck {
public:
    virtual ~ScoringCheck() = default;
    // Called after Optimizacija() returned `index` for the store that `model`
    // mirrors; model.cover_counts holds the model's counts of the rows listed
    // in `modelled` (every row, some or none; see kModelRows). `all_ways`:
    // the input asked for every other way of scoring, not just one.
    virtual void check(int call, const model::Store& model, const std::vector<std::int32_t>& modelled,
                       std::int32_t index, bool all_ways) = 0;
    // Called before the scoring of a ScoreAllWays with the byte that follows
    // it, which a harness that reaches into the store may use to choose the
    // slices of the planes (see Op::ScoreAllWays).
    virtual void choose_slices(std::uint8_t) {}
};

// Sends every call that the input encodes to `api` and to a fresh model and
// compares the answers; `extra`, if given, checks every scoring as well.
void run_calls(const brovanta::Api& api, const std::uint8_t* data, std::size_t size, ScoringCheck* extra);

// One input through the harness this program is built with: the library
// loaded and unloaded around it (load_unload.cpp), or compiled in and reset
// (in_process.cpp).
void run_one(const std::uint8_t* data, std::size_t size);

// A finding: describes it on stderr and ends the process, so that the fuzzer
// keeps the input.
[[noreturn]] void fail(int call, const std::string& what);

}  // namespace brovanta::fuzz
