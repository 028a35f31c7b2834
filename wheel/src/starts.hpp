// The starts the polish may begin from: the greedy wheel and wheels of whole orbits under a rotation or a group.
#ifndef BROVANTA_WHEEL_STARTS_HPP
#define BROVANTA_WHEEL_STARTS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "brovanta/wheel.hpp"
#include "clock.hpp"
#include "progress.hpp"
#include "space.hpp"

namespace brovanta::wheel::detail {

struct GreedyStart {
    std::vector<Mask> tickets;
    bool sampled = false;  // some or all tickets chosen among a few sampled ones, not among all
    bool cut = false;      // the exact greedy stopped at `starts_end`, the sampled one went on
};

// The greedy start: the allowed ticket that meets the most open draws, again
// and again (the lowest rank among equals), until every draw is met or the
// budget is spent. The tickets chosen are added to `cover`. Where that would
// visit too many counters (see tuning.hpp), or once `starts_end` passes, the
// rest of the tickets are each the best of a few that meet an open draw,
// until `end` passes (the wheel then still has open draws). Under a ticket
// filter the exact greedy runs to its end.
GreedyStart greedy_wheel(const Space& space, const Request& request, Cover& cover, Reporter& report,
                         const Deadline& starts_end, const Deadline& end);

struct SymmetricStart {
    std::vector<Mask> tickets;  // the smallest full wheel found, no ticket twice; empty if none
    int cycles = 0, cycle_length = 0, fixed = 0;  // the rotation it was found under
};

// Searches, for each of a few rotations of the free numbers (one to three
// cycles of equal length, up to two numbers left in place), the wheels that
// the rotation maps onto themselves: tickets come in whole orbits, so the
// search space is far smaller and the wheels have the regular structure of
// many of the best-known ones. The work is bounded by a count of draw
// updates that depends on the request alone, so the result depends only on
// the request and the seed, unless `end` passes first. For requests without
// filters.
SymmetricStart symmetric_wheel(const Space& space, std::uint64_t seed, const Deadline& end);

struct GroupStart {
    std::vector<Mask> tickets;   // the smallest full wheel found; empty if none
    std::string group;           // the ambient group it was found in a subgroup of
    std::size_t orbits = 0;      // its orbits of tickets
    std::vector<GroupStart> deep;  // the wheels of the subgroups that got a deep cover, this one's among them
};

// Searches wheels made of whole orbits under random subgroups of a few
// classical groups acting on blocks of the free numbers (see groups.hpp):
// for each subgroup whose orbits of tickets are neither too few nor too many,
// the orbits are chosen as a set cover of the orbits of draws. Bounded by
// `work_limit` counter updates, so the result depends only on the request and
// the seed, unless `end` passes first. For requests without filters.
GroupStart group_wheel(const Space& space, std::uint64_t seed, std::uint64_t work_limit, const Deadline& end);

}  // namespace brovanta::wheel::detail

#endif
