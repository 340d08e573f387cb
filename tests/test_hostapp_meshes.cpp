// The host program's meshes: the primitives every scenario builds (mesh files:
// test_hostapp_meshfiles.cpp).

#include "host_fixture.h"
#include "primitives.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

namespace {

using mudbox::Vector;

// Six times the signed volume: positive when the closed surface is wound outward.
double signedVolume6(const mudbox::Topology& mesh) {
    // The function fans each face from corner 0, so a quad is split into triangles (0,1,2) and
    // (0,2,3). For each triangle it adds the triple product a·(b×c), and the sum over a closed
    // surface is six times the enclosed volume. The accumulator is a double to limit rounding
    // error over many faces.
    double volume = 0.0;
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        const Vector a = mesh.VertexPosition(mesh.FaceVertexIndex(f, 0));
        for (unsigned int t = 1; t + 1 < mesh.SideCount(); ++t) {
            const Vector b = mesh.VertexPosition(mesh.FaceVertexIndex(f, t));
            const Vector c = mesh.VertexPosition(mesh.FaceVertexIndex(f, t + 1));
            volume += static_cast<double>(a | (b & c));
        }
    }
    return volume;
}

size_t distinctPositions(const mudbox::Topology& mesh) {
    // Positions are compared by exact float values, so two vertices count as one only when all
    // three coordinates are bit-for-bit equal.
    std::set<std::tuple<float, float, float>> seen;
    for (unsigned int v = 0; v < mesh.VertexCount(); ++v) {
        const Vector& p = mesh.VertexPosition(v);
        seen.insert({p.x, p.y, p.z});
    }
    return seen.size();
}

struct PrimitiveCase {
    const char* name;
    std::function<mudbox::Mesh*(mudbox::Scene&, bool)> make;
    bool quads;
    unsigned int vertices, faces;
    Vector size;  // of the bounding box
    // Zero skips the volume check. The tolerance is a fraction of the expected volume, so for the
    // sphere 0.08 × (4/3)π·8 ≈ 33.5 allows about ±2.7.
    double volume;  // expected enclosed volume, 0 to skip
    double volumeTolerance;
};

// This gives each parameterised case a readable name in gtest output, such as "sphere triangles".
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name << (c.quads ? " quads" : " triangles"); }

class ClosedPrimitive : public HostTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(ClosedPrimitive, IsClosedWoundOutwardAndWelded) {
    const PrimitiveCase& c = GetParam();
    mudbox::Mesh* mesh = c.make(*scene(), c.quads);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Type(), c.quads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular);
    EXPECT_EQ(mesh->VertexCount(), c.vertices);
    EXPECT_EQ(mesh->FaceCount(), c.faces);
    EXPECT_TRUE(mesh->IsValid());
    EXPECT_TRUE(hostapp::isClosed(*mesh)) << "every side of every face has a neighbour";
    EXPECT_EQ(distinctPositions(*mesh), mesh->VertexCount()) << "no two vertices at one place";
    // For a closed mesh wound outward, the volume comes out positive; a mesh wound inward gives
    // the same magnitude with a negative sign.
    const double volume = signedVolume6(*mesh) / 6.0;
    EXPECT_GT(volume, 0.0) << "wound outward";
    if (c.volume > 0.0) {
        EXPECT_NEAR(volume, c.volume, c.volumeTolerance * c.volume);
    }
    const mudbox::AxisAlignedBoundingBox box = mesh->BoundingBox();
    EXPECT_NEAR(box.Size().x, c.size.x, 1e-4f);
    EXPECT_NEAR(box.Size().y, c.size.y, 1e-4f);
    EXPECT_NEAR(box.Size().z, c.size.z, 1e-4f);
    // A box centred on the origin has a centre of length zero, so one length check covers all
    // three axes.
    EXPECT_NEAR(box.Center().Length(), 0.0f, 1e-4f) << "centred on the origin";
    // Every face is a proper polygon: distinct corners.
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        std::set<unsigned int> corners;
        for (unsigned int k = 0; k < mesh->SideCount(); ++k) corners.insert(mesh->FaceVertexIndex(f, k));
        // The ASSERT stops at the first face with a repeated corner instead of reporting every
        // face.
        ASSERT_EQ(corners.size(), mesh->SideCount()) << "face " << f;
    }
}

constexpr double kPi = 3.14159265358979323846;

// The cube of side 3 encloses 27 in both forms, and its triangle version splits each of the 6
// faces in two. The torus volume is 2π²Rr² with R = 3 and r = 1, about 59.2.
INSTANTIATE_TEST_SUITE_P(
    Primitives, ClosedPrimitive,
    ::testing::Values(
        PrimitiveCase{"cube", [](mudbox::Scene& s, bool q) { return hostapp::createCube(s, 3.0f, q); }, true, 8, 6,
                      {3, 3, 3}, 27.0, 1e-5},
        PrimitiveCase{"cube", [](mudbox::Scene& s, bool q) { return hostapp::createCube(s, 3.0f, q); }, false, 8, 12,
                      {3, 3, 3}, 27.0, 1e-5},
        // 16 segments: each cube face 4 x 4; 6*16 quads, 6*16 + 2 vertices (Euler).
        PrimitiveCase{"sphere", [](mudbox::Scene& s, bool q) { return hostapp::createSphere(s, 2.0f, 16, q); }, true, 98, 96,
                      {4, 4, 4}, 4.0 / 3.0 * kPi * 8.0, 0.08},
        // 16 around, 8 bands: 7 rings of 16 plus two poles; 2*16 cap triangles + 6*16*2.
        PrimitiveCase{"sphere", [](mudbox::Scene& s, bool q) { return hostapp::createSphere(s, 2.0f, 16, q); }, false, 114, 224,
                      {4, 4, 4}, 4.0 / 3.0 * kPi * 8.0, 0.08},
        PrimitiveCase{"torus", [](mudbox::Scene& s, bool q) { return hostapp::createTorus(s, 3.0f, 1.0f, 24, q); }, true, 288, 288,
                      {8, 2, 8}, 2.0 * kPi * kPi * 3.0, 0.06},
        PrimitiveCase{"torus", [](mudbox::Scene& s, bool q) { return hostapp::createTorus(s, 3.0f, 1.0f, 24, q); }, false, 288, 576,
                      {8, 2, 8}, 2.0 * kPi * kPi * 3.0, 0.06}));

// A grid of side 6 with 3 divisions has 4 × 4 vertices and 9 quads, or 18 triangles. In both
// cases, the 4 border edges with 3 sides each give 12 open sides.
TEST_F(HostTest, GridIsAnOpenSquareFacingUp) {
    for (bool quads : {true, false}) {
        mudbox::Mesh* mesh = hostapp::createGrid(*scene(), 6.0f, 3, quads);
        EXPECT_EQ(mesh->VertexCount(), 16u);
        EXPECT_EQ(mesh->FaceCount(), quads ? 9u : 18u);
        EXPECT_FALSE(hostapp::isClosed(*mesh));
        int openSides = 0;
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
            for (unsigned int s = 0; s < mesh->SideCount(); ++s)
                openSides += (quads ? mesh->QuadAdjacency(f, s) : mesh->TriangleAdjacency(f, s)) < 0;
            const Vector a = mesh->VertexPosition(mesh->FaceVertexIndex(f, 0));
            // The cross product of the first two edges from corner 0 points +Y only when the face
            // is wound counterclockwise as seen from above. Its x and z parts are zero because the
            // grid lies flat at y = 0.
            const Vector n = (mesh->VertexPosition(mesh->FaceVertexIndex(f, 1)) - a) & (mesh->VertexPosition(mesh->FaceVertexIndex(f, 2)) - a);
            EXPECT_GT(n.y, 0.0f) << "face " << f << " faces +Y";
            EXPECT_FLOAT_EQ(n.x, 0.0f);
            EXPECT_FLOAT_EQ(n.z, 0.0f);
        }
        EXPECT_EQ(openSides, 12) << "only the square's border is open";
        const mudbox::AxisAlignedBoundingBox box = mesh->BoundingBox();
        EXPECT_EQ(box.m_vStart, Vector(-3, 0, -3));
        EXPECT_EQ(box.m_vEnd, Vector(3, 0, 3));
    }
}

// The mesh becomes the geometry's single, active level. The geometry takes index 0 in the scene
// because it is the first one added, and it can then be found by name.
TEST_F(HostTest, AddObjectNamesActivatesAndAddsTheGeometry) {
    mudbox::Mesh* mesh = hostapp::createCube(*scene(), 1.0f, true);
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), mesh);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Name(), QStringLiteral("Box"));
    EXPECT_EQ(g->ActiveLevel(), mesh);
    EXPECT_EQ(g->LevelCount(), 1u);
    EXPECT_EQ(scene()->GeometryIndex(g), 0);
    EXPECT_EQ(hostapp::findGeometry(*scene(), QStringLiteral("Box")), g);
    EXPECT_EQ(hostapp::findGeometry(*scene(), QStringLiteral("Nope")), nullptr);
}

}  // namespace
