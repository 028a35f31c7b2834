// The overlap kernels in plain C++: four 64-bit words per step, popcounts by shifts and masks.
#include <cstdint>

#include "reduce/bitslice.hpp"

namespace brovanta::reduce::scoring {
namespace {

struct Lanes {
    std::uint64_t w[kGroupWords];
};

inline Lanes operator&(const Lanes& a, const Lanes& b) {
    Lanes r;
    for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = a.w[i] & b.w[i];
    return r;
}
inline Lanes operator|(const Lanes& a, const Lanes& b) {
    Lanes r;
    for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = a.w[i] | b.w[i];
    return r;
}
inline Lanes operator^(const Lanes& a, const Lanes& b) {
    Lanes r;
    for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = a.w[i] ^ b.w[i];
    return r;
}
inline Lanes operator~(const Lanes& a) {
    Lanes r;
    for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = ~a.w[i];
    return r;
}

struct PortableOps {
    using V = Lanes;
    static V load(const std::uint64_t* p) {
        Lanes r;
        for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = p[i];
        return r;
    }
    static V zero() { return Lanes{}; }
    static V ones() {
        Lanes r;
        for (std::size_t i = 0; i < kGroupWords; ++i) r.w[i] = ~std::uint64_t{0};
        return r;
    }

    // Bytewise popcounts (at most 8 per byte) summed for up to 31 steps before
    // the bytes could overflow, then folded into the total.
    class Tally {
    public:
        void add(const V& m) {
            for (std::size_t i = 0; i < kGroupWords; ++i) {
                std::uint64_t x = m.w[i];
                x = x - ((x >> 1) & 0x5555555555555555u);
                x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
                bytes_[i] += (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
            }
            if (++pending_ == 31) flush();
        }
        std::int64_t total() {
            flush();
            return total_;
        }

    private:
        void flush() {
            for (std::size_t i = 0; i < kGroupWords; ++i) {
                const std::uint64_t b = bytes_[i];
                const std::uint64_t halves = (b & 0x00FF00FF00FF00FFu) + ((b >> 8) & 0x00FF00FF00FF00FFu);
                total_ += static_cast<std::int64_t>((halves * 0x0001000100010001u) >> 48);
                bytes_[i] = 0;
            }
            pending_ = 0;
        }
        std::uint64_t bytes_[kGroupWords] = {};
        std::int64_t total_ = 0;
        int pending_ = 0;
    };
};

}  // namespace

void score_portable(const Job& job) noexcept { run_job<PortableOps>(job); }

}  // namespace brovanta::reduce::scoring
