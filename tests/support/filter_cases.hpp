// The hand-worked filter cases of tests/data/filter_cases.txt, which the Python tests read too, parsed for the C++ tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace brovanta::test {

struct RangeBuilderCase {
    std::string name;
    std::vector<std::array<std::int32_t, 2>> allowed;  // closed intervals lo..hi
    std::array<std::int32_t, 8> bounds;
    std::array<int, 7> flags;  // ranges 1..7
};

struct FilterCases {
    // patterns[size - 5][number - 1]: the run lengths of that pattern, longest first.
    std::array<std::vector<std::vector<int>>, 3> patterns;
    std::vector<RangeBuilderCase> ranges;
    std::array<std::int32_t, 56> typical{};
    std::array<std::array<std::int32_t, 15>, 3> no_run_of_four{};  // [size - 5]

    const std::vector<std::vector<int>>& patterns_of(int size) const {
        return patterns.at(static_cast<std::size_t>(size - 5));
    }
};

namespace detail {

inline std::int32_t parse_value(const std::string& token) {
    if (token == "MIN") return std::numeric_limits<std::int32_t>::min();
    if (token == "MAX") return std::numeric_limits<std::int32_t>::max();
    std::size_t used = 0;
    const long long v = std::stoll(token, &used);
    if (used != token.size()) throw std::runtime_error("filter cases: not a number: " + token);
    return static_cast<std::int32_t>(v);
}

template <std::size_t N>
std::array<std::int32_t, N> parse_values(std::istream& in) {
    std::array<std::int32_t, N> out{};
    std::string token;
    for (auto& v : out) {
        if (!(in >> token)) throw std::runtime_error("filter cases: a line has too few values");
        v = parse_value(token);
    }
    if (in >> token) throw std::runtime_error("filter cases: a line has too many values");
    return out;
}

inline std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream s(text);
    std::string field;
    while (std::getline(s, field, '|')) fields.push_back(field);
    return fields;
}

inline FilterCases parse_filter_cases(const char* path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error(std::string("cannot read the filter cases at ") + path);
    FilterCases cases;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#') continue;
        if (kind == "pattern") {
            int size = 0, number = 0, length = 0;
            in >> size >> number;
            auto& list = cases.patterns.at(static_cast<std::size_t>(size - 5));
            if (number != static_cast<int>(list.size()) + 1) throw std::runtime_error("filter cases: patterns out of order");
            list.emplace_back();
            while (in >> length) list.back().push_back(length);
        } else if (kind == "range") {
            std::string rest;
            std::getline(in, rest);
            const auto fields = split_fields(rest);
            if (fields.size() != 4) throw std::runtime_error("filter cases: a range line needs four fields: " + line);
            RangeBuilderCase c;
            std::istringstream intervals(fields[0]);
            std::string interval;
            while (intervals >> interval) {
                if (interval == "-") continue;
                const auto dots = interval.find("..");
                c.allowed.push_back({parse_value(interval.substr(0, dots)), parse_value(interval.substr(dots + 2))});
            }
            std::istringstream bounds(fields[1]), flags(fields[2]);
            c.bounds = parse_values<8>(bounds);
            const auto f = parse_values<7>(flags);
            for (std::size_t r = 0; r < 7; ++r) c.flags[r] = f[r];
            c.name = fields[3].substr(fields[3].find_first_not_of(' '));
            cases.ranges.push_back(c);
        } else if (kind == "typical") {
            cases.typical = parse_values<56>(in);
        } else if (kind == "no_run_of_four") {
            int size = 0;
            in >> size;
            cases.no_run_of_four.at(static_cast<std::size_t>(size - 5)) = parse_values<15>(in);
        } else {
            throw std::runtime_error("filter cases: unknown line: " + line);
        }
    }
    return cases;
}

}  // namespace detail

// The cases, read once from the file the build names.
inline const FilterCases& filter_cases() {
    static const FilterCases cases = detail::parse_filter_cases(BROVANTA_FILTER_CASES);
    return cases;
}

}  // namespace brovanta::test
