// Where the fatal sizing line is shown: a message box exactly when the standard error handle leads nowhere.
//
// The choice is a plain function of the handle and its file type, so it is
// compiled in from the library's source and checked on every platform; the
// line itself is checked by the exhaustion tests, which read it from stderr.
#include <gtest/gtest.h>

#include <cstdint>

#include "reduce/fatal.hpp"

namespace {

struct Case {
    const char* what;
    std::uintptr_t handle;
    std::uint32_t file_type;  // GetFileType: 0 unknown, 1 disk, 2 character, 3 pipe
    bool usable;
};

constexpr std::uintptr_t kInvalid = ~std::uintptr_t{0};

TEST(FatalChoice, AMessageBoxExactlyWhenTheErrorStreamLeadsNowhere) {
    const Case cases[] = {
        {"GUI host, no handle at all", 0, 0, false},
        {"INVALID_HANDLE_VALUE", kInvalid, 0, false},
        {"a handle GetFileType does not know (closed)", 0x44, 0, false},
        {"a console", 0x44, 2, true},
        {"redirected to a file", 0x44, 1, true},
        {"redirected to a pipe (CTest, a shell)", 0x44, 3, true},
        // A type alone says nothing when the handle is a placeholder.
        {"null handle with a type", 0, 2, false},
        {"invalid handle with a type", kInvalid, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brovanta::reduce::error_stream_usable(c.handle, c.file_type), c.usable) << c.what;
}

}  // namespace
