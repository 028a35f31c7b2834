// The byte format of a fuzz input: a sequence of export calls with their raw 32-bit arguments.
//
// An input is read call by call until its bytes run out; a call cut short
// reads zeros for its missing bytes, so every byte string is a valid input.
// One byte picks the export (its value modulo 9); each argument follows as a
// tagged value, so that a mutation of one tag byte swaps a plain number for a
// wide, negative or extreme one without disturbing the rest of the sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace brovanta::fuzz {

enum class Op : std::uint8_t {
    Size = 0,     // GetParametersOpt(row_count, numbers_per_row, match_threshold)
    Score = 1,    // Optimizacija()
    Append = 2,   // NapuniTempreducedSys(7 numbers)
    Judge7 = 3,   // dSkrati7(7 numbers)
    Judge6 = 4,   // dSkrati6(6 numbers)
    Judge5 = 5,   // dSkrati5(5 numbers)
    Load2 = 6,    // GetParameters2(15 flags)
    Load1 = 7,    // GetParameters1(56 values)
    // Up to 256 calls of NapuniTempreducedSys whose rows come from a small
    // generator: count - 1, the largest number and a seed follow as bytes.
    // Scoring paths that only large or crowded stores reach would otherwise
    // take inputs of many kilobytes.
    AppendMany = 8,
};
inline constexpr int kOps = 9;

// The rows of one AppendMany: numbers 0..largest, a repeat within a row
// likely when largest is small.
inline std::array<std::int32_t, 7> generated_row(std::uint32_t& state, std::uint8_t largest) {
    std::array<std::int32_t, 7> row{};
    for (auto& v : row) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<std::int32_t>((state >> 16) % (largest + 1u));
    }
    return row;
}

// Row counts above this are folded back into 0..kMaxRows: sizes that stress
// the allocator belong to the exhaustion tests, not to a differential run.
inline constexpr std::int32_t kMaxRows = 2048;

// Row pairs the scoring may compare in one input, summed over its scoring
// calls: one scoring of 512 rows, eight 64-row words. A call that would
// exceed it is skipped on both sides. The model compares every pair position
// by position (about 0.2 us a pair under ASan), and the fuzzer soon learns to
// score large stores again and again: a budget of one full 2048-row scoring
// let the executions fall to 70 a second.
inline constexpr std::int64_t kScoreBudget = 512 * 512;

// Values that a one-byte tag stands for: the edges of 8-bit truncation, of the
// signed range and of the row-count rules.
inline constexpr std::array<std::int32_t, 16> kSpecial = {
    0, 1, -1, -2, 7, 8, 255, 256, 257, 511, -256,
    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min() + 1,
    std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max() - 1, 65536 + 5};

// Tag byte classes (tag >> 5):
//   0..2  the next byte, 0..255
//   3     the tag's low 5 bits, 0..31
//   4     kSpecial[tag & 15]
//   5     the next two bytes as a little-endian signed 16-bit value
//   6..7  the next four bytes as a little-endian signed 32-bit value
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    bool empty() const { return p_ == end_; }

    std::uint8_t byte() { return p_ < end_ ? *p_++ : std::uint8_t{0}; }

    std::int32_t value() {
        const std::uint8_t tag = byte();
        switch (tag >> 5) {
            case 0:
            case 1:
            case 2: return byte();
            case 3: return tag & 31;
            case 4: return kSpecial[tag & 15u];
            case 5: {
                std::uint32_t v = byte();
                v |= static_cast<std::uint32_t>(byte()) << 8;
                return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
            }
            default: {
                std::uint32_t v = byte();
                v |= static_cast<std::uint32_t>(byte()) << 8;
                v |= static_cast<std::uint32_t>(byte()) << 16;
                v |= static_cast<std::uint32_t>(byte()) << 24;
                return static_cast<std::int32_t>(v);
            }
        }
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Builds inputs in the same format; the seed corpus is written with it.
class Writer {
public:
    const std::vector<std::uint8_t>& bytes() const { return out_; }

    Writer& size(std::int32_t rows, std::int32_t numbers_per_row, std::int32_t threshold) {
        op(Op::Size);
        value(rows);
        value(numbers_per_row);
        value(threshold);
        return *this;
    }
    Writer& score() {
        op(Op::Score);
        return *this;
    }
    Writer& append(const std::array<std::int32_t, 7>& row) {
        op(Op::Append);
        for (std::int32_t v : row) value(v);
        return *this;
    }
    Writer& append_many(int count, std::uint8_t largest, std::uint8_t seed) {
        op(Op::AppendMany);
        out_.push_back(static_cast<std::uint8_t>(count - 1));
        out_.push_back(largest);
        out_.push_back(seed);
        return *this;
    }
    Writer& judge(const std::vector<std::int32_t>& numbers) {
        op(numbers.size() == 7 ? Op::Judge7 : numbers.size() == 6 ? Op::Judge6 : Op::Judge5);
        for (std::int32_t v : numbers) value(v);
        return *this;
    }
    Writer& load1(const std::array<std::int32_t, 56>& a) {
        op(Op::Load1);
        for (std::int32_t v : a) value(v);
        return *this;
    }
    Writer& load2(const std::array<std::int32_t, 15>& a) {
        op(Op::Load2);
        for (std::int32_t v : a) value(v);
        return *this;
    }

private:
    void op(Op o) { out_.push_back(static_cast<std::uint8_t>(o)); }

    // The shortest form that reads back as v.
    void value(std::int32_t v) {
        if (v >= 0 && v <= 31) {
            out_.push_back(static_cast<std::uint8_t>(0x60 | v));
            return;
        }
        for (std::size_t i = 0; i < kSpecial.size(); ++i)
            if (kSpecial[i] == v) {
                out_.push_back(static_cast<std::uint8_t>(0x80 | i));
                return;
            }
        if (v >= 0 && v <= 255) {
            out_.push_back(0x00);
            out_.push_back(static_cast<std::uint8_t>(v));
            return;
        }
        const auto u = static_cast<std::uint32_t>(v);
        if (v >= -32768 && v <= 32767) {
            out_.push_back(0xA0);
            out_.push_back(static_cast<std::uint8_t>(u & 0xFFu));
            out_.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFFu));
            return;
        }
        out_.push_back(0xC0);
        for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFFu));
    }

    std::vector<std::uint8_t> out_;
};

}  // namespace brovanta::fuzz
