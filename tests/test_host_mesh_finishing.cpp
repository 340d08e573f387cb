// The host's finishing of a mesh (adjacency and vertex normals) on awkward meshes: fans,
// repeated faces, repeated corners, non-manifold edges, corners out of range, random
// soups. Every answer must be the one the rules give, read here directly, whatever the
// number of worker threads.
#include "host_fixture.h"

#include "primitives.h"

#include <tbb/global_control.h>

#include <QRandomGenerator>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace mudbox;

namespace {

struct Soup {
    std::string name;
    Topology::FaceType type;
    std::vector<Vector> positions;
    std::vector<unsigned> indices;
};

bool usable(const Topology& mesh, unsigned f) {
    for (unsigned c = 0; c < mesh.SideCount(); ++c)
        if (mesh.FaceVertexIndex(f, c) >= mesh.VertexCount()) return false;
    return true;
}

// The adjacency rules read directly: side a -> b (a != b) of a face whose corners all
// exist meets the first such face, in face order, other than its own, that runs b -> a;
// every other side is open.
std::vector<int> referenceAdjacency(const Topology& mesh) {
    const unsigned sides = mesh.SideCount();
    std::map<std::pair<unsigned, unsigned>, std::set<int>> faces;
    for (unsigned f = 0; f < mesh.FaceCount(); ++f) {
        if (!usable(mesh, f)) continue;
        for (unsigned s = 0; s < sides; ++s) {
            const unsigned a = mesh.FaceVertexIndex(f, s), b = mesh.FaceVertexIndex(f, (s + 1) % sides);
            if (a != b) faces[{a, b}].insert(static_cast<int>(f));
        }
    }
    std::vector<int> adjacency(size_t(mesh.FaceCount()) * sides, -1);
    for (unsigned f = 0; f < mesh.FaceCount(); ++f) {
        if (!usable(mesh, f)) continue;
        for (unsigned s = 0; s < sides; ++s) {
            const auto partners = faces.find({mesh.FaceVertexIndex(f, (s + 1) % sides), mesh.FaceVertexIndex(f, s)});
            if (partners == faces.end()) continue;
            for (int g : partners->second)
                if (g != static_cast<int>(f)) {
                    adjacency[size_t(f) * sides + s] = g;
                    break;
                }
        }
    }
    return adjacency;
}

// The normal rules read directly: each face whose corners all exist adds its area vector
// (edges for a triangle, diagonals for a quad) to its corners, in face order, unless it is
// not finite; the sums are normalised and packed to 16 bits.
std::vector<PackedNormal> referenceNormals(const Topology& mesh) {
    const unsigned sides = mesh.SideCount();
    std::vector<Vector> sums(mesh.VertexCount());
    for (unsigned f = 0; f < mesh.FaceCount(); ++f) {
        if (!usable(mesh, f)) continue;
        auto p = [&](unsigned c) { return mesh.VertexPosition(mesh.FaceVertexIndex(f, c)); };
        const Vector n = sides == 4 ? (p(2) - p(0)) & (p(3) - p(1)) : (p(1) - p(0)) & (p(2) - p(0));
        if (!n.IsFinite()) continue;
        for (unsigned c = 0; c < sides; ++c) sums[mesh.FaceVertexIndex(f, c)] += n;
    }
    auto pack = [](float value) {
        if (!std::isfinite(value)) return int16_t(0);
        return static_cast<int16_t>(std::max(-32767.0f, std::min(32767.0f, std::round(value * 32767.0f))));
    };
    std::vector<PackedNormal> normals;
    for (const Vector& sum : sums) {
        const Vector n = sum.Normalized();
        normals.push_back(PackedNormal{pack(n.x), pack(n.y), pack(n.z)});
    }
    return normals;
}

// The first place where the mesh's finishing departs from the rules, or "" when none does.
std::string firstDifference(const Topology& mesh, const std::vector<int>& adjacency,
                            const std::vector<PackedNormal>& normals) {
    std::ostringstream out;
    for (unsigned f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned s = 0; s < mesh.SideCount(); ++s) {
            const int actual = mesh.QuadAdjacency(f, s), expected = adjacency[size_t(f) * mesh.SideCount() + s];
            if (actual != expected) {
                out << "face " << f << " side " << s << ": neighbour " << actual << ", the rules give " << expected;
                return out.str();
            }
        }
    for (unsigned v = 0; v < mesh.VertexCount(); ++v) {
        const PackedNormal& a = mesh.VertexNormal(v);
        const PackedNormal& e = normals[v];
        if (a.x != e.x || a.y != e.y || a.z != e.z) {
            out << "vertex " << v << ": normal (" << a.x << ", " << a.y << ", " << a.z << "), the rules give ("
                << e.x << ", " << e.y << ", " << e.z << ")";
            return out.str();
        }
    }
    return {};
}

// Vertex 0 at the centre of a ring of n vertices; a triangle or a quad per step around.
Soup fan(Topology::FaceType type, unsigned n) {
    Soup soup{"", type, {{0, 0, 0}}, {}};
    for (unsigned i = 0; i < n; ++i) {
        const float angle = 6.2831853f * i / n;
        soup.positions.push_back({std::cos(angle), std::sin(angle), 0.1f * (i % 3)});
    }
    const auto ring = [n](unsigned i) { return 1 + i % n; };
    if (type == Topology::typeQuadric) {
        for (unsigned i = 0; i + 1 < n; i += 2) soup.indices.insert(soup.indices.end(), {0, ring(i), ring(i + 1), ring(i + 2)});
    } else {
        for (unsigned i = 0; i < n; ++i) soup.indices.insert(soup.indices.end(), {0, ring(i), ring(i + 1)});
    }
    soup.name = std::string(type == Topology::typeQuadric ? "quad" : "triangle") + " fan of " +
                std::to_string(soup.indices.size() / (type == Topology::typeQuadric ? 4 : 3));
    return soup;
}

// Copies of one triangle, every `reversedEvery`-th one wound the other way (0: none).
Soup repeatedTriangle(unsigned copies, unsigned reversedEvery) {
    Soup soup{std::to_string(copies) + " copies of one triangle", Topology::typeTriangular,
              {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}};
    if (reversedEvery) soup.name += ", every " + std::to_string(reversedEvery) + " reversed";
    for (unsigned i = 0; i < copies; ++i) {
        const bool reversed = reversedEvery && i % reversedEvery == reversedEvery - 1;
        soup.indices.insert(soup.indices.end(), {reversed ? 2u : 0u, 1u, reversed ? 0u : 2u});
    }
    return soup;
}

// Faces with random corners among a few vertices (some out of range), at random positions
// on a coarse lattice, so that repeats, folds, flat faces and non-manifold edges abound.
Soup randomSoup(QRandomGenerator& random, Topology::FaceType type, unsigned vertices, unsigned faces) {
    Soup soup{"random " + std::string(type == Topology::typeQuadric ? "quads" : "triangles") + " on " +
                  std::to_string(vertices) + " vertices",
              type, {}, {}};
    for (unsigned v = 0; v < vertices; ++v)
        soup.positions.push_back({float(random.bounded(3)), float(random.bounded(3)), float(random.bounded(3))});
    if (vertices > 0 && random.bounded(4) == 0) soup.positions[random.bounded(vertices)].y = std::nanf("");
    const unsigned sides = type == Topology::typeQuadric ? 4 : 3;
    for (unsigned i = 0; i < faces * sides; ++i) {
        const unsigned roll = random.bounded(100);
        soup.indices.push_back(roll == 0 ? std::numeric_limits<unsigned>::max() : random.bounded(vertices + 1));
    }
    return soup;
}

std::vector<Soup> awkwardMeshes() {
    const Topology::FaceType tri = Topology::typeTriangular, quad = Topology::typeQuadric;
    const std::vector<Vector> six = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    std::vector<Soup> meshes = {
        {"no faces", tri, six, {}},
        {"faces but no vertices", quad, {}, {0, 1, 2, 3}},
        {"repeated corners", tri, six, {0, 0, 1, 1, 0, 0, 0, 1, 0, 2, 2, 2, 0, 1, 2, 1, 0, 2, 0, 2, 0}},
        {"quads with repeated corners", quad, six,
         {0, 1, 1, 2, 0, 1, 0, 2, 2, 1, 0, 1, 3, 3, 3, 3, 0, 2, 1, 3, 1, 0, 2, 2, 1, 0, 1, 0}},
        {"non-manifold edge", tri, six, {0, 1, 2, 1, 0, 3, 1, 0, 4, 0, 1, 5, 1, 0, 3, 2, 1, 0}},
        {"non-manifold quad edge", quad, six, {0, 1, 3, 2, 1, 0, 4, 5, 1, 0, 2, 3, 0, 1, 5, 4}},
        {"corners out of range", tri, six, {0, 1, 9, 1, 0, 2, 2, 1, 0, 1, 2, 6, 2, 1, 3}},
        {"quad corners out of range", quad, six, {0, 1, 2, 7, 1, 0, 3, 2, 2, 3, 0, 1, 0, 1, 3, 2}},
        {"folded faces", quad, six, {0, 1, 0, 1, 1, 0, 2, 3, 0, 1, 0, 2, 2, 0, 1, 0}},
        {"triangle folded onto itself", tri, six, {0, 1, 0, 1, 0, 2, 0, 1, 0}},
        fan(tri, 40),
        fan(quad, 40),
        repeatedTriangle(12, 0),
        repeatedTriangle(12, 3),
        // Large enough to be spread over the worker threads.
        fan(tri, 30000),
        fan(quad, 40000),
        repeatedTriangle(2000, 0),
        repeatedTriangle(30000, 4),
    };
    // Faces folded onto a spoke ahead of the fan, so that the first face running a spoke
    // either way is the folded one, at the centre's many sides and at the rim's few.
    for (unsigned n : {40u, 30000u}) {
        Soup folded = fan(tri, n);
        folded.name += ", a folded face on every third spoke first";
        std::vector<unsigned> folds;
        for (unsigned i = 0; i < n; i += 3) folds.insert(folds.end(), {0, 1 + i, 0});
        folded.indices.insert(folded.indices.begin(), folds.begin(), folds.end());
        meshes.push_back(folded);
    }
    Soup fanTwice = fan(tri, 300);
    fanTwice.name = "triangle fan, every face twice";
    fanTwice.indices.insert(fanTwice.indices.end(), fanTwice.indices.begin(), fanTwice.indices.end());
    meshes.push_back(fanTwice);
    QRandomGenerator random(16);
    for (int i = 0; i < 300; ++i)
        meshes.push_back(randomSoup(random, i % 2 ? quad : tri, random.bounded(9), random.bounded(40)));
    meshes.push_back(randomSoup(random, quad, 4000, 60000));
    meshes.push_back(randomSoup(random, tri, 200, 50000));
    return meshes;
}

using MeshFinishing = HostTest;

}  // namespace

TEST_F(MeshFinishing, AwkwardMeshesFollowTheRulesAtAnyThreadCount) {
    std::vector<std::pair<std::string, Mesh*>> meshes;
    for (const Soup& soup : awkwardMeshes())
        meshes.push_back({soup.name, makeMesh(soup.type, soup.positions, soup.indices)});
    meshes.push_back({"quad grid", hostapp::createGrid(*scene(), 10.0f, 300, true)});
    meshes.push_back({"triangle sphere", hostapp::createSphere(*scene(), 3.0f, 200, false)});
    for (auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        const std::vector<int> adjacency = referenceAdjacency(*mesh);
        const std::vector<PackedNormal> normals = referenceNormals(*mesh);
        EXPECT_EQ(firstDifference(*mesh, adjacency, normals), "");
        for (int threads : {1, 2, 3, 8}) {
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            mesh->RecalculateAdjacency(true, true);
            mesh->RecalculateNormals(0);
            EXPECT_EQ(firstDifference(*mesh, adjacency, normals), "") << threads << " threads";
        }
    }
}

TEST_F(MeshFinishing, FanAndSoupCountsAndClosedness) {
    // A closed fan: every side has a neighbour but the rim's, which stays open.
    const Soup triangles = fan(Topology::typeTriangular, 5000);
    Mesh* disc = makeMesh(triangles.type, triangles.positions, triangles.indices);
    unsigned open = 0;
    for (unsigned f = 0; f < disc->FaceCount(); ++f)
        for (unsigned s = 0; s < 3; ++s) open += disc->TriangleAdjacency(f, s) < 0;
    EXPECT_EQ(open, 5000u) << "only the rim";
    EXPECT_EQ(disc->TriangleAdjacency(0, 0), 4999) << "the spoke 0 -> 1 meets the last face";
    EXPECT_EQ(disc->TriangleAdjacency(4999, 2), 0);
    EXPECT_EQ(disc->TriangleAdjacency(0, 2), 1);

    // Two triangles wound against each other, over and over: all meet the first copy of the
    // other winding, which meets the first copy of the first, so the soup is closed.
    const Soup pairs = repeatedTriangle(10000, 2);
    Mesh* soup = makeMesh(pairs.type, pairs.positions, pairs.indices);
    EXPECT_TRUE(hostapp::isClosed(*soup));
    for (unsigned f : {0u, 2u, 9998u})
        for (unsigned s = 0; s < 3; ++s) EXPECT_EQ(soup->TriangleAdjacency(f, s), 1) << f;
    for (unsigned f : {1u, 3u, 9999u})
        for (unsigned s = 0; s < 3; ++s) EXPECT_EQ(soup->TriangleAdjacency(f, s), 0) << f;

    // One winding only: nothing meets anything.
    const Soup same = repeatedTriangle(10000, 0);
    Mesh* flat = makeMesh(same.type, same.positions, same.indices);
    EXPECT_LT(flat->TriangleAdjacency(0, 0), 0);
    EXPECT_LT(flat->TriangleAdjacency(9999, 2), 0);
    EXPECT_FALSE(hostapp::isClosed(*flat));
}
