// Timing of the outline triangulator (src/earcut.h) on large outlines:
// a noisy circle (many short edges, nearly convex) and a thick spiral (deeply
// concave, long thin band), at 1k, 10k and 100k points.

#include "earcut.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using mapbox::Polygon;
using mapbox::Ring;

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise in [-1, 1].
class Noise {
public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 52) - 1.0;
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

Ring noisyCircle(int64_t n) {
    Noise noise;
    Ring ring;
    ring.reserve(n);
    for (int64_t k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        const double r = 100 * (1 + 0.05 * noise.next());
        ring.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return ring;
}

// A band 5 wide wound 10 times round the origin with a pitch of 10; n points
// in total, half on the outer edge and half on the inner one.
Ring spiral(int64_t n) {
    const int64_t perSide = n / 2;
    const double turns = 10;
    Ring outer;
    Ring inner;
    outer.reserve(n);
    inner.reserve(perSide);
    for (int64_t k = 0; k < perSide; ++k) {
        const double t = 2 * kPi * turns * k / (perSide - 1);
        const double r = 10 + 10 * t / (2 * kPi);
        outer.push_back({(r + 5) * std::cos(t), (r + 5) * std::sin(t)});
        inner.push_back({r * std::cos(t), r * std::sin(t)});
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

template <Ring (*Make)(int64_t)>
void triangulate(benchmark::State& state) {
    const Polygon polygon{Make(state.range(0))};
    std::size_t triangles = 0;
    for (auto _ : state) {
        const std::vector<uint32_t> indices = mapbox::earcut(polygon);
        triangles = indices.size() / 3;
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(triangulate<noisyCircle>)
    ->Name("NoisyCircle")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(triangulate<spiral>)
    ->Name("Spiral")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
