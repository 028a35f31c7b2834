// The group start: wheels of whole orbits under random subgroups of the groups on blocks, as set covers.
#include <algorithm>

#include "groups.hpp"
#include "orbit_cover.hpp"
#include "random.hpp"
#include "starts.hpp"
#include "tuning.hpp"

namespace brovanta::wheel::detail {

using namespace tuning;

GroupStart group_wheel(const Space& s, std::uint64_t seed, std::uint64_t work_limit, const Deadline& end) {
    GroupStart out;
    const std::vector<Group> ambients = ambient_groups(s.v);
    Rng rng(seed);
    std::uint64_t work = 0;
    struct Candidate {
        std::size_t tickets;
        std::size_t ambient;
        std::vector<Images> generators;
    };
    std::vector<Candidate> best_few;  // the smallest quick wheels, smallest first
    // Returns the wheel's size; lists its tickets only when it is the smallest yet.
    const auto consider = [&](const OrbitProblem& problem, const std::vector<std::uint32_t>& chosen, std::size_t a) {
        const std::size_t size = problem.tickets_in(chosen);
        if (!out.tickets.empty() && size >= out.tickets.size()) return size;
        out.tickets = problem.tickets_of(chosen);
        out.group = ambients[a].name;
        out.orbits = chosen.size();
        return size;
    };
    const std::uint64_t survey_limit = work_limit / 10 * kGroupSurveyTenths;
    for (int round = 0; round < kGroupRounds && work < survey_limit && !end.passed(); ++round)
        for (std::size_t a = 0; a < ambients.size() && work < survey_limit && !end.passed(); ++a) {
            const std::vector<Images> generators = random_subgroup(ambients[a], rng);
            if (generators.empty()) continue;
            const OrbitProblem problem(s, generators, kGroupMinOrbits, ambients[a].max_orbits);
            work += problem.build_work();
            if (!problem.usable()) continue;
            const std::size_t size = consider(problem, problem.solve(rng, kGroupQuickRounds, work, survey_limit, end), a);
            best_few.push_back({size, a, generators});
            std::stable_sort(best_few.begin(), best_few.end(),
                             [](const Candidate& x, const Candidate& y) { return x.tickets < y.tickets; });
            if (best_few.size() > kGroupDeepCount) best_few.pop_back();
        }
    for (const Candidate& c : best_few) {
        if (work >= work_limit || end.passed()) break;
        const OrbitProblem problem(s, c.generators, kGroupMinOrbits, ambients[c.ambient].max_orbits);
        work += problem.build_work();
        const std::vector<std::uint32_t> chosen = problem.solve(rng, kGroupDeepRounds, work, work_limit, end);
        consider(problem, chosen, c.ambient);
        out.deep.push_back({problem.tickets_of(chosen), ambients[c.ambient].name, chosen.size(), {}});
    }
    return out;
}

}  // namespace brovanta::wheel::detail
