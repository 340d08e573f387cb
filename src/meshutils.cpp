// The worker threads' header comes before Qt's, whose `emit` keyword it would trip over.
#include <tbb/parallel_for.h>

#include "meshutils.h"

#include <algorithm>
#include <cmath>

using mudbox::Vector;

// The block count rounds up, so the last block may be short: 40000 items give 3 blocks, [0,
// 16384), [16384, 32768) and [32768, 40000).
void forEachBlock(size_t count, const std::function<void(size_t begin, size_t end)>& body) {
    const size_t blocks = (count + kBlockSize - 1) / kBlockSize;
    // One block or none runs on the calling thread, and a count of zero never calls body.
    if (blocks <= 1) {
        if (count > 0) body(0, count);
        return;
    }
    // Each block's end is clamped to count, which only trims the last block.
    tbb::parallel_for(size_t(0), blocks,
                      [&](size_t block) { body(block * kBlockSize, std::min(count, (block + 1) * kBlockSize)); });
}

bool isOpenSide(const mudbox::Mesh& mesh, unsigned int face, unsigned int side) {
    const unsigned int sides = cornersPerFace(mesh);
    // A negative neighbour means the host's adjacency has none on that side, so this reads the
    // adjacency that finishMesh recalculates.
    const int neighbour = sides == 4 ? mesh.QuadAdjacency(face, side) : mesh.TriangleAdjacency(face, side);
    return neighbour < 0 && mesh.FaceVertexIndex(face, side) != mesh.FaceVertexIndex(face, (side + 1) % sides);
}

bool isGeoClosed(const mudbox::Geometry& geometry) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return true;
    const unsigned int sides = cornersPerFace(*mesh);
    // Faces are tested side by side on the worker threads, so isOpenSide here runs concurrently
    // and only reads the mesh.
    return !anyIndex(mesh->FaceCount(), [&](size_t f) {
        for (unsigned int side = 0; side < sides; ++side)
            if (isOpenSide(*mesh, static_cast<unsigned int>(f), side)) return true;
        return false;
    });
}

mudbox::Store<EdgeMapInfo> getEdgeTable(mudbox::Mesh* mesh) {
    mudbox::Store<EdgeMapInfo> edges("EdgeTable");
    const unsigned int faceCount = mesh->FaceCount();
    const unsigned int sides = cornersPerFace(*mesh);
    for (unsigned int f = 0; f < faceCount; ++f) {
        for (unsigned int side = 0; side < sides; ++side) {
            const int start = static_cast<int>(mesh->FaceVertexIndex(f, side));
            // The modulo wraps the last side back to corner 0: the triangle (5, 7, 9) gives the
            // edges 5→7, 7→9 and 9→5.
            const int end = static_cast<int>(mesh->FaceVertexIndex(f, (side + 1) % sides));
            edges.Add(EdgeMapInfo{static_cast<int>(f), static_cast<int>(side), start, end});
        }
    }
    return edges;
}

float getDotProduct(const Vector& a, const Vector& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vector getCrossProduct(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y);
}

// Builds v·cos + (k×v)·sin + k(k·v)(1−cos); for example, v = (1, 0, 0) about k = (0, 0, 1) by π/2
// gives c = 0, s = 1, d = 0, w = (0, 1, 0), so the result is (0, 1, 0).
Vector getRodriguezRotation(const Vector& v, const Vector& k, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float d = getDotProduct(v, k);
    const Vector w = getCrossProduct(k, v);
    const float along = (1.0f - c) * d;
    return Vector((k.x * along + v.x * c) + w.x * s, (k.y * along + v.y * c) + w.y * s,
                  (k.z * along + v.z * c) + w.z * s);
}

float getDistance2D(Vector a, Vector b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

float getDistance3D(Vector a, Vector b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

Vector getCatmullRomPoint(Vector p0, Vector p1, Vector p2, Vector p3, float alpha, float t) {
    // With alpha 0 each pow gives 1, even for coincident points, so the guard below never triggers
    // and the weights are uniform.
    const float d0 = std::pow(getDistance3D(p0, p1), alpha);
    const float d1 = std::pow(getDistance3D(p1, p2), alpha);
    const float d2 = std::pow(getDistance3D(p2, p3), alpha);
    // p0 on p1 or p1 on p2 leaves a chord weight to divide by at zero: no tangent can be
    // formed, so the segment is the straight blend between its ends. p2 on p3 needs no
    // guard: d1 + d2 stays positive and the last term of m2 vanishes.
    if (!(d0 > 0.0f) || !(d1 > 0.0f)) return p1 + (p2 - p1) * t;

    const float r0 = 1.0f / d0;
    const float r01 = 1.0f / (d0 + d1);
    const float r1 = 1.0f / d1;
    const float r12 = 1.0f / (d1 + d2);

    Vector result;
    for (int i = 0; i < 3; ++i) {
        // Both tangents are scaled by the middle chord d1, which puts them in the segment's own
        // parameter from 0 to 1.
        const float m1 = (((p1[i] - p0[i]) * r0 - (p2[i] - p0[i]) * r01) + (p2[i] - p1[i]) * r0) * d1;
        const float m2 = (((p2[i] - p1[i]) * r1 - (p3[i] - p1[i]) * r12) + (p3[i] - p2[i]) * r1) * d1;
        const float a = ((-3.0f * p1[i] + 3.0f * p2[i]) - (m1 + m1)) - m2;
        const float b = (((p1[i] + p1[i]) - (p2[i] + p2[i])) + m1) + m2;
        // This is the cubic p1 + m1·t + a·t² + b·t³, which equals p2 at t = 1. For alpha 0 and x =
        // 0, 1, 2, 3, m1 = m2 = 1 and a = b = 0, so the result is 1 + t.
        result[i] = ((a * t * t + b * t * t * t) + m1 * t) + p1[i];
    }
    return result;
}

const mudbox::MudboxCurve* getSelectedCurve(int curveType) {
    const mudbox::Scene* scene = mudbox::Kernel()->Scene();
    if (scene->SelectedCurveCount() != 1) return nullptr;
    // A selection that node_cast does not resolve to a MudboxCurve yields null, just as a curve of
    // another type does.
    const auto* curve = mudbox::node_cast<mudbox::MudboxCurve>(scene->SelectedCurve(0));
    return curve && curve->CurveType() == curveType ? curve : nullptr;
}

Vector getWorldSpaceCenter(const mudbox::Geometry& geometry) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh || mesh->VertexCount() == 0) return Vector(0.0f, 0.0f, 0.0f);
    const unsigned int n = mesh->VertexCount();
    // The matrix is fetched once and applied to each vertex through toWorld.
    const mudbox::Matrix m = geometry.Transformation()->LocalToWorldMatrix();
    // Summed in double precision: single-precision sums drift over many vertices far from
    // the origin. The mean itself is a position like any other, in single precision.
    double sumX = 0.0, sumY = 0.0, sumZ = 0.0;
    for (unsigned int i = 0; i < n; ++i) {
        const Vector w = toWorld(m, mesh->VertexPosition(i));
        sumX += w.x;
        sumY += w.y;
        sumZ += w.z;
    }
    // n is at least 1 here because of the early return, so the divisions are defined.
    const auto count = static_cast<double>(n);
    return Vector(float(sumX / count), float(sumY / count), float(sumZ / count));
}

mudbox::Mesh* createMesh(mudbox::Topology::FaceType type, unsigned int vertexCount, unsigned int faceCount) {
    mudbox::Mesh* mesh = mudbox::Kernel()->Scene()->CreateMesh(type);
    mesh->SetVertexCount(vertexCount);
    mesh->SetFaceCount(faceCount);
    return mesh;
}

void finishMesh(mudbox::Mesh* mesh) {
    // This must follow every write of positions and corners, since isOpenSide, openSides and
    // thickenMesh read the adjacency and normals it leaves.
    mesh->RecalculateAdjacency(true, true);
    mesh->RecalculateNormals(0);
}

mudbox::Mesh* buildMesh(mudbox::Topology::FaceType type, const mudbox::Store<Vector>& positions,
                        const mudbox::Store<FaceCornerInfo>& faces) {
    mudbox::Mesh* mesh = createMesh(type, positions.ItemCount(), faces.ItemCount());
    for (unsigned int i = 0; i < positions.ItemCount(); ++i) mesh->VertexPosition(i) = positions[i];
    const unsigned int corners = cornersPerFace(*mesh);
    for (unsigned int f = 0; f < faces.ItemCount(); ++f)
        for (unsigned int c = 0; c < corners; ++c)
            mesh->FaceVertexIndex(f, c) = static_cast<unsigned int>(faces[f].corner[c]);
    finishMesh(mesh);
    return mesh;
}

mudbox::Geometry* placeInNewGeometry(mudbox::Mesh* mesh, const QString& name) {
    auto* geometry = mudbox::node_cast<mudbox::Geometry>(mudbox::Geometry::CreateInstances(1));
    if (!name.isNull()) geometry->SetName(name);
    auto* level = static_cast<mudbox::SubdivisionLevel*>(mesh);
    // The mesh becomes level 0 and the active level, which is what ActiveLevel returns to
    // isGeoClosed, getWorldSpaceCenter and the tools.
    geometry->AddLevel(level, 0);
    geometry->SetActiveLevel(level);
    return geometry;
}
