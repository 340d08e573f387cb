// Large outlines for the outline triangulator (src/earcut.h), shared by its tests and its
// benchmark: a noisy circle (many short edges, nearly convex), a thick spiral (deeply
// concave, a long thin band), a random star (every corner may be deeply reflex), a comb
// (long thin teeth side by side) and a zigzag (pointed teeth side by side). Header-only, so
// the benchmark needs no test library.
#pragma once

#include "earcut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sample_outlines {

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise in [-1, 1], independent of the standard library.
class Noise {
public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 52) - 1.0;
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// n points round the origin at even angles, each at a random distance from mean - spread
// to mean + spread.
inline mapbox::Ring noisyRing(int64_t n, double mean, double spread) {
    Noise noise;
    mapbox::Ring ring;
    ring.reserve(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        const double r = mean + spread * noise.next();
        ring.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return ring;
}

// n points round a circle of radius 100, each moved in or out by up to 5%.
inline mapbox::Ring noisyCircle(int64_t n) { return noisyRing(n, 100, 5); }

// A band wound `turns` times around the origin: outer edge out, inner edge back, each of
// `pointsPerSide` points. The band (5 wide) is narrower than the pitch (10), so it never
// touches itself.
inline mapbox::Ring spiral(int64_t pointsPerSide, double turns) {
    mapbox::Ring outer;
    mapbox::Ring inner;
    outer.reserve(static_cast<std::size_t>(2 * pointsPerSide));
    inner.reserve(static_cast<std::size_t>(pointsPerSide));
    for (int64_t k = 0; k < pointsPerSide; ++k) {
        const double t = 2 * kPi * turns * k / (pointsPerSide - 1);
        const double r = 10 + 10 * t / (2 * kPi);
        outer.push_back({(r + 5) * std::cos(t), (r + 5) * std::sin(t)});
        inner.push_back({r * std::cos(t), r * std::sin(t)});
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

// n points round the origin at distances from 10 to 100: a star-shaped ring whose corners
// are reflex about half the time.
inline mapbox::Ring randomStar(int64_t n) { return noisyRing(n, 55, 45); }

// A comb of n points (rounded down to 4 per tooth, plus 2): teeth 1 wide and 100 long,
// 1 apart, standing on a back 1 deep.
inline mapbox::Ring comb(int64_t n) {
    const int64_t teeth = std::max<int64_t>(1, (n - 2) / 4);
    mapbox::Ring ring;
    ring.reserve(static_cast<std::size_t>(4 * teeth + 2));
    ring.push_back({0, -1});
    ring.push_back({2.0 * teeth, -1});
    for (int64_t i = teeth; i-- > 0;) {
        const double x = 2.0 * i;
        ring.push_back({x + 1, 0});
        ring.push_back({x + 1, 100});
        ring.push_back({x, 100});
        ring.push_back({x, 0});
    }
    return ring;
}

// A zigzag of n points (rounded down to 3 per tooth, plus 2): pointed teeth 1 wide at the
// base and 100 tall, 2 apart, standing on a back 1 deep.
inline mapbox::Ring zigzag(int64_t n) {
    const int64_t teeth = std::max<int64_t>(1, (n - 2) / 3);
    mapbox::Ring ring;
    ring.reserve(static_cast<std::size_t>(3 * teeth + 2));
    ring.push_back({0, -1});
    ring.push_back({3.0 * teeth, -1});
    for (int64_t i = teeth; i-- > 0;) {
        const double x = 3.0 * i;
        ring.push_back({x + 2, 0});
        ring.push_back({x + 1.5, 100});
        ring.push_back({x + 1, 0});
    }
    return ring;
}

}  // namespace sample_outlines
