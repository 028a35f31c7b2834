// The dlopen harness: every input loads the built library afresh and must leave nothing mapped after unloading it.
#include "harness.hpp"
#include "support/library.hpp"

namespace brovanta::fuzz {

void run_one(const std::uint8_t* data, std::size_t size) {
    {
        test::Library library;
        run_calls(library.api(), data, size, nullptr);
    }
    if (test::Library::is_resident()) fail(0, "the library is still mapped after it was unloaded");
}

}  // namespace brovanta::fuzz
