#include "scene_checks.h"

#include "primitives.h"

#include <map>
#include <utility>

double signedVolume(const mudbox::Topology& mesh, const std::vector<mudbox::Vector>& positions) {
    auto tetra = [&positions](unsigned int a, unsigned int b, unsigned int c) {
        const mudbox::Vector& p = positions[a];
        const mudbox::Vector& q = positions[b];
        const mudbox::Vector& r = positions[c];
        return (double(p.x) * (double(q.y) * r.z - double(q.z) * r.y) -
                double(p.y) * (double(q.x) * r.z - double(q.z) * r.x) +
                double(p.z) * (double(q.x) * r.y - double(q.y) * r.x)) / 6.0;
    };
    double volume = 0.0;
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        volume += tetra(mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 1), mesh.FaceVertexIndex(f, 2));
        if (mesh.SideCount() == 4)
            volume += tetra(mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 2), mesh.FaceVertexIndex(f, 3));
    }
    return volume;
}

double signedVolume(const mudbox::Mesh& mesh) {
    return signedVolume(mesh, std::vector<mudbox::Vector>(mesh.PositionArray(), mesh.PositionArray() + mesh.VertexCount()));
}

double worldSignedVolume(const mudbox::Geometry& geometry) {
    return signedVolume(*geometry.ActiveLevel(), hostapp::worldPositions(geometry));
}

bool isClosedAndConsistent(const mudbox::Mesh& mesh) {
    std::map<std::pair<unsigned int, unsigned int>, int> edges;
    const unsigned int sides = mesh.SideCount();
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned int c = 0; c < sides; ++c)
            if (++edges[{mesh.FaceVertexIndex(f, c), mesh.FaceVertexIndex(f, (c + 1) % sides)}] > 1) return false;
    for (const auto& edge : edges)
        if (edges.find({edge.first.second, edge.first.first}) == edges.end()) return false;
    return true;
}

bool allFinite(const mudbox::Mesh& mesh) {
    for (unsigned int v = 0; v < mesh.VertexCount(); ++v)
        if (!mesh.VertexPosition(v).IsFinite()) return false;
    return true;
}
