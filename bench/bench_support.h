// Shared by the benchmarks (header-only: they link the plug-in and the host, not the test
// library): the host's own building of a mesh as large as a tool's result, the baseline
// the tools are measured against, a summary after the console output, the minimum and
// median of a series, and mains with and without the tool windows.
#pragma once

#include "meshutils.h"

#include <mudbox/mudbox.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include <algorithm>
#include <vector>

namespace bench {

// A new mesh with the type, positions and corners of `like`, made as the tools make one
// (createMesh, arrays written in place) but not finished: finishMesh still has to
// calculate its adjacency and normals.
inline mudbox::Mesh* unfinishedCopy(const mudbox::Mesh& like) {
    mudbox::Mesh* copy = createMesh(like.Type(), like.VertexCount(), like.FaceCount());
    std::copy_n(like.PositionArray(), like.VertexCount(), copy->PositionArray());
    std::copy_n(like.IndexArray(), like.FaceCount() * like.SideCount(), copy->IndexArray());
    return copy;
}

// The usual console output, then a summary of every run of the benchmarks' own
// iterations, printed by printSummary once all have run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) m_runs.push_back(run);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printSummary(m_runs);
    }

protected:
    virtual void printSummary(const std::vector<Run>& runs) = 0;

private:
    std::vector<Run> m_runs;
};

// Runs the benchmarks the command line asks for, reporting to `reporter`.
inline int runWithReporter(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Runs the benchmarks the command line asks for inside a Qt application, on the offscreen
// platform unless another one is set, so that the tool windows can be built; reporting to
// `reporter` when one is given.
inline int runWithWindows(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}

// The least and the middle of a series of times.
inline double minimum(const std::vector<double>& times) {
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}
inline double median(std::vector<double> times) {
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
}

}  // namespace bench
