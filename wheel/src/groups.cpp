// The ambient permutation groups of v numbers, built from classical groups on blocks, and random subgroups of them.
#include "groups.hpp"

#include <array>
#include <map>
#include <numeric>
#include <utility>

namespace brovanta::wheel::detail {

namespace {

Images identity(int n) {
    Images p(static_cast<std::size_t>(n));
    std::iota(p.begin(), p.end(), 0);
    return p;
}

bool is_prime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

int primitive_root(int p) {
    for (int r = 2; r < p; ++r) {
        int x = 1, order = 0;
        do {
            x = x * r % p;
            ++order;
        } while (x != 1);
        if (order == p - 1) return r;
    }
    return 1;  // p = 2
}

// x -> x + 1 and x -> r x on the integers mod p.
std::vector<Images> affine_line(int p) {
    Images shift(static_cast<std::size_t>(p)), scale(static_cast<std::size_t>(p));
    const int r = primitive_root(p);
    for (int x = 0; x < p; ++x) {
        shift[static_cast<std::size_t>(x)] = (x + 1) % p;
        scale[static_cast<std::size_t>(x)] = x * r % p;
    }
    return {shift, scale};
}

// The projective line mod p, infinity as p: x -> x + 1, x -> r x, x -> -1/x.
std::vector<Images> projective_line(int p) {
    std::vector<Images> gens = affine_line(p);
    for (Images& g : gens) g.push_back(p);
    Images flip(static_cast<std::size_t>(p + 1));
    flip[0] = p;
    flip[static_cast<std::size_t>(p)] = 0;
    for (int x = 1; x < p; ++x) {
        int inverse = 1;
        while (inverse * x % p != 1) ++inverse;
        flip[static_cast<std::size_t>(x)] = (p - inverse) % p;
    }
    gens.push_back(flip);
    return gens;
}

// The affine group of the plane of nine points over the integers mod 3.
std::vector<Images> affine_plane_3() {
    const auto map = [](int a, int b, int c, int d, int e, int f) {
        Images p(9);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) p[static_cast<std::size_t>(3 * x + y)] = 3 * ((a * x + b * y + e) % 3) + (c * x + d * y + f) % 3;
        return p;
    };
    return {map(1, 0, 0, 1, 1, 0), map(1, 1, 0, 1, 0, 0), map(0, 1, 2, 0, 0, 0), map(2, 0, 0, 1, 0, 0)};
}

// The semilinear affine group of the field of 2^e elements (e = 2, 3, 4):
// x -> x + 1, x -> w x for a primitive w, x -> x^2.
std::vector<Images> affine_field_2(int e) {
    constexpr std::array<int, 5> kPolynomial{0, 0, 0b111, 0b1011, 0b10011};
    const int q = 1 << e, poly = kPolynomial[static_cast<std::size_t>(e)];
    const auto times = [&](int a, int b) {
        int r = 0;
        for (; b != 0; b >>= 1) {
            if ((b & 1) != 0) r ^= a;
            a <<= 1;
            if ((a >> e & 1) != 0) a ^= poly;
        }
        return r;
    };
    Images shift(static_cast<std::size_t>(q)), scale(static_cast<std::size_t>(q)), frobenius(static_cast<std::size_t>(q));
    for (int x = 0; x < q; ++x) {
        shift[static_cast<std::size_t>(x)] = x ^ 1;
        scale[static_cast<std::size_t>(x)] = times(x, 2);  // x itself is primitive for these polynomials
        frobenius[static_cast<std::size_t>(x)] = times(x, x);
    }
    return {shift, scale, frobenius};
}

// The affine group of the space of p^n points over the integers mod p (n of
// 2 or 3): x -> x + e1, and linear maps that generate the whole linear group
// (a transvection, a cycle of the coordinates, a scaling of one coordinate).
std::vector<Images> affine_space(int p, int n) {
    int q = 1;
    for (int i = 0; i < n; ++i) q *= p;
    const auto digits = [&](int x) {
        std::array<int, 3> d{};
        for (int i = 0; i < n; ++i, x /= p) d[static_cast<std::size_t>(i)] = x % p;
        return d;
    };
    const auto number = [&](const std::array<int, 3>& d) {
        int x = 0;
        for (int i = n - 1; i >= 0; --i) x = x * p + d[static_cast<std::size_t>(i)];
        return x;
    };
    const int r = primitive_root(p);
    Images shift(static_cast<std::size_t>(q)), transvection(static_cast<std::size_t>(q)), cycle(static_cast<std::size_t>(q)),
        scale(static_cast<std::size_t>(q));
    for (int x = 0; x < q; ++x) {
        const std::array<int, 3> d = digits(x);
        std::array<int, 3> a = d, b = d, c = d, e = d;
        a[0] = (a[0] + 1) % p;
        b[0] = (b[0] + b[1]) % p;
        for (int i = 0; i < n; ++i) c[static_cast<std::size_t>((i + 1) % n)] = d[static_cast<std::size_t>(i)];
        e[0] = e[0] * r % p;
        shift[static_cast<std::size_t>(x)] = number(a);
        transvection[static_cast<std::size_t>(x)] = number(b);
        cycle[static_cast<std::size_t>(x)] = number(c);
        scale[static_cast<std::size_t>(x)] = number(e);
    }
    return {shift, transvection, cycle, scale};
}

std::vector<Images> symmetric(int n) {
    Images cycle = identity(n), swap = identity(n);
    for (int x = 0; x < n; ++x) cycle[static_cast<std::size_t>(x)] = (x + 1) % n;
    std::swap(swap[0], swap[1]);
    return {cycle, swap};
}

Images compose(const Images& a, const Images& b) {  // a after b
    Images c(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) c[i] = a[static_cast<std::size_t>(b[i])];
    return c;
}

// The permutations that a group's generators make of the cosets g H of a
// subgroup H, numbered in the order the cosets are first reached: the way to
// a transitive action on more numbers than the group's own, such as the
// rotations of the icosahedron on its 30 edges.
std::vector<Images> coset_action(const std::vector<Images>& group, const std::vector<Images>& subgroup) {
    const auto elements_of = [](const std::vector<Images>& gens) {
        std::vector<Images> all{identity(static_cast<int>(gens.front().size()))};
        std::map<Images, std::size_t> index{{all.front(), 0}};
        for (std::size_t i = 0; i < all.size(); ++i)
            for (const Images& g : gens) {
                Images x = compose(g, all[i]);
                if (index.emplace(x, all.size()).second) all.push_back(std::move(x));
            }
        return std::pair{all, index};
    };
    const auto [elements, index] = elements_of(group);
    const std::vector<Images> members = elements_of(subgroup).first;
    std::vector<int> coset(elements.size(), -1);
    std::vector<std::size_t> representative;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (coset[i] >= 0) continue;
        for (const Images& h : members) coset[index.at(compose(elements[i], h))] = static_cast<int>(representative.size());
        representative.push_back(i);
    }
    std::vector<Images> out;
    for (const Images& g : group) {
        Images p(representative.size());
        for (std::size_t c = 0; c < representative.size(); ++c)
            p[c] = coset[index.at(compose(g, elements[representative[c]]))];
        out.push_back(std::move(p));
    }
    return out;
}

// The rotations of the icosahedron, A5 as the even permutations of five
// numbers, on its 30 edges: the cosets of the subgroup of order 2 that turns
// an edge end over end.
std::vector<Images> icosahedron_edges() {
    return coset_action({{1, 2, 3, 4, 0}, {1, 2, 0, 3, 4}}, {{1, 0, 3, 2, 4}});
}

struct BlockGroup {
    std::string name;
    std::vector<Images> generators;
    std::size_t max_orbits = tuning::kGroupMaxOrbits;
};

// "head" n "tail", built by appending (GCC 12 warns falsely on chains of +).
std::string named(const char* head, int n, const char* tail) {
    std::string s(head);
    s.append(std::to_string(n));
    s.append(tail);
    return s;
}

std::vector<BlockGroup> block_groups(int b) {
    std::vector<BlockGroup> out;
    if (is_prime(b) && b >= 5) out.push_back({named("AGL(1,", b, ")"), affine_line(b)});
    if (is_prime(b - 1) && b >= 6) out.push_back({named("PGL(2,", b - 1, ")"), projective_line(b - 1)});
    if (b == 9) out.push_back({"AGL(2,3)", affine_plane_3()});
    // The spaces of 25 and 27 points, for 25 numbers and more: on "3 if 3"
    // on 30 numbers a subgroup of AGL(3,3) gave 270 tickets, the other
    // groups 273 at best (seeds 1 to 3, 60 s).
    if (b == 25) out.push_back({"AGL(2,5)", affine_space(5, 2)});
    if (b == 27) out.push_back({"AGL(3,3)", affine_space(3, 3)});
    if (b == 4 || b == 8 || b == 16) out.push_back({named("AGammaL(1,", b, ")"), affine_field_2(b == 4 ? 2 : b == 8 ? 3 : 4)});
    if (b >= 4 && b <= 6) out.push_back({named("S", b, ""), symmetric(b)});
    // On "3 if 3" with tickets of 6 on 30 numbers, 235 tickets against 252
    // from the other groups (seed 1, 60 s).
    if (b == 30) out.push_back({"A5 on the 30 edges of the icosahedron", icosahedron_edges(), tuning::kGroupCosetMaxOrbits});
    return out;
}

// The lengths of a permutation's cycles, and its order.
std::uint64_t order_of(const Images& p) {
    std::vector<std::uint8_t> seen(p.size(), 0);
    std::uint64_t order = 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (seen[i] != 0) continue;
        std::uint64_t length = 0;
        for (std::size_t j = i; seen[j] == 0; j = static_cast<std::size_t>(p[j])) {
            seen[j] = 1;
            ++length;
        }
        order = std::lcm(order, length);
    }
    return order;
}

}  // namespace

std::vector<Group> ambient_groups(int v) {
    std::vector<Group> out;
    for (int rest = 0; rest <= 4 && rest < v; ++rest)
        for (int blocks = 1; blocks <= 4; ++blocks) {
            if ((v - rest) % blocks != 0) continue;
            const int b = (v - rest) / blocks;
            for (const BlockGroup& block : block_groups(b)) {
                Group g;
                g.name = block.name;
                g.max_orbits = block.max_orbits;
                if (blocks > 1) g.name.append(named(" on ", blocks, " blocks of ")).append(named("", b, ", blocks permuted"));
                if (rest > 0) g.name.append(named(", ", rest, rest == 1 ? " number apart" : " numbers apart"));
                for (const Images& h : block.generators) {  // alike on every block
                    Images p = identity(v);
                    for (int c = 0; c < blocks; ++c)
                        for (int x = 0; x < b; ++x) p[static_cast<std::size_t>(c * b + x)] = c * b + h[static_cast<std::size_t>(x)];
                    g.generators.push_back(p);
                }
                if (blocks > 1)
                    for (const Images& k : symmetric(blocks)) {  // the blocks among themselves
                        Images p = identity(v);
                        for (int c = 0; c < blocks; ++c)
                            for (int x = 0; x < b; ++x) p[static_cast<std::size_t>(c * b + x)] = k[static_cast<std::size_t>(c)] * b + x;
                        g.generators.push_back(p);
                    }
                if (rest > 1)
                    for (const Images& k : symmetric(rest)) {  // the numbers apart among themselves
                        Images p = identity(v);
                        for (int x = 0; x < rest; ++x) p[static_cast<std::size_t>(v - rest + x)] = v - rest + k[static_cast<std::size_t>(x)];
                        g.generators.push_back(p);
                    }
                out.push_back(std::move(g));
            }
        }
    return out;
}

std::vector<Images> random_subgroup(const Group& ambient, Rng& rng) {
    // Elements of small order generate small subgroups more often than
    // random elements, whose subgroups are mostly the whole group.
    const std::size_t count = 1 + rng.below(3);
    std::vector<Images> gens;
    for (std::size_t i = 0; i < count; ++i) {
        Images g = ambient.generators[rng.below(ambient.generators.size())];
        for (int j = 0; j < 24; ++j) g = compose(ambient.generators[rng.below(ambient.generators.size())], g);
        const std::uint64_t order = order_of(g);
        std::vector<std::uint64_t> divisors;
        for (std::uint64_t d = 2; d <= order; ++d)
            if (order % d == 0) divisors.push_back(d);
        if (divisors.empty()) continue;  // the identity
        const std::uint64_t power = order / divisors[rng.below(divisors.size())];
        Images h = g;
        for (std::uint64_t j = 1; j < power; ++j) h = compose(g, h);
        gens.push_back(std::move(h));
    }
    return gens;
}

}  // namespace brovanta::wheel::detail
