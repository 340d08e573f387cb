// RaziVadov's DoviDuvi and its three Booleans on a sphere of about 100k triangles, at
// densities 5 and 10, each beside the bare volume-library calls on the same world points
// (mesh to level set, the Boolean, level set to mesh) in the same process.
//
// Every round runs the whole action as the button does (checks, copying in, the volume
// work, the new host mesh, centring, the operation) and the bare calls alone, one right
// after the other and taking turns at going first, so that both see the same machine load. The benchmark's time is the
// action's; the counters give the mean of both per round and their ratio, and the host's
// own share of the action (finishing a mesh of the result's size: adjacency and normals)
// with the ratio left when that share is taken out.
#include "bench_support.h"

#include "meshutils.h"
#include "primitives.h"
#include "razivadov.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/util/NullInterrupter.h>

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QSpinBox>

#include <chrono>
#include <memory>
#include <vector>

namespace {

enum Action { DoviDuvi = -1 };  // otherwise a BoolType

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A host with two overlapping UV spheres of radius 10 (316 segments: 99,540 triangles
// each), the second moved by 6 along x, and the RaziVadov window.
struct SphereScene {
    std::unique_ptr<class mudbox::Kernel> kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Geometry* a;
    mudbox::Geometry* b;

    SphereScene() {
        mudbox::Scene& scene = *kernel->Scene();
        a = hostapp::addObject(scene, QStringLiteral("A"), hostapp::createSphere(scene, 10.0f, 316, false));
        b = hostapp::addObject(scene, QStringLiteral("B"), hostapp::createSphere(scene, 10.0f, 316, false));
        b->Transformation()->SetPosition(mudbox::Vector(6.0f, 0.0f, 0.0f));
        showRaziVadov();
    }
    ~SphereScene() { delete RaziVadov::sRaziVadov; }
};

// The world points and triangles of a geometry, as the volume library takes them.
struct WorldMesh {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;

    explicit WorldMesh(const mudbox::Geometry& geometry) {
        const mudbox::Mesh& mesh = *geometry.ActiveLevel();
        for (unsigned int v = 0; v < mesh.VertexCount(); ++v) {
            const mudbox::Vector p = geometry.Transformation()->LocalToWorld(mesh.VertexPosition(v));
            points.emplace_back(p.x, p.y, p.z);
        }
        for (unsigned int f = 0; f < mesh.FaceCount(); ++f)
            triangles.emplace_back(mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 1), mesh.FaceVertexIndex(f, 2));
    }

    openvdb::FloatGrid::Ptr levelSet(const openvdb::math::Transform& transform) const {
        openvdb::util::NullInterrupter interrupter;
        return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(interrupter, transform, points, triangles, 3.0f);
    }
};

// The bare calls of one action; returns the number of quads of the surface.
size_t bareAction(int action, const WorldMesh& a, const WorldMesh& b, double voxelSize) {
    const openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform(voxelSize);
    openvdb::FloatGrid::Ptr grid = a.levelSet(*transform);
    if (action != DoviDuvi) {
        openvdb::FloatGrid::Ptr other = b.levelSet(*transform);
        if (action == BoolUnion)
            openvdb::tools::csgUnion(*grid, *other, true, false);
        else if (action == BoolDifference)
            openvdb::tools::csgDifference(*grid, *other, true, false);
        else
            openvdb::tools::csgIntersection(*grid, *other, true, false);
    }
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, quads, 0.0);
    return quads.size();
}

void run(benchmark::State& state, int action) {
    const int density = static_cast<int>(state.range(0));
    SphereScene setup;
    RaziVadov& window = *RaziVadov::sRaziVadov;
    const double voxelSize = window.getVoxelSize(density);
    window.findChild<QSpinBox*>(QStringLiteral("spin_density"))->setValue(density);
    // Sources are hidden rather than removed, so every round finds them in the scene.
    window.findChild<QCheckBox*>(QStringLiteral("chk_replace"))->setChecked(false);
    const WorldMesh worldA(*setup.a), worldB(*setup.b);
    mudbox::Scene& scene = *setup.kernel->Scene();

    double ours = 0.0, bare = 0.0, host = 0.0;
    size_t quads = 0;
    bool bareFirst = false;
    for (auto _ : state) {
        scene.SetActiveGeometry(setup.a);
        window.refObjectA = setup.a;
        window.refObjectB = setup.b;

        // The two take turns at going first, so that neither gains from the other's warm-up.
        auto runBare = [&] {
            const Clock::time_point start = Clock::now();
            quads = bareAction(action, worldA, worldB, voxelSize);
            bare += secondsSince(start);
        };
        if (bareFirst) runBare();
        const Clock::time_point start = Clock::now();
        if (action == DoviDuvi)
            window.doDoviDuvi();
        else
            window.doBoolean(static_cast<BoolType>(action));
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        ours += seconds;
        if (scene.ActiveGeometry() == setup.a) state.SkipWithError("the action produced no result");
        if (!bareFirst) runBare();
        bareFirst = !bareFirst;

        // The host's own part of the action: finishing (adjacency and normals) a mesh of the
        // result's size, timed on a copy of the result's arrays.
        const mudbox::Mesh& result = *scene.ActiveGeometry()->ActiveLevel();
        mudbox::Mesh* copy = bench::unfinishedCopy(result);
        const Clock::time_point hostStart = Clock::now();
        finishMesh(copy);
        host += secondsSince(hostStart);

        // Keep the host's history short; the results stay owned by the scene.
        setup.kernel->ClearHistory();
        scene.RemoveGeometry(scene.ActiveGeometry());
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * ours / rounds;
    state.counters["bare_ms"] = 1e3 * bare / rounds;
    state.counters["host_ms"] = 1e3 * host / rounds;
    state.counters["ratio"] = ours / bare;
    state.counters["ratio_without_host"] = (ours - host) / bare;
    state.counters["quads"] = static_cast<double>(quads);
}

void BM_DoviDuvi(benchmark::State& state) { run(state, DoviDuvi); }
void BM_Union(benchmark::State& state) { run(state, BoolUnion); }
void BM_Difference(benchmark::State& state) { run(state, BoolDifference); }
void BM_Intersection(benchmark::State& state) { run(state, BoolIntersection); }

#define RAZIVADOV_BENCHMARK(name) \
    BENCHMARK(name)->ArgName("density")->Arg(5)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)

RAZIVADOV_BENCHMARK(BM_DoviDuvi);
RAZIVADOV_BENCHMARK(BM_Union);
RAZIVADOV_BENCHMARK(BM_Difference);
RAZIVADOV_BENCHMARK(BM_Intersection);

}  // namespace

int main(int argc, char** argv) { return bench::runWithWindows(argc, argv); }
