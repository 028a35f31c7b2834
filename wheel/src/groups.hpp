// Permutation groups of the free numbers that wheels with regular structure are sought under.
#ifndef BROVANTA_WHEEL_GROUPS_HPP
#define BROVANTA_WHEEL_GROUPS_HPP

#include <string>
#include <vector>

#include "orbit_cover.hpp"
#include "random.hpp"
#include "tuning.hpp"

namespace brovanta::wheel::detail {

// A group given by generators, with a name for the report ("AGL(2,3) on 2
// blocks of 9, blocks permuted").
struct Group {
    std::string name;
    std::vector<Images> generators;
    // Subgroups with more orbits of tickets than this are passed over.
    std::size_t max_orbits = tuning::kGroupMaxOrbits;
};

// The groups that v numbers are searched under: a classical group acting
// alike on each of one to four equal blocks (the affine groups of prime
// lines, of the plane of nine points, of the spaces of 25 and 27 points
// (the plane mod 5, the space mod 3) and of the fields of 4, 8 and 16, the
// projective groups of prime lines, the symmetric groups of small blocks),
// the blocks permuted among themselves and up to four numbers outside them
// permuted too. Most of their subgroups have orbits too large for a wheel;
// random_subgroup() picks smaller ones.
std::vector<Group> ambient_groups(int v);

// Generators of a random subgroup: one to three elements, each a random
// product of the ambient group's generators raised to a power that gives it
// a small order.
std::vector<Images> random_subgroup(const Group& ambient, Rng& rng);

}  // namespace brovanta::wheel::detail

#endif
