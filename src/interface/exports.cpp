// The eight exports and the module state they share.
#define BROVANTA_BUILDING 1
#include "brovanta.h"

#include <array>
#include <cstdint>

#include "filter/judge.hpp"
#include "filter/settings.hpp"
#include "reduce/store.hpp"

#if defined(BROVANTA_FUZZING)
#include <memory>

#include "interface/fuzzing.hpp"
#endif

namespace {

using brovanta::filter::FilterSettings;

// The module state: constant-initialised to zero, so no constructor runs at
// load. Loading still runs one piece of start-up code: it registers the store's
// destructor, which releases the rows when the library is unloaded.
constinit FilterSettings g_settings{};
constinit brovanta::reduce::RowStore g_store{};

constexpr std::uint8_t number(std::int32_t argument) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(argument) & 0xFFu);
}

// The filter takes the raw 32-bit arguments and uses their low 8 bits.
template <int N, typename... Args>
std::int32_t judge(Args... arguments) noexcept {
    const std::array<std::uint32_t, N> v{static_cast<std::uint32_t>(arguments)...};
    return brovanta::filter::passes<N>(g_settings, v) ? 1 : 0;
}

}  // namespace

extern "C" {

BROVANTA_API void BROVANTA_CALL GetParametersOpt(std::int32_t row_count, std::int32_t numbers_per_row,
                                                 std::int32_t match_threshold) {
    g_store.size(row_count, numbers_per_row, number(match_threshold));
}

BROVANTA_API std::int32_t BROVANTA_CALL Optimizacija(void) { return g_store.score(); }

BROVANTA_API void BROVANTA_CALL NapuniTempreducedSys(std::int32_t n1, std::int32_t n2, std::int32_t n3,
                                                     std::int32_t n4, std::int32_t n5, std::int32_t n6,
                                                     std::int32_t n7) {
    g_store.append({number(n1), number(n2), number(n3), number(n4), number(n5), number(n6), number(n7)});
}

BROVANTA_API std::int32_t BROVANTA_CALL dSkrati7(std::int32_t n1, std::int32_t n2, std::int32_t n3,
                                                 std::int32_t n4, std::int32_t n5, std::int32_t n6,
                                                 std::int32_t n7) {
    return judge<7>(n1, n2, n3, n4, n5, n6, n7);
}

BROVANTA_API std::int32_t BROVANTA_CALL dSkrati6(std::int32_t n1, std::int32_t n2, std::int32_t n3,
                                                 std::int32_t n4, std::int32_t n5, std::int32_t n6) {
    return judge<6>(n1, n2, n3, n4, n5, n6);
}

BROVANTA_API std::int32_t BROVANTA_CALL dSkrati5(std::int32_t n1, std::int32_t n2, std::int32_t n3,
                                                 std::int32_t n4, std::int32_t n5) {
    return judge<5>(n1, n2, n3, n4, n5);
}

BROVANTA_API void BROVANTA_CALL GetParameters2(std::int32_t p1, std::int32_t p2, std::int32_t p3,
                                               std::int32_t p4, std::int32_t p5, std::int32_t p6,
                                               std::int32_t p7, std::int32_t p8, std::int32_t p9,
                                               std::int32_t p10, std::int32_t p11, std::int32_t p12,
                                               std::int32_t p13, std::int32_t p14, std::int32_t p15) {
    brovanta::filter::load_run_patterns(
        g_settings, {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15});
}

BROVANTA_API void BROVANTA_CALL GetParameters1(
    std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5, std::int32_t a6,
    std::int32_t a7, std::int32_t a8, std::int32_t a9, std::int32_t a10, std::int32_t a11, std::int32_t a12,
    std::int32_t a13, std::int32_t a14, std::int32_t a15, std::int32_t a16, std::int32_t a17,
    std::int32_t a18, std::int32_t a19, std::int32_t a20, std::int32_t a21, std::int32_t a22,
    std::int32_t a23, std::int32_t a24, std::int32_t a25, std::int32_t a26, std::int32_t a27,
    std::int32_t a28, std::int32_t a29, std::int32_t a30, std::int32_t a31, std::int32_t a32,
    std::int32_t a33, std::int32_t a34, std::int32_t a35, std::int32_t a36, std::int32_t a37,
    std::int32_t a38, std::int32_t a39, std::int32_t a40, std::int32_t a41, std::int32_t a42,
    std::int32_t a43, std::int32_t a44, std::int32_t a45, std::int32_t a46, std::int32_t a47,
    std::int32_t a48, std::int32_t a49, std::int32_t a50, std::int32_t a51, std::int32_t a52,
    std::int32_t a53, std::int32_t a54, std::int32_t a55, std::int32_t a56) {
    brovanta::filter::load_counts_and_ranges(
        g_settings, {a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12, a13, a14,
                     a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28,
                     a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39, a40, a41, a42,
                     a43, a44, a45, a46, a47, a48, a49, a50, a51, a52, a53, a54, a55, a56});
}

}  // extern "C"

#if defined(BROVANTA_FUZZING)
// Fuzzing builds compile the library into the fuzzer, which cannot unload it
// between inputs; this puts the module state back to what a fresh load finds.
void brovanta::interface::reset_for_fuzzing() noexcept {
    g_settings = FilterSettings{};
    std::destroy_at(&g_store);
    std::construct_at(&g_store);
}

brovanta::reduce::RowStore& brovanta::interface::store_for_fuzzing() noexcept { return g_store; }
#endif
