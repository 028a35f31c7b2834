// Runs a request: validation and the filter's library on the caller's thread, the search (or the catalogue's wheel) and the checks on a worker, progress relayed back.
#include "run.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "catalogue.hpp"
#include "found.hpp"

namespace brovanta::wheel::interface {

namespace {

using Clock = std::chrono::steady_clock;

// A run of the check against every draw compares this many draws with tickets at most (about half a minute).
constexpr double kMostBruteComparisons = 3e10;
// Seconds a comparison of the check against every draw takes, about.
constexpr double kSecondsPerComparison = 1e-9;
// Under a time limit, at most this share of it is kept for the checks; a
// check against every draw that would take longer is left out (the check by
// subsets, far quicker, still runs).
constexpr double kMostCheckShare = 0.25;

// C(n, h), as a count of work.
double draws_of_size(int n, int h) {
    double c = 1;
    for (int i = 0; i < h; ++i) c = c * (n - i) / (i + 1);
    return c;
}

// What the worker hands the caller's thread: the reports not yet told (the
// latest of each phase, so that the start of every phase is told however
// fast the phases pass), and the end of the run.
struct Relay {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Progress> waiting;
    bool done = false;

    void add(const Progress& p) {
        const std::lock_guard lock(mutex);
        if (!waiting.empty() && waiting.back().phase == p.phase) waiting.back() = p;
        else waiting.push_back(p);
        changed.notify_one();
    }
};

bw_progress to_c(const Progress& p) {
    bw_progress c{};
    c.phase = static_cast<std::int32_t>(p.phase);
    c.best = static_cast<std::int32_t>(p.best);
    c.at_hand = static_cast<std::int32_t>(p.at_hand);
    c.draws = static_cast<double>(p.draws);
    c.draws_open = static_cast<double>(p.draws_open);
    c.moves = static_cast<double>(p.moves);
    c.seconds = p.seconds;
    c.seconds_left = p.seconds_left;
    return c;
}

// The comparisons of the check against every draw of a wheel of `tickets`.
double brute_comparisons(const Request& q, double tickets) {
    const int free = static_cast<int>(q.numbers.size() - q.keys.size());
    double comparisons = 0;
    for (int h = q.t; h <= q.m; ++h) comparisons += draws_of_size(free, h) * tickets;
    return comparisons;
}

// Seconds to keep for the checks out of `seconds`: twice the check against
// every draw of a wheel as large as the engine's refusal estimate takes it
// (two or three times the draws over the draws a ticket meets), if that fits
// the share.
double check_reserve(const Request& q, double seconds) {
    const int free = static_cast<int>(q.numbers.size() - q.keys.size()), places = q.k - static_cast<int>(q.keys.size());
    double meeting = 0;
    for (int j = q.t; j <= q.m && j <= places; ++j) meeting += draws_of_size(q.m, j) * draws_of_size(free - q.m, places - j);
    const double tickets = 2.5 * draws_of_size(free, q.m) / std::max(meeting, 1.0);
    const double brute = 2.0 * brute_comparisons(q, tickets) * kSecondsPerComparison;  // twice, to be safe
    return brute <= kMostCheckShare * seconds ? brute : 0.0;
}

// A status and its text.
struct Verdict {
    std::int32_t status = BW_OK;
    std::string error;
};

// Both checks where each fits, the one against every draw only where it fits
// the time left too (`seconds_left`, negative: no limit). The result's counts
// are theirs; a verdict other than BW_OK says what went wrong.
Verdict check(const Request& q, const Result& built, bw_result& out, const std::function<void(const Progress&)>& tell,
              double seconds_left) {
    Verdict outcome;
    const int free = static_cast<int>(q.numbers.size() - q.keys.size());
    const double comparisons = brute_comparisons(q, static_cast<double>(built.tickets.size()));
    const bool in_time = seconds_left < 0 || comparisons * kSecondsPerComparison <= std::max(seconds_left, 0.1);
    const bool brute_applies = free <= 63 && comparisons <= kMostBruteComparisons;
    const bool brute_fits = brute_applies && in_time, brute_too_late = brute_applies && !in_time;
    const bool subsets_fit = draws_of_size(free, q.t) <= static_cast<double>(kMaxSubsetBits);
    if (tell) {
        Progress p;  // the checks say nothing until they are done
        p.phase = Phase::check;
        p.best = p.at_hand = built.tickets.size();
        p.draws = p.draws_open = built.draws;
        tell(p);
    }
    std::optional<Verification> brute;
    std::optional<SubsetCheck> subsets;
    if (brute_fits) brute = verify(q, built.tickets);
    if (subsets_fit) subsets = verify_subsets(q, built.tickets);
    out.checked = (brute ? 1 : 0) | (subsets ? 2 : 0) | (brute_too_late ? 4 : 0);
    if (brute) {
        out.draws = brute->draws;
        out.draws_met = brute->draws_met;
        out.weakest = brute->weakest;
        out.wins = brute->wins;
    } else if (subsets) {
        out.draws = subsets->draws;
        out.draws_met = subsets->draws_met;
    }
    const auto disagree = [&](const char* a, std::uint64_t x, const char* b, std::uint64_t y) {
        outcome.status = BW_ERR_CHECK;
        outcome.error = std::string(a) + " counted " + std::to_string(x) + " draws met, " + b + " " + std::to_string(y);
        return outcome;
    };
    if (brute && subsets && (brute->draws != subsets->draws || brute->draws_met != subsets->draws_met))
        return disagree("the check by draws", brute->draws_met, "the check by subsets", subsets->draws_met);
    if (!brute && !subsets) {
        outcome.status = BW_ERR_CHECK;
        outcome.error = "neither check fits this wheel";
        return outcome;
    }
    if (out.draws_met != built.draws_met) return disagree("the engine", built.draws_met, "the check", out.draws_met);
    if (out.draws_met != out.draws && q.budget == 0) {
        outcome.status = BW_ERR_CHECK;
        outcome.error = "the wheel meets " + std::to_string(out.draws_met) + " of the " + std::to_string(out.draws) +
                        " draws it is for";
    }
    return outcome;
}

// The request's side of the rule that lets the catalogue answer.
Asked asked_of(const bw_request& request) {
    const Request& q = request.request;
    Asked a;
    a.catalogue_on = request.catalogue;
    a.keys = !q.keys.empty();
    a.ticket_filter = request.filter.has_value();
    a.draw_filter = request.filtered_draws;
    a.moves_limit = q.iterations != 0;
    a.budget = static_cast<std::uint32_t>(q.budget);
    a.seconds = q.seconds;
    a.threads = q.threads;
    return a;
}

// The entry that may answer the request; null for none.
const Entry* entry_for(const bw_request& request) {
    const Request& q = request.request;
    const Entry* e = find_entry(catalogue(), q.k, static_cast<int>(q.numbers.size()), q.t, q.m);
    return e != nullptr && serves(asked_of(request), *e) ? e : nullptr;
}

// The entry's wheel on the request's numbers, position i the i-th smallest.
// It claims every draw, and the checks hold it to that as they hold the engine.
Result wheel_of(const Request& q, const Entry& e) {
    std::vector<int> numbers = q.numbers;
    std::sort(numbers.begin(), numbers.end());
    Result r;
    r.tickets.reserve(e.tickets());
    for (std::size_t i = 0; i < e.tickets(); ++i) {
        Combination ticket;
        for (const int p : ticket_positions(e, i)) ticket.push_back(numbers[static_cast<std::size_t>(p)]);
        r.tickets.push_back(std::move(ticket));
    }
    std::sort(r.tickets.begin(), r.tickets.end());
    std::uint64_t draws = 1;
    for (int i = 0; i < q.m; ++i) draws = draws * static_cast<std::uint64_t>(e.v - i) / static_cast<std::uint64_t>(i + 1);
    r.draws = r.draws_met = draws;
    return r;
}

}  // namespace

bool validate_request(const bw_request& request) {
    if (request.filtered_draws && !request.filter)
        throw RequestError(Field::draw_filter, "draws pass the filter only when tickets do: no ticket filter is set");
    Request q = request.request;
    const auto any = [](const Combination&) { return true; };
    if (request.filter) q.ticket_allowed = any;
    if (request.filtered_draws) q.draw_counts = any;
    try {
        validate(q);
        return false;
    } catch (const RequestError& refused) {
        // A budget the catalogue's wheel fits needs no search; the rest of
        // the request must still be one the engine would take.
        if (refused.field() != Field::budget || q.budget <= 0 || entry_for(request) == nullptr) throw;
        q.budget = 0;
        validate(q);
        return true;
    }
}

RunOutcome run(bw_request& request, bw_progress_fn progress, void* user) {
    const auto start = Clock::now();
    Request q = request.request;
    q.stop = &request.stop;
    const auto seconds_since_start = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // The time the whole run may take (negative: none, a limit of moves); the
    // engine gets it less what the checks will take.
    const double asked = q.iterations == 0 ? q.seconds : -1.0;
    if (asked >= 0) q.seconds = std::max(0.0, asked - check_reserve(q, asked));

    // Bad input costs nothing: checked before the library is loaded.
    const bool only_catalogue = validate_request(request);
    std::optional<FilterJudge> tickets_judge, draws_judge;
    if (request.filter) q.ticket_allowed = [&tickets_judge](const Combination& c) { return (*tickets_judge)(c); };
    if (request.filtered_draws) q.draw_counts = [&draws_judge](const Combination& c) { return (*draws_judge)(c); };
    if (request.filter) {
        tickets_judge.emplace(request.filter_library, *request.filter);
        if (request.filtered_draws)
            draws_judge.emplace(request.filter_library, request.draw_filter ? *request.draw_filter : *request.filter);
    }

    Relay relay;
    if (progress != nullptr)
        q.progress = [&relay](const Progress& p) { relay.add(p); };
    auto out = std::make_unique<bw_result>();
    out->k = q.k;
    Result built;
    Verdict verdict;
    std::exception_ptr failure;
    bool checked = false;
    // The catalogue's wheel is taken without a search where no search could
    // do better, and over the search's where the search did worse.
    const Entry* entry = entry_for(request);
    std::optional<Result> search;  // a search whose wheel gave way to the entry's
    std::string why;               // why the entry's wheel was taken; "": it was not
    const auto take_entry = [&](std::string reason) {
        built = wheel_of(q, *entry);
        why = std::move(reason);
    };
    const auto work = [&] {
        try {
            if (only_catalogue) {
                take_entry("the search takes no budget on a game this large");
            } else if (entry != nullptr && answers_at_once(asked_of(request), *entry)) {
                take_entry(entry->at_best() ? "the best known" : "no search would have had longer than its build");
            } else {
                try {
                    built = build(q);
                } catch (const TimeError&) {
                    if (entry == nullptr) throw;
                    take_entry("the search found no full wheel in the time");
                }
                const bool full = built.draws_met == built.draws;
                if (why.empty() && entry != nullptr && !request.stop.load() &&
                    replaces(*entry, built.tickets.size(), full)) {
                    search = std::move(built);
                    take_entry(full ? "fewer tickets than the search's " + std::to_string(search->tickets.size())
                                    : "the search's wheel misses draws");
                    built.greedy_tickets = search->greedy_tickets;
                    built.iterations = search->iterations;
                }
            }
            if (!request.stop.load()) {
                verdict = check(q, built, *out, q.progress, asked < 0 ? -1.0 : asked - seconds_since_start());
                checked = true;
            }
        } catch (const TimeError& e) {
            // The engine's estimate is for its own share; the checks and the start-up come on top.
            const double needed = e.seconds_needed() + (asked - q.seconds);
            char text[160];
            std::snprintf(text, sizeof text, "%g s is too short for a first wheel (", asked);
            failure = std::make_exception_ptr(RequestError(
                Field::seconds, text + std::string(e.what()) + "); it needs about " +
                                    std::to_string(static_cast<long long>(std::ceil(needed))) + " s"));
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(relay.mutex);
        relay.done = true;
        relay.changed.notify_one();
    };
    {
        std::thread worker(work);
        for (;;) {
            std::unique_lock lock(relay.mutex);
            relay.changed.wait(lock, [&] { return !relay.waiting.empty() || relay.done; });
            std::optional<Progress> told;
            if (!relay.waiting.empty()) {
                told = relay.waiting.front();
                relay.waiting.pop_front();
            }
            const bool done = relay.done;
            lock.unlock();
            if (told) {
                const bw_progress told_c = to_c(*told);
                if (progress(user, &told_c) != 0) request.stop.store(true);
            }
            if (done && !told) break;
        }
        worker.join();
    }
    if (failure) std::rethrow_exception(failure);

    for (const auto& t : built.tickets)
        for (const int n : t) out->numbers.push_back(n);
    out->greedy_tickets = built.greedy_tickets;
    out->moves = built.iterations;
    RunOutcome outcome;
    outcome.status = verdict.status;
    outcome.error = std::move(verdict.error);
    if (!checked) {
        outcome.status = BW_CANCELLED;
        out->draws = built.draws;
        out->draws_met = built.draws_met;
    }
    out->from_catalogue = !why.empty();
    out->found = why.empty() ? found_text(q, built, out->checked)
                             : catalogue_found_text(q, *entry, why, search ? &*search : nullptr, out->checked);
    out->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (outcome.status != BW_CANCELLED || !built.tickets.empty()) outcome.result = std::move(out);
    if (outcome.status == BW_CANCELLED) outcome.error = "cancelled";
    return outcome;
}

}  // namespace brovanta::wheel::interface
