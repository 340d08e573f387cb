// Curve Sweep on a long curve: a mesh curve of 10,000 points swept with 64 sides, beside the
// host's own building of a mesh of the same size from finished lists.
#include "bench_support.h"

#include "curvesweep.h"
#include "primitives.h"

#include <mudbox/mudbox.h>

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QSpinBox>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const int kCurvePoints = 10000;
const int kSides = 64;

// A gently winding curve, one point every 0.1 units, as if drawn over a surface.
void addWindingCurve(mudbox::Scene& scene) {
    mudbox::MudboxCurve* curve = scene.CreateCurve(0);
    for (int i = 0; i < kCurvePoints; ++i) {
        const float x = 0.1f * i;
        curve->AddPoint(mudbox::Vector(x, 5.0f * std::sin(0.01f * i), 5.0f * std::cos(0.013f * i)),
                        mudbox::Vector(0.0f, std::cos(0.01f * i), -std::sin(0.01f * i)));
    }
    scene.SetSelectedCurves({curve});
}

// A fresh host with the curve selected and the Curve Sweep window set to one ring per
// curve point and 64 sides.
struct SweepSetup {
    std::unique_ptr<class mudbox::Kernel> kernel = std::make_unique<class mudbox::Kernel>();
    SweepSetup() {
        addWindingCurve(*kernel->Scene());
        showCurveSweep();
        CurveSweep::sCurveSweep->findChild<QComboBox*>(QStringLiteral("cbo_div_dist_type"))->setCurrentIndex(1);
        CurveSweep::sCurveSweep->findChild<QSpinBox*>(QStringLiteral("spin_sides"))->setValue(kSides);
    }
    mudbox::Mesh* result() const {
        mudbox::Geometry* g = kernel->Scene()->ActiveGeometry();
        return g ? g->ActiveLevel() : nullptr;
    }
};

void BM_SweepCurve(benchmark::State& state) {
    unsigned int vertices = 0, faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<SweepSetup>();
        state.ResumeTiming();
        CurveSweep::sCurveSweep->sweepCurve();
        state.PauseTiming();
        if (mudbox::Mesh* mesh = setup->result()) {
            vertices = mesh->VertexCount();
            faces = mesh->FaceCount();
        } else {
            state.SkipWithError("the sweep built nothing");
        }
        setup.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = vertices;
    state.counters["faces"] = faces;
}
BENCHMARK(BM_SweepCurve)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The host builds a quad mesh of the same size from lists it is handed: the positions and
// corners of one swept tube.
void BM_HostBuildsMeshOfTheSameSize(benchmark::State& state) {
    std::vector<mudbox::Vector> positions;
    std::vector<unsigned int> corners;
    {
        SweepSetup setup;
        CurveSweep::sCurveSweep->sweepCurve();
        const mudbox::Mesh* mesh = setup.result();
        if (!mesh) {
            state.SkipWithError("the sweep built nothing");
            return;
        }
        positions.assign(mesh->PositionArray(), mesh->PositionArray() + mesh->VertexCount());
        corners.assign(mesh->IndexArray(), mesh->IndexArray() + mesh->FaceCount() * 4);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto kernel = std::make_unique<class mudbox::Kernel>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(hostapp::createMesh(*kernel->Scene(), mudbox::Topology::typeQuadric, positions, corners));
        state.PauseTiming();
        kernel.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(positions.size());
    state.counters["faces"] = static_cast<double>(corners.size() / 4);
}
BENCHMARK(BM_HostBuildsMeshOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return bench::runWithWindows(argc, argv); }
