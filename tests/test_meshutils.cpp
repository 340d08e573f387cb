// The shared mesh and vector functions, and the one way the tools build a new mesh and
// place it in a new geometry.
#include "capped_prism.h"
#include "host_fixture.h"
#include "meshutils.h"
#include "primitives.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using mudbox::Topology;
using mudbox::Vector;

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The cube [-1, 1]^3, wound outward; each quad (a, b, c, d) also gives the triangles
// (a, b, c) and (a, c, d).
const std::vector<Vector> kCubePositions = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<unsigned> kCubeQuads = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4,
                                          3, 7, 6, 2, 0, 4, 7, 3, 1, 2, 6, 5};

std::vector<unsigned> trianglesOf(const std::vector<unsigned>& quads) {
    std::vector<unsigned> triangles;
    for (size_t q = 0; q < quads.size(); q += 4)
        triangles.insert(triangles.end(), {quads[q], quads[q + 1], quads[q + 2], quads[q], quads[q + 2], quads[q + 3]});
    return triangles;
}

void expectVector(const Vector& actual, const Vector& expected, float tolerance = 0.0f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool isFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class MeshUtilsTest : public HostTest {};

// ---------------------------------------------------------------------------------------
// Closedness and edge table

TEST_F(MeshUtilsTest, ClosednessFollowsEverySideOfEveryFace) {
    const std::vector<unsigned> openQuads(kCubeQuads.begin(), kCubeQuads.end() - 4);
    const std::vector<unsigned> triangles = trianglesOf(kCubeQuads);
    const std::vector<unsigned> openTriangles(triangles.begin() + 3, triangles.end());
    const struct {
        const char* what;
        Topology::FaceType type;
        std::vector<Vector> positions;
        std::vector<unsigned> indices;
        bool closed;
    } cases[] = {
        {"cube of six quads", Topology::typeQuadric, kCubePositions, kCubeQuads, true},
        {"cube without one quad", Topology::typeQuadric, kCubePositions, openQuads, false},
        {"cube of twelve triangles", Topology::typeTriangular, kCubePositions, triangles, true},
        {"cube without one triangle", Topology::typeTriangular, kCubePositions, openTriangles, false},
        {"level without faces", Topology::typeQuadric, kCubePositions, {}, true},
    };
    for (const auto& c : cases) {
        mudbox::Geometry* geometry = addGeometry(c.what, makeMesh(c.type, c.positions, c.indices));
        EXPECT_EQ(isGeoClosed(*geometry), c.closed) << c.what;
    }
}

namespace {

// The tetrahedron (0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), every face a triangle held as a
// quad, the repeated corner in a different place on each.
const std::vector<Vector> kTetraPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<unsigned> kTetraQuads = {0, 2, 1, 1, 0, 0, 1, 3, 1, 2, 2, 3, 3, 2, 0, 3};

// Every side between two different corners meets another face that runs along it the
// other way.
void expectEveryRealSideMeetsAFaceTheOtherWay(const mudbox::Mesh& mesh) {
    const unsigned sides = mesh.SideCount();
    for (unsigned f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned s = 0; s < sides; ++s) {
            const unsigned a = mesh.FaceVertexIndex(f, s), b = mesh.FaceVertexIndex(f, (s + 1) % sides);
            if (a == b) continue;
            const int g = sides == 4 ? mesh.QuadAdjacency(f, s) : mesh.TriangleAdjacency(f, s);
            ASSERT_GE(g, 0) << "face " << f << " side " << s;
            EXPECT_NE(g, static_cast<int>(f)) << "face " << f << " side " << s;
            bool reversed = false;
            for (unsigned t = 0; t < sides; ++t)
                reversed = reversed || (mesh.FaceVertexIndex(unsigned(g), t) == b &&
                                        mesh.FaceVertexIndex(unsigned(g), (t + 1) % sides) == a);
            EXPECT_TRUE(reversed) << "face " << f << " side " << s << " meets face " << g;
        }
}

}  // namespace

// A quad mesh holds a triangle as a quad with one corner repeated; the side between the two
// equal corners is no side. The plug-in's test and the host's flag agree on every case.
TEST_F(MeshUtilsTest, ClosednessPassesOverSidesBetweenEqualCorners) {
    const struct {
        const char* what;
        std::vector<Vector> positions;
        std::vector<unsigned> quads;
        bool closed;
    } cases[] = {
        {"prism, caps (a, b, c, c)", capped_prism::kPositions, capped_prism::withCaps(capped_prism::kCaps), true},
        {"prism, caps (a, a, b, c)", capped_prism::kPositions, capped_prism::withCaps({0, 0, 2, 1, 3, 3, 4, 5}), true},
        {"prism, caps (a, b, b, c)", capped_prism::kPositions, capped_prism::withCaps({0, 2, 2, 1, 3, 4, 4, 5}), true},
        {"prism, caps (c, a, b, c)", capped_prism::kPositions, capped_prism::withCaps({1, 0, 2, 1, 5, 3, 4, 5}), true},
        {"prism, caps held differently", capped_prism::kPositions, capped_prism::withCaps({2, 1, 1, 0, 4, 5, 3, 4}), true},
        {"prism without its top", capped_prism::kPositions, capped_prism::withCaps({0, 2, 1, 1}), false},
        {"prism without a side", capped_prism::kPositions,
         {0, 1, 4, 3, 1, 2, 5, 4, 0, 2, 1, 1, 3, 4, 5, 5}, false},
        {"tetrahedron of triangles held as quads", kTetraPositions, kTetraQuads, true},
        {"tetrahedron without one face", kTetraPositions, std::vector<unsigned>(kTetraQuads.begin(), kTetraQuads.end() - 4),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mudbox::Mesh* mesh = makeMesh(Topology::typeQuadric, c.positions, c.quads);
        EXPECT_EQ(isGeoClosed(*addGeometry(c.what, mesh)), c.closed);
        EXPECT_EQ(hostapp::isClosed(*mesh), c.closed);
        if (c.closed) expectEveryRealSideMeetsAFaceTheOtherWay(*mesh);
    }
}

// A solid with one more face lying on one of its edges a -> b, a face that runs the edge
// both ways (its other sides join equal corners): the solid stays closed whether that face
// comes first or last and wherever its corners start, and the solid without one of the
// faces along the edge stays open.
TEST_F(MeshUtilsTest, ClosednessDoesNotDependOnTheOrderOfTheFaces) {
    // The cube's edge 0 -> 1 is run by its face 2 (0, 1, 5, 4), 1 -> 0 by its face 0; the
    // tetrahedron's edge 0 -> 1 by its face 1 (0, 1, 3), 1 -> 0 by its face 0.
    const std::vector<unsigned> tetraTriangles = {0, 2, 1, 0, 1, 3, 1, 2, 3, 3, 2, 0};
    const struct {
        const char* solid;
        Topology::FaceType type;
        const std::vector<Vector>& positions;
        const std::vector<unsigned>& faces;
        unsigned faceAlongTheEdge;
        std::vector<std::vector<unsigned>> extraFaces;
    } solids[] = {
        {"cube", Topology::typeQuadric, kCubePositions, kCubeQuads, 2,
         {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}}},
        {"tetrahedron", Topology::typeTriangular, kTetraPositions, tetraTriangles, 1,
         {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}}},
    };
    for (const auto& solid : solids) {
        const unsigned sides = solid.type == Topology::typeQuadric ? 4 : 3;
        for (const std::vector<unsigned>& extra : solid.extraFaces)
            for (bool extraFirst : {true, false})
                for (bool open : {false, true}) {
                    std::vector<unsigned> faces = solid.faces;
                    if (open)
                        faces.erase(faces.begin() + solid.faceAlongTheEdge * sides,
                                    faces.begin() + (solid.faceAlongTheEdge + 1) * sides);
                    faces.insert(extraFirst ? faces.begin() : faces.end(), extra.begin(), extra.end());
                    std::string what = std::string(solid.solid) + (open ? " without a face" : "") + ", (";
                    for (size_t c = 0; c < extra.size(); ++c) what += (c ? ", " : "") + std::string(extra[c] ? "b" : "a");
                    what += extraFirst ? ") first" : ") last";
                    SCOPED_TRACE(what);
                    mudbox::Mesh* mesh = makeMesh(solid.type, solid.positions, faces);
                    EXPECT_EQ(isGeoClosed(*addGeometry(what.c_str(), mesh)), !open);
                    EXPECT_EQ(hostapp::isClosed(*mesh), !open);
                    if (!open) expectEveryRealSideMeetsAFaceTheOtherWay(*mesh);
                }
    }
}

TEST_F(MeshUtilsTest, AGeometryWithoutALevelCountsAsClosedAndCentredAtTheOrigin) {
    mudbox::Geometry* geometry = addGeometry("empty", nullptr);
    geometry->Transformation()->SetPosition(Vector(4, 5, 6));
    EXPECT_TRUE(isGeoClosed(*geometry));
    EXPECT_EQ(getWorldSpaceCenter(*geometry), Vector(0, 0, 0));
}

TEST_F(MeshUtilsTest, EdgeTableListsEveryDirectedSideInFaceAndSideOrder) {
    const std::vector<Vector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const struct {
        const char* what;
        Topology::FaceType type;
        std::vector<unsigned> indices;
        std::vector<std::vector<int>> edges;  // face, side, start, end
    } cases[] = {
        {"quad", Topology::typeQuadric, {0, 1, 2, 3}, {{0, 0, 0, 1}, {0, 1, 1, 2}, {0, 2, 2, 3}, {0, 3, 3, 0}}},
        {"triangle", Topology::typeTriangular, {0, 1, 2}, {{0, 0, 0, 1}, {0, 1, 1, 2}, {0, 2, 2, 0}}},
        {"two triangles",
         Topology::typeTriangular,
         {0, 1, 2, 0, 2, 3},
         {{0, 0, 0, 1}, {0, 1, 1, 2}, {0, 2, 2, 0}, {1, 0, 0, 2}, {1, 1, 2, 3}, {1, 2, 3, 0}}},
        {"no faces", Topology::typeQuadric, {}, {}},
    };
    for (const auto& c : cases) {
        mudbox::Store<EdgeMapInfo> table = getEdgeTable(makeMesh(c.type, square, c.indices));
        std::vector<std::vector<int>> edges;
        for (const EdgeMapInfo& e : table) edges.push_back({e.face, e.side, e.startVertex, e.endVertex});
        EXPECT_EQ(edges, c.edges) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Vector functions

TEST(VectorFunctions, ProductsAndDistances) {
    EXPECT_EQ(getCrossProduct(Vector(1, 0, 0), Vector(0, 1, 0)), Vector(0, 0, 1));
    EXPECT_EQ(getCrossProduct(Vector(0, 1, 0), Vector(1, 0, 0)), Vector(0, 0, -1));
    EXPECT_EQ(getCrossProduct(Vector(1, 2, 3), Vector(4, 5, 6)), Vector(-3, 6, -3));
    EXPECT_EQ(getDotProduct(Vector(1, 2, 3), Vector(4, -5, 6)), 12.0f);
    EXPECT_EQ(getDistance2D(Vector(0, 0, 5), Vector(3, 4, -7)), 5.0f);
    EXPECT_EQ(getDistance3D(Vector(1, 1, 1), Vector(2, 3, 3)), 3.0f);
}

TEST(VectorFunctions, RodriguesRotationTurnsAboutTheAxisByTheRightHandRule) {
    expectVector(getRodriguezRotation(Vector(1, 0, 0), Vector(0, 0, 1), kPi / 2), Vector(0, 1, 0), 1e-6f);
    expectVector(getRodriguezRotation(Vector(0, 1, 0), Vector(1, 0, 0), kPi / 2), Vector(0, 0, 1), 1e-6f);
    expectVector(getRodriguezRotation(Vector(1, 0, 0), Vector(0, 0, 1), kPi), Vector(-1, 0, 0), 1e-6f);
    // The part along the axis stays.
    expectVector(getRodriguezRotation(Vector(1, 0, 2), Vector(0, 0, 1), kPi / 2), Vector(0, 1, 2), 1e-6f);
    EXPECT_EQ(getRodriguezRotation(Vector(0.3f, -1.7f, 2.5f), Vector(0, 0, 1), 0.0f), Vector(0.3f, -1.7f, 2.5f));
    // Without an axis only the cosine part is left.
    expectVector(getRodriguezRotation(Vector(2, 4, 6), Vector(0, 0, 0), kPi / 3), Vector(1, 2, 3), 1e-6f);
}

TEST(CatmullRom, SegmentRunsFromP1ToP2ForEveryAlpha) {
    const Vector p0(-1, 2, 0), p1(0, 0, 0), p2(3, 1, 1), p3(5, -2, 4);
    for (float alpha : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(getCatmullRomPoint(p0, p1, p2, p3, alpha, 0.0f), p1) << alpha;
        expectVector(getCatmullRomPoint(p0, p1, p2, p3, alpha, 1.0f), p2, 1e-5f);
    }
}

TEST(CatmullRom, UniformSegmentOfEvenlySpacedPointsStaysOnTheirLine) {
    const Vector p0(0, 0, 0), p1(1, 2, 3), p2(2, 4, 6), p3(3, 6, 9);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const Vector p = getCatmullRomPoint(p0, p1, p2, p3, 0.0f, t);
        expectVector(p, Vector(1 + t, 2 + 2 * t, 3 + 3 * t), 1e-5f);
    }
}

TEST(CatmullRom, ChordalTangentsWeighTheThirdTermsByTheirOwnChord) {
    // m1 = (4, 0, 0) and m2 = (1, 0, 0) give 2.375; other weights would give 2.
    EXPECT_EQ(getCatmullRomPoint(Vector(0, 0, 0), Vector(1, 0, 0), Vector(3, 0, 0), Vector(4, 0, 0), 1.0f, 0.5f),
              Vector(2.375f, 0, 0));
}

TEST(CatmullRom, CoincidentNeighboursGiveTheStraightBlend) {
    const Vector a(1, 1, 1), b(3, 5, -1), c(6, 0, 2);
    const struct {
        const char* what;
        Vector p0, p1, p2, p3;
    } cases[] = {
        {"p0 on p1", a, a, b, c},
        {"p1 on p2", a, b, b, c},
        {"all on one point", a, a, a, a},
    };
    for (const auto& c : cases) {
        for (float alpha : {0.5f, 1.0f}) {
            for (float t : {0.0f, 0.3f, 1.0f}) {
                const Vector p = getCatmullRomPoint(c.p0, c.p1, c.p2, c.p3, alpha, t);
                ASSERT_TRUE(isFinite(p)) << c.what;
                expectVector(p, c.p1 + (c.p2 - c.p1) * t, 1e-6f);
            }
        }
    }
    // With alpha 0 every weight is 1, so coincident points need no fallback.
    const Vector uniform = getCatmullRomPoint(a, a, b, c, 0.0f, 0.5f);
    EXPECT_TRUE(isFinite(uniform));
    EXPECT_NE(uniform, a + (b - a) * 0.5f);
}

// p3 on p2 divides by nothing that vanishes: the end tangent loses its outer term and the
// segment still bends. By hand, for (0,0,0), (1,0,0), (3,0,0), (3,0,0) and t = 0.5:
//   alpha 1:   m1 = 4, m2 = 0, a = -2, b = 0, point 2.5;
//   alpha 0.5: m1 = (3 - 3/(1 + sqrt 2)) sqrt 2, m2 = 0, point 2.3106602.
// The straight blend would give 2 in both.
TEST(CatmullRom, AnEndPointOnItsNeighbourStillFollowsTheCurve) {
    const Vector p0(0, 0, 0), p1(1, 0, 0), p2(3, 0, 0);
    expectVector(getCatmullRomPoint(p0, p1, p2, p2, 1.0f, 0.5f), Vector(2.5f, 0, 0), 1e-6f);
    expectVector(getCatmullRomPoint(p0, p1, p2, p2, 0.5f, 0.5f), Vector(2.3106602f, 0, 0), 1e-5f);
    // The same in the plane of a taper profile (distance, factor): the factor's curve
    // through a last stop that repeats the one before it.
    const Vector q0(-10, 3, 0), q1(0, 3, 0), q2(10, 1, 0);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const Vector p = getCatmullRomPoint(q0, q1, q2, q2, 0.5f, t);
        ASSERT_TRUE(isFinite(p)) << t;
        // A neighbour an inch away gives nearly the same point: no jump to the straight blend.
        expectVector(p, getCatmullRomPoint(q0, q1, q2, q2 + Vector(0, 1e-4f, 0), 0.5f, t), 2e-2f);
    }
    EXPECT_GT(std::fabs(getCatmullRomPoint(q0, q1, q2, q2, 0.5f, 0.5f).y - 2.0f), 0.1f);
}

// ---------------------------------------------------------------------------------------
// World space

TEST_F(MeshUtilsTest, WorldCentreIsTheMeanOfTheWorldVertexPositions) {
    mudbox::Geometry* geometry =
        addGeometry("tri", makeMesh(Topology::typeTriangular, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 1, 2}));
    geometry->Transformation()->SetPosition(Vector(10, 0, 0));
    expectVector(getWorldSpaceCenter(*geometry), Vector(11.333333f, 0.666667f, 0), 1e-5f);

    // Rotated and scaled: the mean of what the transformation makes of each vertex.
    geometry->Transformation()->SetRotation(Vector(30, -45, 60));
    geometry->Transformation()->SetScale(Vector(2, 0.5f, 3));
    Vector sum;
    for (unsigned v = 0; v < 3; ++v) sum += geometry->Transformation()->LocalToWorld(geometry->ActiveLevel()->VertexPosition(v));
    expectVector(getWorldSpaceCenter(*geometry), sum / 3.0f, 1e-5f);
}

// Many vertices far from the origin: the mean is their middle, not a drifting sum's. The
// vertices come in pairs mirrored about the translation, which every float sum of them
// would keep at their middle were it exact.
TEST_F(MeshUtilsTest, WorldCentreOfManyFarVerticesIsTheirMiddle) {
    std::vector<Vector> positions;
    for (int i = 0; i < 200000; ++i) {
        const Vector v(float(i % 97) * 0.37f, float(i % 89) * 0.41f, float(i % 83) * 0.43f);
        positions.push_back(v);
        positions.push_back(-v);
    }
    mudbox::Geometry* geometry = addGeometry("cloud", makeMesh(Topology::typeTriangular, positions, {}));
    const Vector translation(10000.0f, -20000.0f, 30000.0f);
    geometry->Transformation()->SetPosition(translation);
    expectVector(getWorldSpaceCenter(*geometry), translation, 1e-3f);
}

TEST_F(MeshUtilsTest, WorldCentreOfALevelWithoutVerticesIsTheOrigin) {
    mudbox::Geometry* geometry = addGeometry("none", makeMesh(Topology::typeQuadric, {}, {}));
    geometry->Transformation()->SetPosition(Vector(1, 2, 3));
    EXPECT_EQ(getWorldSpaceCenter(*geometry), Vector(0, 0, 0));
}

TEST(WorldMatrix, RowVectorsWithTheTranslationInRowThree) {
    mudbox::Matrix m;
    const float rows[4][4] = {{1, 2, 3, 90}, {4, 5, 6, 91}, {7, 8, 9, 92}, {10, 20, 30, 93}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    // x*row0 + y*row1 + z*row2 + row3, column 3 unused and nothing divided.
    EXPECT_EQ(toWorld(m, Vector(1, 0, 0)), Vector(11, 22, 33));
    EXPECT_EQ(toWorld(m, Vector(0, 0, 0)), Vector(10, 20, 30));
    EXPECT_EQ(toWorld(m, Vector(1, 1, 1)), Vector(22, 35, 48));
}

// ---------------------------------------------------------------------------------------
// New meshes and geometries

TEST_F(MeshUtilsTest, BuiltMeshHoldsTheListsWithAdjacencyAndNormalsReady) {
    mudbox::Store<Vector> positions("positions");
    for (const Vector& p : kCubePositions) positions.Add(p);
    mudbox::Store<FaceCornerInfo> faces("faces");
    for (size_t q = 0; q < kCubeQuads.size(); q += 4)
        faces.Add(FaceCornerInfo{{int(kCubeQuads[q]), int(kCubeQuads[q + 1]), int(kCubeQuads[q + 2]), int(kCubeQuads[q + 3])}});

    mudbox::Mesh* mesh = buildMesh(Topology::typeQuadric, positions, faces);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Type(), Topology::typeQuadric);
    ASSERT_EQ(mesh->VertexCount(), 8u);
    ASSERT_EQ(mesh->FaceCount(), 6u);
    for (unsigned v = 0; v < 8; ++v) EXPECT_EQ(mesh->VertexPosition(v), kCubePositions[v]);
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(mesh->FaceVertexIndex(f, c), kCubeQuads[f * 4 + c]);
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned s = 0; s < 4; ++s) EXPECT_GE(mesh->QuadAdjacency(f, s), 0);
    // Outward normals along the corner's diagonal.
    const Vector n = mesh->VertexNormalVector(6);
    EXPECT_NEAR(n.x, 0.57735f, 1e-3f);
    EXPECT_NEAR(n.y, 0.57735f, 1e-3f);
    EXPECT_NEAR(n.z, 0.57735f, 1e-3f);

    // Triangles take the first three corners of each record.
    mudbox::Store<FaceCornerInfo> triangle("triangle");
    triangle.Add(FaceCornerInfo{{2, 0, 1, -1}});
    mudbox::Mesh* triangles = buildMesh(Topology::typeTriangular, positions, triangle);
    ASSERT_EQ(triangles->FaceCount(), 1u);
    EXPECT_EQ(triangles->FaceVertexIndex(0, 0), 2u);
    EXPECT_EQ(triangles->FaceVertexIndex(0, 1), 0u);
    EXPECT_EQ(triangles->FaceVertexIndex(0, 2), 1u);
    EXPECT_TRUE(triangles->IsValid());
}

TEST_F(MeshUtilsTest, MeshWrittenInPlaceIsFinishedAfterwards) {
    mudbox::Mesh* mesh = createMesh(Topology::typeTriangular, 3, 1);
    ASSERT_EQ(mesh->VertexCount(), 3u);
    ASSERT_EQ(mesh->FaceCount(), 1u);
    mesh->VertexPosition(1) = Vector(1, 0, 0);
    mesh->VertexPosition(2) = Vector(0, 1, 0);
    mesh->FaceVertexIndex(0, 1) = 1;
    mesh->FaceVertexIndex(0, 2) = 2;
    finishMesh(mesh);
    EXPECT_EQ(mesh->TriangleAdjacency(0, 0), -1);  // one open triangle
    EXPECT_NEAR(mesh->VertexNormalVector(0).z, 1.0f, 1e-3f);
}

TEST_F(MeshUtilsTest, NewGeometryHoldsTheMeshAsItsLevelOutsideTheScene) {
    mudbox::Mesh* mesh = makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads);
    mudbox::Geometry* geometry = placeInNewGeometry(mesh, QStringLiteral("ExtractedMesh"));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->Name(nullptr), QStringLiteral("ExtractedMesh"));
    EXPECT_EQ(geometry->ActiveLevel(), mesh);
    EXPECT_EQ(geometry->LevelCount(), 1u);
    EXPECT_NE(geometry->ID(), 0);
    EXPECT_FALSE(scene()->Contains(geometry));
    EXPECT_EQ(scene()->GeometryCount(), 0u);

    mudbox::Geometry* unnamed = placeInNewGeometry(makeMesh(Topology::typeTriangular, {}, {}));
    EXPECT_TRUE(unnamed->Name(nullptr).isEmpty());
    EXPECT_NE(unnamed, geometry);
}

}  // namespace
