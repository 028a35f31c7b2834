// Loads the built library as a host does (dlopen / LoadLibrary) and resolves its eight exports.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "brovanta.h"

namespace brovanta::test {

// Where the tests find the library: the build passes its path on Linux; on
// Windows the DLL sits beside the test program and is found by name.
#if defined(_WIN32)
inline const char* library_path() { return "brovanta.dll"; }
#else
inline const char* library_path() { return BROVANTA_LIBRARY_PATH; }
#endif

struct Api {
    brovanta_GetParametersOpt_fn GetParametersOpt = nullptr;
    brovanta_Optimizacija_fn Optimizacija = nullptr;
    brovanta_NapuniTempreducedSys_fn NapuniTempreducedSys = nullptr;
    brovanta_dSkrati7_fn dSkrati7 = nullptr;
    brovanta_dSkrati6_fn dSkrati6 = nullptr;
    brovanta_dSkrati5_fn dSkrati5 = nullptr;
    brovanta_GetParameters2_fn GetParameters2 = nullptr;
    brovanta_GetParameters1_fn GetParameters1 = nullptr;

    // Convenience wrappers over the long argument lists.
    void load1(const std::array<std::int32_t, 56>& a) const {
        GetParameters1(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
                       a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25],
                       a[26], a[27], a[28], a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37],
                       a[38], a[39], a[40], a[41], a[42], a[43], a[44], a[45], a[46], a[47], a[48], a[49],
                       a[50], a[51], a[52], a[53], a[54], a[55]);
    }
    void load2(const std::array<std::int32_t, 15>& a) const {
        GetParameters2(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
                       a[14]);
    }
    void append(const std::array<std::int32_t, 7>& r) const {
        NapuniTempreducedSys(r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    }
    // Judges 5, 6 or 7 numbers with the matching export.
    template <typename Container>
    std::int32_t judge(const Container& n) const {
        switch (n.size()) {
            case 5: return dSkrati5(n[0], n[1], n[2], n[3], n[4]);
            case 6: return dSkrati6(n[0], n[1], n[2], n[3], n[4], n[5]);
            case 7: return dSkrati7(n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
            default: throw std::invalid_argument("a combination has 5, 6 or 7 numbers");
        }
    }
};

// One loaded copy of the library; unloads it when destroyed.
class Library {
public:
    explicit Library(const char* path = library_path()) : path_(path) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(path);
#else
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
        if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path);
        api_.GetParametersOpt = resolve<brovanta_GetParametersOpt_fn>("GetParametersOpt");
        api_.Optimizacija = resolve<brovanta_Optimizacija_fn>("Optimizacija");
        api_.NapuniTempreducedSys = resolve<brovanta_NapuniTempreducedSys_fn>("NapuniTempreducedSys");
        api_.dSkrati7 = resolve<brovanta_dSkrati7_fn>("dSkrati7");
        api_.dSkrati6 = resolve<brovanta_dSkrati6_fn>("dSkrati6");
        api_.dSkrati5 = resolve<brovanta_dSkrati5_fn>("dSkrati5");
        api_.GetParameters2 = resolve<brovanta_GetParameters2_fn>("GetParameters2");
        api_.GetParameters1 = resolve<brovanta_GetParameters1_fn>("GetParameters1");
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { close(); }

    void close() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }

    const Api& api() const { return api_; }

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

    // Any symbol by name, for probing what the library exports.
    void* symbol(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
    template <typename Fn>
    Fn resolve(const char* name) {
        void* p = symbol(name);
        if (p == nullptr) throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<Fn>(p);
    }

    std::string path_;
    void* handle_ = nullptr;
    Api api_;
};

}  // namespace brovanta::test
