// Tests of the wheel engine: guarantees against a plain count, key numbers, filtered and budget wheels, bad requests, the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include "brovanta.hpp"
#include "brovanta/wheel.hpp"
#include "groups.hpp"
#include "requests.hpp"
#include "orbit_cover.hpp"
#include "polish.hpp"
#include "progress.hpp"
#include "space.hpp"
#include "subsets.hpp"
#include "schedule.hpp"
#include "starts.hpp"

namespace {

namespace wh = brovanta::wheel;
using wh::Combination;

// Every h-subset of `from`, in lexicographic order, by the plainest means.
std::vector<Combination> all_subsets(const std::vector<int>& from, int h) {
    std::vector<Combination> out;
    std::vector<bool> pick(from.size(), false);
    std::fill(pick.begin(), pick.begin() + h, true);
    do {
        Combination c;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (pick[i]) c.push_back(from[i]);
        out.push_back(c);
    } while (std::prev_permutation(pick.begin(), pick.end()));
    return out;
}

int common(const Combination& a, const Combination& b) {
    Combination both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return static_cast<int>(both.size());
}

struct PlainCount {
    std::uint64_t draws = 0, met = 0;
    int weakest = 99;
};

// The guarantee counted afresh: draws of m from the numbers that are not keys,
// hits counted on those numbers only.
PlainCount plain_count(const wh::Request& r, const std::vector<Combination>& tickets) {
    std::vector<int> free;
    for (int n : r.numbers)
        if (std::find(r.keys.begin(), r.keys.end(), n) == r.keys.end()) free.push_back(n);
    PlainCount c;
    for (const Combination& draw : all_subsets(free, r.m)) {
        if (r.draw_counts && !r.draw_counts(draw)) continue;
        int best = 0;
        for (const Combination& t : tickets) best = std::max(best, common(draw, t));
        ++c.draws;
        c.met += best >= r.t;
        c.weakest = std::min(c.weakest, best);
    }
    return c;
}

wh::Request request(std::vector<int> numbers, int k, int t, int m) {
    wh::Request r = game(std::move(numbers), k, t, m);
    r.iterations = 20000;
    r.seed = 7;
    r.group_work = 5'000'000;  // a few subgroups: enough to take part, quick under the sanitizers
    return r;
}

void expect_well_formed(const wh::Request& r, const std::vector<Combination>& tickets) {
    for (const Combination& t : tickets) {
        ASSERT_EQ(static_cast<int>(t.size()), r.k);
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
        EXPECT_EQ(std::set<int>(t.begin(), t.end()).size(), t.size()) << "a number twice in a ticket";
        for (int n : t) EXPECT_NE(std::find(r.numbers.begin(), r.numbers.end(), n), r.numbers.end()) << n;
        for (int key : r.keys) EXPECT_TRUE(std::binary_search(t.begin(), t.end(), key)) << "key " << key;
    }
}

// ---- The mask helpers the search stands on -------------------------------------

TEST(Subsets, RankIsThePlaceInColexOrderAndUnrankInvertsIt) {
    using namespace wh::detail;
    for (const auto& [pool, size] : {std::pair{10, 3}, {20, 6}, {24, 5}, {17, 0}, {12, 12}}) {
        const Ranker rank(pool);
        Mask m = first_subset(size);
        for (std::uint64_t r = 0; r < choose(pool, size); ++r, m = next_subset(m)) {
            ASSERT_EQ(rank(m), r) << pool << " " << size;
            ASSERT_EQ(unrank(r, size, pool), m);
        }
    }
}

TEST(Subsets, MeetingEnumeratesExactlyTheSubsetsThatShareT) {
    using namespace wh::detail;
    const int pool = 11, size = 5, t = 3;
    const Mask base = 0b10110010110;  // five numbers
    std::set<Mask> seen;
    Scratch scratch;
    for_each_meeting((Mask{1} << pool) - 1, base, t, size, scratch, [&](Mask m) {
        EXPECT_TRUE(seen.insert(m).second) << "twice";
        EXPECT_EQ(popcount(m), size);
        EXPECT_GE(popcount(m & base), t);
    });
    std::uint64_t expected = 0;
    for (Mask m = first_subset(size); m < (Mask{1} << pool); m = next_subset(m)) expected += popcount(m & base) >= t;
    EXPECT_EQ(seen.size(), expected);
}

// ---- Guarantees -------------------------------------------------------------------

struct Case {
    int v, k, t, m;
    std::vector<int> keys;
};

TEST(Guarantee, EveryDrawMeetsATicketByAPlainCountAndTheCheckAgrees) {
    const Case cases[] = {
        {9, 3, 2, 2, {}},              // a covering design
        {10, 6, 4, 6, {}},             // "t if k"
        {12, 5, 3, 6, {}},             // draws larger than tickets
        {11, 6, 3, 4, {}},             // draws smaller than tickets
        {12, 4, 2, 3, {}},
        {13, 6, 3, 5, {2, 7}},         // key numbers
        {9, 7, 2, 2, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " if " << c.m << ", tickets of " << c.k << " from " << c.v << ", "
                                        << c.keys.size() << " keys");
        wh::Request r = request(range(1, c.v), c.k, c.t, c.m);
        r.keys = c.keys;
        const wh::Result result = wh::build(r);
        expect_well_formed(r, result.tickets);
        EXPECT_LE(result.tickets.size(), result.greedy_tickets);
        const PlainCount plain = plain_count(r, result.tickets);
        EXPECT_EQ(plain.met, plain.draws);
        EXPECT_EQ(result.draws, plain.draws);
        EXPECT_EQ(result.draws_met, plain.draws);

        const wh::Verification check = wh::verify(r, result.tickets);
        EXPECT_TRUE(check.ok());
        EXPECT_EQ(check.draws, plain.draws);
        EXPECT_EQ(check.weakest, plain.weakest);

        // Half the wheel usually fails the guarantee; the check must count as plainly.
        std::vector<Combination> fewer = result.tickets;
        fewer.resize(fewer.size() / 2);
        const PlainCount partial = plain_count(r, fewer);
        const wh::Verification partial_check = wh::verify(r, fewer);
        EXPECT_EQ(partial_check.draws_met, partial.met);
        EXPECT_EQ(partial_check.weakest, partial.weakest);
        EXPECT_EQ(partial_check.ok(), partial.met == partial.draws);
    }
}

TEST(Guarantee, FindsTheKnownSmallestCoveringDesigns) {
    // Seven tickets of 3 cover every pair of 7 numbers (the Fano plane), twelve
    // every pair of 9; no fewer can, so the search must stop at exactly these.
    for (const auto& [v, least] : {std::pair{7, 7}, {9, 12}}) {
        wh::Request r = request(range(1, v), 3, 2, 2);
        r.iterations = 200000;
        const wh::Result result = wh::build(r);
        EXPECT_EQ(result.tickets.size(), static_cast<std::size_t>(least)) << v;
        EXPECT_TRUE(wh::verify(r, result.tickets).ok());
    }
}

// The annealers' schedule: from hot it falls strictly, never below cold, and
// is back at hot one sweep later (give or take the rounding of the last
// step); reheat() returns to hot from anywhere.
TEST(Schedule, FallsFromHotToColdOverASweepThenStartsAgain) {
    using wh::detail::Schedule;
    struct Cooling {
        double hot, cold;
        std::uint64_t sweep;
    };
    const Cooling cases[] = {{0.4, 0.15, 1000}, {0.4 * 17, 0.15 * 17, 20}, {1.0, 0.5, 1}};
    for (const Cooling& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hot << " to " << c.cold << " over " << c.sweep);
        Schedule schedule(c.hot, c.cold, c.sweep);
        EXPECT_EQ(schedule.temperature(), c.hot);
        std::uint64_t moves = 0;
        double last = schedule.temperature();
        for (;;) {
            schedule.cool();
            ++moves;
            if (schedule.temperature() == c.hot) break;
            ASSERT_LT(schedule.temperature(), last) << "after " << moves << " moves";
            ASSERT_GE(schedule.temperature(), c.cold) << "after " << moves << " moves";
            last = schedule.temperature();
            ASSERT_LE(moves, c.sweep + 1) << "never starts again";
        }
        EXPECT_GE(moves, c.sweep);
        EXPECT_LE(moves, c.sweep + 1);
        schedule.cool();
        ASSERT_LT(schedule.temperature(), c.hot);
        schedule.reheat();
        EXPECT_EQ(schedule.temperature(), c.hot);
    }
}

// The symmetric start's wheels: whole orbits of the rotation it names (so the
// rotation maps the wheel onto itself), no ticket twice, and the guarantee by
// a plain count. "3 if 6" on 18 is a case where such a wheel (9 tickets) beats
// the greedy start (10), so the polish must start from it.
// The greedy start cut short by the clock (here before its first ticket) goes
// on with sampled tickets and still meets every draw; a time that has passed
// before a first wheel leaves draws open for build() to report.
TEST(Greedy, CutShortItGoesOnSampledToAFullWheel) {
    using namespace wh::detail;
    for (const auto& [v, k, t, m] : {std::array{12, 6, 4, 6}, std::array{14, 5, 3, 5}, std::array{11, 6, 5, 6}}) {
        SCOPED_TRACE(testing::Message() << t << " if " << m << ", tickets of " << k << " from " << v);
        const wh::Request r = request(range(1, v), k, t, m);
        const Space space(r);
        Cover cover(space);
        Reporter report(r, cover.open.size(), Deadline());
        const GreedyStart cut = greedy_wheel(space, r, cover, report, Deadline(Clock::now(), 0), Deadline());
        EXPECT_TRUE(cut.sampled && cut.cut);
        EXPECT_TRUE(cover.open.empty());
        std::vector<Combination> tickets;
        for (const Mask ticket : cut.tickets) tickets.push_back(space.numbers_of(ticket));
        EXPECT_EQ(plain_count(r, tickets).met, space.draw_count);

        Cover late(space);
        const GreedyStart none = greedy_wheel(space, r, late, report, Deadline(Clock::now(), 0), Deadline(Clock::now(), 0));
        EXPECT_TRUE(none.tickets.empty());
        EXPECT_EQ(late.open.size(), space.draw_count);
    }
    wh::Request r = request(range(1, 12), 6, 4, 6);
    r.iterations = 0;  // timed, and no time at all
    r.seconds = 0;
    EXPECT_THROW(wh::build(r), wh::TimeError);
}

TEST(Symmetric, WheelsOfWholeOrbitsMeetTheGuarantee) {
    using namespace wh::detail;
    const Case cases[] = {{18, 6, 3, 6, {}}, {11, 4, 3, 4, {}}, {14, 5, 3, 5, {1}}, {12, 6, 4, 6, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " if " << c.m << ", tickets of " << c.k << " from " << c.v);
        wh::Request r = request(range(1, c.v), c.k, c.t, c.m);
        r.keys = c.keys;
        const Space space(r);
        const SymmetricStart start = symmetric_wheel(space, r.seed, Deadline());
        ASSERT_FALSE(start.tickets.empty());
        ASSERT_GE(start.cycles, 1);
        ASSERT_EQ(start.cycles * start.cycle_length + start.fixed, space.v);
        const auto rotate = [&](Mask m) {
            Mask image = 0;
            for (int bit = 0; bit < space.v; ++bit) {
                if ((m >> bit & 1) == 0) continue;
                const int cycle = bit / start.cycle_length, place = bit % start.cycle_length;
                image |= Mask{1} << (cycle < start.cycles ? cycle * start.cycle_length + (place + 1) % start.cycle_length : bit);
            }
            return image;
        };
        const std::set<Mask> wheel(start.tickets.begin(), start.tickets.end());
        EXPECT_EQ(wheel.size(), start.tickets.size()) << "a ticket twice";
        for (const Mask t : wheel) EXPECT_TRUE(wheel.count(rotate(t))) << "an orbit cut short";
        std::vector<Combination> tickets;
        for (const Mask t : start.tickets) tickets.push_back(space.numbers_of(t));
        expect_well_formed(r, tickets);
        const PlainCount plain = plain_count(r, tickets);
        EXPECT_EQ(plain.met, plain.draws);
    }
    wh::Request r = request(range(1, 18), 6, 3, 6);
    r.iterations = 1000;
    r.group_work = 0;  // the group start finds 7 tickets here
    const wh::Result result = wh::build(r);
    EXPECT_TRUE(result.polish_from_symmetric());
    EXPECT_LT(result.tickets.size(), result.greedy_tickets);
    EXPECT_TRUE(wh::verify(r, result.tickets).ok());
}

// The groups on blocks are groups of permutations of the free numbers (a
// generator that maps two numbers to one would make the "orbits" below unions
// that no group respects), and a wheel chosen over the orbits of a subgroup
// is a union of whole orbits: every generator maps it onto itself. Since only
// one draw of each orbit is looked at, the guarantee is counted afresh.
TEST(Group, WheelsOfWholeOrbitsUnderSubgroupsMeetTheGuarantee) {
    using namespace wh::detail;
    for (int v = 2; v <= kMaxPool; ++v)
        for (const Group& g : ambient_groups(v))
            for (const Images& p : g.generators) {
                ASSERT_EQ(p.size(), static_cast<std::size_t>(v)) << g.name;
                std::set<int> images(p.begin(), p.end());
                ASSERT_EQ(images.size(), p.size()) << g.name << " on " << v;
                ASSERT_TRUE(*images.begin() == 0 && *images.rbegin() == v - 1) << g.name << " on " << v;
            }
    const Case cases[] = {{12, 6, 4, 6, {}}, {14, 5, 3, 5, {1}}, {13, 4, 3, 5, {}}};
    for (const Case& c : cases) {
        wh::Request r = request(range(1, c.v), c.k, c.t, c.m);
        r.keys = c.keys;
        const Space space(r);
        Rng rng(5);
        int solved = 0;
        for (const Group& ambient : ambient_groups(space.v))
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(testing::Message() << c.t << " if " << c.m << ", tickets of " << c.k << " from " << c.v
                                                << ", a subgroup of " << ambient.name);
                const std::vector<Images> generators = random_subgroup(ambient, rng);
                const OrbitProblem problem(space, generators, 2, 4096);
                if (!problem.usable()) continue;
                ++solved;
                std::uint64_t work = 0;
                const std::vector<Mask> wheel = problem.tickets_of(problem.solve(rng, 50, work, ~std::uint64_t{0}, Deadline()));
                const std::set<Mask> set(wheel.begin(), wheel.end());
                EXPECT_EQ(set.size(), wheel.size()) << "a ticket twice";
                for (const Images& g : generators) {
                    const Permutation apply(g);
                    for (const Mask t : wheel) EXPECT_TRUE(set.count(apply(t))) << "an orbit cut short";
                }
                std::vector<Combination> tickets;
                for (const Mask t : wheel) tickets.push_back(space.numbers_of(t));
                expect_well_formed(r, tickets);
                const PlainCount plain = plain_count(r, tickets);
                EXPECT_EQ(plain.met, plain.draws);
            }
        EXPECT_GT(solved, 3) << c.v;
    }
    // "5 if 6" on 12: the group start's 38 tickets beat the greedy and the
    // symmetric starts (46 and 44), so the polish starts from it.
    wh::Request r = request(range(1, 12), 6, 5, 6);
    r.iterations = 1000;
    r.group_work = 20'000'000;
    const wh::Result result = wh::build(r);
    EXPECT_TRUE(result.polish_from_group());
    EXPECT_FALSE(result.polish_from_symmetric());
    EXPECT_LE(result.tickets.size(), result.group_tickets);
    EXPECT_LT(result.group_tickets, std::min(result.greedy_tickets, result.symmetric_tickets));
    EXPECT_TRUE(wh::verify(r, result.tickets).ok());
}

// The affine groups of the plane mod 5 and the space mod 3 map lines onto
// lines and move any two points to any two: their pairs make one orbit, their
// triples two (on a line or not).
TEST(Group, TheAffineSpacesKeepTheirLines) {
    using namespace wh::detail;
    for (const auto& [v, name] : {std::pair{25, "AGL(2,5)"}, std::pair{27, "AGL(3,3)"}}) {
        std::vector<Images> generators;
        for (const Group& g : ambient_groups(v))
            if (g.name == name) generators = g.generators;
        ASSERT_FALSE(generators.empty()) << name;
        const Space pairs(request(range(1, v), 2, 1, 1)), triples(request(range(1, v), 3, 1, 1));
        EXPECT_TRUE(OrbitProblem(pairs, generators, 1, 1).usable()) << name << ": not one orbit of pairs";
        EXPECT_FALSE(OrbitProblem(triples, generators, 1, 1).usable()) << name << ": one orbit of triples";
        EXPECT_TRUE(OrbitProblem(triples, generators, 2, 2).usable()) << name << ": not two orbits of triples";
    }
}

// By Burnside's count over the icosahedron's rotations (a half turn fixes 2
// edges and swaps 14 pairs of them, a third of a turn cycles 10 triples, a
// fifth of one fixes nothing), its pairs of edges make
// (435 + 15 * 15) / 60 = 11 orbits and its triples (4,060 + 15 * 28 + 20 * 10) / 60 = 78.
TEST(Group, TheIcosahedronsRotationsActOnItsEdges) {
    using namespace wh::detail;
    std::vector<Images> generators;
    for (const Group& g : ambient_groups(30))
        if (g.name == "A5 on the 30 edges of the icosahedron") generators = g.generators;
    ASSERT_FALSE(generators.empty());
    for (const auto& [size, orbits] : {std::pair{2, 11}, std::pair{3, 78}}) {
        const Space space(request(range(1, 30), size, 1, 1));
        EXPECT_FALSE(OrbitProblem(space, generators, 1, orbits - 1).usable()) << size << ": more than " << orbits - 1;
        EXPECT_TRUE(OrbitProblem(space, generators, orbits, orbits).usable()) << size << ": not " << orbits << " orbits";
    }
}

TEST(Guarantee, WinTableSpreadsEveryDrawOfEachSize) {
    wh::Request r = request(range(1, 12), 6, 3, 6);
    const wh::Result result = wh::build(r);
    const wh::Verification check = wh::verify(r, result.tickets);
    ASSERT_EQ(check.wins.size(), 4u);  // 6, 5, 4 and 3 drawn
    for (const wh::WinRow& row : check.wins) {
        const auto draws = all_subsets(range(1, 12), row.drawn);
        EXPECT_EQ(row.draws, draws.size());
        std::vector<std::uint64_t> best(row.best_hits.size(), 0);
        std::uint64_t least = ~std::uint64_t{0}, most = 0;
        for (const Combination& d : draws) {
            int b = 0;
            std::uint64_t winning = 0;
            for (const Combination& t : result.tickets) {
                b = std::max(b, common(d, t));
                winning += common(d, t) >= r.t;
            }
            ++best[static_cast<std::size_t>(b)];
            least = std::min(least, winning);
            most = std::max(most, winning);
        }
        EXPECT_EQ(row.best_hits, best) << row.drawn;
        EXPECT_EQ(row.least_winning, least);
        EXPECT_EQ(row.most_winning, most);
    }
}

// ---- Budgets and the seed ------------------------------------------------------------

TEST(Budget, AtMostNTicketsAndTheShareMetCountedRight) {
    wh::Request r = request(range(1, 14), 6, 4, 6);
    r.budget = 6;
    const wh::Result result = wh::build(r);
    EXPECT_LE(result.tickets.size(), 6u);
    expect_well_formed(r, result.tickets);
    const PlainCount plain = plain_count(r, result.tickets);
    EXPECT_LT(plain.met, plain.draws);  // six tickets cannot do it
    EXPECT_EQ(result.draws_met, plain.met);
    EXPECT_GT(plain.met, plain.draws / 2);
    EXPECT_EQ(wh::verify(r, result.tickets).draws_met, plain.met);

    // A budget above what the guarantee needs gives a full wheel.
    r.budget = 40;
    const wh::Result full = wh::build(r);
    EXPECT_LE(full.tickets.size(), 40u);
    EXPECT_EQ(plain_count(r, full.tickets).met, full.draws);
}

TEST(Seed, TheSameSeedAndMovesGiveTheSameWheel) {
    wh::Request r = request(range(1, 15), 6, 4, 6);
    r.iterations = 50000;
    const wh::Result a = wh::build(r), b = wh::build(r);
    EXPECT_EQ(a.tickets, b.tickets);
    EXPECT_EQ(a.iterations, b.iterations);
    r.threads = 3;  // each search its own seed; the same three give the same best
    const wh::Result c = wh::build(r), d = wh::build(r);
    EXPECT_EQ(c.tickets, d.tickets);
    EXPECT_LE(c.tickets.size(), a.tickets.size());  // the first of the three is the single search
}

// Threads hand each other the best wheel after fixed counts of moves: over
// several exchanges the wheel still depends only on the request, and what
// the engine says of it holds. Under a budget (no orbit starts, so quick),
// the best is the wheel with the fewest open draws; here the threads that
// share it end no worse than one thread alone (not a law: a seed's luck).
TEST(Threads, ExchangesKeepTheWheelReproducibleAndTrue) {
    wh::Request r = request(range(1, 13), 6, 4, 6);
    r.budget = 8;
    r.iterations = 2 * wh::detail::polish_stretch(wh::detail::Space(r)) + 1000;
    const wh::Result alone = wh::build(r);
    r.threads = 3;
    const wh::Result a = wh::build(r), b = wh::build(r);
    EXPECT_EQ(a.tickets, b.tickets);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.iterations, 3 * r.iterations);
    EXPECT_EQ(plain_count(r, a.tickets).met, a.draws_met);
    EXPECT_GE(a.draws_met, alone.draws_met);
}

// ---- Filtered wheels, judged by the library ---------------------------------------------

class Filtered : public ::testing::Test {
protected:
    brovanta::Library lib{BROVANTA_LIBRARY_PATH};
};

TEST_F(Filtered, TicketsPassTheFilterAndTheGuaranteeHoldsOverTheDrawsAsked) {
    brovanta::Settings s;
    s.sum_between(30, 60).longest_run_at_most(6, 2);
    lib.load(s);
    const auto judge = [this](const Combination& c) { return lib.judge(c); };
    for (const bool filtered_draws : {false, true}) {
        wh::Request r = request(range(1, 15), 6, 3, 6);
        r.ticket_allowed = judge;
        if (filtered_draws) r.draw_counts = judge;
        const wh::Result result = wh::build(r);
        expect_well_formed(r, result.tickets);
        for (const Combination& t : result.tickets) EXPECT_TRUE(lib.judge(t)) << "a ticket the filter rejects";
        const PlainCount plain = plain_count(r, result.tickets);
        EXPECT_EQ(plain.met, plain.draws);
        std::uint64_t passing = 0;
        for (const Combination& d : all_subsets(range(1, 15), 6)) passing += lib.judge(d);
        EXPECT_EQ(result.draws, filtered_draws ? passing : 5005u);
        EXPECT_TRUE(wh::verify(r, result.tickets).ok());
    }
}

TEST_F(Filtered, AFilterNoTicketCanMeetSomeDrawUnderIsReported) {
    brovanta::Settings s;
    s.sum_at_most(30);  // only tickets of small numbers: draws of 13 to 18 meet none in 3
    lib.load(s);
    wh::Request r = request(range(1, 18), 6, 3, 6);
    r.ticket_allowed = [this](const Combination& c) { return lib.judge(c); };
    try {
        wh::build(r);
        FAIL() << "no error";
    } catch (const wh::RequestError& e) {
        EXPECT_EQ(e.field(), wh::Field::ticket_filter);
    }
}

// ---- Requests that cannot be built ------------------------------------------------------------

TEST(BadRequest, NamesTheFieldAtFault) {
    struct Bad {
        const char* what;
        wh::Field field;
        wh::Request r;
    };
    const auto with = [](wh::Request r, const std::function<void(wh::Request&)>& change) {
        change(r);
        return r;
    };
    const auto judge = [](const Combination&) { return true; };
    const std::vector<Bad> cases = {
        {"t above m", wh::Field::guarantee, request(range(1, 10), 6, 5, 4)},
        {"k above v", wh::Field::k, request(range(1, 5), 6, 3, 3)},
        {"k of 8", wh::Field::k, request(range(1, 20), 8, 3, 6)},
        {"m above the numbers", wh::Field::guarantee, request(range(1, 8), 6, 3, 9)},
        {"t above k", wh::Field::guarantee, request(range(1, 12), 4, 5, 6)},
        {"no numbers", wh::Field::numbers, request({}, 6, 3, 6)},
        {"number 300", wh::Field::numbers, request({1, 2, 3, 4, 5, 300}, 6, 3, 6)},
        {"memory for the 7-subsets of 200", wh::Field::numbers, request(range(1, 200), 7, 7, 7)},
        {"a filter beyond the counters per draw", wh::Field::ticket_filter,
         with(request(range(1, 49), 6, 4, 6), [&](wh::Request& r) { r.ticket_allowed = judge; })},
        {"a key not chosen", wh::Field::keys, with(request(range(1, 10), 6, 3, 6), [](wh::Request& r) { r.keys = {11}; })},
        {"keys fill the ticket", wh::Field::keys, with(request(range(1, 10), 3, 1, 2), [](wh::Request& r) { r.keys = {1, 2, 3}; })},
        {"t above the free places", wh::Field::guarantee,
         with(request(range(1, 10), 5, 4, 4), [](wh::Request& r) { r.keys = {1, 2}; })},
        {"a budget beyond the counters per draw", wh::Field::budget,
         with(request(range(1, 49), 6, 4, 6), [](wh::Request& r) { r.budget = 100; })},
        {"budget below 0", wh::Field::budget, with(request(range(1, 10), 6, 3, 6), [](wh::Request& r) { r.budget = -1; })},
        {"filter on tickets of 4", wh::Field::ticket_filter,
         with(request(range(1, 10), 4, 3, 4), [&](wh::Request& r) { r.ticket_allowed = judge; })},
        {"filter on draws of 4", wh::Field::draw_filter,
         with(request(range(1, 10), 6, 3, 4), [&](wh::Request& r) { r.draw_counts = judge; })},
        {"no threads", wh::Field::threads, with(request(range(1, 10), 6, 3, 6), [](wh::Request& r) { r.threads = 0; })},
    };
    for (const Bad& c : cases) {
        try {
            wh::validate(c.r);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const wh::RequestError& e) {
            EXPECT_EQ(e.field(), c.field) << c.what << ": " << e.what();
        }
        EXPECT_THROW(wh::build(c.r), wh::RequestError) << c.what;
    }
    // 6 of 30 with "5 if 6" is within reach (about 20 s); "3 if 6" on 22 too.
    EXPECT_NO_THROW(wh::validate(request(range(1, 30), 6, 5, 6)));
    EXPECT_NO_THROW(wh::validate(request(range(1, 22), 6, 3, 6)));
}

}  // namespace
