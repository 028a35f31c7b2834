// The library's one fatal error: a row store that cannot be sized ends the process with one line.
#pragma once

#include <cstdint>

namespace brovanta::reduce {

// Writes "brovanta: out of memory: cannot size the row store for N rows" to
// the error stream and aborts. On Windows, a process without a usable error
// stream (a GUI host) also gets the line in a message box and in the debugger's
// output, since it would otherwise end without a trace.
[[noreturn]] void fail_sizing(std::int32_t row_count) noexcept;

// Whether the standard error handle leads anywhere a user could read the line:
// the handle is neither null nor INVALID_HANDLE_VALUE and GetFileType knows it
// (file_type is not FILE_TYPE_UNKNOWN, 0). Plain values, so that the choice is
// testable on every platform.
bool error_stream_usable(std::uintptr_t handle, std::uint32_t file_type) noexcept;

}  // namespace brovanta::reduce
