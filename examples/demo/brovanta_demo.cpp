// brovanta-demo: the demonstration host: a filter report over every combination and a greedily reduced wheel.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "brovanta.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Text is appended piece by piece: GCC 12 misreports operator+ on strings at -O3.
void put(std::string& s, const char* text) { s.append(text); }
void put(std::string& s, const std::string& text) { s.append(text); }
template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>>
void put(std::string& s, I value) {
    s.append(std::to_string(value));
}
template <typename... Parts>
std::string str(const Parts&... parts) {
    std::string s;
    (put(s, parts), ...);
    return s;
}

// Bad input: reported as one line naming the option, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kUsage =
    "usage: brovanta-demo [options]\n"
    "\n"
    "Filter report: every combination of k from 1..n judged by the library, per test and all together.\n"
    "  --n N                          numbers 1..N (default 49, at most 255)\n"
    "  --k K                          numbers per combination and per ticket: 5, 6 or 7 (default 6)\n"
    "  --even-count-between LO HI     default: k/2-1 to (k+1)/2+1 (2 to 4 for six numbers)\n"
    "  --even-counts-only C,C,...     allow exactly these even counts\n"
    "  --sum-between LO HI            default: k(n+1)/3 to 2k(n+1)/3 (100 to 200 for 6 of 49)\n"
    "  --sum-at-least LO | --sum-at-most HI | --sum-not-between LO HI\n"
    "  --low-count-between LIMIT LO HI  LO to HI numbers not above LIMIT (default n/2, as the even counts)\n"
    "  --span-at-least LO             last minus first number (default 2(n+1)/5: 20 for 49)\n"
    "  --span-between LO HI | --span-at-most HI | --span-not-between LO HI\n"
    "  --longest-run-at-most L        no run of L+1 or more consecutive numbers (default 3)\n"
    "  --no-even-count --no-sum --no-low-count --no-span --no-runs   leave a test out\n"
    "  --output FILE                  write the combinations that pass every test, one per line\n"
    "  --no-filter                    skip the filter report\n"
    "\n"
    "Reduced system: tickets of k numbers from the chosen numbers, at least T hits whenever\n"
    "k of the chosen numbers are drawn.\n"
    "  --wheel-numbers LIST           the chosen numbers, e.g. 1-10 or 3,7,12-18 (default 1-10)\n"
    "  --hits T                       the guarantee T, 1 to k (default 4)\n"
    "  --no-wheel                     skip the reduced system\n"
    "\n"
    "Whole game: every combination that passes the filter, scored once as one system.\n"
    "  --whole-game                   score it (threshold T-1, T from --hits) and print the time\n"
    "\n"
    "  --library PATH                 the library to load (default: beside this program)\n"
    "  --help                         this text\n";

// ---- Command line -----------------------------------------------------------------

std::int64_t parse_integer(const std::string& option, const char* text) {
    if (text == nullptr) throw UsageError(str(option, ": a value is missing"));
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw UsageError(str(option, ": '", text, "' is not a whole number"));
    return v;
}

// "1-10", "3,7,12-18".
std::vector<int> parse_number_list(const std::string& option, const char* text) {
    if (text == nullptr) throw UsageError(str(option, ": a value is missing"));
    std::vector<int> out;
    std::string s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find('-', 1);
        const auto whole = [&](const std::string& t) { return parse_integer(option, t.c_str()); };
        const std::int64_t lo = whole(dash == std::string::npos ? item : item.substr(0, dash));
        const std::int64_t hi = dash == std::string::npos ? lo : whole(item.substr(dash + 1));
        if (lo > hi) throw UsageError(str(option, ": '", item, "' runs backwards"));
        if (lo < 0 || hi > 255) throw UsageError(str(option, ": numbers are 0 to 255, '", item, "' is not"));
        for (std::int64_t v = lo; v <= hi; ++v) out.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// One test of the filter: off, its default, or what the command line said.
struct TestChoice {
    const char* name;
    bool on = true;
    std::string words;                       // the setting as printed
    std::function<void(brovanta::Settings&)> apply;  // switches only this test on
};

struct Options {
    int n = 49, k = 6;
    std::optional<std::function<void(brovanta::Settings&)>> even, sum, low, span;
    std::optional<int> longest_run;
    std::string even_words, sum_words, low_words, span_words;
    bool even_off = false, sum_off = false, low_off = false, span_off = false, runs_off = false;
    std::string output;
    bool filter = true, wheel = true, whole_game = false;
    std::vector<int> wheel_numbers;
    int hits = 4;
    std::string library;
};

std::string range_words(const char* how, std::int64_t a, std::int64_t b = 0) {
    const std::string what(how);
    if (what == "between") return str("between ", a, " and ", b);
    if (what == "not-between") return str("not between ", a, " and ", b);
    if (what == "at-least") return str("at least ", a);
    return str("at most ", a);
}

Options parse(int argc, char** argv) {
    Options o;
    bool wheel_numbers_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const auto integer = [&]() { return parse_integer(opt, value()); };
        // Runs a builder on a scratch Settings so a bad value is reported now, under its option.
        const auto check = [&](const std::function<void(brovanta::Settings&)>& f) {
            try {
                brovanta::Settings scratch;
                f(scratch);
            } catch (const std::exception& e) {
                std::string why = e.what();
                if (why.rfind("brovanta: ", 0) == 0) why = why.substr(10);
                throw UsageError(str(opt, ": ", why));
            }
            return f;
        };
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (opt == "--n") {
            o.n = static_cast<int>(integer());
        } else if (opt == "--k") {
            o.k = static_cast<int>(integer());
        } else if (opt == "--even-count-between") {
            const auto lo = static_cast<int>(integer()), hi = static_cast<int>(integer());
            o.even = check([lo, hi](brovanta::Settings& s) { s.even_count_between(lo, hi); });
            o.even_words = str("between ", lo, " and ", hi);
        } else if (opt == "--even-counts-only") {
            const auto list = parse_number_list(opt, value());
            o.even = check([list](brovanta::Settings& s) { s.even_counts_only(list); });
            o.even_words = "only";
            for (int c : list) o.even_words += str(" ", c);
        } else if (opt == "--sum-between" || opt == "--sum-not-between" || opt == "--span-between" ||
                   opt == "--span-not-between") {
            const auto lo = static_cast<std::int32_t>(integer()), hi = static_cast<std::int32_t>(integer());
            const bool sum = opt.rfind("--sum", 0) == 0, outside = opt.find("not") != std::string::npos;
            auto f = check([=](brovanta::Settings& s) {
                if (sum) outside ? (void)s.sum_not_between(lo, hi) : (void)s.sum_between(lo, hi);
                else outside ? (void)s.span_not_between(lo, hi) : (void)s.span_between(lo, hi);
            });
            (sum ? o.sum : o.span) = f;
            (sum ? o.sum_words : o.span_words) = range_words(outside ? "not-between" : "between", lo, hi);
        } else if (opt == "--sum-at-least" || opt == "--sum-at-most" || opt == "--span-at-least" ||
                   opt == "--span-at-most") {
            const auto v = static_cast<std::int32_t>(integer());
            const bool sum = opt.rfind("--sum", 0) == 0, least = opt.find("least") != std::string::npos;
            auto f = check([=](brovanta::Settings& s) {
                if (sum) least ? (void)s.sum_at_least(v) : (void)s.sum_at_most(v);
                else least ? (void)s.span_at_least(v) : (void)s.span_at_most(v);
            });
            (sum ? o.sum : o.span) = f;
            (sum ? o.sum_words : o.span_words) = range_words(least ? "at-least" : "at-most", v);
        } else if (opt == "--low-count-between") {
            const auto limit = static_cast<std::int32_t>(integer());
            const auto lo = static_cast<int>(integer()), hi = static_cast<int>(integer());
            o.low = check([=](brovanta::Settings& s) { s.low_count_between(limit, lo, hi); });
            o.low_words = str(lo, " to ", hi, " numbers up to ", limit);
        } else if (opt == "--longest-run-at-most") {
            const auto l = static_cast<int>(integer());
            if (l < 1) throw UsageError(str(opt, ": a run is at least 1 long, not ", l));
            o.longest_run = l;
        } else if (opt == "--no-even-count") {
            o.even_off = true;
        } else if (opt == "--no-sum") {
            o.sum_off = true;
        } else if (opt == "--no-low-count") {
            o.low_off = true;
        } else if (opt == "--no-span") {
            o.span_off = true;
        } else if (opt == "--no-runs") {
            o.runs_off = true;
        } else if (opt == "--output") {
            const char* v = value();
            if (v == nullptr || *v == '\0') throw UsageError(str(opt, ": a file name is missing"));
            o.output = v;
        } else if (opt == "--no-filter") {
            o.filter = false;
        } else if (opt == "--no-wheel") {
            o.wheel = false;
        } else if (opt == "--whole-game") {
            o.whole_game = true;
        } else if (opt == "--wheel-numbers") {
            o.wheel_numbers = parse_number_list(opt, value());
            wheel_numbers_given = true;
        } else if (opt == "--hits") {
            o.hits = static_cast<int>(integer());
        } else if (opt == "--library") {
            const char* v = value();
            if (v == nullptr || *v == '\0') throw UsageError(str(opt, ": a path is missing"));
            o.library = v;
        } else {
            throw UsageError(str(opt, ": unknown option (see --help)"));
        }
    }
    if (o.k < 5 || o.k > 7) throw UsageError(str("--k: must be 5, 6 or 7, not ", o.k));
    if (o.n > 255) throw UsageError(str("--n: at most 255 (numbers are 8-bit), not ", o.n));
    if (o.n < o.k) throw UsageError(str("--n: ", o.n, " is below k = ", o.k));
    if (o.hits < 1 || o.hits > o.k)
        throw UsageError(str("--hits: must be 1 to k = ", o.k, ", not ", o.hits));
    if (!wheel_numbers_given)
        for (int v = 1; v <= 10; ++v) o.wheel_numbers.push_back(v);
    if (o.wheel) {
        for (int v : o.wheel_numbers)
            if (v < 1 || v > o.n)
                throw UsageError(str("--wheel-numbers: ", v, " is not one of the numbers 1 to n = ", o.n));
        if (static_cast<int>(o.wheel_numbers.size()) < o.k)
            throw UsageError(str("--wheel-numbers: ", o.wheel_numbers.size(), " numbers cannot fill a ticket of k = ", o.k));
    }
    return o;
}

// The tests in report order, each with its default filled in from n and k.
std::vector<TestChoice> tests_of(const Options& o) {
    const int n = o.n, k = o.k;
    const int count_lo = k / 2 - 1, count_hi = (k + 1) / 2 + 1;
    const std::int32_t sum_lo = k * (n + 1) / 3, sum_hi = 2 * k * (n + 1) / 3;
    const std::int32_t half = n / 2, span_lo = 2 * (n + 1) / 5;
    const int run = o.longest_run.value_or(3);

    std::vector<TestChoice> t(5);
    t[0].name = "even count";
    t[0].on = !o.even_off;
    t[0].apply = o.even.value_or([=](brovanta::Settings& s) { s.even_count_between(count_lo, count_hi); });
    t[0].words = o.even ? o.even_words : range_words("between", count_lo, count_hi);
    t[1].name = "sum";
    t[1].on = !o.sum_off;
    t[1].apply = o.sum.value_or([=](brovanta::Settings& s) { s.sum_between(sum_lo, sum_hi); });
    t[1].words = o.sum ? o.sum_words : range_words("between", sum_lo, sum_hi);
    t[2].name = "high/low";
    t[2].on = !o.low_off;
    t[2].apply = o.low.value_or([=](brovanta::Settings& s) { s.low_count_between(half, count_lo, count_hi); });
    t[2].words = o.low ? o.low_words
                       : str(count_lo, " to ", count_hi, " numbers up to ", half);
    t[3].name = "span";
    t[3].on = !o.span_off;
    t[3].apply = o.span.value_or([=](brovanta::Settings& s) { s.span_at_least(span_lo); });
    t[3].words = o.span ? o.span_words : range_words("at-least", span_lo);
    t[4].name = "runs";
    t[4].on = !o.runs_off;
    t[4].apply = [=](brovanta::Settings& s) { s.longest_run_at_most(k, run); };
    t[4].words = str("longest run at most ", run);
    return t;
}

// ---- Output helpers --------------------------------------------------------------

std::string grouped(std::uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// "0.95 s", or "1.234 ms" for short times.
std::string duration_text(double seconds) {
    char text[32];
    if (seconds >= 1.0) std::snprintf(text, sizeof text, "%.2f s", seconds);
    else std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// A progress bar on standard error, drawn only when it is a terminal.
class Progress {
public:
    Progress(std::uint64_t total, bool shown) : total_(total), shown_(shown && total > 0) {}
    void update(std::uint64_t done) {
        if (!shown_) return;
        const int width = 40;
        const int filled = static_cast<int>(static_cast<double>(done) / static_cast<double>(total_) * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r  [%s] %5.1f %%", bar.c_str(), 100.0 * static_cast<double>(done) / static_cast<double>(total_));
        std::fflush(stderr);
    }
    void finish() {
        if (!shown_) return;
        std::fprintf(stderr, "\r%60s\r", "");
        std::fflush(stderr);
    }

private:
    std::uint64_t total_;
    bool shown_;
};

std::uint64_t choose(int n, int k) {
    std::uint64_t c = 1;
    for (int i = 1; i <= k; ++i) c = c * static_cast<std::uint64_t>(n - k + i) / static_cast<std::uint64_t>(i);
    return c;
}

// ---- Filter report --------------------------------------------------------------

// Buffered writer of combinations, one per line.
class LineWriter {
public:
    explicit LineWriter(std::FILE* f) : file_(f) { buffer_.reserve(1 << 16); }
    template <std::size_t K>
    void write(const std::array<std::int32_t, K>& c) {
        char digits[4];
        for (std::size_t i = 0; i < K; ++i) {
            if (i > 0) buffer_.push_back(' ');
            int v = c[i], len = 0;
            do {
                digits[len++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v > 0);
            while (len > 0) buffer_.push_back(digits[--len]);
        }
        buffer_.push_back('\n');
        if (buffer_.size() >= (1 << 16) - 64) flush();
    }
    void flush() {
        if (!buffer_.empty()) ok_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() && ok_;
        buffer_.clear();
    }
    bool ok() const { return ok_; }

private:
    std::FILE* file_;
    std::string buffer_;
    bool ok_ = true;
};

template <std::size_t K>
bool call(const brovanta::Api& api, const std::array<std::int32_t, K>& c) {
    if constexpr (K == 5) return api.dSkrati5(c[0], c[1], c[2], c[3], c[4]) != 0;
    else if constexpr (K == 6) return api.dSkrati6(c[0], c[1], c[2], c[3], c[4], c[5]) != 0;
    else return api.dSkrati7(c[0], c[1], c[2], c[3], c[4], c[5], c[6]) != 0;
}

// Counts the combinations of K from 1..n that the loaded settings keep.
// `done` carries the progress across passes.
template <std::size_t K>
std::uint64_t enumerate(const brovanta::Api& api, int n, Progress& progress, std::uint64_t& done, LineWriter* out) {
    std::array<std::int32_t, K> c{};
    for (std::size_t i = 0; i < K; ++i) c[i] = static_cast<std::int32_t>(i + 1);
    std::uint64_t kept = 0, since = 0;
    for (;;) {
        if (call<K>(api, c)) {
            ++kept;
            if (out != nullptr) out->write<K>(c);
        }
        if (++since == (1u << 20)) {
            done += since;
            since = 0;
            progress.update(done);
        }
        // Next combination in lexicographic order.
        std::size_t i = K;
        while (i > 0 && c[i - 1] == n - static_cast<std::int32_t>(K - i)) --i;
        if (i == 0) break;
        ++c[i - 1];
        for (std::size_t j = i; j < K; ++j) c[j] = c[j - 1] + 1;
    }
    done += since;
    return kept;
}

std::uint64_t enumerate_k(int k, const brovanta::Api& api, int n, Progress& p, std::uint64_t& done, LineWriter* out) {
    switch (k) {
        case 5: return enumerate<5>(api, n, p, done, out);
        case 6: return enumerate<6>(api, n, p, done, out);
        default: return enumerate<7>(api, n, p, done, out);
    }
}

int filter_report(brovanta::Library& lib, const Options& o) {
    const auto tests = tests_of(o);
    const std::uint64_t total = choose(o.n, o.k);
    int on = 0;
    for (const auto& t : tests) on += t.on;
    const int passes = on + 1;

    std::printf("1. Filter report: every combination of %d from the numbers 1 to %d, %s in all\n\n", o.k, o.n,
                grouped(total).c_str());
    std::printf("   %-12s %-30s %15s %9s\n", "test", "setting", "kept", "share");

    std::FILE* file = nullptr;
    if (!o.output.empty()) {
        file = std::fopen(o.output.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "brovanta-demo: --output: cannot write '%s': %s\n", o.output.c_str(), std::strerror(errno));
            return 1;
        }
    }
    Progress progress(total * static_cast<std::uint64_t>(passes), stderr_is_terminal());
    std::uint64_t done = 0;
    const auto start = Clock::now();
    brovanta::Settings all;
    for (const auto& t : tests) {
        if (!t.on) {
            std::printf("   %-12s %-30s %15s %9s\n", t.name, "off", "", "");
            continue;
        }
        brovanta::Settings alone;
        t.apply(alone);
        t.apply(all);
        lib.load(alone);
        const std::uint64_t kept = enumerate_k(o.k, lib.api(), o.n, progress, done, nullptr);
        progress.finish();
        std::printf("   %-12s %-30s %15s %7.2f %%\n", t.name, t.words.c_str(), grouped(kept).c_str(),
                    100.0 * static_cast<double>(kept) / static_cast<double>(total));
        std::fflush(stdout);
    }
    lib.load(all);
    LineWriter writer(file);
    const std::uint64_t kept = enumerate_k(o.k, lib.api(), o.n, progress, done, file != nullptr ? &writer : nullptr);
    const double elapsed = seconds_since(start);
    progress.finish();
    const std::string label = on == 0 ? std::string("no test on") : str("all ", on, " together");
    std::printf("   %-43s %15s %7.2f %%\n\n", label.c_str(), grouped(kept).c_str(),
                100.0 * static_cast<double>(kept) / static_cast<double>(total));
    std::printf("   judged %s combinations in %s: %.1f million per second\n", grouped(done).c_str(),
                duration_text(elapsed).c_str(), elapsed > 0 ? static_cast<double>(done) / elapsed / 1e6 : 0.0);
    if (file != nullptr) {
        writer.flush();
        const bool ok = writer.ok() && std::fclose(file) == 0;
        if (!ok) {
            std::fprintf(stderr, "brovanta-demo: --output: writing '%s' failed\n", o.output.c_str());
            return 1;
        }
        std::printf("   wrote the %s kept combinations to %s\n", grouped(kept).c_str(), o.output.c_str());
    }
    std::printf("\n");
    return 0;
}

// ---- Reduced system -------------------------------------------------------------

using Draw = std::vector<int>;

std::vector<Draw> subsets(const std::vector<int>& pool, int k) {
    std::vector<Draw> out;
    std::vector<std::size_t> idx(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    const std::size_t m = pool.size();
    for (;;) {
        Draw d;
        for (std::size_t i : idx) d.push_back(pool[i]);
        out.push_back(std::move(d));
        std::size_t i = idx.size();
        while (i > 0 && idx[i - 1] == m - idx.size() + i - 1) --i;
        if (i == 0) return out;
        ++idx[i - 1];
        for (std::size_t j = i; j < idx.size(); ++j) idx[j] = idx[j - 1] + 1;
    }
}

int hits(const Draw& a, const Draw& b) {
    int h = 0;
    for (int x : a) h += std::count(b.begin(), b.end(), x) > 0;
    return h;
}

int reduced_system(brovanta::Library& lib, const Options& o) {
    // Every greedy step scores all remaining draws against each other, which
    // is quadratic in their number; past this the demo would take minutes.
    constexpr std::uint64_t kMaxDraws = 20000;
    const int k = o.k, t = o.hits;
    const std::uint64_t draws = choose(static_cast<int>(o.wheel_numbers.size()), k);
    if (draws > kMaxDraws) {
        std::fprintf(stderr, "brovanta-demo: --wheel-numbers: %zu numbers give %s draws of %d, more than the %s this demo handles\n",
                     o.wheel_numbers.size(), grouped(draws).c_str(), k, grouped(kMaxDraws).c_str());
        return 2;
    }
    std::string chosen;
    for (int v : o.wheel_numbers) chosen += str(" ", v);
    std::printf("2. Reduced system: tickets of %d from the %zu numbers%s,\n", k, o.wheel_numbers.size(), chosen.c_str());
    std::printf("   at least %d hits whenever %d of them are drawn\n\n", t, k);

    const auto start = Clock::now();
    std::vector<Draw> open = subsets(o.wheel_numbers, k);
    std::vector<Draw> tickets;
    while (!open.empty()) {
        // The store holds the draws not yet covered; the row that shares at
        // least t numbers with the most of them is the next ticket.
        const std::int32_t best = lib.best_row(open, k, t - 1);
        const Draw ticket = open[static_cast<std::size_t>(best - 1)];
        tickets.push_back(ticket);
        open.erase(std::remove_if(open.begin(), open.end(), [&](const Draw& d) { return hits(d, ticket) >= t; }),
                   open.end());
    }
    const double built = seconds_since(start);

    for (std::size_t i = 0; i < tickets.size(); ++i) {
        std::printf("   %3zu:", i + 1);
        for (int v : tickets[i]) std::printf(" %3d", v);
        std::printf("\n");
    }
    std::printf("\n   %zu tickets, built in %s (%zu scoring calls)\n", tickets.size(), duration_text(built).c_str(),
                tickets.size());

    // The guarantee, checked afresh over every possible draw.
    const auto check_start = Clock::now();
    std::uint64_t failed = 0, checked = 0;
    int weakest = k;
    for (const Draw& d : subsets(o.wheel_numbers, k)) {
        int best = 0;
        for (const Draw& ticket : tickets) best = std::max(best, hits(d, ticket));
        weakest = std::min(weakest, best);
        failed += best < t;
        ++checked;
    }
    std::printf("   guarantee check over all %s draws of %d from the %zu numbers: %s, the weakest draw meets a ticket in %d numbers (%s)\n",
                grouped(checked).c_str(), k, o.wheel_numbers.size(), failed == 0 ? "passed" : "FAILED", weakest,
                duration_text(seconds_since(check_start)).c_str());
    if (failed != 0) std::printf("   %s draws have fewer than %d hits\n", grouped(failed).c_str(), t);
    return failed == 0 ? 0 : 1;
}

// ---- Whole game -------------------------------------------------------------------

// Calls keep(c) for every combination of K from 1..n that the loaded settings keep.
template <std::size_t K, typename Keep>
void each_kept(const brovanta::Api& api, int n, Keep&& keep) {
    std::array<std::int32_t, K> c{};
    for (std::size_t i = 0; i < K; ++i) c[i] = static_cast<std::int32_t>(i + 1);
    for (;;) {
        if (call<K>(api, c)) keep(c);
        std::size_t i = K;
        while (i > 0 && c[i - 1] == n - static_cast<std::int32_t>(K - i)) --i;
        if (i == 0) return;
        ++c[i - 1];
        for (std::size_t j = i; j < K; ++j) c[j] = c[j - 1] + 1;
    }
}

template <std::size_t K>
int whole_game_of(brovanta::Library& lib, const Options& o) {
    const auto& api = lib.api();
    brovanta::Settings all;
    for (const auto& t : tests_of(o))
        if (t.on) t.apply(all);
    lib.load(all);
    const auto start = Clock::now();
    std::int64_t rows = 0;
    each_kept<K>(api, o.n, [&](const auto&) { ++rows; });
    if (rows > INT32_MAX) throw UsageError("--whole-game: more combinations pass than a store holds");
    api.GetParametersOpt(static_cast<std::int32_t>(rows), static_cast<std::int32_t>(K), o.hits - 1);
    each_kept<K>(api, o.n, [&](const std::array<std::int32_t, K>& c) {
        std::array<std::int32_t, 7> r{};
        std::copy(c.begin(), c.end(), r.begin());
        api.NapuniTempreducedSys(r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    });
    const double filled = seconds_since(start);
    const auto scoring = Clock::now();
    const std::int32_t best = api.Optimizacija();
    const double scored = seconds_since(scoring);
    std::printf("3. Whole game: the %s combinations of %zu from 1 to %d that pass the filter, as one system\n\n",
                grouped(static_cast<std::uint64_t>(rows)).c_str(), K, o.n);
    std::printf("   judged and stored in %s; one scoring call (at least %d shared numbers) in %s: best row %ld\n\n",
                duration_text(filled).c_str(), o.hits, duration_text(scored).c_str(), static_cast<long>(best));
    api.GetParametersOpt(-1, static_cast<std::int32_t>(K), 0);  // the store's memory back
    return 0;
}

int whole_game(brovanta::Library& lib, const Options& o) {
    switch (o.k) {
        case 5: return whole_game_of<5>(lib, o);
        case 6: return whole_game_of<6>(lib, o);
        default: return whole_game_of<7>(lib, o);
    }
}

// The library beside this program, else the one this program was built with.
std::string find_library() {
    std::string dir;
#if defined(_WIN32)
    char self[4096];
    const DWORD len = GetModuleFileNameA(nullptr, self, sizeof self);
    if (len > 0 && len < sizeof self) dir.assign(self, len);
    const std::size_t slash = dir.find_last_of("\\/");
#else
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len > 0) dir.assign(self, static_cast<std::size_t>(len));
    const std::size_t slash = dir.find_last_of('/');
#endif
    if (slash != std::string::npos) {
        const std::string beside = str(dir.substr(0, slash + 1), brovanta::default_library_name());
        if (std::FILE* f = std::fopen(beside.c_str(), "rb")) {
            std::fclose(f);
            return beside;
        }
    }
    return BROVANTA_DEMO_LIBRARY;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        brovanta::Library lib(o.library.empty() ? find_library() : o.library);
        std::printf("brovanta-demo, library %s\n\n", lib.path().c_str());
        int status = 0;
        if (o.filter) status = filter_report(lib, o);
        if (status == 0 && o.wheel) status = reduced_system(lib, o);
        if (status == 0 && o.whole_game) status = whole_game(lib, o);
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "brovanta-demo: %s\n", e.what());
        return 2;
    } catch (const brovanta::LoadError& e) {
        std::fprintf(stderr, "brovanta-demo: --library: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brovanta-demo: %s\n", e.what());
        return 1;
    }
}
