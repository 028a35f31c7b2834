// The settings loaders' raw arguments set by meaning, for tests that need values no builder makes (flags of 256 or -1, any bounds).
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace brovanta::test {

// GetParameters1's 56 arguments; everything starts at 0. Entry i - 1 is argument i.
struct Arguments {
    std::array<std::int32_t, 56> a{};

    Arguments& parity(std::int32_t v) { return at(0, v); }
    Arguments& sum(std::int32_t v) { return at(1, v); }
    Arguments& highlow(std::int32_t v) { return at(2, v); }
    Arguments& span(std::int32_t v) { return at(3, v); }
    Arguments& run(std::int32_t v) { return at(4, v); }
    // Switch `test` (0 parity, 1 sum, 2 high/low, 3 span, 4 run).
    Arguments& test_switch(int test, std::int32_t v) { return at(test, v); }
    Arguments& all_switches(std::int32_t v) {
        for (int t = 0; t < 5; ++t) at(t, v);
        return *this;
    }
    Arguments& reserved(int i, std::int32_t v) { return at(4 + i, v); }
    Arguments& even(int k, std::int32_t v) { return at(9 + k, v); }
    Arguments& sum_flag(int r, std::int32_t v) { return at(16 + r, v); }
    Arguments& sum_bound(int i, std::int32_t v) { return at(24 + i, v); }
    Arguments& low(int k, std::int32_t v) { return at(32 + k, v); }
    Arguments& span_flag(int r, std::int32_t v) { return at(39 + r, v); }
    Arguments& span_bound(int i, std::int32_t v) { return at(47 + i, v); }
    Arguments& limit(std::int32_t v) { return at(55, v); }

    Arguments& all_even(std::int32_t v) {
        for (int k = 0; k <= 7; ++k) even(k, v);
        return *this;
    }
    Arguments& all_low(std::int32_t v) {
        for (int k = 0; k <= 7; ++k) low(k, v);
        return *this;
    }
    Arguments& all_sum_flags(std::int32_t v) {
        for (int r = 1; r <= 7; ++r) sum_flag(r, v);
        return *this;
    }
    Arguments& all_span_flags(std::int32_t v) {
        for (int r = 1; r <= 7; ++r) span_flag(r, v);
        return *this;
    }
    Arguments& sum_bounds(const std::array<std::int32_t, 8>& b) {
        for (int i = 0; i < 8; ++i) sum_bound(i, b[static_cast<std::size_t>(i)]);
        return *this;
    }
    Arguments& span_bounds(const std::array<std::int32_t, 8>& b) {
        for (int i = 0; i < 8; ++i) span_bound(i, b[static_cast<std::size_t>(i)]);
        return *this;
    }

private:
    Arguments& at(int index, std::int32_t v) {
        a[static_cast<std::size_t>(index)] = v;
        return *this;
    }
};

// GetParameters2's 15 flags, all set to v.
inline std::array<std::int32_t, 15> run_flags(std::int32_t v) {
    std::array<std::int32_t, 15> f{};
    f.fill(v);
    return f;
}

// Bounds whose range 1 holds every value: a test on them rejects everything
// when range 1 is forbidden.
constexpr std::array<std::int32_t, 8> kEverythingInRange1{INT_MIN, INT_MAX, INT_MAX, INT_MAX,
                                                          INT_MAX, INT_MAX, INT_MAX, INT_MAX};

}  // namespace brovanta::test
