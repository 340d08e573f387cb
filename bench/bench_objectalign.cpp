// Object Align on large scenes: committing one alignment of N objects (recording their
// positions, moving them and the host keeping its copy for undo), undoing and redoing it,
// beside setting the same positions directly; and, for scale, matching the IDs by scanning
// the scene for each one instead of by one lookup table.
#include "alignedgeo.h"

#include <mudbox/mudbox.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A kernel whose scene holds `count` objects (no mesh needed to be moved), each at its own place.
struct AlignScene {
    explicit AlignScene(int count) : kernel(std::make_unique<class mudbox::Kernel>()) {
        mudbox::Scene* scene = kernel->Scene();
        for (int i = 0; i < count; ++i) {
            auto* g = mudbox::node_cast<mudbox::Geometry>(mudbox::Geometry::CreateInstances(1));
            g->Transformation()->SetPosition(mudbox::Vector(static_cast<float>(i), 1.0f, -static_cast<float>(i)));
            scene->AddGeometry(g, 0);
            objects.push_back(g);
        }
    }
    mudbox::Store<int> ids() const {
        mudbox::Store<int> list("bench::ids");
        for (mudbox::Geometry* g : objects) list.Add(g->ID());
        return list;
    }
    void align() const {
        AlignedGeo op;
        op.alignToTarget(ids(), mudbox::Vector(5.0f, 6.0f, 7.0f), AlignX);
    }

    std::unique_ptr<class mudbox::Kernel> kernel;
    std::vector<mudbox::Geometry*> objects;
};

// The whole press: list the IDs, fill the operation, apply it and let the host copy it.
void BM_AlignCommit(benchmark::State& state) {
    AlignScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.align();
        state.PauseTiming();
        scene.kernel->ClearHistory();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AlignCommit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One undo and one redo of a committed alignment through the host's copy.
void BM_AlignUndoRedo(benchmark::State& state) {
    AlignScene scene(static_cast<int>(state.range(0)));
    scene.align();
    for (auto _ : state) {
        scene.kernel->Undo();
        scene.kernel->Redo();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_AlignUndoRedo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor: setting the aligned positions directly, with no operation at all.
void BM_SetPositionsDirectly(benchmark::State& state) {
    AlignScene scene(static_cast<int>(state.range(0)));
    const mudbox::Vector target(5.0f, 6.0f, 7.0f);
    for (auto _ : state) {
        for (mudbox::Geometry* g : scene.objects) {
            mudbox::Transformation* t = g->Transformation();
            const mudbox::Vector p = t->Position();
            t->SetPosition(mudbox::Vector(target.x, p.y, p.z));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetPositionsDirectly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// For scale: finding each ID by a scan of the whole scene, quadratic in the object count.
void BM_ScanSceneForEachId(benchmark::State& state) {
    AlignScene scene(static_cast<int>(state.range(0)));
    const mudbox::Store<int> ids = scene.ids();
    mudbox::Scene* s = scene.kernel->Scene();
    for (auto _ : state) {
        float sum = 0.0f;
        const unsigned int count = s->GeometryCount();
        for (int id : ids)
            for (unsigned int i = 0; i < count; ++i)
                if (s->Geometry(i)->ID() == id) sum += s->Geometry(i)->Transformation()->Position().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanSceneForEachId)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
