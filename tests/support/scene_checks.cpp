/*
 * Measures and checks test meshes: signed volume, whether the surface is closed and consistently
 * wound, whether positions are finite, and which face pairs pass through each other. A quad is
 * split along its corner 0 to corner 2 diagonal in both volume and crossing checks, so a bent quad
 * counts as those two triangles. crossingFaces sorts faces by where their boxes start along x and
 * compares boxes before running the exact edge-through-triangle test.
 */
#include "scene_checks.h"

#include "primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

double signedVolume(const mudbox::Topology& mesh, const std::vector<mudbox::Vector>& positions) {
    auto tetra = [&positions](unsigned int a, unsigned int b, unsigned int c) {
        const mudbox::Vector& p = positions[a];
        const mudbox::Vector& q = positions[b];
        const mudbox::Vector& r = positions[c];
        // Each face triangle adds the signed volume p·(q×r)/6 of its tetrahedron with the origin,
        // in double precision; over a closed mesh these sum to the enclosed volume, positive when
        // faces turn counterclockwise seen from outside.
        return (double(p.x) * (double(q.y) * r.z - double(q.z) * r.y) -
                double(p.y) * (double(q.x) * r.z - double(q.z) * r.x) +
                double(p.z) * (double(q.x) * r.y - double(q.y) * r.x)) / 6.0;
    };
    double volume = 0.0;
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        volume += tetra(mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 1), mesh.FaceVertexIndex(f, 2));
        // A triangle held as a quad (a, b, c, c) makes this second tetrahedron (a, c, c) flat and
        // zero, so such a face counts once.
        if (mesh.SideCount() == 4)
            volume += tetra(mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 2), mesh.FaceVertexIndex(f, 3));
    }
    return volume;
}

double signedVolume(const mudbox::Mesh& mesh) {
    // Copies the positions so one sum serves positions from any source, indexed as the mesh's
    // vertices.
    return signedVolume(mesh, std::vector<mudbox::Vector>(mesh.PositionArray(), mesh.PositionArray() + mesh.VertexCount()));
}

double worldSignedVolume(const mudbox::Geometry& geometry) {
    return signedVolume(*geometry.ActiveLevel(), hostapp::worldPositions(geometry));
}

bool isClosedAndConsistent(const mudbox::Mesh& mesh) {
    std::map<std::pair<unsigned int, unsigned int>, int> edges;
    const unsigned int sides = mesh.SideCount();
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned int c = 0; c < sides; ++c) {
            const unsigned int a = mesh.FaceVertexIndex(f, c), b = mesh.FaceVertexIndex(f, (c + 1) % sides);
            // Each directed edge may appear only once; a second copy means two faces run the same
            // way along it. Edges from a corner to itself are skipped, so cap (0, 2, 1, 1) gives
            // 0→2, 2→1, 1→0.
            if (a != b && ++edges[{a, b}] > 1) return false;
        }
    // Every directed edge needs its reverse from another face, or the surface is open there.
    for (const auto& edge : edges)
        if (edges.find({edge.first.second, edge.first.first}) == edges.end()) return false;
    return true;
}

bool allFinite(const mudbox::Mesh& mesh) {
    for (unsigned int v = 0; v < mesh.VertexCount(); ++v)
        if (!mesh.VertexPosition(v).IsFinite()) return false;
    return true;
}

namespace {

struct Point3 {
    double x, y, z;
    Point3 operator-(const Point3& o) const { return {x - o.x, y - o.y, z - o.z}; }
};
double dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3& a, const Point3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

using Triangle = std::array<Point3, 3>;

// Whether the segment from a to b passes through the inside of the triangle, its ends and
// the triangle's border excluded (Moller-Trumbore, in double precision).
bool segmentCrossesTriangle(const Point3& a, const Point3& b, const Triangle& t) {
    const double eps = 1e-9;
    const Point3 dir = b - a, e1 = t[1] - t[0], e2 = t[2] - t[0];
    const Point3 p = cross(dir, e2);
    const double det = dot(e1, p);
    // The parallel test is relative to the product of the three vectors' lengths, so it holds at
    // any mesh scale.
    const double scale = std::sqrt(dot(dir, dir) * dot(e1, e1) * dot(e2, e2));
    if (std::fabs(det) <= eps * scale) return false;  // parallel to the triangle's plane
    const Point3 s = a - t[0];
    const double u = dot(s, p) / det;
    const Point3 q = cross(s, e1);
    const double v = dot(dir, q) / det;
    const double along = dot(e2, q) / det;
    // u and v place the hit inside the triangle and along is its fraction from a to b; each bound
    // is strict by eps, so touching a border, corner or segment end is no crossing.
    return u > eps && v > eps && u + v < 1.0 - eps && along > eps && along < 1.0 - eps;
}

bool trianglesCross(const Triangle& a, const Triangle& b) {
    for (int i = 0; i < 3; ++i)
        if (segmentCrossesTriangle(a[i], a[(i + 1) % 3], b) || segmentCrossesTriangle(b[i], b[(i + 1) % 3], a))
            return true;
    return false;
}

}  // namespace

std::vector<std::pair<unsigned int, unsigned int>> crossingFaces(const mudbox::Mesh& mesh) {
    const unsigned int sides = mesh.SideCount();
    auto corner = [&mesh](unsigned int f, unsigned int c) {
        const mudbox::Vector& v = mesh.VertexPosition(mesh.FaceVertexIndex(f, c));
        return Point3{v.x, v.y, v.z};
    };
    std::vector<std::vector<Triangle>> triangles(mesh.FaceCount());
    std::vector<std::array<Point3, 2>> boxes(mesh.FaceCount());
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        triangles[f].push_back({corner(f, 0), corner(f, 1), corner(f, 2)});
        if (sides == 4) triangles[f].push_back({corner(f, 0), corner(f, 2), corner(f, 3)});
        Point3 lo = corner(f, 0), hi = lo;
        for (unsigned int c = 1; c < sides; ++c) {
            const Point3 p = corner(f, c);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        boxes[f] = {lo, hi};
    }
    // Faces sharing a vertex index are never reported, so neighbours meeting along an edge or
    // corner don't count.
    auto sharesVertex = [&mesh, sides](unsigned int f, unsigned int g) {
        for (unsigned int i = 0; i < sides; ++i)
            for (unsigned int j = 0; j < sides; ++j)
                if (mesh.FaceVertexIndex(f, i) == mesh.FaceVertexIndex(g, j)) return true;
        return false;
    };
    auto boxesOverlap = [&boxes](unsigned int f, unsigned int g) {
        const auto &a = boxes[f], &b = boxes[g];
        return a[0].x <= b[1].x && b[0].x <= a[1].x && a[0].y <= b[1].y && b[0].y <= a[1].y && a[0].z <= b[1].z &&
               b[0].z <= a[1].z;
    };
    // The faces in the order their boxes start along x: each is compared only with those
    // that start before its box ends there.
    std::vector<unsigned int> byStart(mesh.FaceCount());
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) byStart[f] = f;
    std::sort(byStart.begin(), byStart.end(), [&boxes](unsigned int f, unsigned int g) {
        return boxes[f][0].x < boxes[g][0].x || (boxes[f][0].x == boxes[g][0].x && f < g);
    });
    std::vector<std::pair<unsigned int, unsigned int>> crossing;
    // The inner loop stops at the first face starting beyond this box's end along x, since later
    // ones start further; with x ranges [0, 2], [1, 3], [5, 6] the first meets only the second.
    for (size_t i = 0; i < byStart.size(); ++i)
        for (size_t j = i + 1; j < byStart.size() && boxes[byStart[j]][0].x <= boxes[byStart[i]][1].x; ++j) {
            const unsigned int f = std::min(byStart[i], byStart[j]), g = std::max(byStart[i], byStart[j]);
            if (!boxesOverlap(f, g) || sharesVertex(f, g)) continue;
            bool cross = false;
            for (const Triangle& a : triangles[f])
                for (const Triangle& b : triangles[g]) cross = cross || trianglesCross(a, b);
            if (cross) crossing.emplace_back(f, g);
        }
    // Each pair is visited once and stored smaller index first, so the sorted result lists (f, g)
    // with f < g in order.
    std::sort(crossing.begin(), crossing.end());
    return crossing;
}
