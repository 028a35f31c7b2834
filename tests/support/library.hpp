// The test programs' view of the built library: the public loader opened at the build's path, and the residence check after unload.
#pragma once

#include <cstdlib>

#include "brovanta_loader.hpp"

namespace brovanta::test {

// Where the tests find the library: the build passes its path on Linux; on
// Windows the DLL sits beside the test program and is found by name. With
// BROVANTA_TEST_SCORING set (a scoring method or kernels forced, see
// tests/CMakeLists.txt) the test build of the library is loaded instead, the
// only one that reads it.
#if defined(_WIN32)
inline const char* library_path() { return "brovanta.dll"; }
#else
inline const char* library_path() {
#if defined(BROVANTA_TESTING_LIBRARY_PATH)
    if (std::getenv("BROVANTA_TEST_SCORING") != nullptr) return BROVANTA_TESTING_LIBRARY_PATH;
#endif
    return BROVANTA_LIBRARY_PATH;
}
#endif

// The host's loader, opening the library under test by default.
class Library : public brovanta::Library {
public:
    explicit Library(const char* path = library_path()) : brovanta::Library(path) {}

    // Whether the library is still mapped into the process (after close()).
    static bool is_resident(const char* path = library_path()) {
#if defined(_WIN32)
        return GetModuleHandleA(path) != nullptr;
#else
        void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (h != nullptr) dlclose(h);
        return h != nullptr;
#endif
    }
};

}  // namespace brovanta::test
