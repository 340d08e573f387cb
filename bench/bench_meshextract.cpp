// Mesh Extract on growing selections of a grid: the copy of the selected faces and the
// thickening of that copy, quads and triangles, 10k to 1M faces. Each run also times the
// host building a mesh of the same size as the run's result (counter host_s), and the
// summary prints the ratio of the two and the growth from one size to the next: linear
// work gives about 10x per step.
#include "bench_support.h"

#include "meshextract.h"
#include "meshutils.h"
#include "primitives.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Step { Copy, Thicken };

// A fresh host with a grid whose first `faces` faces are selected; just large enough.
struct GridScene {
    std::unique_ptr<class mudbox::Kernel> kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Mesh* grid = nullptr;

    GridScene(unsigned faces, bool quads) {
        const double cells = quads ? faces : std::ceil(faces / 2.0);
        const int divisions = static_cast<int>(std::ceil(std::sqrt(cells)));
        grid = hostapp::createGrid(*kernel->Scene(), 100.0f, divisions, quads);
        hostapp::addObject(*kernel->Scene(), "grid", grid);
        for (unsigned f = 0; f < faces; ++f) grid->SetFaceSelected(f);
    }
};

// The host's own sequence for a mesh with the arrays of `like`: the cost of any result of
// that size.
double hostBuildSeconds(const mudbox::Mesh& like) {
    const auto start = std::chrono::steady_clock::now();
    mudbox::Mesh* mesh = bench::unfinishedCopy(like);
    finishMesh(mesh);
    benchmark::DoNotOptimize(mesh);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, Step step) {
    const unsigned faces = static_cast<unsigned>(state.range(0));
    const bool quads = state.range(1) != 0;
    double hostSeconds = 0.0;
    unsigned resultFaces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every result stays with its host until the host goes: a new host per round.
        auto scene = std::make_unique<GridScene>(faces, quads);
        mudbox::Mesh* copy = step == Thicken ? MeshExtract::duplicateSelectedFaces() : nullptr;
        state.ResumeTiming();

        // The result is read below, so nothing needs to keep it alive here; GCC 12 with the
        // sanitizers loses a pointer handed to benchmark::DoNotOptimize.
        mudbox::Mesh* result = step == Copy ? MeshExtract::duplicateSelectedFaces() : MeshExtract::thickenMesh(copy, 0.5f);

        state.PauseTiming();
        hostSeconds += hostBuildSeconds(*result);
        resultFaces = result->FaceCount();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["host_s"] = benchmark::Counter(hostSeconds, benchmark::Counter::kAvgIterations);
    state.counters["result_faces"] = resultFaces;
}

void BM_CopySelectedFaces(benchmark::State& state) { run(state, Copy); }
void BM_ThickenCopy(benchmark::State& state) { run(state, Thicken); }

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"faces", "quads"});
    for (int quads : {1, 0})
        for (int faces : {10000, 100000, 1000000}) b->Args({faces, quads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

BENCHMARK(BM_CopySelectedFaces)->Apply(sizes);
BENCHMARK(BM_ThickenCopy)->Apply(sizes);

// After the usual console output, one table: each run's time beside the host's time for a
// mesh of the same size, and the growth against the previous size of the same series.
class SummaryReporter : public bench::SummaryReporter {
protected:
    void printSummary(const std::vector<Run>& runs) override {
        std::printf("\n%-42s %10s %10s %8s %8s %12s\n", "run", "time (s)", "host (s)", "x host", "x prev", "host x prev");
        std::map<std::string, const Run*> previous;  // by series: the name without the face count
        const auto host = [](const Run& run) {
            const auto counter = run.counters.find("host_s");
            return counter == run.counters.end() ? 0.0 : counter->second.value;
        };
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() / 1e3;
            const std::string full = run.benchmark_name();
            std::string name = full.substr(0, full.find("/min_time"));
            std::string series = name;
            const auto at = series.find("faces:");
            if (at != std::string::npos) series.erase(at, series.find('/', at) - at);
            char growth[32] = "-", hostGrowth[32] = "-";
            if (const Run* last = previous[series]) {
                std::snprintf(growth, sizeof growth, "%.2f", seconds / (last->GetAdjustedRealTime() / 1e3));
                std::snprintf(hostGrowth, sizeof hostGrowth, "%.2f", host(run) / host(*last));
            }
            std::printf("%-42s %10.4f %10.4f %8.2f %8s %12s\n", name.c_str(), seconds, host(run),
                        host(run) > 0.0 ? seconds / host(run) : 0.0, growth, hostGrowth);
            previous[series] = &run;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    SummaryReporter reporter;
    return bench::runWithReporter(argc, argv, reporter);
}
