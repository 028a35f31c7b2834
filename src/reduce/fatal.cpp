// Presenting the fatal sizing error: the error stream everywhere, a message box for Windows hosts without one.
#include "reduce/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace brovanta::reduce {

bool error_stream_usable(std::uintptr_t handle, std::uint32_t file_type) noexcept {
    constexpr std::uintptr_t kInvalidHandle = ~std::uintptr_t{0};
    constexpr std::uint32_t kUnknownFileType = 0;
    return handle != 0 && handle != kInvalidHandle && file_type != kUnknownFileType;
}

namespace {

#if defined(_WIN32)
bool has_error_stream() noexcept {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    // GetFileType answers FILE_TYPE_UNKNOWN for a null or invalid handle too.
    return error_stream_usable(reinterpret_cast<std::uintptr_t>(handle), GetFileType(handle));
}

// user32 is loaded here, at the moment it is needed, so that the DLL imports
// nothing but KERNEL32 and the C runtime and a host that never meets the
// error never maps the windowing DLL because of it.
void show_message_box(const char* text) noexcept {
    const HMODULE user32 = LoadLibraryA("user32.dll");
    if (user32 == nullptr) return;
    using MessageBoxFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
    const auto message_box =
        reinterpret_cast<MessageBoxFn>(reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxA")));
    if (message_box != nullptr)
        message_box(nullptr, text, "brovanta", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}
#endif

}  // namespace

[[noreturn]] void fail_sizing(std::int32_t row_count) noexcept {
    // The host cannot be handed a partly sized store and no export reports
    // errors, so the process ends here, naming the library and the size asked for.
    char text[96];
    std::snprintf(text, sizeof text, "brovanta: out of memory: cannot size the row store for %ld rows",
                  static_cast<long>(row_count));
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
#if defined(_WIN32)
    if (!has_error_stream()) {
        OutputDebugStringA(text);
        show_message_box(text);
    }
#endif
    std::abort();
}

}  // namespace brovanta::reduce
