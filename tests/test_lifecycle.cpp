// Load, use and unload as a host does: the zero state at load, a clean reload, exact Boolean results, independent state groups.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/arguments.hpp"
#include "support/library.hpp"

namespace {

using brovanta::Api;
using brovanta::test::Library;
using brovanta::test::Arguments;
using brovanta::test::kEverythingInRange1;
using RunFlags = std::array<std::int32_t, 15>;
using Row = std::array<std::int32_t, 7>;

constexpr Row A{1, 2, 3, 4, 5, 6, 7};
constexpr Row B{10, 11, 12, 13, 14, 15, 16};

// Every switch on, every allowed-flag 0, bounds that put every sum and span in
// range 1: nothing passes.
std::array<std::int32_t, 56> reject_everything() {
    return Arguments{}.all_switches(1).sum_bounds(kEverythingInRange1).span_bounds(kEverythingInRange1).a;
}

std::array<std::int32_t, 56> only_run_test() { return Arguments{}.run(1).a; }

RunFlags all_runs(std::int32_t v) { return brovanta::test::run_flags(v); }

const std::vector<std::vector<std::int32_t>>& combinations() {
    static const std::vector<std::vector<std::int32_t>> c = {
        {1, 2, 3, 4, 5},        {0, 0, 0, 0, 0},          {255, 200, 100, 50, 0},
        {-1, INT_MIN, INT_MAX, 256, 0x12345678},           {1, 3, 5, 7, 9, 11},
        {10, 11, 12, 13, 14, 15}, {2, 4, 6, 8, 10, 12, 14}, {1, 2, 3, 10, 11, 20, 30},
        {255, 255, 255, 255, 255, 255, 255},
    };
    return c;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Library::is_resident()) << "an earlier copy is still loaded"; }
};

TEST_F(Lifecycle, FreshLoadIsTheZeroState) {
    Library lib;
    const Api& api = lib.api();
    for (const auto& c : combinations()) EXPECT_EQ(api.judge(c), 1);
    EXPECT_EQ(api.Optimizacija(), 1);
    // Loading the run switch alone meets run flags that are still 0.
    api.load_counts_and_ranges(only_run_test());
    for (const auto& c : combinations()) EXPECT_EQ(api.judge(c), 0);
}

TEST_F(Lifecycle, ReloadStartsAgainFromZero) {
    {
        Library lib;
        const Api& api = lib.api();
        api.load_counts_and_ranges(reject_everything());
        api.load_run_patterns(all_runs(1));
        for (const auto& c : combinations()) ASSERT_EQ(api.judge(c), 0);
        api.GetParametersOpt(3, 7, 6);
        api.append(A);
        api.append(B);
        api.append(B);
        ASSERT_EQ(api.Optimizacija(), 2);
        lib.close();
        EXPECT_FALSE(Library::is_resident()) << "close() left the library mapped";
    }

    Library lib;
    const Api& api = lib.api();
    // Filter group: the rejecting settings are gone, and so are the run flags
    // that the first copy allowed.
    for (const auto& c : combinations()) EXPECT_EQ(api.judge(c), 1);
    api.load_counts_and_ranges(only_run_test());
    for (const auto& c : combinations()) EXPECT_EQ(api.judge(c), 0);

    // Store group: no rows, and an append before any sizing goes nowhere.
    EXPECT_EQ(api.Optimizacija(), 1);
    api.append(B);
    EXPECT_EQ(api.Optimizacija(), 1);
    // Sized again to three rows, the store holds zeros (A, B, B gave 2).
    api.GetParametersOpt(3, 7, 6);
    EXPECT_EQ(api.Optimizacija(), 1);
    api.append(A);
    EXPECT_EQ(api.Optimizacija(), 2);  // A, 0, 0
}

// Calls fn as a host built elsewhere does when it declares the result as an
// unsigned 32-bit value. The mismatch with the header's type is the point, so
// clang's function-type check is switched off for this one call.
template <typename Fn, typename... Args>
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
std::uint32_t call_as_foreign_host(Fn fn, Args... args) {
    return fn(args...);
}

// The tests' results read through a pointer type that returns the full
// 32-bit register: anything but exactly 0 or 1 would show.
TEST_F(Lifecycle, BooleanResultsAreExactlyZeroOrOne) {
    using Raw5 = std::uint32_t(BROVANTA_CALL*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    using Raw6 = std::uint32_t(BROVANTA_CALL*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                               std::int32_t);
    using Raw7 = std::uint32_t(BROVANTA_CALL*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                               std::int32_t, std::int32_t);
    Library lib;
    const Api& api = lib.api();
    const auto raw5 = reinterpret_cast<Raw5>(lib.symbol("dSkrati5"));
    const auto raw6 = reinterpret_cast<Raw6>(lib.symbol("dSkrati6"));
    const auto raw7 = reinterpret_cast<Raw7>(lib.symbol("dSkrati7"));
    ASSERT_NE(raw5, nullptr);
    ASSERT_NE(raw6, nullptr);
    ASSERT_NE(raw7, nullptr);

    // Parity on, odd counts of even numbers forbidden: both answers occur.
    Arguments s;
    s.parity(255);
    for (int k = 0; k <= 7; ++k) s.even(k, k % 2 == 0 ? 0x100 + 7 : 0x200);
    api.load_counts_and_ranges(s.a);
    EXPECT_EQ(call_as_foreign_host(raw5, 1, 2, 3, 4, 5), 1u);    // two even
    EXPECT_EQ(call_as_foreign_host(raw5, 1, 2, 3, 5, 7), 0u);    // one even
    EXPECT_EQ(call_as_foreign_host(raw6, 2, 3, 5, 7, 9, 11), 0u);
    EXPECT_EQ(call_as_foreign_host(raw6, 2, 4, 5, 7, 9, 11), 1u);
    EXPECT_EQ(call_as_foreign_host(raw7, 2, 4, 6, 8, 10, 12, 14), 0u);
    EXPECT_EQ(call_as_foreign_host(raw7, 2, 4, 6, 8, 10, 12, 15), 1u);
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 5), 1);
    EXPECT_EQ(api.dSkrati7(2, 4, 6, 8, 10, 12, 14), 0);

    // With every switch off, every answer is a plain 1.
    api.load_counts_and_ranges(Arguments{}.a);
    EXPECT_EQ(call_as_foreign_host(raw5, 255, 255, 255, 255, 255), 1u);
    EXPECT_EQ(call_as_foreign_host(raw6, -1, -1, -1, -1, -1, -1), 1u);
    EXPECT_EQ(call_as_foreign_host(raw7, 0, 0, 0, 0, 0, 0, 0), 1u);
}

TEST_F(Lifecycle, FilterAndStoreShareNothing) {
    Library lib;
    const Api& api = lib.api();
    // Run test on with only flag 7 (five consecutive) forbidden.
    RunFlags runs = all_runs(1);
    runs[6] = 0;
    api.load_counts_and_ranges(only_run_test());
    api.GetParametersOpt(3, 7, 6);  // the store's arguments look like settings
    api.load_run_patterns(runs);
    api.append(A);
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 6), 1);
    api.append(B);
    EXPECT_EQ(api.Optimizacija(), 1);  // A, B, 0
    api.load_counts_and_ranges(reject_everything());
    api.append(B);
    EXPECT_EQ(api.Optimizacija(), 2);  // A, B, B
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 6), 0);
    api.load_counts_and_ranges(only_run_test());
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 6), 1);
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 5), 0) << "the run flags should have survived the store calls";
    api.GetParametersOpt(-1, 0, 0);
    EXPECT_EQ(api.dSkrati5(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(api.dSkrati6(1, 2, 3, 4, 5, 7), 1);
    EXPECT_EQ(api.Optimizacija(), 1);
}

}  // namespace
