// The host's finishing of a new mesh (RecalculateAdjacency, RecalculateNormals) on
// triangle fans (one vertex in every face), triangle grids and soups of one triangle
// repeated, of 10k, 100k and 1M faces, on 1 worker thread and on all of them.
//
// The summary prints, for each shape and thread count, the growth from one size to the
// next (linear work gives about 10x per 10x) and, for each size, the fan's and the soup's
// time over the grid's (a cost that does not depend on valence gives about 1).
#include "bench_support.h"

#include "primitives.h"

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

enum Shape { Fan, Grid, Soup };
const char* const kShapeNames[] = {"fan", "grid", "soup"};
enum Step { Adjacency, Normals };
const char* const kStepNames[] = {"adjacency", "normals"};

// A host holding one unfinished triangle mesh of about `faces` faces.
struct ShapeScene {
    std::unique_ptr<class mudbox::Kernel> kernel = std::make_unique<class mudbox::Kernel>();
    mudbox::Mesh* mesh = nullptr;

    ShapeScene(Shape shape, unsigned faces) {
        mudbox::Scene& scene = *kernel->Scene();
        if (shape == Grid) {
            const int divisions = static_cast<int>(std::ceil(std::sqrt(faces / 2.0)));
            mesh = bench::unfinishedCopy(*hostapp::createGrid(scene, 100.0f, divisions, false));
            return;
        }
        // The fan: vertex 0 in the middle of a closed ring. The soup: copies of one triangle.
        const unsigned vertices = shape == Fan ? faces + 1 : 3;
        mesh = createMesh(mudbox::Topology::typeTriangular, vertices, faces);
        for (unsigned v = 1; v < vertices; ++v) {
            const float angle = 6.2831853f * float(v - 1) / float(vertices - 1);
            mesh->VertexPosition(v) = mudbox::Vector(std::cos(angle), std::sin(angle), 0.0f);
        }
        for (unsigned f = 0; f < faces; ++f) {
            mesh->FaceVertexIndex(f, 0) = 0;
            mesh->FaceVertexIndex(f, 1) = shape == Fan ? 1 + f : 1;
            mesh->FaceVertexIndex(f, 2) = shape == Fan ? 1 + (f + 1) % faces : 2;
        }
    }
};

void run(benchmark::State& state, Step step) {
    const Shape shape = static_cast<Shape>(state.range(0));
    const unsigned faces = static_cast<unsigned>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    ShapeScene scene(shape, faces);
    mudbox::Mesh* mesh = scene.mesh;
    mesh->RecalculateAdjacency(true, true);
    for (auto _ : state) {
        if (step == Adjacency)
            mesh->RecalculateAdjacency(true, true);
        else
            mesh->RecalculateNormals(0);
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = mesh->FaceCount();
    state.counters["threads"] = threads;
}

void BM_Adjacency(benchmark::State& state) { run(state, Adjacency); }
void BM_Normals(benchmark::State& state) { run(state, Normals); }

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "faces", "threads"});
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int threads : {1, all})
        for (int shape : {Fan, Grid, Soup})
            for (int faces : {10000, 100000, 1000000}) b->Args({shape, faces, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(false);
}

BENCHMARK(BM_Adjacency)->Apply(sizes);
BENCHMARK(BM_Normals)->Apply(sizes);

// After the usual console output, the growth and valence tables over the minimum and the
// median of the repetitions.
class SummaryReporter : public bench::SummaryReporter {
protected:
    void printSummary(const std::vector<Run>& runs) override {
        using Key = std::tuple<int, int, int, int>;  // step, shape, faces, threads
        std::map<Key, std::vector<double>> times;
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            times[Key{name.find("BM_Normals") == 0 ? Normals : Adjacency, argument(name, "shape:"),
                      argument(name, "faces:"), argument(name, "threads:")}]
                .push_back(run.GetAdjustedRealTime());
        }
        std::printf("\nms, min / median of the repetitions; x10: growth from the size 10x smaller; "
                    "/grid: over the grid of the same size\n");
        std::printf("%-10s %-5s %8s %8s %10s %10s %8s %8s %8s %8s\n", "step", "shape", "faces", "threads", "min",
                    "median", "x10 min", "x10 med", "/grid mn", "/grid md");
        for (const auto& [key, series] : times) {
            const auto [step, shape, faces, threads] = key;
            const double low = bench::minimum(series), middle = bench::median(series);
            char growth[2][16] = {"-", "-"}, valence[2][16] = {"-", "-"};
            const auto smaller = times.find(Key{step, shape, faces / 10, threads});
            if (smaller != times.end()) {
                std::snprintf(growth[0], 16, "%.2f", low / bench::minimum(smaller->second));
                std::snprintf(growth[1], 16, "%.2f", middle / bench::median(smaller->second));
            }
            const auto grid = times.find(Key{step, Grid, faces, threads});
            if (shape != Grid && grid != times.end()) {
                std::snprintf(valence[0], 16, "%.2f", low / bench::minimum(grid->second));
                std::snprintf(valence[1], 16, "%.2f", middle / bench::median(grid->second));
            }
            std::printf("%-10s %-5s %8d %8d %10.3f %10.3f %8s %8s %8s %8s\n", kStepNames[step], kShapeNames[shape],
                        faces, threads, low, middle, growth[0], growth[1], valence[0], valence[1]);
        }
    }

private:
    static int argument(const std::string& name, const std::string& label) {
        const auto at = name.find(label);
        return at == std::string::npos ? 0 : std::stoi(name.substr(at + label.size()));
    }
};

}  // namespace

int main(int argc, char** argv) {
    SummaryReporter reporter;
    return bench::runWithReporter(argc, argv, reporter);
}
