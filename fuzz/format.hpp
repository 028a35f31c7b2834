// The byte format of a fuzz input: a sequence of export calls with their raw 32-bit arguments.
//
// An input is read call by call until its bytes run out; a call cut short
// reads zeros for its missing bytes, so every byte string is a valid input.
// One byte picks the export (its value modulo kOps); each argument follows as a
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
    // Stores of thousands of rows from a few bytes. Each count is two bytes,
    // little-endian, plus one; appends past the end of the store stop after
    // the first one that finds no room.
    //   AppendCombinations: count, first, range, k, pad (see Combinations)
    //   AppendRepeated: count, then one row of seven values, appended count times
    AppendCombinations = 9,
    AppendRepeated = 10,
    // GetParametersOpt with 64 * b + d rows (b a byte, d a signed byte), so
    // that sizes just below and above the 64-row words, the 256-row groups and
    // the scoring's slices are one mutation away; width and threshold follow.
    SizeNearGroup = 11,
    // Optimizacija, which the in-process harness follows by every other way
    // of scoring (a plain Score by one of them, in turn). The byte after it
    // chooses, in the in-process harness, the slices in which the planes are
    // scored from then on: 0 the store's own choice, else 4 * (1 + b % 4)
    // words (see slice_words), so that stores within the scoring budget
    // cross slice boundaries; the dlopen harness reads and ignores it.
    ScoreAllWays = 12,
    // The two settings loads in a few bytes, so that a whole filter scenario
    // (settings, patterns and the combinations judged) fits a short input.
    //   Load1Compact: a byte of switches (bit t for test t + 1), four bytes of
    //     allowed-flags (see compact_settings), then the sum bounds as a base
    //     value and a signed step byte, the span bounds the same way, and the limit
    //   Load2Compact: two bytes, bit p - 1 allowing run pattern p
    Load1Compact = 13,
    Load2Compact = 14,
    // dSkrati5/6/7 of an ascending combination given by its steps, as a host
    // generates them, so that every run pattern is a byte away: a byte for the
    // size (5 + b % 3), the first number, a byte whose bit i makes number
    // i + 2 follow number i + 1 directly, and the gap (2 + b % 8) of every
    // other step (see stepped_combination).
    JudgeSteps = 15,
};
inline constexpr int kOps = 16;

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

// The rows of one AppendCombinations: the k-number combinations of the
// numbers first, first + 1, ..., first + range - 1 (wrapping at 256; range is
// at least k) in lexicographic order, the last number moving fastest, as a
// host that enumerates a system appends them; positions k + 1 to 7 hold pad.
// After the last combination the sequence starts over.
class Combinations {
public:
    Combinations(std::uint8_t first, int range, int k, std::uint8_t pad)
        : first_(first), range_(range < k ? k : range), k_(k), pad_(pad) {
        restart();
    }

    // Out of line, in format.cpp, compiled without comparison tracing.
    std::array<std::int32_t, 7> next();

private:
    void restart();

    int first_, range_, k_, pad_;
    std::array<int, 7> index_{};
};

// The 56 arguments that a Load1Compact stands for (a[i - 1] is argument i):
// flags bit 0..7 the even counts 0..7, bits 8..14 the sum ranges 1..7, bits
// 15..22 the low counts 0..7, bits 23..29 the span ranges 1..7; bound i of
// each range test is base + i * step; the reserved flags stay 0.
inline std::array<std::int32_t, 56> compact_settings(std::uint8_t switches, std::uint32_t flags,
                                                     std::int32_t sum_base, int sum_step, std::int32_t span_base,
                                                     int span_step, std::int32_t limit) {
    std::array<std::int32_t, 56> a{};
    const auto bit = [](std::uint32_t bits, int i) { return static_cast<std::int32_t>((bits >> i) & 1u); };
    for (int t = 0; t < 5; ++t) a[t] = bit(switches, t);
    for (int k = 0; k <= 7; ++k) a[9 + k] = bit(flags, k);
    for (int r = 1; r <= 7; ++r) a[16 + r] = bit(flags, 7 + r);
    for (int k = 0; k <= 7; ++k) a[32 + k] = bit(flags, 15 + k);
    for (int r = 1; r <= 7; ++r) a[39 + r] = bit(flags, 22 + r);
    // Bounds wrap as 32-bit values would: the loader takes any order.
    const auto bound = [](std::int32_t base, int step, int i) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                         static_cast<std::uint32_t>(step * i));
    };
    for (int i = 0; i <= 7; ++i) a[24 + i] = bound(sum_base, sum_step, i);
    for (int i = 0; i <= 7; ++i) a[47 + i] = bound(span_base, span_step, i);
    a[55] = limit;
    return a;
}

inline std::array<std::int32_t, 15> compact_patterns(std::uint32_t allowed) {
    std::array<std::int32_t, 15> a{};
    for (int p = 1; p <= 15; ++p) a[p - 1] = static_cast<std::int32_t>((allowed >> (p - 1)) & 1u);
    return a;
}

// The numbers of a JudgeSteps: n numbers from `first` up, step i + 1 when
// bit i of `runs` is set and `gap` otherwise (numbers past 255 are passed as
// they are; the library reads their low 8 bits).
inline std::vector<std::int32_t> stepped_combination(int n, std::int32_t first, unsigned runs, int gap) {
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(n));
    numbers[0] = first;
    for (int i = 1; i < n; ++i)
        numbers[static_cast<std::size_t>(i)] = numbers[static_cast<std::size_t>(i - 1)] + (((runs >> (i - 1)) & 1u) != 0 ? 1 : gap);
    return numbers;
}

// The slice width, in words, that a ScoreAllWays byte chooses (0: the
// store's own, which puts a store within the scoring budget in one slice).
inline std::size_t slice_words(std::uint8_t byte) {
    return byte == 0 ? 0 : 4 * (1 + byte % 4u);
}

// Row counts above this are folded back into 0..kMaxRows: sizes that stress
// the allocator belong to the exhaustion tests, not to a differential run.
// It lies above the first slice boundary of the scoring, which comes after
// 64 words (4,096 rows) when many numbers are in use.
inline constexpr std::int32_t kMaxRows = 4352;

// Row pairs that one input may have scored, summed over its scoring calls: a
// store of 320 rows, five 64-row words, past the first 256-row group, so with
// the boundary between the rows of distinct numbers and the others and, in
// slices of 4 words, a slice boundary. A call beyond it is skipped on both
// sides. Larger stores are sized, filled and released but not scored: every
// scoring rebuilds the bit planes, and inputs that score large stores soon
// fill the corpus; at a budget of 640 rows the in-process fuzzer ran at half
// the speed, and at one 2,048-row scoring the dlopen one at 70 a second.
inline constexpr std::int64_t kScoreBudget = 320 * 320;

// The model counts every row of a store of up to kModelRows rows and picks
// the best row; of a larger store it counts kSampledRows rows spread over it
// (each costs RowCount pairs), which a fault in a word, a group or a slice
// shows in as surely as in all of them. kModelBudget caps the model's pairs
// per input; scorings beyond it go unchecked by the model.
inline constexpr std::int32_t kModelRows = 128;
inline constexpr std::int32_t kSampledRows = 24;
inline constexpr std::int64_t kModelBudget = 64 * 1024;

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

    // Little-endian unsigned bytes.
    std::uint32_t bits(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }

    // Two bytes, little-endian, plus one: 1..65536.
    std::int32_t count16() {
        const std::int32_t low = byte();
        return low + 256 * byte() + 1;
    }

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
    Writer& append_combinations(int count, std::uint8_t first, std::uint8_t range, int k, std::uint8_t pad) {
        op(Op::AppendCombinations);
        count16(count);
        out_.push_back(first);
        out_.push_back(range);
        out_.push_back(static_cast<std::uint8_t>(k - 1));
        out_.push_back(pad);
        return *this;
    }
    Writer& append_repeated(int count, const std::array<std::int32_t, 7>& row) {
        op(Op::AppendRepeated);
        count16(count);
        for (std::int32_t v : row) value(v);
        return *this;
    }
    // 64 * words + delta rows.
    Writer& size_near(std::uint8_t words, int delta, std::int32_t numbers_per_row, std::int32_t threshold) {  // delta -128..127
        op(Op::SizeNearGroup);
        out_.push_back(words);
        out_.push_back(static_cast<std::uint8_t>(delta & 0xFF));
        value(numbers_per_row);
        value(threshold);
        return *this;
    }
    // words: 0 for the store's own slices, else 4, 8, 12 or 16, written as
    // the smallest nonzero byte that slice_words() reads back as it.
    Writer& score_all_ways(int words = 0) {
        op(Op::ScoreAllWays);
        out_.push_back(static_cast<std::uint8_t>(words == 0 ? 0 : 4 + (words / 4 - 1) % 4));
        return *this;
    }
    Writer& load1_compact(std::uint8_t switches, std::uint32_t flags, std::int32_t sum_base, int sum_step,
                          std::int32_t span_base, int span_step, std::int32_t limit) {
        op(Op::Load1Compact);
        out_.push_back(switches);
        for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>((flags >> shift) & 0xFFu));
        value(sum_base);
        out_.push_back(static_cast<std::uint8_t>(sum_step & 0xFF));
        value(span_base);
        out_.push_back(static_cast<std::uint8_t>(span_step & 0xFF));
        value(limit);
        return *this;
    }
    Writer& load2_compact(std::uint16_t allowed) {
        op(Op::Load2Compact);
        out_.push_back(static_cast<std::uint8_t>(allowed & 0xFFu));
        out_.push_back(static_cast<std::uint8_t>(allowed >> 8));
        return *this;
    }
    Writer& judge_steps(int n, std::uint8_t first, std::uint8_t runs, int gap) {
        op(Op::JudgeSteps);
        out_.push_back(static_cast<std::uint8_t>(n - 5));
        out_.push_back(first);
        out_.push_back(runs);
        out_.push_back(static_cast<std::uint8_t>(gap - 2));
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
    void count16(int count) {
        const auto c = static_cast<std::uint32_t>(count - 1);
        out_.push_back(static_cast<std::uint8_t>(c & 0xFFu));
        out_.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFFu));
    }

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
