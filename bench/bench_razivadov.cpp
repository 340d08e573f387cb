// RaziVadov's actions (DoviDuvi, the three Booleans, and ZuvaRoz cutting a sphere in half
// with a view curve) on spheres of about 100k and 1M triangles, at densities 5 and 10, on
// 1, 2, 4 and 8 worker threads (tbb::global_control), each beside the bare volume-library
// calls on the same world points (mesh to level set, the Boolean, level set to mesh) in
// the same process, in two forms:
// - "bare": mesh to level set through an adapter of this file's own, so that it compiles
//   from the volume library's headers here, as the plug-in's own adapter makes it compile
//   into the plug-in: the same work in the same kind of machine code. The goal is the
//   action at most 1.05 times this on 8 threads.
// - "lib": the installed library's meshToLevelSet on the world points and triangles, which
//   comes prebuilt in the library (a different compilation of the same templates).
// The Booleans and level set to mesh are the library's prebuilt calls in all three.
//
// Every round runs the whole action as the button does (checks, copying in, the volume
// work, the new host mesh, centring, the operation; for ZuvaRoz also the cutter made from
// the curve) and the two bare forms, one right after the other, the three taking turns at
// going first, so that all see the same machine load. Each benchmark runs a fixed number
// of rounds; the benchmark's time is the action's, the counters give the minimum and the
// median of each over the rounds and their ratios, and the host's own share of the action
// (finishing a mesh of the result's size: adjacency and normals).
// The summary after the console output gathers the ratios.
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

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <cstdio>
#include <map>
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

// World points and triangles in a grid's index space, as the volume library reads a mesh.
// Being this file's own type, it makes meshToVolume compile from the headers here.
class IndexSpaceTriangles {
public:
    IndexSpaceTriangles(const openvdb::Vec3s* points, size_t pointCount, const std::vector<openvdb::Vec3I>& triangles)
        : m_points(points), m_pointCount(pointCount), m_triangles(triangles) {}

    size_t polygonCount() const { return m_triangles.size(); }
    size_t pointCount() const { return m_pointCount; }
    size_t vertexCount(size_t) const { return 3; }
    void getIndexSpacePoint(size_t triangle, size_t corner, openvdb::Vec3d& position) const {
        const openvdb::Vec3s& p = m_points[m_triangles[triangle][corner]];
        position = openvdb::Vec3d(p[0], p[1], p[2]);
    }

private:
    const openvdb::Vec3s* m_points;
    size_t m_pointCount;
    const std::vector<openvdb::Vec3I>& m_triangles;
};

// Which compilation of mesh to level set a bare run uses.
enum class MeshToVolume { Headers, Library };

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

    openvdb::FloatGrid::Ptr levelSet(const openvdb::math::Transform& transform, MeshToVolume compiled) const {
        openvdb::util::NullInterrupter interrupter;
        if (compiled == MeshToVolume::Library)
            return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(interrupter, transform, points, triangles, 3.0f);
        // What the library's meshToLevelSet does: the points into index space on the worker
        // threads, then mesh to volume with a half width of 3 voxels on either side.
        const std::unique_ptr<openvdb::Vec3s[]> index(new openvdb::Vec3s[points.size()]);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, points.size()), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i < range.end(); ++i) {
                const openvdb::Vec3d p = transform.worldToIndex(openvdb::Vec3d(points[i][0], points[i][1], points[i][2]));
                index[i] = openvdb::Vec3s(float(p[0]), float(p[1]), float(p[2]));
            }
        });
        return openvdb::tools::meshToVolume<openvdb::FloatGrid>(
            interrupter, IndexSpaceTriangles(index.get(), points.size(), triangles), transform, 3.0f, 3.0f);
    }
};

// The bare calls of one action (b being the cutter for ZuvaRoz); returns the number of
// quads of the surface.
size_t bareAction(int action, const WorldMesh& a, const WorldMesh& b, double voxelSize, MeshToVolume compiled) {
    const openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform(voxelSize);
    openvdb::FloatGrid::Ptr grid = a.levelSet(*transform, compiled);
    if (action != DoviDuvi) {
        openvdb::FloatGrid::Ptr other = b.levelSet(*transform, compiled);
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
    const mudbox::Geometry* second = action == ZuvaRoz ? setup.cutter() : setup.b;
    const WorldMesh worldA(*setup.a), worldB(*second);
    mudbox::Scene& scene = *setup.kernel->Scene();

    std::vector<double> ours, bare, lib, host;
    size_t quads = 0;
    int round = 0;
    for (auto _ : state) {
        scene.SetActiveGeometry(setup.a);
        scene.SetSelectedCurves({setup.curve});
        window.refObjectA = setup.a;
        window.refObjectB = setup.b;

        auto runBare = [&](MeshToVolume compiled, std::vector<double>& times) {
            const Clock::time_point start = Clock::now();
            quads = bareAction(action, worldA, worldB, voxelSize, compiled);
            times.push_back(secondsSince(start));
        };
        auto runOurs = [&] {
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
        };
        // The three take turns at going first, so that none gains from another's warm-up.
        for (int k = 0; k < 3; ++k) switch ((round + k) % 3) {
                case 0:
                    runOurs();
                    break;
                case 1:
                    runBare(MeshToVolume::Headers, bare);
                    break;
                default:
                    runBare(MeshToVolume::Library, lib);
                    break;
            }
        ++round;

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
    state.counters["lib_min_ms"] = 1e3 * bench::minimum(lib);
    state.counters["lib_med_ms"] = 1e3 * bench::median(lib);
    state.counters["host_min_ms"] = 1e3 * bench::minimum(host);
    state.counters["ratio_min"] = bench::minimum(ours) / bench::minimum(bare);
    state.counters["ratio_med"] = bench::median(ours) / bench::median(bare);
    state.counters["lib_ratio_min"] = bench::minimum(ours) / bench::minimum(lib);
    state.counters["lib_ratio_med"] = bench::median(ours) / bench::median(lib);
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
    for (int threads : {1, 2, 4, 8})
        for (int segments : {316, 1002})
            for (int density : {5, 10}) b->Args({density, segments, threads});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
}

BENCHMARK(BM_DoviDuvi)->Apply(settings);
BENCHMARK(BM_Union)->Apply(settings);
BENCHMARK(BM_Difference)->Apply(settings);
BENCHMARK(BM_Intersection)->Apply(settings);
BENCHMARK(BM_ZuvaRoz)->Apply(settings);

// After the usual console output, one table of the ratios: the action over each bare
// form, by minimum and by median of the rounds; then the worst of each by thread count.
class SummaryReporter : public bench::SummaryReporter {
protected:
    void printSummary(const std::vector<Run>& runs) override {
        std::printf("\n%d rounds each, ours, bare and lib taking turns; ms; x: ours over bare (headers), "
                    "xlib: ours over lib (installed library)\n",
                    kRounds);
        std::printf("%-44s %7s %8s %8s %8s %8s %8s %8s %7s %6s %6s %6s %6s\n", "run", "threads", "ours min",
                    "bare min", "lib min", "ours med", "bare med", "lib med", "host", "x min", "x med", "xlib min",
                    "xlib med");
        std::map<int, std::pair<double, double>> worst;  // threads: worst x min, worst xlib min
        for (const Run& run : runs) {
            const auto value = [&](const char* name) {
                const auto counter = run.counters.find(name);
                return counter == run.counters.end() ? 0.0 : counter->second.value;
            };
            const std::string name = run.benchmark_name();
            std::printf("%-44s %7.0f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7.1f %6.3f %6.3f %6.3f %6.3f\n",
                        name.substr(0, name.find("/iterations")).c_str(), value("threads"), value("ours_min_ms"),
                        value("bare_min_ms"), value("lib_min_ms"), value("ours_med_ms"), value("bare_med_ms"),
                        value("lib_med_ms"), value("host_min_ms"), value("ratio_min"), value("ratio_med"),
                        value("lib_ratio_min"), value("lib_ratio_med"));
            auto& [bare, lib] = worst[int(value("threads"))];
            bare = std::max(bare, value("ratio_min"));
            lib = std::max(lib, value("lib_ratio_min"));
        }
        for (const auto& [threads, ratios] : worst)
            std::printf("%d threads: worst ratio of the minimums %.3f against bare, %.3f against lib\n", threads,
                        ratios.first, ratios.second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    SummaryReporter reporter;
    return bench::runWithWindows(argc, argv, &reporter);
}
