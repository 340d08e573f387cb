// Timing of the outline triangulator (src/earcut.h) on large outlines:
// a noisy circle (many short edges, nearly convex), a thick spiral (deeply
// concave, long thin band), a random star (corners reflex at random), a comb
// (long thin teeth side by side) and a zigzag (pointed teeth side by side),
// at 1k, 10k and 100k points.

#include "earcut.h"
#include "../tests/support/outlines.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using mapbox::Polygon;
using mapbox::Ring;
using sample_outlines::comb;
using sample_outlines::noisyCircle;
using sample_outlines::randomStar;
using sample_outlines::zigzag;

// A band 5 wide wound 10 times round the origin with a pitch of 10; n points
// in total, half on the outer edge and half on the inner one.
Ring spiral(int64_t n) { return sample_outlines::spiral(n / 2, 10); }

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

BENCHMARK(triangulate<randomStar>)
    ->Name("RandomStar")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(triangulate<comb>)
    ->Name("Comb")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(triangulate<zigzag>)
    ->Name("Zigzag")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
