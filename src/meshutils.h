// Mesh and vector functions shared by the tools, and the one way every tool builds a new
// host mesh and places it in a new geometry.
#pragma once

#include <mudbox/mudbox.h>

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

// The corner vertex indices of one face, in winding order. A quad uses all four; a
// triangle the first three (its fourth value never reaches a mesh).
struct FaceCornerInfo {
    int corner[4];
};

// One directed edge of one face.
struct EdgeMapInfo {
    int face;         // index of the face
    int side;         // index of the side, the corner where the edge starts
    int startVertex;  // vertex at corner `side`
    int endVertex;    // vertex at the next corner (after the last: corner 0)
};

// True when the mesh reads as quads: face type 1. Every other type is triangles.
inline bool isQuadMesh(const mudbox::Mesh& mesh) { return mesh.Type() == mudbox::Topology::typeQuadric; }
inline unsigned int cornersPerFace(const mudbox::Mesh& mesh) { return isQuadMesh(mesh) ? 4u : 3u; }

// The passes over a whole mesh (its vertices or its faces) go side by side on the worker
// threads, in blocks of this many items: [0, kBlockSize), [kBlockSize, 2 * kBlockSize)...
constexpr size_t kBlockSize = 16384;

// Calls body(begin, end) for every block of [0, count), on the worker threads. A block
// is the same whatever the number of threads, so work kept by block (a sum per block,
// added in block order) gives the same result on any machine.
void forEachBlock(size_t count, const std::function<void(size_t begin, size_t end)>& body);

// Whether test(i) holds for some i in [0, count); the blocks are searched side by side,
// and each stops once any has found one.
template <class Test>
bool anyIndex(size_t count, const Test& test) {
    std::atomic<bool> found{false};
    forEachBlock(count, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end && !found.load(std::memory_order_relaxed); ++i)
            if (test(i)) found.store(true, std::memory_order_relaxed);
    });
    return found.load();
}

// Whether the side from corner `side` of the face to the next lies on an open border: the
// host's adjacency gives it no neighbour, and its two corners differ. A side between two
// equal corners (a quad holding a triangle repeats one) has no length and is no side.
bool isOpenSide(const mudbox::Mesh& mesh, unsigned int face, unsigned int side);

// No face of the geometry's current level has an open side. A level without faces, and a
// geometry without a level, count as closed.
bool isGeoClosed(const mudbox::Geometry& geometry);

// Every directed face edge of the mesh: four per quad, three per triangle, in face order
// and within a face by side.
mudbox::Store<EdgeMapInfo> getEdgeTable(mudbox::Mesh* mesh);

float getDotProduct(const mudbox::Vector& a, const mudbox::Vector& b);
mudbox::Vector getCrossProduct(const mudbox::Vector& a, const mudbox::Vector& b);
// v turned about the axis k (unit length) by angle radians, right-hand rule.
mudbox::Vector getRodriguezRotation(const mudbox::Vector& v, const mudbox::Vector& k, float angle);
// Distance in the x-y plane; z is ignored.
float getDistance2D(mudbox::Vector a, mudbox::Vector b);
float getDistance3D(mudbox::Vector a, mudbox::Vector b);
// The point at t of the Catmull-Rom segment from p1 to p2 with neighbours p0 and p3, the
// chord lengths raised to alpha (0 uniform, 0.5 centripetal, 1 chordal). Where p0 lies on
// p1 or p1 on p2 and alpha is not 0 the tangents cannot be formed; the segment then falls
// back to the straight blend from p1 to p2. p3 on p2 is well defined (the end tangent
// loses its outer term).
mudbox::Vector getCatmullRomPoint(mudbox::Vector p0, mudbox::Vector p1, mudbox::Vector p2,
                                  mudbox::Vector p3, float alpha, float t);
// The mean world-space position of the vertices of the geometry's current level;
// (0, 0, 0) without vertices or without a level.
mudbox::Vector getWorldSpaceCenter(const mudbox::Geometry& geometry);

// The selected curve when exactly one curve is selected and it is of the given type
// (0 drawn on a mesh, 1 drawn in the view); null otherwise.
const mudbox::MudboxCurve* getSelectedCurve(int curveType);

// The world position of a local point by the row-vector convention of the host's
// matrices, evaluated as ((x*row0 + y*row1) + z*row2) + row3.
inline mudbox::Vector toWorld(const mudbox::Matrix& m, const mudbox::Vector& p) {
    mudbox::Vector w;
    for (int c = 0; c < 3; ++c) w[c] = ((p.x * m.m[0][c] + p.y * m.m[1][c]) + p.z * m.m[2][c]) + m.m[3][c];
    return w;
}

// Building a new host mesh, in the host's order: the scene creates an empty mesh of the
// face type, the vertex count is set, then the face count; the caller writes positions
// and corner indices in place; finishMesh then makes adjacency and normals valid.
mudbox::Mesh* createMesh(mudbox::Topology::FaceType type, unsigned int vertexCount, unsigned int faceCount);
void finishMesh(mudbox::Mesh* mesh);
// The whole sequence from lists: positions in order, the corners of each face (four for
// quads, three for triangles), then the finishing calls.
mudbox::Mesh* buildMesh(mudbox::Topology::FaceType type, const mudbox::Store<mudbox::Vector>& positions,
                        const mudbox::Store<FaceCornerInfo>& faces);
// A new geometry (not in the scene) whose current level is the finished mesh; named
// unless the name is null.
mudbox::Geometry* placeInNewGeometry(mudbox::Mesh* mesh, const QString& name = QString());
