// The differential run of one fuzz input: the built library against the reference model.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brovanta::fuzz {

// Loads the library afresh, sends every call that the input encodes to it and
// to a fresh model, and unloads it again. Ends the process with a description
// on stderr at the first answer that differs, or if the library is still
// mapped after it was unloaded (a later load would not start from zero).
void run_one(const std::uint8_t* data, std::size_t size);

}  // namespace brovanta::fuzz
