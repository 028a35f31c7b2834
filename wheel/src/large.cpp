// The path for big games: a split into groups, chosen by the sizes of the engine's own wheels on the groups, within the time asked.
#include "large.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "clock.hpp"
#include "polish.hpp"
#include "polish_subsets.hpp"
#include "progress.hpp"
#include "shape.hpp"
#include "space.hpp"
#include "split.hpp"
#include "starts.hpp"
#include "tuning.hpp"
#include "wide_subsets.hpp"

namespace brovanta::wheel::detail {

using namespace tuning;

namespace {

// Draws are counted in 64 bits; past this the count would saturate.
constexpr std::uint64_t kMostLargeDraws = std::uint64_t{1} << 62;

// Bytes the path needs beside the groups' searches (each within the counters'
// own limits): a mark per t-subset for the covering start and for the check,
// and the wheel, at least C(v, t) / C(places, t) tickets of some 64 bytes.
double bytes_needed(int v, int places, int t) {
    const double subsets = static_cast<double>(wide_choose(v, t));
    return subsets * 1.125 + subsets / static_cast<double>(wide_choose(places, t)) * 64;
}

std::string in_gib(double bytes) {
    const long tenths = std::lround(bytes / static_cast<double>(std::uint64_t{1} << 30) * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

using Wheel = std::vector<std::vector<int>>;  // tickets as ascending places 0..size-1

Request part_request(int size, int places, int t, int mi, std::uint64_t seed) {
    Request r;
    r.numbers.resize(static_cast<std::size_t>(size));
    std::iota(r.numbers.begin(), r.numbers.end(), 0);
    r.k = places;
    r.t = t;
    r.m = mi;
    r.seed = seed;
    return r;
}

// The greedy start and the polish alone, for a quick size of a group's wheel.
Wheel quick_wheel(const Request& r, double seconds) {
    const Space space(r);
    Cover cover(space);
    Reporter quiet(r, cover.open.size(), Deadline());
    const std::vector<Mask> start = greedy_wheel(space, r, cover, quiet, Deadline(r.stop), Deadline(r.stop)).tickets;
    if (!cover.open.empty()) return {};
    Request timed = r;
    timed.seconds = seconds;
    timed.threads = 1;
    const PolishOutcome o = polish(space, cover, start, timed, Deadline(Clock::now(), seconds, r.stop), nullptr);
    if (o.best_open != 0) return {};
    Wheel w;
    for (const Mask t : o.best) w.push_back(space.numbers_of(t));
    return w;
}

// The smallest wheel found so far for each group size and guarantee, kept for the run.
class PartWheels {
public:
    PartWheels(int v, int places, int t, int m, std::uint64_t seed) : v_(v), places_(places), t_(t), m_(m), seed_(seed) {}

    // Where the counters per draw search a group quickly.
    bool searchable(int size, int mi) const {
        if (size <= places_ || (size == v_ && mi == m_)) return false;
        if (wide_choose(size, mi) > kPartMostDraws || wide_choose(size, places_) > kPartMostTickets) return false;
        if (work(size, mi) > kPartMostMeetings) return false;
        try {
            Space::check(part_request(size, places_, t_, mi, seed_));
            return true;
        } catch (const RequestError&) {
            return false;
        }
    }

    // Tickets of the smallest wheel known; a group no larger than a ticket
    // needs one (filled up with numbers of other groups); a group of the last
    // few sizes may take a covering by t-subsets.
    std::optional<std::size_t> cost(int size, int mi) {
        if (size <= places_) return 1;
        if (const auto at = known_.find({size, mi}); at != known_.end()) return at->second.size();
        if (size > v_ - m_ && !searchable(size, mi)) return covering_size(size);
        return std::nullopt;
    }

    const Wheel& wheel(int size, int mi) {
        if (size <= places_) {
            single_.assign(1, std::vector<int>(static_cast<std::size_t>(size)));
            std::iota(single_[0].begin(), single_[0].end(), 0);
            return single_;
        }
        if (const auto at = known_.find({size, mi}); at != known_.end()) return at->second;
        if (covering_of_ != size) {
            covering_ = covering_wheel(size, places_, t_);
            covering_of_ = size;
        }
        return covering_;
    }

    // The meetings of a draw and a ticket, which the greedy start visits.
    std::uint64_t work(int size, int mi) const {
        std::uint64_t meeting = 0;
        for (int j = t_; j <= mi && j <= places_; ++j) meeting += wide_choose(mi, j) * wide_choose(size - mi, places_ - j);
        return meeting * wide_choose(size, mi);
    }

    // A searchable group not searched yet.
    bool unsearched(int size, int mi) const { return searchable(size, mi) && !tried_.contains({size, mi}); }

    // The wheel's tickets where known, else (for a group not searched yet) a
    // lower bound: the draws over the most one ticket meets.
    std::optional<std::size_t> cost_or_bound(int size, int mi) {
        if (!unsearched(size, mi)) return cost(size, mi);
        return bound(size, mi);
    }
    std::size_t bound(int size, int mi) const {
        std::uint64_t meets = 0;
        for (int j = t_; j <= mi && j <= places_; ++j) meets += wide_choose(places_, j) * wide_choose(size - places_, mi - j);
        const std::uint64_t draws = wide_choose(size, mi);
        return static_cast<std::size_t>((draws + meets - 1) / std::max<std::uint64_t>(meets, 1));
    }

    // Keeps `w` where it is smaller than the wheel known; an empty `w` marks
    // a search that found none.
    void offer(int size, int mi, Wheel w) {
        tried_.insert({size, mi});
        if (w.empty()) return;
        auto [at, fresh] = known_.try_emplace({size, mi}, std::move(w));
        if (!fresh && w.size() < at->second.size()) at->second = std::move(w);
    }

private:
    // Only the sizes of the coverings are kept (one of 6 of 49 holds
    // millions of tickets); the one a split uses is made again.
    std::size_t covering_size(int size) {
        auto [at, fresh] = covering_sizes_.try_emplace(size, 0);
        if (fresh) at->second = covering_wheel(size, places_, t_).size();
        return at->second;
    }

    int v_, places_, t_, m_;
    std::uint64_t seed_;
    std::map<std::pair<int, int>, Wheel> known_;
    std::map<int, std::size_t> covering_sizes_;
    Wheel covering_;
    int covering_of_ = -1;
    std::set<std::pair<int, int>> tried_;
    Wheel single_;
};

}  // namespace

bool goes_large(const Request& r) {
    try {
        Space::check(r);
        return false;
    } catch (const RequestError& refused) {
        if (refused.field() != Field::numbers) throw;
        // Filters and budgets are weighed draw by draw, so they need the counters.
        const auto beyond = [&](Field f, const char* what) {
            return RequestError(f, std::string(what) + " needs a counter per draw, and " + refused.what());
        };
        if (r.budget != 0) throw beyond(Field::budget, "a budget of tickets");
        if (r.ticket_allowed) throw beyond(Field::ticket_filter, "a filter of tickets");
        if (r.draw_counts) throw beyond(Field::draw_filter, "a filter of draws");
        Shape shape;
        try {
            shape = shape_of(r, kWidePool);
        } catch (const RequestError&) {
            throw refused;
        }
        if (r.threads < 1 || r.threads > 256)
            throw RequestError(Field::threads, "1 to 256 threads, not " + std::to_string(r.threads));
        const int v = static_cast<int>(shape.free.size());
        const std::string game = std::to_string(v) + " numbers";
        if (wide_choose(v, r.m) >= kMostLargeDraws)
            throw RequestError(Field::numbers, game + " give more than 2^62 draws of " + std::to_string(r.m));
        const double bytes = bytes_needed(v, shape.places, r.t);
        if (bytes > static_cast<double>(kMaxLargeBytes))
            throw RequestError(Field::numbers, game + " with \"" + std::to_string(r.t) + " if " + std::to_string(r.m) +
                                                   "\" would need about " + in_gib(bytes) +
                                                   " of memory (a mark per subset of " + std::to_string(r.t) +
                                                   " and the wheel), more than the " +
                                                   in_gib(static_cast<double>(kMaxLargeBytes)) + " the engine takes");
        return true;
    }
}

std::size_t free_numbers(const Request& r) { return r.numbers.size() - std::min(r.numbers.size(), r.keys.size()); }

bool split_competes(const Request& r) {
    const std::size_t free = free_numbers(r);
    return free >= kSplitCompetesFrom && r.keys.empty() && r.budget == 0 && !r.ticket_allowed && !r.draw_counts &&
           r.iterations == 0 && subset_polish_fits(static_cast<int>(free), r.t, r.m);
}

Result build_large(const Request& r) {
    const auto start = Clock::now();
    const Shape shape = shape_of(r, kWidePool);
    const int v = static_cast<int>(shape.free.size()), places = shape.places, t = r.t, m = r.m;
    std::vector<int> keys = r.keys;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    Result result;
    result.draws = wide_choose(v, m);
    Reporter report(r, result.draws, Deadline(start, std::max(r.seconds, 0.0), r.stop));
    report.phase(Phase::greedy, 0, 0, result.draws);
    const double asked = std::max(r.seconds, 0.0);
    const auto left_until = [&](double share) { return asked * share - seconds_since(start); };

    // The split is chosen with a lower bound standing in for every group's
    // wheel not yet searched; the groups such a split uses are searched
    // quickly, and again, until the split chosen uses only groups searched.
    PartWheels parts(v, places, t, m, r.seed);
    const double each = std::clamp(asked * kPartQuickShare, kPartLeastSeconds, kPartMostSeconds);
    const PartCost hoped = [&](int size, int mi) { return parts.cost_or_bound(size, mi); };
    // Groups that take little work are all searched first, the cheapest first:
    // their bounds are the ones a split leans on most ("2 if 2" on 12).
    std::vector<std::pair<std::uint64_t, std::pair<int, int>>> cheap;
    for (int size = places + 1; size <= v; ++size)
        for (int mi = t; mi <= std::min(size, m); ++mi)
            if (parts.searchable(size, mi) && parts.work(size, mi) <= kPartCheapMeetings)
                cheap.push_back({parts.work(size, mi), {size, mi}});
    std::sort(cheap.begin(), cheap.end());
    for (const auto& [work, part] : cheap) {
        if (left_until(kSplitSurveyShare) <= 0) break;
        // Their polish is short: the groups a split uses are searched again.
        parts.offer(part.first, part.second,
                    quick_wheel(part_request(part.first, places, t, part.second, r.seed), kPartLeastSeconds));
        report.now_and_then(0, 0, result.draws, 0);
    }
    for (;;) {
        const std::optional<SplitPlan> guess = plan_split(v, t, m, hoped);
        if (!guess) break;
        bool searched = false;
        for (const Part& p : guess->parts) {
            if (p.dead() || !parts.unsearched(p.size, p.m) || left_until(kSplitSurveyShare) <= 0) continue;
            // A group whose greedy start would outlast the share is given up (its bound stays out of the split).
            if (static_cast<double>(parts.work(p.size, p.m)) * kMeetingSeconds > left_until(kSplitSurveyShare)) {
                parts.offer(p.size, p.m, {});
                searched = true;
                continue;
            }
            parts.offer(p.size, p.m, quick_wheel(part_request(p.size, places, t, p.m, r.seed), each));
            report.now_and_then(0, 0, result.draws, 0);
            searched = true;
        }
        if (!searched) break;
    }
    const PartCost cost = [&](int size, int mi) { return parts.cost(size, mi); };
    std::optional<SplitPlan> plan = plan_split(v, t, m, cost);
    if (!plan) throw RequestError(Field::numbers, "no split of the " + std::to_string(v) + " numbers into groups was found");
    result.split_tickets = result.greedy_tickets = plan->tickets;
    report.phase(Phase::polish, plan->tickets, plan->tickets, 0);

    // The groups the split uses (but those at their lower bound), searched longer by the counters' starts
    // and polish, the time shared out by their draws; a smaller wheel may change the split. Not split
    // again: a split of a group is a split of the whole game with the same room, which the choice above
    // already weighed, and the groups' way took 28 of the 48 s it was given on "3 if 4" on 27 for 162
    // tickets, against 100 from the counters.
    std::vector<std::pair<int, int>> used;
    for (const Part& p : plan->parts)
        if (!p.dead() && parts.searchable(p.size, p.m) && parts.cost(p.size, p.m) > parts.bound(p.size, p.m) &&
            std::find(used.begin(), used.end(), std::pair{p.size, p.m}) == used.end())
            used.emplace_back(p.size, p.m);
    double weight = 0;
    for (const auto& [size, mi] : used) weight += static_cast<double>(wide_choose(size, mi));
    for (const auto& [size, mi] : used) {
        const double share = left_until(kSplitDeepenUntil) * static_cast<double>(wide_choose(size, mi)) / weight;
        weight -= static_cast<double>(wide_choose(size, mi));
        if (share <= 0) break;
        Request deep = part_request(size, places, t, mi, r.seed);
        deep.seconds = share;
        deep.group_work = r.group_work;
        const Result found = build_by_draws(deep, kGroupSeedsShare);
        if (found.draws_met == found.draws) parts.offer(size, mi, found.tickets);
        report.now_and_then(plan->tickets, plan->tickets, 0, 0);
    }
    plan = plan_split(v, t, m, cost);

    // The groups take the free numbers in turn; a ticket short of places is
    // filled up with the lowest numbers outside its group.
    Wheel wheel;
    int offset = 0;
    for (const Part& p : plan->parts) {
        if (!p.dead())
            for (const std::vector<int>& ticket : parts.wheel(p.size, p.m)) {
                std::vector<int> c;
                for (const int place : ticket) c.push_back(offset + place);
                for (int other = 0; static_cast<int>(c.size()) < places; ++other)
                    if (other < offset || other >= offset + p.size) c.push_back(other);
                std::sort(c.begin(), c.end());
                wheel.push_back(std::move(c));
            }
        offset += p.size;
    }
    std::sort(wheel.begin(), wheel.end());
    wheel.erase(std::unique(wheel.begin(), wheel.end()), wheel.end());
    result.split_seconds = seconds_since(start);
    result.greedy_tickets = wheel.size();

    // The rest of the time goes to the polish by t-subsets, where tickets may
    // straddle the groups; not where every group's wheel is at its counting
    // bound ("2 if 6" on 30 in five tickets), which the polish has not been
    // seen to better.
    bool at_bounds = true;
    for (const Part& p : plan->parts)
        if (!p.dead() && p.size > places && p.tickets > parts.bound(p.size, p.m)) at_bounds = false;
    if (!at_bounds && subset_polish_fits(v, t, m) && left_until(kSplitPolishUntil) > 0) {
        const auto polish_start = Clock::now();
        report.phase(Phase::polish, wheel.size(), wheel.size(), 0);
        const auto until = polish_start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(left_until(kSplitPolishUntil)));
        SubsetPolishOutcome polished = polish_subsets(v, t, m, wheel, r.seed, until, &report, result.draws);
        result.iterations = polished.moves;
        result.polish_seconds = seconds_since(polish_start);
        if (polished.best.size() < wheel.size()) wheel = std::move(polished.best);
    }

    for (const std::vector<int>& ticket : wheel) {
        Combination c = keys;
        for (const int place : ticket) c.push_back(shape.free[static_cast<std::size_t>(place)]);
        std::sort(c.begin(), c.end());
        result.tickets.push_back(std::move(c));
    }
    std::sort(result.tickets.begin(), result.tickets.end());
    result.split = describe(*plan, t);
    // Complete by the pigeonhole argument (the check after the build confirms it).
    result.draws_met = result.draws;
    report.phase(Phase::polish, result.tickets.size(), result.tickets.size(), 0);
    return result;
}

}  // namespace brovanta::wheel::detail
