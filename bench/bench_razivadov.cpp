// RaziVadov's actions (DoviDuvi, the three Booleans, and ZuvaRoz cutting a sphere in half
// with a view curve) on spheres of about 100k and 1M triangles, at densities 5 and 10, on
// 2, 4 and 8 worker threads (tbb::global_control), each beside the bare volume-library
// calls on the same world points (mesh to level set, the Boolean, level set to mesh) in
// the same process.
//
// Every round runs the whole action as the button does (checks, copying in, the volume
// work, the new host mesh, centring, the operation; for ZuvaRoz also the cutter made from
// the curve) and the bare calls alone, one right
// after the other and taking turns at going first, so that both see the same machine
// load. Each benchmark runs a fixed number of rounds; the benchmark's time is the action's,
// the counters give the minimum and the median of both over the rounds and their ratios,
// and the host's own share of the action (finishing a mesh of the result's size:
// adjacency and normals). The summary after the console output gathers the ratios.
#include "bench_support.h"

#include "meshutils.h"
#include "primitives.h"
#include "razivadov.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/util/NullInterrupter.h>

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <QCheckBox>
#include <QSpinBox>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Action { DoviDuvi = -1, ZuvaRoz = -2 };  // otherwise a BoolType

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A host with two overlapping UV spheres of radius 10 (`segments` around: 316 give 99,224
// triangles each, 1002 give 1,002,000), the second moved by 6 along x, the RaziVadov
// window, and a view curve around the half x > 0 of the first as an orthographic camera
// looking down -z sees it.
struct SphereScene {
    std::unique_ptr<class mudbox::Kernel> kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Geometry* a;
    mudbox::Geometry* b;
    mudbox::MudboxCurve* curve;

    explicit SphereScene(int segments) {
        mudbox::Scene& scene = *kernel->Scene();
        a = hostapp::addObject(scene, QStringLiteral("A"), hostapp::createSphere(scene, 10.0f, segments, false));
        b = hostapp::addObject(scene, QStringLiteral("B"), hostapp::createSphere(scene, 10.0f, segments, false));
        b->Transformation()->SetPosition(mudbox::Vector(6.0f, 0.0f, 0.0f));
        mudbox::Camera* camera = scene.ActiveCamera();
        camera->LookAt(mudbox::Vector(0.0f, 0.0f, 100.0f), mudbox::Vector(0.0f, 0.0f, 0.0f));
        camera->SetOrthographic(true);
        camera->SetOrthoHeight(60.0f);
        camera->SetAspectRatio(1.0f);
        curve = scene.CreateCurve(1);
        for (const auto& [x, y] : {std::pair{0.0f, -20.0f}, {20.0f, -20.0f}, {20.0f, 20.0f}, {0.0f, 20.0f}}) {
            const mudbox::Vector seen = camera->WorldToScreen(mudbox::Vector(x, y, 0.0f));
            curve->AddPoint(mudbox::Vector(seen.x * camera->AspectRatio(), seen.y, 0.0f));
        }
        showRaziVadov();
    }
    ~SphereScene() { delete RaziVadov::sRaziVadov; }

    // The cutter ZuvaRoz makes of the curve for `a`, in a geometry of its own placed at
    // the origin: its points are world points.
    mudbox::Geometry* cutter() const {
        QList<mudbox::Vector> points;
        for (unsigned int i = 0; i < curve->PointCount(); ++i) points.append(curve->PointPosition(i));
        return placeInNewGeometry(RaziVadov::sRaziVadov->curveToMesh(points, *a));
    }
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

// The bare calls of one action (b being the cutter for ZuvaRoz); returns the number of
// quads of the surface.
size_t bareAction(int action, const WorldMesh& a, const WorldMesh& b, double voxelSize) {
    const openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform(voxelSize);
    openvdb::FloatGrid::Ptr grid = a.levelSet(*transform);
    if (action != DoviDuvi) {
        openvdb::FloatGrid::Ptr other = b.levelSet(*transform);
        if (action == ZuvaRoz || action == BoolDifference)
            openvdb::tools::csgDifference(*grid, *other, true, false);
        else if (action == BoolUnion)
            openvdb::tools::csgUnion(*grid, *other, true, false);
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
    const int threads = static_cast<int>(state.range(2));
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    SphereScene setup(static_cast<int>(state.range(1)));
    RaziVadov& window = *RaziVadov::sRaziVadov;
    const double voxelSize = window.getVoxelSize(density);
    window.findChild<QSpinBox*>(QStringLiteral("spin_density"))->setValue(density);
    // Sources are hidden rather than removed, so every round finds them in the scene.
    window.findChild<QCheckBox*>(QStringLiteral("chk_replace"))->setChecked(false);
    const WorldMesh worldA(*setup.a), worldB(action == ZuvaRoz ? *setup.cutter() : *setup.b);
    mudbox::Scene& scene = *setup.kernel->Scene();

    std::vector<double> ours, bare, host;
    size_t quads = 0;
    bool bareFirst = false;
    for (auto _ : state) {
        scene.SetActiveGeometry(setup.a);
        scene.SetSelectedCurves({setup.curve});
        window.refObjectA = setup.a;
        window.refObjectB = setup.b;

        // The two take turns at going first, so that neither gains from the other's warm-up.
        auto runBare = [&] {
            const Clock::time_point start = Clock::now();
            quads = bareAction(action, worldA, worldB, voxelSize);
            bare.push_back(secondsSince(start));
        };
        if (bareFirst) runBare();
        const Clock::time_point start = Clock::now();
        if (action == DoviDuvi)
            window.doDoviDuvi();
        else if (action == ZuvaRoz)
            window.doZuvaRoz();
        else
            window.doBoolean(static_cast<BoolType>(action));
        ours.push_back(secondsSince(start));
        state.SetIterationTime(ours.back());
        if (scene.ActiveGeometry() == setup.a) state.SkipWithError("the action produced no result");
        if (!bareFirst) runBare();
        bareFirst = !bareFirst;

        // The host's own part of the action: finishing (adjacency and normals) a mesh of the
        // result's size, timed on a copy of the result's arrays.
        const mudbox::Mesh& result = *scene.ActiveGeometry()->ActiveLevel();
        mudbox::Mesh* copy = bench::unfinishedCopy(result);
        const Clock::time_point hostStart = Clock::now();
        finishMesh(copy);
        host.push_back(secondsSince(hostStart));

        // Keep the host's history short; the results stay owned by the scene.
        setup.kernel->ClearHistory();
        scene.RemoveGeometry(scene.ActiveGeometry());
    }
    state.counters["threads"] = threads;
    state.counters["triangles"] = setup.a->ActiveLevel()->FaceCount();
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["ours_min_ms"] = 1e3 * bench::minimum(ours);
    state.counters["ours_med_ms"] = 1e3 * bench::median(ours);
    state.counters["bare_min_ms"] = 1e3 * bench::minimum(bare);
    state.counters["bare_med_ms"] = 1e3 * bench::median(bare);
    state.counters["host_min_ms"] = 1e3 * bench::minimum(host);
    state.counters["ratio_min"] = bench::minimum(ours) / bench::minimum(bare);
    state.counters["ratio_med"] = bench::median(ours) / bench::median(bare);
}

void BM_DoviDuvi(benchmark::State& state) { run(state, DoviDuvi); }
void BM_Union(benchmark::State& state) { run(state, BoolUnion); }
void BM_Difference(benchmark::State& state) { run(state, BoolDifference); }
void BM_Intersection(benchmark::State& state) { run(state, BoolIntersection); }
void BM_ZuvaRoz(benchmark::State& state) { run(state, ZuvaRoz); }

// At least 9 rounds, for a minimum and a median that stand against the noise of a shared machine.
constexpr int kRounds = 9;

void settings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"density", "segments", "threads"});
    for (int threads : {2, 4, 8})
        for (int segments : {316, 1002})
            for (int density : {5, 10}) b->Args({density, segments, threads});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
}

BENCHMARK(BM_DoviDuvi)->Apply(settings);
BENCHMARK(BM_Union)->Apply(settings);
BENCHMARK(BM_Difference)->Apply(settings);
BENCHMARK(BM_Intersection)->Apply(settings);
BENCHMARK(BM_ZuvaRoz)->Apply(settings);

// After the usual console output, one table of the ratios: the action over the bare calls,
// by minimum and by median of the rounds.
class SummaryReporter : public bench::SummaryReporter {
protected:
    void printSummary(const std::vector<Run>& runs) override {
        std::printf("\n%d rounds each, ours and bare alternating; ms\n", kRounds);
        std::printf("%-48s %8s %9s %9s %9s %9s %8s %8s %8s\n", "run", "threads", "ours min", "bare min", "ours med",
                    "bare med", "host min", "x min", "x med");
        double worst = 0.0;
        for (const Run& run : runs) {
            const auto value = [&](const char* name) {
                const auto counter = run.counters.find(name);
                return counter == run.counters.end() ? 0.0 : counter->second.value;
            };
            const std::string name = run.benchmark_name();
            std::printf("%-48s %8.0f %9.1f %9.1f %9.1f %9.1f %8.1f %8.3f %8.3f\n",
                        name.substr(0, name.find("/iterations")).c_str(), value("threads"), value("ours_min_ms"),
                        value("bare_min_ms"), value("ours_med_ms"), value("bare_med_ms"), value("host_min_ms"),
                        value("ratio_min"), value("ratio_med"));
            worst = std::max(worst, value("ratio_min"));
        }
        std::printf("worst ratio of the minimums: %.3f\n", worst);
    }
};

}  // namespace

int main(int argc, char** argv) {
    SummaryReporter reporter;
    return bench::runWithWindows(argc, argv, &reporter);
}
