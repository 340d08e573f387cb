/*
 * Builds the cube, sphere, torus and grid meshes as lists of positions and corner indices, then
 * hands them to createMesh, which fills a new scene mesh and recomputes its adjacency and normals.
 * The shape builders mostly produce quads and go through createFromQuads and cornersOf, so one set
 * of quads gives either face type. The file also wraps a mesh in a named geometry added to the
 * scene, checks whether a mesh is closed using the adjacency createMesh computed, gives
 * world-space positions and face normals, and looks up a geometry by name.
 */
#include "primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hostapp {

using mudbox::Vector;

namespace {

constexpr float kPi = 3.14159265358979323846f;

using Quad = std::array<unsigned int, 4>;

// Corner indices for the face type: quads as they are, or each quad cut along its first
// diagonal into (a, b, c) and (a, c, d), which keeps the winding.
std::vector<unsigned int> cornersOf(const std::vector<Quad>& quads, bool asQuads) {
    std::vector<unsigned int> corners;
    // Four corners per quad, or six for its two triangles: the cube's 6 quads give 24 or 36
    // indices.
    corners.reserve(quads.size() * (asQuads ? 4 : 6));
    for (const Quad& q : quads) {
        if (asQuads) {
            corners.insert(corners.end(), q.begin(), q.end());
        } else {
            corners.insert(corners.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
    }
    return corners;
}

mudbox::Mesh* createFromQuads(mudbox::Scene& scene, const std::vector<Vector>& positions,
                              const std::vector<Quad>& quads, bool asQuads) {
    return createMesh(scene, asQuads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular,
                      positions, cornersOf(quads, asQuads));
}

// The surface of the cube [-1, 1]^3 with every face cut into n x n quads, outward, with
// shared vertices along the cube's edges and corners.
void cubeLattice(int n, std::vector<Vector>& positions, std::vector<Quad>& quads) {
    const int side = n + 1;
    // One slot per lattice point, with -1 meaning not yet made. Only surface points are ever
    // filled, and faces meeting at an edge reuse the same id. With n = 1 this gives 8 slots, 8
    // vertices and 6 quads.
    std::vector<int> ids(static_cast<size_t>(side) * side * side, -1);
    auto vertex = [&](const std::array<int, 3>& c) {
        int& id = ids[(static_cast<size_t>(c[0]) * side + c[1]) * side + c[2]];
        if (id < 0) {
            id = static_cast<int>(positions.size());
            // Lattice coordinate 0..n maps to -1..1. With n = 4, coordinate 2 lands at 0.
            positions.emplace_back(2.0f * c[0] / n - 1.0f, 2.0f * c[1] / n - 1.0f, 2.0f * c[2] / n - 1.0f);
        }
        return static_cast<unsigned int>(id);
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {1, -1}) {
            // (u, v) with u x v along the outward normal.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Swapping reverses u x v so the negative face also points outward. For axis 0, (y, z)
            // gives +x and (z, y) gives -x.
            if (sign < 0) std::swap(u, v);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    auto at = [&](int a, int b) {
                        std::array<int, 3> c{};
                        // The face lies on the plane where the axis coordinate is n (positive
                        // side) or 0 (negative side).
                        c[axis] = sign > 0 ? n : 0;
                        c[u] = a;
                        c[v] = b;
                        return vertex(c);
                    };
                    // The corners step along u and then along v, so they run counter-clockwise
                    // about u x v, which is the outward normal.
                    quads.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                }
            }
        }
    }
}

}  // namespace

mudbox::Mesh* createMesh(mudbox::Scene& scene, mudbox::Topology::FaceType type,
                         const std::vector<Vector>& positions, const std::vector<unsigned int>& corners) {
    mudbox::Mesh* mesh = scene.CreateMesh(type);
    // Side count comes from the created mesh's face type. The face count is corners / sides with
    // integer division, so leftover corners are dropped.
    const unsigned int sides = mesh->SideCount();
    mesh->SetVertexCount(static_cast<unsigned int>(positions.size()));
    mesh->SetFaceCount(static_cast<unsigned int>(corners.size() / sides));
    for (unsigned int v = 0; v < positions.size(); ++v) mesh->VertexPosition(v) = positions[v];
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f)
        for (unsigned int c = 0; c < sides; ++c) mesh->FaceVertexIndex(f, c) = corners[f * sides + c];
    // Runs only after every index is written. isClosed reads the adjacency computed here.
    mesh->RecalculateAdjacency(true, true);
    mesh->RecalculateNormals(0);
    return mesh;
}

mudbox::Mesh* createCube(mudbox::Scene& scene, float size, bool quads) {
    std::vector<Vector> positions;
    std::vector<Quad> faces;
    cubeLattice(1, positions, faces);
    // The lattice spans -1..1, so scaling by half the size gives edge length `size`.
    for (Vector& p : positions) p *= 0.5f * size;
    return createFromQuads(scene, positions, faces, quads);
}

mudbox::Mesh* createSphere(mudbox::Scene& scene, float radius, int segments, bool quads) {
    std::vector<Vector> positions;
    std::vector<Quad> faces;
    if (quads) {
        // (segments + 3) / 4 is ceil(segments / 4): 16 gives 4 quads per cube-face side and 96
        // quads in all. Any segments below 2 still gives 1.
        cubeLattice(std::max(1, (segments + 3) / 4), positions, faces);
        // Spread the lattice evenly over the sphere: equal angles instead of equal steps.
        for (Vector& p : positions) {
            // tan(x·pi/4) keeps -1 and 1 fixed but pulls inner points inward (0.5 becomes about
            // 0.414). After normalising, the points are evenly spaced in angle rather than in cube
            // distance.
            Vector q(std::tan(p.x * kPi / 4.0f), std::tan(p.y * kPi / 4.0f), std::tan(p.z * kPi / 4.0f));
            p = q.Normalized() * radius;
        }
        return createFromQuads(scene, positions, faces, true);
    }

    // With the default 16 this gives 8 bands, 7 rings of 16 vertices and two poles, so 114
    // vertices.
    const int around = std::max(3, segments);
    const int bands = std::max(2, around / 2);
    positions.emplace_back(0.0f, radius, 0.0f);
    for (int k = 1; k < bands; ++k) {
        const float theta = kPi * k / bands;
        for (int i = 0; i < around; ++i) {
            const float phi = 2.0f * kPi * i / around;
            positions.emplace_back(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                   radius * std::sin(theta) * std::sin(phi));
        }
    }
    positions.emplace_back(0.0f, -radius, 0.0f);
    const unsigned int top = 0, bottom = static_cast<unsigned int>(positions.size() - 1);
    // Ring k starts at index 1 + (k - 1)·around. Taking i % around turns i = around back into 0,
    // which closes the seam without duplicating vertices.
    auto ring = [&](int k, int i) { return static_cast<unsigned int>(1 + (k - 1) * around + (i % around)); };

    std::vector<unsigned int> corners;
    // The top cap is a fan of `around` triangles. Its order (top, i + 1, i) is the reverse of the
    // band order below.
    for (int i = 0; i < around; ++i) corners.insert(corners.end(), {top, ring(1, i + 1), ring(1, i)});
    for (int k = 1; k + 1 < bands; ++k) {
        for (int i = 0; i < around; ++i) {
            const unsigned int a = ring(k, i), b = ring(k, i + 1), c = ring(k + 1, i + 1), d = ring(k + 1, i);
            // Each band quad a-b-c-d is split like cornersOf does. With 16 segments the sphere has
            // 16 + 192 + 16 = 224 triangles.
            corners.insert(corners.end(), {a, b, c, a, c, d});
        }
    }
    for (int i = 0; i < around; ++i) corners.insert(corners.end(), {ring(bands - 1, i), ring(bands - 1, i + 1), bottom});
    return createMesh(scene, mudbox::Topology::typeTriangular, positions, corners);
}

mudbox::Mesh* createTorus(mudbox::Scene& scene, float radius, float tube, int segments, bool quads) {
    const int around = std::max(3, segments);
    // The default 24 gives 12 steps around the tube, so 288 vertices and 288 quads.
    const int sides = std::max(3, around / 2);
    std::vector<Vector> positions;
    for (int i = 0; i < around; ++i) {
        const float u = 2.0f * kPi * i / around;
        for (int j = 0; j < sides; ++j) {
            const float v = 2.0f * kPi * j / sides;
            const float r = radius + tube * std::cos(v);
            positions.emplace_back(r * std::cos(u), tube * std::sin(v), r * std::sin(u));
        }
    }
    // Both indices wrap with modulo, so the last ring and last tube step join the first ones.
    auto at = [&](int i, int j) { return static_cast<unsigned int>((i % around) * sides + (j % sides)); };
    std::vector<Quad> faces;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < sides; ++j) faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return createFromQuads(scene, positions, faces, quads);
}

mudbox::Mesh* createGrid(mudbox::Scene& scene, float size, int divisions, bool quads) {
    const int n = std::max(1, divisions);
    std::vector<Vector> positions;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            positions.emplace_back(size * (static_cast<float>(i) / n - 0.5f), 0.0f, size * (static_cast<float>(j) / n - 0.5f));
    auto at = [&](int i, int j) { return static_cast<unsigned int>(i * (n + 1) + j); };
    std::vector<Quad> faces;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return createFromQuads(scene, positions, faces, quads);
}

QString Primitive::kindName(Kind kind) {
    switch (kind) {
    case Cube: return QStringLiteral("Cube");
    case Sphere: return QStringLiteral("Sphere");
    case Torus: return QStringLiteral("Torus");
    case Grid: return QStringLiteral("Grid");
    }
    // A value outside the four kinds gives an empty string.
    return QString();
}

mudbox::Mesh* createPrimitive(mudbox::Scene& scene, const Primitive& p) {
    switch (p.kind) {
    case Primitive::Cube: return createCube(scene, p.size, p.quads);
    // Zero or negative segments fall back to 16 here and 24 for the torus.
    case Primitive::Sphere: return createSphere(scene, p.radius, p.segments > 0 ? p.segments : 16, p.quads);
    case Primitive::Torus: return createTorus(scene, p.radius, p.tube, p.segments > 0 ? p.segments : 24, p.quads);
    case Primitive::Grid: return createGrid(scene, p.size, p.divisions, p.quads);
    }
    return nullptr;
}

mudbox::Geometry* addObject(mudbox::Scene& scene, const QString& name, mudbox::Mesh* mesh) {
    auto* level = mudbox::node_cast<mudbox::SubdivisionLevel>(mesh);
    // Nothing is created when the mesh doesn't cast to a SubdivisionLevel.
    if (!level) return nullptr;
    auto* geometry = mudbox::node_cast<mudbox::Geometry>(mudbox::Geometry::CreateInstances(1));
    if (!geometry) return nullptr;
    geometry->SetName(name);
    geometry->AddLevel(level, 0);
    // The level is both added at index 0 and made active, so ActiveLevel() returns this mesh.
    geometry->SetActiveLevel(level);
    scene.AddGeometry(geometry, 0);
    return geometry;
}

bool isClosed(const mudbox::Topology& mesh) {
    // The adjacency query has to match the face type.
    const bool quads = mesh.Type() == mudbox::Topology::typeQuadric;
    const unsigned int sides = mesh.SideCount();
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        for (unsigned int s = 0; s < sides; ++s) {
            const int neighbour = quads ? mesh.QuadAdjacency(f, s) : mesh.TriangleAdjacency(f, s);
            // A side between two equal corners (a quad holding a triangle) is no side.
            const bool noLength = mesh.FaceVertexIndex(f, s) == mesh.FaceVertexIndex(f, (s + 1) % sides);
            // A negative neighbour marks an open side. One open side of non-zero length is enough
            // to call the mesh open.
            if (neighbour < 0 && !noLength) return false;
        }
    }
    return true;
}

std::vector<Vector> worldPositions(const mudbox::Geometry& geometry) {
    std::vector<Vector> positions;
    const mudbox::SubdivisionLevel* mesh = geometry.ActiveLevel();
    if (!mesh) return positions;
    // The geometry's local-to-world matrix is applied to each vertex of the active level in turn.
    const mudbox::Matrix toWorld = geometry.Transformation()->LocalToWorldMatrix();
    positions.reserve(mesh->VertexCount());
    for (unsigned int v = 0; v < mesh->VertexCount(); ++v) positions.push_back(toWorld.Transform(mesh->VertexPosition(v)));
    return positions;
}

Vector faceNormal(const mudbox::Topology& mesh, const std::vector<Vector>& positions, unsigned int face) {
    auto at = [&](unsigned int corner) { return positions[mesh.FaceVertexIndex(face, corner)]; };
    // For a quad, the cross product of its two diagonals gives one normal for any split of the
    // quad. A triangle uses the cross product of its two edges from corner 0.
    if (mesh.SideCount() == 4) return ((at(2) - at(0)) & (at(3) - at(1))).Normalized();
    return ((at(1) - at(0)) & (at(2) - at(0))).Normalized();
}

mudbox::Geometry* findGeometry(const mudbox::Scene& scene, const QString& name) {
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i)
        if (scene.Geometry(i)->Name() == name) return scene.Geometry(i);
    return nullptr;
}

}  // namespace hostapp
