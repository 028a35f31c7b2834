// The test build's scoring switches: a method, kernels, a counting-memory cap, the groups' way or a missing feature forced.
//
// Only the brovanta_testing library, which the test suite loads, reads them
// (BROVANTA_TESTING_SWITCHES, test_switches.cpp); in the release library they
// are a constant with nothing forced, and the code that asks folds away.
#pragma once

#include <cstdint>
#include <optional>

#include "reduce/cost_model.hpp"
#include "reduce/cpu_features.hpp"

namespace brovanta::reduce {

struct TestSwitches {
    std::optional<ScoringMethod> method;  // the method of every score()
    std::optional<Kernels> kernels;       // the kernels of every score(); always available
    std::int64_t counter_bytes = 0;       // a cap on the linear method's counting memory; 0: none
    std::uint32_t hidden_features = 0;    // processor features (cpu_features.hpp) to act as if missing
    bool multisets = false;               // the groups meet each other by their sub-multisets wherever those fit
};

#if BROVANTA_TESTING_SWITCHES
// BROVANTA_TEST_SCORING, read on the first call and kept. An unknown word,
// or kernels forced that this processor (as the switches present it) cannot
// run, ends the process with a line on the error stream: a test run must run
// what it names or fail.
const TestSwitches& test_switches() noexcept;
#else
constexpr TestSwitches test_switches() noexcept { return {}; }
#endif

}  // namespace brovanta::reduce
