// Host for ASan builds: a sizing that ASan's allocator refuses must end the process with the library's message.
//
// Under ASan no RLIMIT_AS can be set (the shadow memory alone exceeds it), so
// the refusal comes from ASan itself: with allocator_may_return_null it hands
// the library a null pointer for a request above max_allocation_size_mb, as
// an exhausted allocator would.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/library.hpp"

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

using brovanta::test::Library;

TEST(AsanExhaustion, TheLargestSizingEndsTheProcessWithTheMessage) {
    EXPECT_DEATH(
        {
            Library library;
            library.api().GetParametersOpt(std::numeric_limits<std::int32_t>::max(), 7, 2);
        },
        "brovanta: out of memory: cannot size the row store for 2147483647 rows");
}

TEST(AsanExhaustion, ARequestJustAboveTheLimitEndsTheProcessToo) {
    // 1024 MiB of rows at 8 bytes each, plus one slot.
    EXPECT_DEATH(
        {
            Library library;
            library.api().GetParametersOpt(134217728, 7, 2);
        },
        "brovanta: out of memory: cannot size the row store for 134217728 rows");
}

TEST(AsanExhaustion, ASmallSizingUnderTheSameLimitSucceeds) {
    Library library;
    const auto& api = library.api();
    api.GetParametersOpt(1000, 7, 6);
    api.NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 7);
    // Row 1 matches only itself; the 999 rows of zeros match each other.
    EXPECT_EQ(api.Optimizacija(), 2);
}

}  // namespace
