// Big games, beyond a counter per draw: wheels combined from the engine's own wheels on groups of the numbers, or a covering by t-subsets.
#ifndef BROVANTA_WHEEL_LARGE_HPP
#define BROVANTA_WHEEL_LARGE_HPP

#include <vector>

#include "brovanta/wheel.hpp"

namespace brovanta::wheel::detail {

// Whether the request is for the big games' path: the engine's counters per
// draw refuse it for its size, and the path takes it. Throws the counters'
// refusal where the path does not take the request either (a filter, a
// budget), and RequestError naming the memory where that is what is short.
bool goes_large(const Request& request);

// The chosen numbers that are not keys: those the guarantee is for.
std::size_t free_numbers(const Request& request);

// Whether a request the counters per draw take is also tried the way of
// groups: many numbers, no filter, budget or key, and a search by the clock.
bool split_competes(const Request& request);

// The starts and the polish on counters per draw, for a request the counters
// take (defined with build(), which also uses it for whole requests). Under a
// time limit with a `group_share`, the group start is run again with the
// seeds after the request's until that share of the time has passed (at most
// the starts' share), and the smallest of its wheels is kept.
Result build_by_draws(const Request& request, double group_share = 0);

// The wheel for a request goes_large() or split_competes() takes.
Result build_large(const Request& request);

// A covering of every t-subset of places 0..v-1 by tickets of `places`
// (ascending lists of places), greedily: a wheel "t if m" for every m >= t.
std::vector<std::vector<int>> covering_wheel(int v, int places, int t);

}  // namespace brovanta::wheel::detail

#endif
