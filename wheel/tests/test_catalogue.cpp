// The wheel catalogue: the file read by a decoder of its own, every wheel's guarantee checked apart from the engine, the library's exports against the file, and when a run takes its wheel from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "brovanta_settings.hpp"
#include "brovanta_wheel.h"
#include "catalogue.hpp"
#include "sanitizers.hpp"

namespace {

namespace wi = brovanta::wheel::interface;

// ---- The file, read apart from the library ----------------------------------------------

// C(n, r) by the product formula, exact for what a catalogue holds.
std::uint64_t product_binomial(int n, int r) {
    if (r < 0 || r > n) return 0;
    std::uint64_t c = 1;
    for (int i = 1; i <= r; ++i) c = c * static_cast<std::uint64_t>(n - r + i) / static_cast<std::uint64_t>(i);
    return c;
}

// The same from a table for the small r the checks ask for in their inner loops.
std::uint64_t binomial(int n, int r) {
    static const auto table = [] {
        std::array<std::array<std::uint64_t, 9>, 66> t{};
        for (int a = 0; a < 66; ++a)
            for (int b = 0; b < 9; ++b) t[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = product_binomial(a, b);
        return t;
    }();
    if (n >= 0 && n < 66 && r >= 0 && r < 9) return table[static_cast<std::size_t>(n)][static_cast<std::size_t>(r)];
    return product_binomial(n, r);
}

struct Wheel {
    int line = 0;
    int k = 0, v = 0, t = 0, m = 0;
    std::size_t tickets = 0;
    std::uint64_t best = 0, moves = 0, seed = 0;
    double seconds = 0;
    std::vector<std::uint64_t> ranks;
    std::vector<std::vector<int>> positions;  // 0-based, one list a ticket, in the file's order
};

// The subset of colex rank `rank` among the k-subsets: the largest c with
// C(c, i + 1) within what is left, place by place from the top.
std::vector<int> unrank(std::uint64_t rank, int k) {
    std::vector<int> c(static_cast<std::size_t>(k));
    for (int i = k - 1; i >= 0; --i) {
        int x = i;
        while (binomial(x + 1, i + 1) <= rank) ++x;
        c[static_cast<std::size_t>(i)] = x;
        rank -= binomial(x, i + 1);
    }
    return c;
}

std::vector<std::uint8_t> from_base64(const std::string& text, std::string& fault) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    if (text.size() % 4 != 0) fault = "base64 length not a multiple of 4";
    const std::size_t end = text.find_first_of('=') == std::string::npos ? text.size() : text.find_first_of('=');
    if (text.size() - end > 2 || text.find_first_not_of('=', end) != std::string::npos) fault = "bad base64 padding";
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const std::size_t at = alphabet.find(text[i]);
        if (at == std::string::npos) fault = "a character that is not base64";
        bits = (bits << 6) | static_cast<std::uint32_t>(at & 63);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> held) & 0xff));
        }
    }
    return out;
}

// Every wheel of the text; a fault names the first line that breaks the format.
std::vector<Wheel> read_wheels(const std::string& text, std::string& fault) {
    std::vector<Wheel> wheels;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; fault.empty() && std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto fail = [&](const std::string& why) { fault = "line " + std::to_string(number) + ": " + why; };
        std::vector<std::string> f;
        for (std::size_t at = 0;;) {
            const std::size_t space = line.find(' ', at);
            f.push_back(line.substr(at, space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
        if (f.size() != 10) {
            fail("not ten fields");
            break;
        }
        for (std::size_t i = 0; i < 9; ++i)
            if (f[i].empty() || f[i].find_first_not_of(i == 6 ? "0123456789." : "0123456789") != std::string::npos)
                fail("field " + std::to_string(i + 1) + " is not a number: " + f[i]);
        if (!fault.empty()) break;
        Wheel w;
        w.line = number;
        w.k = std::stoi(f[0]);
        w.v = std::stoi(f[1]);
        w.t = std::stoi(f[2]);
        w.m = std::stoi(f[3]);
        w.tickets = static_cast<std::size_t>(std::stoull(f[4]));
        w.best = std::stoull(f[5]);
        w.seconds = std::stod(f[6]);
        w.moves = std::stoull(f[7]);
        w.seed = std::stoull(f[8]);
        if (w.k < 2 || w.k > 7 || w.v < w.k || w.v > 64 || w.t < 1 || w.t > w.m || w.t > w.k || w.m > w.v ||
            w.tickets < 1) {
            fail("a case that is no game");
            break;
        }
        if (!wheels.empty() && std::tie(wheels.back().k, wheels.back().v, wheels.back().t, wheels.back().m) >=
                                   std::tie(w.k, w.v, w.t, w.m)) {
            fail("not after the case before it");
            break;
        }
        const std::vector<std::uint8_t> bytes = from_base64(f[9], fault);
        if (!fault.empty()) {
            fail(fault);
            break;
        }
        const std::uint64_t all = binomial(w.v, w.k);
        int bits = 0;
        while ((std::uint64_t{1} << bits) < all) ++bits;  // the bit length of all - 1
        const std::size_t width = static_cast<std::size_t>(bits);
        if (bytes.size() != (w.tickets * width + 7) / 8) {
            fail("the data is not " + std::to_string(w.tickets) + " tickets long");
            break;
        }
        for (std::size_t i = 0; i < w.tickets; ++i) {
            std::uint64_t rank = 0;
            for (std::size_t b = 0; b < width; ++b) {
                const std::size_t at = i * width + b;
                rank = rank * 2 + ((bytes[at / 8] >> (7 - at % 8)) & 1u);
            }
            if (rank >= all || (!w.ranks.empty() && rank <= w.ranks.back())) {
                fail("rank " + std::to_string(rank) + " out of range or not ascending");
                break;
            }
            w.ranks.push_back(rank);
            w.positions.push_back(unrank(rank, w.k));
        }
        if (fault.empty()) wheels.push_back(std::move(w));
    }
    return fault.empty() ? wheels : std::vector<Wheel>{};
}

std::string file_text() {
    std::ifstream in(BROVANTA_CATALOGUE_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<Wheel>& file_wheels() {
    static const std::vector<Wheel> wheels = [] {
        std::string fault;
        std::vector<Wheel> w = read_wheels(file_text(), fault);
        EXPECT_EQ(fault, "") << BROVANTA_CATALOGUE_FILE;
        return w;
    }();
    return wheels;
}

// Draws of m that no ticket meets in t: the t-subsets of the tickets are
// marked, and a draw grows only by numbers that leave all its t-subsets
// unmarked (a set with a marked t-subset is met, and so is every draw it is
// part of); a set that reaches m numbers so is a draw no ticket meets.
std::uint64_t open_draws(const Wheel& w) {
    const auto index = [](const std::vector<int>& s) {  // colex rank of an ascending set
        std::uint64_t r = 0;
        for (std::size_t i = 0; i < s.size(); ++i) r += binomial(s[i], static_cast<int>(i) + 1);
        return static_cast<std::size_t>(r);
    };
    std::vector<bool> marked(static_cast<std::size_t>(binomial(w.v, w.t)));
    for (const auto& ticket : w.positions) {
        std::vector<int> pick(static_cast<std::size_t>(w.t));
        const std::function<void(int, int)> choose = [&](int from, int depth) {
            if (depth == w.t) {
                marked[index(pick)] = true;
                return;
            }
            for (int i = from; i < w.k; ++i) {
                pick[static_cast<std::size_t>(depth)] = ticket[static_cast<std::size_t>(i)];
                choose(i + 1, depth + 1);
            }
        };
        choose(0, 0);
    }
    std::uint64_t open = 0;
    std::vector<int> draw;
    std::vector<int> sub(static_cast<std::size_t>(w.t));
    // Whether a t-subset of draw + {x} holding x is marked: x with each (t-1)-subset of the draw.
    const std::function<bool(int, int, int)> met = [&](int x, int from, int depth) {
        if (depth == w.t - 1) {
            sub[static_cast<std::size_t>(w.t - 1)] = x;
            return static_cast<bool>(marked[index(sub)]);
        }
        for (int i = from; i < static_cast<int>(draw.size()); ++i) {
            sub[static_cast<std::size_t>(depth)] = draw[static_cast<std::size_t>(i)];
            if (met(x, i + 1, depth + 1)) return true;
        }
        return false;
    };
    const std::function<void(int)> grow = [&](int from) {
        if (static_cast<int>(draw.size()) == w.m) {
            ++open;
            return;
        }
        for (int x = from; x <= w.v - (w.m - static_cast<int>(draw.size())); ++x) {
            if (static_cast<int>(draw.size()) >= w.t - 1 && met(x, 0, 0)) continue;
            draw.push_back(x);
            grow(x + 1);
            draw.pop_back();
        }
    };
    grow(0);
    return open;
}

TEST(CatalogueFile, FollowsTheFormat) {
    std::string fault;
    const std::vector<Wheel> wheels = read_wheels(file_text(), fault);
    EXPECT_EQ(fault, "");
    EXPECT_FALSE(wheels.empty()) << BROVANTA_CATALOGUE_FILE << " holds no wheels";
}

TEST(CatalogueFile, EveryWheelHoldsItsGuarantee) {
    // Under the sanitizers every eighth wheel: the same code, a fraction of the time.
    const std::size_t step = kSanitized ? 8 : 1;
    const auto& wheels = file_wheels();
    for (std::size_t i = 0; i < wheels.size(); i += step) {
        const Wheel& w = wheels[i];
        EXPECT_EQ(open_draws(w), 0u) << "line " << w.line << ": " << w.k << " " << w.v << " " << w.t << "if" << w.m;
    }
}

// The check itself sees what a wheel misses, counted by hand.
TEST(CatalogueFile, TheCheckOfTheGuaranteeCountsTheDrawsMissed) {
    Wheel w;
    w.k = 3, w.v = 6, w.t = 2, w.m = 2;
    for (std::uint64_t r = 0; r < binomial(6, 3); ++r) w.positions.push_back(unrank(r, 3));
    EXPECT_EQ(open_draws(w), 0u);
    // These six triples hold every pair of 0..5 but {2, 3}.
    w.positions = {{0, 1, 2}, {0, 3, 4}, {1, 3, 5}, {2, 4, 5}, {0, 1, 5}, {1, 2, 4}};
    EXPECT_EQ(open_draws(w), 1u);
    w.positions.push_back({2, 3, 5});
    EXPECT_EQ(open_draws(w), 0u);
    // 3 if 4 by {0, 1, 2} alone: only the three draws of 4 that hold it are met.
    w.t = 3, w.m = 4;
    w.positions = {{0, 1, 2}};
    EXPECT_EQ(open_draws(w), binomial(6, 4) - 3);
    // 2 if 3: a draw of 3 is met when two of it lie in one ticket.
    w.t = 2, w.m = 3;
    w.positions = {{0, 1, 2}, {3, 4, 5}};
    EXPECT_EQ(open_draws(w), 0u);  // of any 3, two fall on one side
    w.positions = {{0, 1, 2}};
    EXPECT_EQ(open_draws(w), binomial(6, 3) - 1 - 3 * 3);  // met: {0,1,2}, and two of it with one of 3..5
}

// ---- The library's exports against the file ---------------------------------------------

TEST(CatalogueExports, GiveExactlyTheFilesWheels) {
    const auto& wheels = file_wheels();
    ASSERT_EQ(bw_catalogue_count(), static_cast<std::int32_t>(wheels.size()));
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        const Wheel& w = wheels[i];
        const auto index = static_cast<std::int32_t>(i);
        SCOPED_TRACE("line " + std::to_string(w.line));
        // In the order of enum bw_entry_value.
        const std::array<double, 9> expected = {double(w.k),       double(w.v),    double(w.t),
                                                double(w.m),       double(w.tickets), double(w.best),
                                                w.seconds,         double(w.moves),   double(w.seed)};
        for (std::int32_t which = 0; which < 9; ++which)
            EXPECT_EQ(bw_catalogue_value(index, which), expected[static_cast<std::size_t>(which)]) << "value " << which;
        std::vector<std::int32_t> numbers(w.tickets * static_cast<std::size_t>(w.k));
        ASSERT_EQ(bw_catalogue_tickets(index, 0, static_cast<std::int32_t>(w.tickets), numbers.data()), BW_OK);
        std::vector<std::int32_t> from_file;
        for (const auto& ticket : w.positions)
            for (const int p : ticket) from_file.push_back(p + 1);
        EXPECT_EQ(numbers, from_file);
        // One ticket from the middle, as a host pages through them.
        const std::size_t middle = w.tickets / 2;
        std::vector<std::int32_t> one(static_cast<std::size_t>(w.k));
        ASSERT_EQ(bw_catalogue_tickets(index, static_cast<std::int32_t>(middle), 1, one.data()), BW_OK);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), from_file.begin() + static_cast<std::ptrdiff_t>(middle * w.k)));
    }
}

TEST(CatalogueExports, RefuseWhatIsOutOfRange) {
    const std::int32_t count = bw_catalogue_count();
    EXPECT_EQ(bw_catalogue_value(-1, BW_ENTRY_TICKETS), -1);
    EXPECT_EQ(bw_catalogue_value(count, BW_ENTRY_TICKETS), -1);
    std::array<std::int32_t, 14> two{};
    EXPECT_EQ(bw_catalogue_tickets(count, 0, 1, two.data()), BW_ERR_ARGUMENT);
    EXPECT_EQ(bw_catalogue_tickets(-1, 0, 1, two.data()), BW_ERR_ARGUMENT);
    if (count == 0) return;
    const auto tickets = static_cast<std::int32_t>(bw_catalogue_value(0, BW_ENTRY_TICKETS));
    EXPECT_EQ(bw_catalogue_value(0, 9), -1);
    EXPECT_EQ(bw_catalogue_value(0, -1), -1);
    EXPECT_EQ(bw_catalogue_tickets(0, tickets, 1, two.data()), BW_ERR_ARGUMENT);
    EXPECT_EQ(bw_catalogue_tickets(0, -1, 1, two.data()), BW_ERR_ARGUMENT);
    EXPECT_EQ(bw_catalogue_tickets(0, 0, -1, two.data()), BW_ERR_ARGUMENT);
    EXPECT_EQ(bw_catalogue_tickets(0, 0, 1, nullptr), BW_ERR_ARGUMENT);
    EXPECT_EQ(bw_catalogue_tickets(0, tickets, 0, nullptr), BW_OK);  // nothing asked, nothing written
}

// ---- Runs answered from the catalogue, or not ------------------------------------------

using Request = std::unique_ptr<bw_request, decltype(&bw_request_free)>;
using Result = std::unique_ptr<bw_result, decltype(&bw_result_free)>;

// The first wheel of the file that `fits`; null for none.
// The one whose build took least, so that a run given a share of its time stays short.
const Wheel* wheel_where(const std::function<bool(const Wheel&)>& fits) {
    const Wheel* quickest = nullptr;
    for (const Wheel& w : file_wheels())
        if (fits(w) && (quickest == nullptr || w.seconds < quickest->seconds)) quickest = &w;
    return quickest;
}

// Numbers for a wheel's v positions, given to the library out of order:
// 3i + 5 for position i.
std::vector<std::int32_t> numbers_for(const Wheel& w) {
    std::vector<std::int32_t> n;
    for (int i = w.v - 1; i >= 0; --i) n.push_back(3 * i + 5);
    return n;
}

Request request_for(const Wheel& w, double seconds) {
    Request r(bw_request_create(), bw_request_free);
    const std::vector<std::int32_t> numbers = numbers_for(w);
    EXPECT_EQ(bw_set_numbers(r.get(), numbers.data(), static_cast<std::int32_t>(numbers.size())), BW_OK);
    EXPECT_EQ(bw_set_ticket_size(r.get(), w.k), BW_OK);
    EXPECT_EQ(bw_set_guarantee(r.get(), w.t, w.m), BW_OK);
    EXPECT_EQ(bw_set_seconds(r.get(), seconds), BW_OK);
    EXPECT_EQ(bw_set_group_work(r.get(), 0, 0), BW_OK);
    return r;
}

struct Outcome {
    std::int32_t status = -1;
    Result result{nullptr, bw_result_free};
    std::vector<std::int32_t> phases;
    std::string text;
    bool from_catalogue() const { return bw_result_value(result.get(), BW_VALUE_CATALOGUE) == 1; }
    std::vector<std::vector<std::int32_t>> tickets() const {
        const auto count = static_cast<std::int32_t>(bw_result_value(result.get(), BW_VALUE_TICKETS));
        const auto k = static_cast<std::size_t>(bw_result_value(result.get(), BW_VALUE_TICKET_SIZE));
        std::vector<std::vector<std::int32_t>> out;
        for (std::int32_t i = 0; i < count; ++i) {
            std::vector<std::int32_t> t(k);
            EXPECT_EQ(bw_result_tickets(result.get(), i, 1, t.data()), BW_OK);
            out.push_back(t);
        }
        return out;
    }
};

std::int32_t BW_CALL note_phase(void* user, const bw_progress* p) {
    static_cast<std::vector<std::int32_t>*>(user)->push_back(p->phase);
    return 0;
}

Outcome run(bw_request* r) {
    Outcome out;
    bw_result* raw = nullptr;
    out.status = bw_run(r, note_phase, &out.phases, &raw);
    out.result.reset(raw);
    if (raw != nullptr) {
        std::string text(static_cast<std::size_t>(bw_result_text(raw, 0, nullptr, 0)) + 1, '\0');
        text.resize(static_cast<std::size_t>(bw_result_text(raw, 0, text.data(), static_cast<std::int32_t>(text.size()))));
        out.text = text;
    }
    return out;
}

// The file's wheel on the request's numbers, the tickets in ascending order as a result gives them.
std::vector<std::vector<std::int32_t>> mapped(const Wheel& w) {
    std::vector<std::int32_t> numbers = numbers_for(w);
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& ticket : w.positions) {
        std::vector<std::int32_t> t;
        for (const int p : ticket) t.push_back(numbers[static_cast<std::size_t>(p)]);
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CatalogueRuns, NoTimeToSearchTakesTheWheelOnTheRequestsNumbers) {
    const Wheel* w = wheel_where([](const Wheel&) { return true; });
    ASSERT_NE(w, nullptr);
    const Request r = request_for(*w, 0);
    const Outcome answer = run(r.get());
    ASSERT_EQ(answer.status, BW_OK) << answer.text;
    EXPECT_TRUE(answer.from_catalogue());
    EXPECT_EQ(answer.tickets(), mapped(*w));
    EXPECT_EQ(bw_result_value(answer.result.get(), BW_VALUE_DRAWS), static_cast<double>(binomial(w->v, w->m)));
    EXPECT_EQ(bw_result_value(answer.result.get(), BW_VALUE_DRAWS_MET), static_cast<double>(binomial(w->v, w->m)));
    EXPECT_NE(bw_result_value(answer.result.get(), BW_VALUE_CHECKED), 0);
    // No search ran: the checks are all the progress tells.
    ASSERT_FALSE(answer.phases.empty());
    for (const std::int32_t phase : answer.phases) EXPECT_EQ(phase, BW_PHASE_CHECK);
    EXPECT_NE(answer.text.find("from the catalogue"), std::string::npos) << answer.text;
    EXPECT_NE(answer.text.find("with seed " + std::to_string(w->seed)), std::string::npos) << answer.text;
    EXPECT_EQ(answer.text.find("polish:"), std::string::npos) << answer.text;
}

TEST(CatalogueRuns, TheBestKnownWheelIsTakenWhateverTheTime) {
    const Wheel* w = wheel_where([](const Wheel& x) { return x.best > 0 && x.tickets <= x.best; });
    if (w == nullptr) GTEST_SKIP() << "no wheel of the best-known size in the catalogue";
    const Request r = request_for(*w, 60);
    const Outcome answer = run(r.get());
    ASSERT_EQ(answer.status, BW_OK) << answer.text;
    EXPECT_TRUE(answer.from_catalogue());
    EXPECT_EQ(answer.tickets(), mapped(*w));
    EXPECT_NE(answer.text.find("the best known"), std::string::npos) << answer.text;
    EXPECT_LT(bw_result_value(answer.result.get(), BW_VALUE_SECONDS), 60);
}

// What keeps the catalogue out: each case spoils an answerable request (no
// time to search) in one way; the search runs (with moves or time enough for
// its small game) and its wheel comes back.
struct Spoil {
    const char* name;
    std::function<bool(const Wheel&)> applies;
    std::function<void(bw_request*, const Wheel&)> apply;
};

TEST(CatalogueRuns, KeysFiltersMovesTheSwitchAndASmallBudgetSearch) {
    const auto settings_of = [](const brovanta::Settings& s) { return std::pair{s.parameters1(), s.parameters2()}; };
    const auto pass_all = settings_of(brovanta::Settings().sum_between(0, 7 * 255));
    const std::vector<Spoil> spoils = {
        {"catalogue off", [](const Wheel&) { return true; },
         [](bw_request* r, const Wheel&) { ASSERT_EQ(bw_set_catalogue(r, 0), BW_OK); }},
        {"a count of moves", [](const Wheel&) { return true; },
         [](bw_request* r, const Wheel&) { ASSERT_EQ(bw_set_moves(r, 500, 0), BW_OK); }},
        {"a key", [](const Wheel& w) { return w.m < w.v && w.t < w.k; },
         [](bw_request* r, const Wheel&) {
             const std::int32_t key = 5;
             ASSERT_EQ(bw_set_keys(r, &key, 1), BW_OK);
         }},
        {"a ticket filter", [](const Wheel& w) { return w.k >= 5; },
         [&](bw_request* r, const Wheel&) { ASSERT_EQ(bw_set_filter(r, pass_all.first.data(), pass_all.second.data()), BW_OK); }},
        {"filtered draws", [](const Wheel& w) { return w.k >= 5 && w.m >= 5 && w.m <= 7; },
         [&](bw_request* r, const Wheel&) {
             ASSERT_EQ(bw_set_filter(r, pass_all.first.data(), pass_all.second.data()), BW_OK);
             ASSERT_EQ(bw_set_filtered_draws(r, 1, nullptr, nullptr), BW_OK);
         }},
        {"a budget below the wheel", [](const Wheel& w) { return w.tickets > 1; },
         [](bw_request* r, const Wheel& w) {
             ASSERT_EQ(bw_set_budget(r, static_cast<std::int32_t>(w.tickets) - 1), BW_OK);
         }},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        // The smallest game that takes the spoil: quick to search.
        const Wheel* w = nullptr;
        for (const Wheel& x : file_wheels())
            if (s.applies(x) && (w == nullptr || binomial(x.v, x.m) < binomial(w->v, w->m))) w = &x;
        if (w == nullptr) continue;
        const Request r = request_for(*w, 0.5);
        s.apply(r.get(), *w);
        const Outcome searched = run(r.get());
        ASSERT_EQ(searched.status, BW_OK) << searched.text;
        EXPECT_FALSE(searched.from_catalogue());
        EXPECT_EQ(searched.text.find("from the catalogue"), std::string::npos) << searched.text;
        EXPECT_NE(searched.text.find("polish:"), std::string::npos) << searched.text;
        EXPECT_NE(std::find(searched.phases.begin(), searched.phases.end(), BW_PHASE_POLISH), searched.phases.end());
    }
}

TEST(CatalogueRuns, ABudgetTheWheelFitsIsAnsweredFromIt) {
    // The big-game search weighs no budget and refuses one; the catalogue's
    // wheel needs no search, so it answers there even with time to spare.
    const struct {
        const char* name;
        std::function<bool(const Wheel&)> pick;
        double seconds;
    } cases[] = {
        {"a game the counters search, no time", [](const Wheel& x) { return x.v <= 20; }, 0},
        {"a game for the big-game search, time to spare",
         [](const Wheel& x) { return x.k == 6 && x.v == 30 && x.t == 2 && x.m == 6; }, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Wheel* w = wheel_where(c.pick);
        ASSERT_NE(w, nullptr);
        const Request r = request_for(*w, c.seconds);
        ASSERT_EQ(bw_set_budget(r.get(), static_cast<std::int32_t>(w->tickets)), BW_OK);
        EXPECT_EQ(bw_validate(r.get()), BW_OK);
        const Outcome answer = run(r.get());
        ASSERT_EQ(answer.status, BW_OK) << answer.text;
        EXPECT_TRUE(answer.from_catalogue());
        EXPECT_EQ(answer.tickets(), mapped(*w));
    }
    // Below the wheel's size the catalogue cannot serve, and the big-game search still refuses.
    const Wheel* w = wheel_where(cases[1].pick);
    const Request r = request_for(*w, 600);
    ASSERT_EQ(bw_set_budget(r.get(), static_cast<std::int32_t>(w->tickets) - 1), BW_OK);
    EXPECT_EQ(bw_validate(r.get()), BW_ERR_BUDGET);
    EXPECT_EQ(run(r.get()).status, BW_ERR_BUDGET);
}

// Time is seconds x threads: half the build's seconds on two threads is as
// much as the build had, and a little more searches. The search's wheel is
// kept only when it is no larger; else the catalogue's, and the text says why.
TEST(CatalogueRuns, MoreTimeThanTheBuildHadSearchesAndKeepsTheSmallerWheel) {
    const Wheel* w = wheel_where([](const Wheel& x) { return x.seconds >= 0.1 && !(x.best > 0 && x.tickets <= x.best); });
    if (w == nullptr) GTEST_SKIP() << "no wheel below the best known with a build of 0.1 s or more";
    {
        const Request r = request_for(*w, w->seconds / 4);
        ASSERT_EQ(bw_set_threads(r.get(), 4), BW_OK);
        const Outcome answer = run(r.get());
        ASSERT_EQ(answer.status, BW_OK) << answer.text;
        EXPECT_TRUE(answer.from_catalogue()) << answer.text;
    }
    const Request r = request_for(*w, w->seconds / 2 + 0.05);
    ASSERT_EQ(bw_set_threads(r.get(), 2), BW_OK);
    const Outcome answer = run(r.get());
    ASSERT_EQ(answer.status, BW_OK) << answer.text;
    // A search ran: its lines are told, or that it found no full wheel in the time.
    EXPECT_TRUE(answer.text.find("polish:") != std::string::npos ||
                answer.text.find("no full wheel in the time") != std::string::npos)
        << answer.text;
    const std::size_t tickets = answer.tickets().size();
    EXPECT_LE(tickets, w->tickets);
    if (answer.from_catalogue()) {
        EXPECT_EQ(answer.tickets(), mapped(*w));
        EXPECT_NE(answer.text.find("from the catalogue ("), std::string::npos) << answer.text;
    } else {
        EXPECT_EQ(answer.text.find("from the catalogue"), std::string::npos) << answer.text;
        EXPECT_EQ(bw_result_value(answer.result.get(), BW_VALUE_DRAWS_MET),
                  bw_result_value(answer.result.get(), BW_VALUE_DRAWS));
    }
}

// ---- The library's reader and its rule, in this program ---------------------------------

// A line of the format written by the test's own encoder.
std::string line_of(int k, int v, int t, int m, std::vector<std::uint64_t> ranks, const std::string& tail = "0 1.5 100 7") {
    const std::uint64_t all = binomial(v, k);
    int bits = 0;
    while ((std::uint64_t{1} << bits) < all) ++bits;
    std::vector<std::uint8_t> bytes((ranks.size() * static_cast<std::size_t>(bits) + 7) / 8);
    std::size_t at = 0;
    for (const std::uint64_t r : ranks)
        for (int b = bits - 1; b >= 0; --b, ++at)
            if ((r >> b) & 1u) bytes[at / 8] = static_cast<std::uint8_t>(bytes[at / 8] | (0x80u >> (at % 8)));
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0u) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0u);
        data += alphabet[(n >> 18) & 63];
        data += alphabet[(n >> 12) & 63];
        data += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        data += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return std::to_string(k) + " " + std::to_string(v) + " " + std::to_string(t) + " " + std::to_string(m) + " " +
           std::to_string(ranks.size()) + " " + tail + " " + data;
}

// The 7 lines of the Fano plane: the pairs of 7 points, each in one line of 3.
const std::vector<std::vector<int>> kFano = {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {1, 3, 5}, {1, 4, 6}, {2, 3, 6}, {2, 4, 5}};

std::vector<std::uint64_t> ranks_of(const std::vector<std::vector<int>>& tickets) {
    std::vector<std::uint64_t> ranks;
    for (const auto& t : tickets) {
        std::uint64_t r = 0;
        for (std::size_t i = 0; i < t.size(); ++i) r += binomial(t[i], static_cast<int>(i) + 1);
        ranks.push_back(r);
    }
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

TEST(CatalogueReader, ReadsAWellFormedText) {
    const std::string text = "# a comment\n\n" + line_of(3, 7, 2, 2, ranks_of(kFano), "7 0.5 100 9") + "\n" +
                             line_of(3, 7, 2, 3, ranks_of(kFano), "0 12.25 0 18446744073709551615") + "\n";
    std::string fault = "unset";
    const wi::Catalogue c = wi::parse_catalogue(text, &fault);
    EXPECT_EQ(fault, "");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(std::tie(c[0].k, c[0].v, c[0].t, c[0].m), std::tuple(3, 7, 2, 2));
    EXPECT_EQ(c[0].best, 7u);
    EXPECT_EQ(c[0].seconds, 0.5);
    EXPECT_EQ(c[1].seconds, 12.25);
    EXPECT_EQ(c[0].moves, 100u);
    EXPECT_EQ(c[1].seed, UINT64_MAX);
    ASSERT_EQ(c[0].tickets(), kFano.size());
    std::vector<std::vector<int>> read;
    for (std::size_t i = 0; i < c[0].tickets(); ++i) read.push_back(wi::ticket_positions(c[0], i));
    std::vector<std::vector<int>> fano = kFano;
    std::sort(read.begin(), read.end());
    std::sort(fano.begin(), fano.end());
    EXPECT_EQ(read, fano);
    EXPECT_EQ(wi::find_entry(c, 3, 7, 2, 3), &c[1]);
    EXPECT_EQ(wi::find_entry(c, 3, 7, 1, 3), nullptr);
    EXPECT_EQ(wi::find_entry(c, 3, 8, 2, 2), nullptr);
}

TEST(CatalogueReader, AnyMalformedLineEmptiesTheCatalogue) {
    const std::string good = line_of(3, 7, 2, 2, ranks_of(kFano));  // 42 bits: 6 bytes, no padding
    std::string unpadded = line_of(2, 7, 1, 2, {0, 5, 14});          // 15 bits: 2 bytes, one '='
    unpadded.pop_back();
    const struct {
        const char* name;
        std::string line;
        const char* says;
    } cases[] = {
        {"nine fields", good.substr(0, good.rfind(' ')), "ten fields"},
        {"eleven fields", good + " 1", "ten fields"},
        {"two spaces", "3  7 2 2 7 0 1.5 100 7 AAAA", "ten fields"},
        {"a rank past C(v, k)", line_of(3, 7, 2, 2, {0, 35}), "beyond"},
        {"a rank twice", line_of(3, 7, 2, 2, {0, 4, 4}), "ascending"},
        {"ranks descending", line_of(3, 7, 2, 2, {5, 4}), "ascending"},
        {"two tickets fewer than the data", "3 7 2 2 5" + good.substr(good.find(" 0 1.5")), "bytes"},
        {"two tickets more than the data", "3 7 2 2 9" + good.substr(good.find(" 0 1.5")), "bytes"},
        {"a ticket more, in the padding bits", "3 7 2 2 8" + good.substr(good.find(" 0 1.5")), "ascending"},
        {"padding missing", unpadded, "multiple of 4"},
        {"not base64", good.substr(0, good.size() - 4) + "A*A=", "base64"},
        {"t above m", line_of(3, 7, 3, 2, {0}), "t is 1 to m"},
        {"t above k", line_of(3, 7, 4, 5, {0}), "t is 1 to m and to k"},
        {"m above v", line_of(3, 7, 2, 8, {0}), "m is above v"},
        {"k above v", line_of(7, 6, 2, 2, {0}), "k is above v"},
        {"k of 8", "8 9 2 2 1 0 1.5 100 7 AA==", "not a whole number up to 7"},
        {"v of 65", "3 65 2 2 1 0 1.5 100 7 AAA=", "not a whole number up to 64"},
        {"a negative seed", "3 7 2 2 1 0 1.5 100 -7 AA==", "seed"},
        {"seconds with an exponent", "3 7 2 2 1 0 1e3 100 7 AA==", "seconds"},
        {"no tickets", "3 7 2 2 0 0 1.5 100 7 ", "no tickets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = line_of(2, 7, 1, 1, {0, 5, 14}) + "\n" + c.line + "\n";
        std::string fault;
        EXPECT_TRUE(wi::parse_catalogue(text, &fault).empty()) << c.line;
        EXPECT_NE(fault.find("line 2: "), std::string::npos) << fault;
        EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
    }
    // Order of the cases: each after the one before, each once.
    const std::string first = line_of(3, 7, 2, 2, ranks_of(kFano)), second = line_of(3, 7, 2, 3, ranks_of(kFano));
    for (const std::string& text : {second + "\n" + first + "\n", first + "\n" + first + "\n"}) {
        std::string fault;
        EXPECT_TRUE(wi::parse_catalogue(text, &fault).empty());
        EXPECT_NE(fault.find("ascending order, or one twice"), std::string::npos) << fault;
    }
    // Bytes that are no text at all end as an empty catalogue too.
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 131 + 7) % 256);
    EXPECT_TRUE(wi::parse_catalogue(noise).empty());
    EXPECT_TRUE(wi::parse_catalogue("").empty());
}

TEST(CatalogueRule, WhenTheEntryAnswersAndWhenItReplacesTheSearch) {
    wi::Entry e;
    e.k = 3, e.v = 7, e.t = 2, e.m = 2, e.seconds = 4;
    e.ranks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // 10 tickets
    const wi::Asked plain{};
    const auto with = [&](const std::function<void(wi::Asked&)>& change) {
        wi::Asked a = plain;
        change(a);
        return a;
    };
    const struct {
        const char* name;
        wi::Asked asked;
        bool best_known;
        bool serves, at_once;
    } cases[] = {
        {"2 s on one thread", with([](wi::Asked& a) { a.seconds = 2; }), false, true, true},
        {"4 s, as long as the build", with([](wi::Asked& a) { a.seconds = 4; }), false, true, true},
        {"2 s on three threads", with([](wi::Asked& a) { a.seconds = 2, a.threads = 3; }), false, true, false},
        {"5 s", with([](wi::Asked& a) { a.seconds = 5; }), false, true, false},
        {"5 s, the best known", with([](wi::Asked& a) { a.seconds = 5; }), true, true, true},
        {"off", with([](wi::Asked& a) { a.catalogue_on = false; }), true, false, false},
        {"keys", with([](wi::Asked& a) { a.keys = true; }), true, false, false},
        {"a ticket filter", with([](wi::Asked& a) { a.ticket_filter = true; }), true, false, false},
        {"filtered draws", with([](wi::Asked& a) { a.draw_filter = true; }), true, false, false},
        {"moves", with([](wi::Asked& a) { a.moves_limit = true; }), true, false, false},
        {"a budget of 9", with([](wi::Asked& a) { a.budget = 9; }), true, false, false},
        {"a budget of 10", with([](wi::Asked& a) { a.budget = 10; }), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e.best = c.best_known ? 10 : 0;
        EXPECT_EQ(wi::serves(c.asked, e), c.serves);
        EXPECT_EQ(wi::answers_at_once(c.asked, e), c.at_once);
    }
    e.best = 8;  // a best known below the entry's size is no reason to skip the search
    EXPECT_FALSE(wi::answers_at_once(with([](wi::Asked& a) { a.seconds = 5; }), e));
    EXPECT_TRUE(wi::replaces(e, 11, true));
    EXPECT_FALSE(wi::replaces(e, 10, true));
    EXPECT_FALSE(wi::replaces(e, 9, true));
    EXPECT_TRUE(wi::replaces(e, 9, false));  // a wheel that misses draws gives way to one that misses none
}

}  // namespace
