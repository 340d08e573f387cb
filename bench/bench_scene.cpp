// The host's scene bookkeeping on large scenes: adding N objects one by one and selecting
// all of them at once. Both should take time in proportion to N (the fitted complexity
// printed after each family says how close they come).
#include <mudbox/mudbox.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A kernel and `count` empty geometries made for its scene, not yet in it.
struct Objects {
    explicit Objects(int count) : kernel(std::make_unique<class mudbox::Kernel>()) {
        for (int i = 0; i < count; ++i)
            list.push_back(mudbox::node_cast<mudbox::Geometry>(mudbox::Geometry::CreateInstances(1)));
    }
    std::unique_ptr<class mudbox::Kernel> kernel;
    std::vector<mudbox::Geometry*> list;
};

void BM_AddGeometries(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto objects = std::make_unique<Objects>(static_cast<int>(state.range(0)));
        mudbox::Scene* scene = objects->kernel->Scene();
        state.ResumeTiming();
        for (mudbox::Geometry* g : objects->list) scene->AddGeometry(g, 0);
        state.PauseTiming();
        objects.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddGeometries)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SelectAllGeometries(benchmark::State& state) {
    const Objects objects(static_cast<int>(state.range(0)));
    mudbox::Scene* scene = objects.kernel->Scene();
    for (mudbox::Geometry* g : objects.list) scene->AddGeometry(g, 0);
    for (auto _ : state) {
        scene->SetSelectedGeometries(objects.list);
        benchmark::DoNotOptimize(scene->SelectedGeometryCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAllGeometries)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
