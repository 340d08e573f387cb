// Shared by the benchmarks (header-only: they link the plug-in and the host, not the test
// library): the host's own building of a mesh as large as a tool's result, the baseline
// the tools are measured against, and a main for benchmarks that open the tool windows.
#pragma once

#include "meshutils.h"

#include <mudbox/mudbox.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include <algorithm>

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

// Runs the benchmarks the command line asks for inside a Qt application, on the offscreen
// platform unless another one is set, so that the tool windows can be built.
inline int runWithWindows(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
