// Reading BROVANTA_TEST_SCORING for the test build of the library, refusing what it cannot honour.
//
// The words, separated by commas: "planes" or "linear" for the method,
// "portable" or "avx2" for the kernels, "counters=<bytes>" for a cap on the
// linear method's counting memory (4096 at least), so that small stores
// reach its multi-pass and table-splitting paths, and "no-avx2" to act as a
// processor without AVX2, so that a test can see a forced avx2 refused.
#include "reduce/test_switches.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brovanta::reduce {
namespace {

[[noreturn]] void refuse(std::string_view word, const char* why) noexcept {
    std::fprintf(stderr, "brovanta: BROVANTA_TEST_SCORING: %.*s: %s\n", static_cast<int>(word.size()), word.data(),
                 why);
    std::fflush(stderr);
    std::abort();
}

// Digits only, so that a typing slip is not read as some other cap.
bool parse_bytes(std::string_view text, std::int64_t& bytes) noexcept {
    if (text.empty() || text.size() > 15) return false;
    bytes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        bytes = bytes * 10 + (c - '0');
    }
    return true;
}

TestSwitches parse(std::string_view text) noexcept {
    TestSwitches s;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        constexpr std::string_view kCounters = "counters=";
        std::int64_t bytes = 0;
        if (word.empty()) continue;
        if (word == "planes") {
            s.method = ScoringMethod::planes;
        } else if (word == "linear") {
            s.method = ScoringMethod::linear;
        } else if (word == "portable") {
            s.kernels = Kernels::portable;
        } else if (word == "avx2") {
            s.kernels = Kernels::avx2;
        } else if (word == "multisets") {
            s.multisets = true;
        } else if (word == "no-avx2") {
            s.hidden_features |= kFeatureAvx2;
        } else if (word.starts_with(kCounters) && parse_bytes(word.substr(kCounters.size()), bytes)) {
            s.counter_bytes = std::max<std::int64_t>(bytes, 4096);
        } else {
            refuse(word, "unknown word (known: planes, linear, portable, avx2, no-avx2, multisets, counters=<bytes>)");
        }
    }
    if (s.kernels == Kernels::avx2 && (detect_cpu_features() & ~s.hidden_features & kFeatureAvx2) == 0)
        refuse("avx2", "kernels that this processor or build cannot run");
    return s;
}

}  // namespace

const TestSwitches& test_switches() noexcept {
    static const TestSwitches parsed = [] {
        const char* text = std::getenv("BROVANTA_TEST_SCORING");
        return parse(text != nullptr ? std::string_view{text} : std::string_view{});
    }();
    return parsed;
}

}  // namespace brovanta::reduce
