// Tests for the outline triangulator (src/earcut.h).
//
// One table of outlines. Every outline must give whole triangles with three
// distinct in-range corners, no triangle twice and at most n - 2 triangles
// for n points. Simple outlines (touching themselves allowed) must be
// covered exactly: triangle areas add up to the outline's area, every
// triangle is counter-clockwise (the documented output winding), and for
// modest sizes no two triangles overlap. Self-intersecting outlines only
// have to come back sane; degenerate ones must give nothing.

#include "earcut.h"
#include "outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using mapbox::Point;
using mapbox::Polygon;
using mapbox::Ring;
using sample_outlines::Noise;
using sample_outlines::noisyCircle;
using sample_outlines::spiral;

constexpr double kPi = 3.14159265358979323846;

enum class Expect {
    Cover,  // simple outline: exact, non-overlapping cover
    Sane,   // self-intersecting: only indices in range, no hang or crash
    Empty,  // degenerate: no triangles
};

struct Outline {
    std::string name;
    Ring ring;
    Expect expect;
};

// Twice the signed area of triangle (a, b, c); positive when counter-clockwise.
double cross(const Point& a, const Point& b, const Point& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

double ringArea(const Ring& ring) {
    double twice = 0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Point& p = ring[k];
        const Point& q = ring[(k + 1) % ring.size()];
        twice += p[0] * q[1] - q[0] * p[1];
    }
    return std::abs(twice) / 2;
}

// Whether the interiors of two counter-clockwise triangles overlap. Two
// convex shapes are disjoint exactly when an edge of one has the whole other
// shape on its outer side (touching allowed), so we look for such an edge.
bool interiorsOverlap(const Point* t, const Point* u, double eps) {
    auto separates = [eps](const Point* s, const Point* other) {
        for (int e = 0; e < 3; ++e) {
            const Point& a = s[e];
            const Point& b = s[(e + 1) % 3];
            if (cross(a, b, other[0]) <= eps && cross(a, b, other[1]) <= eps &&
                cross(a, b, other[2]) <= eps) {
                return true;
            }
        }
        return false;
    };
    return !separates(t, u) && !separates(u, t);
}

Ring reversed(Ring ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

Ring regularPolygon(int n, double r) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        ring.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return ring;
}

// A bar of height 1 with `teeth` teeth of width 1 and height 9 on top.
Ring comb(int teeth) {
    Ring ring{{0, 0}, {2.0 * teeth - 1, 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        ring.push_back({2.0 * k + 1, 10});
        ring.push_back({2.0 * k, 10});
        if (k > 0) {
            ring.push_back({2.0 * k, 1});
            ring.push_back({2.0 * k - 1, 1});
        }
    }
    return ring;
}

Ring star(int spikes, double inner, double outer) {
    Ring ring;
    for (int k = 0; k < 2 * spikes; ++k) {
        const double r = k % 2 ? inner : outer;
        const double t = kPi * k / spikes;
        ring.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return ring;
}

// An 8x8 square with a vertex at every unit along its edges.
Ring squareWithCollinearRuns() {
    Ring ring;
    for (int k = 0; k < 8; ++k) ring.push_back({double(k), 0});
    for (int k = 0; k < 8; ++k) ring.push_back({8, double(k)});
    for (int k = 8; k > 0; --k) ring.push_back({double(k), 8});
    for (int k = 8; k > 0; --k) ring.push_back({0, double(k)});
    return ring;
}

// `steps` unit squares in a diagonal chain, each touching the next only at a
// corner, so every inner corner is visited twice.
Ring staircase(int steps) {
    Ring ring;
    for (int k = 0; k < steps; ++k) {
        ring.push_back({double(k), double(k)});
        ring.push_back({double(k + 1), double(k)});
    }
    for (int k = steps; k > 0; --k) {
        ring.push_back({double(k), double(k)});
        ring.push_back({double(k - 1), double(k)});
    }
    return ring;
}

// `cells` unit squares in a row, alternately raised by one, each touching
// the next only at a corner.
Ring zigzag(int cells) {
    Ring ring;
    for (int k = 0; k < cells; ++k) {  // bottom edges, left to right
        ring.push_back({double(k), double(k % 2)});
        ring.push_back({double(k + 1), double(k % 2)});
    }
    for (int k = cells - 1; k >= 0; --k) {  // top edges, right to left
        ring.push_back({double(k + 1), double(k % 2 + 1)});
        ring.push_back({double(k), double(k % 2 + 1)});
    }
    return ring;
}

// Random points joined up: crosses itself everywhere.
Ring scribble(int n) {
    Noise noise;
    Ring ring;
    for (int k = 0; k < n; ++k) ring.push_back({10 * noise.next(), 10 * noise.next()});
    return ring;
}

// x = sin t, y = sin t cos t: two lobes crossing at the origin.
Ring figureEight(int n) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        ring.push_back({10 * std::sin(t), 10 * std::sin(t) * std::cos(t)});
    }
    return ring;
}

const Ring kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Ring kL{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<Outline> outlines() {
    return {
        {"Triangle", {{0, 0}, {4, 0}, {0, 3}}, Expect::Cover},
        {"SquareCcw", kSquare, Expect::Cover},
        {"SquareCw", reversed(kSquare), Expect::Cover},
        {"Convex100", regularPolygon(100, 50), Expect::Cover},
        {"LShape", kL, Expect::Cover},
        {"UShapeCw",
         reversed({{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}}),
         Expect::Cover},
        {"Spiral", spiral(300, 8), Expect::Cover},
        {"Comb", comb(40), Expect::Cover},
        {"Star", star(12, 3, 10), Expect::Cover},
        {"CollinearRuns", squareWithCollinearRuns(), Expect::Cover},
        {"CollinearRunsCw", reversed(squareWithCollinearRuns()), Expect::Cover},
        {"DuplicateConsecutive",
         {{0, 0}, {0, 0}, {6, 0}, {6, 2}, {6, 2}, {6, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 6}},
         Expect::Cover},
        {"ExplicitClosingPoint", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, Expect::Cover},
        // The outline passes through (1,1) twice: two triangles touching at a
        // corner.
        {"DuplicateNonConsecutive", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}},
         Expect::Cover},
        {"Staircase", staircase(20), Expect::Cover},
        {"Zigzag", zigzag(21), Expect::Cover},
        // A zero-width slit into a square: out to (2,2) and back the same way.
        {"Slit", {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {2, 4}, {0, 4}}, Expect::Cover},
        {"NoisyCircle10k", noisyCircle(10000), Expect::Cover},
        // Teeth whose feet end up in one straight line once their tips are
        // clipped: small enough for the overlap check, and at benchmark size.
        {"PointedTeeth", sample_outlines::zigzag(302), Expect::Cover},
        {"PointedTeethCw", reversed(sample_outlines::zigzag(302)), Expect::Cover},
        {"Comb10k", sample_outlines::comb(10000), Expect::Cover},
        {"PointedTeeth10k", sample_outlines::zigzag(10000), Expect::Cover},
        {"FigureEight", figureEight(40), Expect::Sane},
        {"BowTie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, Expect::Sane},
        {"ClosedBowTieWithRepeats", {{0, 0}, {4, 4}, {4, 4}, {4, 0}, {0, 4}, {0, 0}},
         Expect::Sane},
        {"Scribble", scribble(200), Expect::Sane},
        {"AllCollinear", {{0, 0}, {1, 1}, {3, 3}, {2, 2}, {5, 5}}, Expect::Empty},
        {"NoPoints", {}, Expect::Empty},
        {"OnePoint", {{1, 2}}, Expect::Empty},
        {"TwoPoints", {{1, 2}, {3, 4}}, Expect::Empty},
        {"OneDistinctPoint", {{1, 2}, {1, 2}, {1, 2}, {1, 2}}, Expect::Empty},
        {"TwoDistinctPoints", {{1, 2}, {3, 4}, {1, 2}, {3, 4}}, Expect::Empty},
        {"NaNPoint", {{0, 0}, {10, 0}, {10, kNaN}, {0, 10}}, Expect::Empty},
        {"InfinitePoint", {{0, 0}, {10, 0}, {kInf, 10}, {0, 10}}, Expect::Empty},
    };
}

void PrintTo(const Outline& outline, std::ostream* os) { *os << outline.name; }

class EarcutOutline : public ::testing::TestWithParam<Outline> {};

TEST_P(EarcutOutline, Triangulates) {
    const Outline& outline = GetParam();
    const Ring& ring = outline.ring;
    const std::vector<uint32_t> indices = mapbox::earcut(Polygon{ring});

    ASSERT_EQ(indices.size() % 3, 0u);
    // A ring of n points never needs more than n - 2 triangles.
    ASSERT_LE(indices.size() / 3, ring.size() < 3 ? 0 : ring.size() - 2);
    std::set<std::array<uint32_t, 3>> seen;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        std::array<uint32_t, 3> corners{indices[t], indices[t + 1], indices[t + 2]};
        for (uint32_t i : corners) ASSERT_LT(i, ring.size()) << "triangle " << t / 3;
        std::sort(corners.begin(), corners.end());
        ASSERT_TRUE(corners[0] != corners[1] && corners[1] != corners[2])
            << "triangle " << t / 3 << " repeats a corner";
        ASSERT_TRUE(seen.insert(corners).second) << "triangle " << t / 3 << " is emitted twice";
    }

    if (outline.expect == Expect::Empty) {
        EXPECT_TRUE(indices.empty());
        return;
    }
    if (outline.expect == Expect::Sane) return;

    std::vector<std::array<Point, 3>> triangles;
    double area = 0;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const std::array<Point, 3> tri{ring[indices[t]], ring[indices[t + 1]],
                                       ring[indices[t + 2]]};
        const double twice = cross(tri[0], tri[1], tri[2]);
        ASSERT_GT(twice, 0) << "triangle " << t / 3 << " is not counter-clockwise";
        area += twice / 2;
        triangles.push_back(tri);
    }

    const double expected = ringArea(ring);
    EXPECT_NEAR(area, expected, 1e-9 * expected);

    if (triangles.size() > 1000) return;  // area and orientation suffice for big ones
    double extent = 0;
    for (const Point& p : ring) extent = std::max({extent, std::abs(p[0]), std::abs(p[1])});
    const double eps = 1e-12 * extent * extent;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (std::size_t j = i + 1; j < triangles.size(); ++j) {
            ASSERT_FALSE(interiorsOverlap(triangles[i].data(), triangles[j].data(), eps))
                << "triangles " << i << " and " << j << " overlap";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, EarcutOutline, ::testing::ValuesIn(outlines()),
                         [](const ::testing::TestParamInfo<Outline>& info) {
                             return info.param.name;
                         });

// Only ring 0 counts: holes are ignored and no rings means no triangles.
TEST(Earcut, UsesOnlyTheOutline) {
    const Ring hole{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    EXPECT_EQ(mapbox::earcut(Polygon{kSquare, hole}), mapbox::earcut(Polygon{kSquare}));
    EXPECT_TRUE(mapbox::earcut(Polygon{}).empty());
}

}  // namespace
