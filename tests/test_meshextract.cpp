// Mesh Extract's geometry: the world-space copy of the selected faces and the shell around it.
#include "host_fixture.h"

#include "meshextract.h"
#include "meshutils.h"
#include "primitives.h"
#include "scene_checks.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>
#include <map>

using namespace mudbox;

namespace {

using Faces = std::vector<std::vector<unsigned>>;

Faces facesOf(const Mesh& mesh) {
    Faces faces;
    for (unsigned f = 0; f < mesh.FaceCount(); ++f) {
        std::vector<unsigned> corners;
        for (unsigned c = 0; c < mesh.SideCount(); ++c) corners.push_back(mesh.FaceVertexIndex(f, c));
        faces.push_back(corners);
    }
    return faces;
}

void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectPositions(const Mesh& mesh, const std::vector<Vector>& expected, float tolerance = 1e-5f) {
    ASSERT_EQ(mesh.VertexCount(), expected.size());
    for (unsigned v = 0; v < expected.size(); ++v) {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        expectNear(mesh.VertexPosition(v), expected[v], tolerance);
    }
}

// Every directed edge is met by as many edges running the other way: the faces are wound
// consistently and no border is left open. A side between two equal corners is no edge.
bool edgesBalanced(const Mesh& mesh) {
    std::map<std::pair<unsigned, unsigned>, int> balance;
    const unsigned sides = mesh.SideCount();
    for (unsigned f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned s = 0; s < sides; ++s) {
            const unsigned a = mesh.FaceVertexIndex(f, s), b = mesh.FaceVertexIndex(f, (s + 1) % sides);
            if (a == b) continue;
            if (a < b)
                ++balance[{a, b}];
            else
                --balance[{b, a}];
        }
    for (const auto& entry : balance)
        if (entry.second != 0) return false;
    return true;
}

// Two quads side by side in the XY plane facing +Z, and one triangle / quad on its own.
const std::vector<Vector> kStrip = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
const std::vector<unsigned> kStripQuads = {0, 1, 4, 3, 1, 2, 5, 4};
const std::vector<Vector> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<unsigned> kQuad = {0, 1, 2, 3};
const std::vector<unsigned> kTwoTriangles = {0, 1, 2, 0, 2, 3};

class MeshExtractCopy : public HostTest {
protected:
    Geometry* addSelected(const QString& name, Topology::FaceType type, const std::vector<Vector>& positions,
                          const std::vector<unsigned>& indices, const std::vector<unsigned>& selectedFaces) {
        Mesh* mesh = makeMesh(type, positions, indices);
        for (unsigned f : selectedFaces) mesh->SetFaceSelected(f);
        return addGeometry(name, mesh);
    }
};

}  // namespace

TEST_F(MeshExtractCopy, RefusesWithItsMessageAndBuildsNothing) {
    struct Case {
        const char* name;
        bool quads, triangles, selectQuad, selectTriangle;
        const char* message;
    } cases[] = {
        {"empty scene", false, false, false, false, "There are no objects in the scene."},
        {"nothing selected", true, true, false, false, "Please select some faces to extract."},
        {"quads and triangles selected", true, true, true, true, "Selection must be all quads or all triangles."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.quads)
            addSelected("quads", Topology::typeQuadric, kSquare, kQuad, c.selectQuad ? std::vector<unsigned>{0} : std::vector<unsigned>{});
        if (c.triangles)
            addSelected("triangles", Topology::typeTriangular, kSquare, kTwoTriangles,
                        c.selectTriangle ? std::vector<unsigned>{1} : std::vector<unsigned>{});
        const int owned = scene()->OwnedObjectCount();
        EXPECT_EQ(MeshExtract::duplicateSelectedFaces(), nullptr);
        EXPECT_EQ(messageTexts(), QStringList{c.message});
        EXPECT_EQ(kernel()->Interface()->MessageLog().first().title, "Quorvex Error");
        EXPECT_EQ(kernel()->Interface()->MessageLog().first().type, 3);
        EXPECT_EQ(scene()->OwnedObjectCount(), owned) << "no mesh is created";
    }
}

TEST_F(MeshExtractCopy, UnselectedTriangleMeshBesideSelectedQuadsGivesQuads) {
    addSelected("triangles", Topology::typeTriangular, kSquare, kTwoTriangles, {});
    addSelected("quads", Topology::typeQuadric, kStrip, kStripQuads, {1});
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(copy->Type(), Topology::typeQuadric);
    EXPECT_EQ(facesOf(*copy), (Faces{{0, 1, 3, 2}}));
    expectPositions(*copy, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    // The copy belongs to no geometry.
    EXPECT_EQ(node_cast<SubdivisionLevel>(copy)->Geometry(), nullptr);
}

TEST_F(MeshExtractCopy, NumbersVerticesObjectByObjectAndKeepsWinding) {
    // The second object is moved so its positions tell the objects apart.
    addSelected("strip", Topology::typeQuadric, kStrip, kStripQuads, {1});
    Geometry* square = addSelected("square", Topology::typeQuadric, kSquare, {0, 3, 2, 1}, {0});
    square->Transformation()->SetPosition(Vector(0, 0, 5));
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(facesOf(*copy), (Faces{{0, 1, 3, 2}, {4, 7, 6, 5}}));
    expectPositions(*copy, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}});
    EXPECT_TRUE(copy->IsValid());
}

TEST_F(MeshExtractCopy, FlaggedVertexOfNoSelectedFaceIsCopiedButUnused) {
    Geometry* strip = addSelected("strip", Topology::typeQuadric, kStrip, kStripQuads, {1});
    strip->ActiveLevel()->SetVertexSelected(0);
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    expectPositions(*copy, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    EXPECT_EQ(facesOf(*copy), (Faces{{1, 2, 4, 3}}));
}

TEST_F(MeshExtractCopy, CornerWithoutSelectionFlagIsTakenAfterAllFlaggedVertices) {
    Geometry* strip = addSelected("strip", Topology::typeQuadric, kStrip, kStripQuads, {1});
    strip->ActiveLevel()->SetVertexSelected(4, false);
    Geometry* square = addSelected("square", Topology::typeQuadric, kSquare, kQuad, {0});
    square->Transformation()->SetPosition(Vector(0, 0, 5));
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    // Flagged: strip 1, 2, 5 -> 0, 1, 2; square 0..3 -> 3..6; then strip 4 -> 7.
    expectPositions(*copy, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {1, 1, 0}});
    EXPECT_EQ(facesOf(*copy), (Faces{{0, 1, 2, 7}, {3, 4, 5, 6}}));
    EXPECT_TRUE(copy->IsValid());
}

TEST_F(MeshExtractCopy, PositionsAreInWorldSpace) {
    Geometry* square = addSelected("square", Topology::typeQuadric, kSquare, kQuad, {0});
    Transformation* t = square->Transformation();
    t->SetScale(Vector(2, 2, 2));
    t->SetRotation(Vector(0, 0, 90));  // x -> y, y -> -x
    t->SetPosition(Vector(10, 0, 3));
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    expectPositions(*copy, {{10, 0, 3}, {10, 2, 3}, {8, 2, 3}, {8, 0, 3}});
    // The source is left as it was.
    expectNear(square->ActiveLevel()->VertexPosition(1), Vector(1, 0, 0), 0.0f);
}

TEST_F(MeshExtractCopy, TrianglesWriteThreeCornersPerFace) {
    addSelected("triangles", Topology::typeTriangular, kSquare, kTwoTriangles, {1});
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Type(), Topology::typeTriangular);
    EXPECT_EQ(facesOf(*copy), (Faces{{0, 1, 2}}));
    expectPositions(*copy, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_TRUE(copy->IsValid());
}

TEST_F(MeshExtractCopy, InvalidSelectedVerticesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Geometry* square = addSelected("square", Topology::typeQuadric, {{0, 0, 0}, {1, 0, 0}, {1, nan, 0}, {0, 1, 0}}, kQuad, {0});
    Geometry* outOfRange = addSelected("broken", Topology::typeQuadric, kSquare, {0, 1, 2, 9}, {});
    outOfRange->ActiveLevel()->SetFaceSelected(0);
    // A triangle held as a quad, two corners at one infinite point (turned so that no
    // coordinate becomes NaN) and without their flags: found only through the face, and
    // refused all the same.
    const float inf = std::numeric_limits<float>::infinity();
    Geometry* infinite = addSelected("infinite", Topology::typeQuadric, {{inf, 0, 0}, {inf, 0, 0}, {0, 1, 0}}, {0, 1, 2, 2}, {0});
    infinite->Transformation()->SetRotation(Vector(30, 40, 50));
    infinite->ActiveLevel()->SetVertexSelected(0, false);
    infinite->ActiveLevel()->SetVertexSelected(1, false);
    for (Geometry* bad : {square, outOfRange, infinite}) {
        SCOPED_TRACE(bad->Name().toStdString());
        kernel()->Interface()->ClearMessageLog();
        for (Geometry* any : {square, outOfRange, infinite}) scene()->RemoveGeometry(any);
        scene()->AddGeometry(bad);
        const int owned = scene()->OwnedObjectCount();
        EXPECT_EQ(MeshExtract::duplicateSelectedFaces(), nullptr);
        EXPECT_EQ(messageTexts(), QStringList{"The selected faces have invalid vertices."});
        EXPECT_EQ(scene()->OwnedObjectCount(), owned);
    }
}

namespace {

// A unit square with a roof point above its top side, and two more points in line with its
// bottom side, all in the XY plane.
const std::vector<Vector> kHouse = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.5f, 0}, {2, 0, 0}, {3, 0, 0}};

// How many distinct vertices the face's corners name.
unsigned distinctCornerCount(const Mesh& mesh, unsigned f) {
    std::vector<unsigned> corners;
    for (unsigned c = 0; c < mesh.SideCount(); ++c) corners.push_back(mesh.FaceVertexIndex(f, c));
    std::sort(corners.begin(), corners.end());
    return static_cast<unsigned>(std::unique(corners.begin(), corners.end()) - corners.begin());
}

}  // namespace

// A face goes by its own area: the cross product of a quad's diagonals, of a triangle's
// sides. Without area (a slit out and back, corners in line or in one place, a quad crossing
// itself so that its halves cancel) it is left out. A triangle held as a quad has area,
// however the quad holds it: its top and base copies repeat a corner and it gets walls along
// its three real sides only, so that the shell is closed and holds area x thickness.
TEST_F(MeshExtractCopy, FacesWithoutAreaAreLeftOutAndTrianglesHeldAsQuadsKept) {
    struct Case {
        const char* name;
        Topology::FaceType type;
        std::vector<unsigned> indices;  // every face selected
        Faces copied;                   // the flagged vertices, those of the faces, in kHouse's order
        double area;
    } cases[] = {
        {"roof as (a, b, c, c)", Topology::typeQuadric, {0, 1, 2, 3, 3, 2, 4, 4}, {{0, 1, 2, 3}, {3, 2, 4, 4}}, 1.25},
        {"roof as (a, a, b, c)", Topology::typeQuadric, {0, 1, 2, 3, 3, 3, 2, 4}, {{0, 1, 2, 3}, {3, 2, 4, 4}}, 1.25},
        {"roof as (a, b, b, c)", Topology::typeQuadric, {0, 1, 2, 3, 3, 2, 2, 4}, {{0, 1, 2, 3}, {3, 2, 4, 4}}, 1.25},
        {"roof as (c, a, b, c)", Topology::typeQuadric, {0, 1, 2, 3, 4, 3, 2, 4}, {{0, 1, 2, 3}, {4, 3, 2, 2}}, 1.25},
        // Out from a to b and back, then to c and back: the diagonals' product is zero.
        {"slits as (a, b, a, c)", Topology::typeQuadric, {0, 1, 2, 3, 3, 2, 3, 4}, {{0, 1, 2, 3}}, 1.0},
        {"slits as (b, a, c, a)", Topology::typeQuadric, {0, 1, 2, 3, 2, 3, 4, 3}, {{0, 1, 2, 3}}, 1.0},
        // Four distinct corners whose two halves are wound against each other and cancel.
        {"quad crossing itself", Topology::typeQuadric, {0, 1, 2, 3, 0, 3, 1, 2}, {{0, 1, 2, 3}}, 1.0},
        {"roof as a triangle", Topology::typeTriangular, {0, 1, 2, 0, 2, 3, 3, 2, 4}, {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}}, 1.25},
        {"quad with three corners in line", Topology::typeQuadric, {0, 1, 5, 2}, {{0, 1, 3, 2}}, 1.0},
        {"quad of two corners", Topology::typeQuadric, {0, 1, 2, 3, 1, 1, 5, 5}, {{0, 1, 2, 3}}, 1.0},
        {"quad of three corners in line", Topology::typeQuadric, {0, 1, 2, 3, 0, 1, 5, 5}, {{0, 1, 2, 3}}, 1.0},
        {"quad of four corners in line", Topology::typeQuadric, {0, 1, 2, 3, 0, 1, 5, 6}, {{0, 1, 2, 3}}, 1.0},
        {"quad folded to a point", Topology::typeQuadric, {2, 2, 2, 2, 0, 1, 2, 3}, {{0, 1, 2, 3}}, 1.0},
        {"triangle of two corners", Topology::typeTriangular, {0, 1, 2, 0, 2, 3, 1, 5, 1}, {{0, 1, 2}, {0, 2, 3}}, 1.0},
        {"triangle folded to a point", Topology::typeTriangular, {0, 1, 2, 0, 2, 3, 2, 2, 2}, {{0, 1, 2}, {0, 2, 3}}, 1.0},
        {"triangle in line", Topology::typeTriangular, {0, 1, 2, 0, 5, 1, 0, 2, 3}, {{0, 1, 2}, {0, 2, 3}}, 1.0},
    };
    const float thickness = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const unsigned faces = static_cast<unsigned>(c.indices.size() / (c.type == Topology::typeQuadric ? 4 : 3));
        std::vector<unsigned> all(faces);
        for (unsigned f = 0; f < faces; ++f) all[f] = f;
        addSelected("house", c.type, kHouse, c.indices, all);
        Mesh* copy = MeshExtract::duplicateSelectedFaces();
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(messageTexts().isEmpty());
        EXPECT_EQ(facesOf(*copy), c.copied);

        Mesh* shell = MeshExtract::thickenMesh(copy, thickness);
        EXPECT_TRUE(isClosedAndConsistent(*shell));
        EXPECT_TRUE(edgesBalanced(*shell));
        for (unsigned f = 2 * copy->FaceCount(); f < shell->FaceCount(); ++f)
            EXPECT_EQ(distinctCornerCount(*shell, f), shell->SideCount()) << "wall " << f << " has length";
        EXPECT_NEAR(signedVolume(*shell), c.area * thickness, 1e-5);
        EXPECT_TRUE(crossingFaces(*shell).empty());
    }
}

// A closed surface of quads some of which hold triangles gives two nested surfaces and no
// wall: the sides without length are no border.
TEST_F(MeshExtractCopy, ClosedPyramidOfQuadsHoldingTrianglesGivesNoWalls) {
    const std::vector<Vector> pyramid = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}, {1, 2, 1}};
    // The base faces down; each side is a triangle held as a quad, the apex repeated in a
    // different place on each.
    const std::vector<unsigned> indices = {0, 3, 2, 1, 0, 1, 4, 4, 1, 2, 2, 4, 4, 2, 3, 4, 3, 3, 0, 4};
    addSelected("pyramid", Topology::typeQuadric, pyramid, indices, {0, 1, 2, 3, 4});
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FaceCount(), 5u);
    Mesh* shell = MeshExtract::thickenMesh(copy, 0.25f);
    EXPECT_EQ(shell->FaceCount(), 10u);
    EXPECT_TRUE(isClosedAndConsistent(*shell));
    EXPECT_GT(signedVolume(*shell), 0.0);
    EXPECT_TRUE(crossingFaces(*shell).empty());
}

// Two quads side by side and a face that goes out along the first quad's diagonal and
// back, then out along its bottom side and back: the face encloses nothing, so the shell is
// the strip's own, two top and two base quads and six walls around its border.
TEST_F(MeshExtractCopy, FaceOutAndBackBesideAStripAddsNothingToTheShell) {
    addSelected("strip", Topology::typeQuadric, kStrip, {0, 1, 4, 3, 1, 2, 5, 4, 0, 4, 0, 1}, {0, 1, 2});
    Mesh* copy = MeshExtract::duplicateSelectedFaces();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(facesOf(*copy), (Faces{{0, 1, 4, 3}, {1, 2, 5, 4}}));
    const float thickness = 0.25f;
    Mesh* shell = MeshExtract::thickenMesh(copy, thickness);
    EXPECT_EQ(shell->FaceCount(), 10u);
    EXPECT_TRUE(hostapp::isClosed(*shell));
    EXPECT_TRUE(isClosedAndConsistent(*shell));
    EXPECT_NEAR(signedVolume(*shell), 2.0 * thickness, 1e-5);
    EXPECT_TRUE(crossingFaces(*shell).empty());
}

TEST_F(MeshExtractCopy, SelectionOfOnlyFacesWithoutAreaIsRefused) {
    addSelected("quads", Topology::typeQuadric, kStrip, {0, 0, 4, 4, 0, 1, 2, 2, 5, 5, 5, 5}, {0, 1, 2});
    addSelected("more quads", Topology::typeQuadric, kSquare, {3, 3, 3, 3}, {0});
    const int owned = scene()->OwnedObjectCount();
    EXPECT_EQ(MeshExtract::duplicateSelectedFaces(), nullptr);
    EXPECT_EQ(messageTexts(), QStringList{"Please select some faces to extract."});
    EXPECT_EQ(scene()->OwnedObjectCount(), owned) << "no mesh is created";

    TearDown();
    SetUp();
    addSelected("triangles", Topology::typeTriangular, kStrip, {0, 1, 0, 2, 0, 1, 3, 4, 3}, {0, 1, 2});
    EXPECT_EQ(MeshExtract::duplicateSelectedFaces(), nullptr);
    EXPECT_EQ(messageTexts(), QStringList{"Please select some faces to extract."});
}

// ---------------------------------------------------------------------------------------

using MeshExtractShell = HostTest;

TEST_F(MeshExtractShell, OneQuadGivesAClosedBox) {
    Mesh* quad = makeMesh(Topology::typeQuadric, kSquare, kQuad);
    Mesh* shell = MeshExtract::thickenMesh(quad, 1.0f);
    EXPECT_EQ(shell->Type(), Topology::typeQuadric);
    EXPECT_EQ(facesOf(*shell), (Faces{{0, 1, 2, 3}, {4, 7, 6, 5}, {1, 0, 4, 5}, {2, 1, 5, 6}, {3, 2, 6, 7}, {0, 3, 7, 4}}));
    expectPositions(*shell, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_TRUE(hostapp::isClosed(*shell));
    EXPECT_TRUE(edgesBalanced(*shell));
}

TEST_F(MeshExtractShell, OneTriangleGivesTwoCapsAndSixWallTriangles) {
    Mesh* triangle = makeMesh(Topology::typeTriangular, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Mesh* shell = MeshExtract::thickenMesh(triangle, 0.5f);
    EXPECT_EQ(shell->Type(), Topology::typeTriangular);
    EXPECT_EQ(facesOf(*shell), (Faces{{0, 1, 2}, {3, 5, 4}, {1, 0, 4}, {0, 3, 4}, {2, 1, 5}, {1, 4, 5}, {0, 2, 3}, {2, 5, 3}}));
    expectPositions(*shell, {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(hostapp::isClosed(*shell));
    EXPECT_TRUE(edgesBalanced(*shell));
}

TEST_F(MeshExtractShell, WallsOnlyWhereNoFaceRunsTheOtherWay) {
    struct Case {
        const char* name;
        Topology::FaceType type;
        std::vector<unsigned> indices;
        unsigned walls;
    } cases[] = {
        {"triangles sharing an edge in opposite directions", Topology::typeTriangular, {0, 1, 2, 0, 2, 3}, 8},
        {"triangles along an edge in the same direction", Topology::typeTriangular, {0, 1, 2, 2, 0, 3}, 12},
        {"quads sharing an edge in opposite directions", Topology::typeQuadric, {0, 1, 4, 3, 1, 2, 5, 4}, 6},
        {"quads along an edge in the same direction", Topology::typeQuadric, {0, 1, 4, 3, 4, 5, 2, 1}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh* surface = makeMesh(c.type, kStrip, c.indices);
        Mesh* shell = MeshExtract::thickenMesh(surface, 1.0f);
        const unsigned faces = static_cast<unsigned>(c.indices.size()) / surface->SideCount();
        EXPECT_EQ(shell->VertexCount(), 2 * kStrip.size());
        EXPECT_EQ(shell->FaceCount(), 2 * faces + c.walls);
    }
}

TEST_F(MeshExtractShell, ClosedInputGivesTwoNestedSurfacesWithoutWalls) {
    for (bool quads : {true, false}) {
        SCOPED_TRACE(quads ? "quads" : "triangles");
        Mesh* cube = hostapp::createCube(*scene(), 2.0f, quads);
        Mesh* shell = MeshExtract::thickenMesh(cube, 0.25f);
        EXPECT_EQ(shell->VertexCount(), 2 * cube->VertexCount());
        EXPECT_EQ(shell->FaceCount(), 2 * cube->FaceCount());
        EXPECT_TRUE(hostapp::isClosed(*shell));
        EXPECT_TRUE(edgesBalanced(*shell));
    }
}

TEST_F(MeshExtractShell, OffsetFollowsTheNormalsAndBaseStaysInPlace) {
    Mesh* sphere = hostapp::createSphere(*scene(), 3.0f, 12, false);
    const std::vector<Vector> before(sphere->PositionArray(), sphere->PositionArray() + sphere->VertexCount());
    const Faces beforeFaces = facesOf(*sphere);
    const float thickness = 2.5f;
    Mesh* shell = MeshExtract::thickenMesh(sphere, thickness);
    const unsigned n = sphere->VertexCount();
    ASSERT_EQ(shell->VertexCount(), 2 * n);
    for (unsigned v = 0; v < n; ++v) {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        // Moved by the thickness along a unit normal that points out of the sphere.
        const Vector offset = shell->VertexPosition(v) - before[v];
        EXPECT_NEAR(offset.Length(), thickness, 1e-3f);
        EXPECT_GT(offset | before[v].Normalized(), 0.9f * thickness);
        expectNear(shell->VertexPosition(v), before[v] + sphere->VertexNormalVector(v) * thickness, 1e-5f);
        expectNear(shell->VertexPosition(n + v), before[v], 0.0f);
    }
    // The input is only read.
    expectPositions(*sphere, before, 0.0f);
    EXPECT_EQ(facesOf(*sphere), beforeFaces);
}

TEST_F(MeshExtractShell, VerticesWithoutFacesGiveAShellWithoutFaces) {
    Mesh* points = makeMesh(Topology::typeTriangular, {{1, 2, 3}, {4, 5, 6}}, {});
    Mesh* shell = MeshExtract::thickenMesh(points, 1.0f);
    EXPECT_EQ(shell->FaceCount(), 0u);
    expectPositions(*shell, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}});
}

// ---------------------------------------------------------------------------------------

// Any selection of faces of a closed, consistently wound primitive gives a closed,
// consistently wound shell.
TEST_F(MeshExtractShell, AnySelectionOfAClosedPrimitiveGivesAClosedShell) {
    enum Pattern { All, One, Checkerboard, Band, Random };
    QRandomGenerator random(20240611);
    for (bool quads : {true, false}) {
        for (int primitive = 0; primitive < 3; ++primitive) {
            for (Pattern pattern : {All, One, Checkerboard, Band, Random}) {
                SCOPED_TRACE(testing::Message() << (quads ? "quads" : "triangles") << " primitive " << primitive
                                                << " pattern " << pattern);
                TearDown();
                SetUp();
                Mesh* mesh = primitive == 0   ? hostapp::createCube(*scene(), 2.0f, quads)
                             : primitive == 1 ? hostapp::createSphere(*scene(), 2.0f, 16, quads)
                                              : hostapp::createTorus(*scene(), 3.0f, 1.0f, 16, quads);
                Geometry* object = addGeometry("source", mesh);
                object->Transformation()->SetRotation(Vector(30, 45, 0));
                const unsigned faceCount = mesh->FaceCount();
                for (unsigned f = 0; f < faceCount; ++f) {
                    const bool selected = pattern == All || (pattern == One && f == faceCount / 2) ||
                                          (pattern == Checkerboard && f % 2 == 0) ||
                                          (pattern == Band && f >= faceCount / 3 && f < 2 * faceCount / 3) ||
                                          (pattern == Random && random.bounded(3) == 0);
                    if (selected) mesh->SetFaceSelected(f);
                }
                Mesh* copy = MeshExtract::duplicateSelectedFaces();
                ASSERT_NE(copy, nullptr);
                Mesh* shell = MeshExtract::thickenMesh(copy, 0.3f);
                Geometry* result = addGeometry("shell", shell, false);
                EXPECT_TRUE(isGeoClosed(*result));
                EXPECT_TRUE(edgesBalanced(*shell));
                EXPECT_TRUE(shell->IsValid());
                if (pattern == All) {
                    EXPECT_EQ(shell->FaceCount(), 2 * faceCount);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// The copy's numbering by direct search: every flagged vertex of each source in turn,
// then each selected face's corners looked up among them.
Faces referenceCopyFaces(const std::vector<const Mesh*>& sources) {
    std::vector<std::pair<unsigned, unsigned>> taken;  // (source, vertex)
    for (unsigned s = 0; s < sources.size(); ++s)
        for (unsigned k = 0; k < sources[s]->VertexCount(); ++k)
            if (sources[s]->IsVertexSelected(k)) taken.push_back({s, k});
    Faces faces;
    for (unsigned s = 0; s < sources.size(); ++s)
        for (unsigned f = 0; f < sources[s]->FaceCount(); ++f) {
            if (!sources[s]->IsFaceSelected(f)) continue;
            std::vector<unsigned> corners;
            for (unsigned c = 0; c < sources[s]->SideCount(); ++c)
                for (unsigned i = 0; i < taken.size(); ++i)
                    if (taken[i] == std::make_pair(s, sources[s]->FaceVertexIndex(f, c))) corners.push_back(i);
            faces.push_back(corners);
        }
    return faces;
}

// The walls of a triangle shell by a search of the whole edge table for each edge.
Faces referenceTriangleWalls(Mesh* surface) {
    const Store<EdgeMapInfo> edges = getEdgeTable(surface);
    const unsigned v = surface->VertexCount();
    Faces walls;
    for (const EdgeMapInfo& edge : edges) {
        bool shared = false;
        for (const EdgeMapInfo& other : edges)
            shared = shared || (other.startVertex == edge.endVertex && other.endVertex == edge.startVertex);
        if (shared) continue;
        const unsigned p = static_cast<unsigned>(edge.startVertex), q = static_cast<unsigned>(edge.endVertex);
        walls.push_back({q, p, v + q});
        walls.push_back({p, v + p, v + q});
    }
    return walls;
}

}  // namespace

TEST_F(MeshExtractShell, RandomSelectionsNumberAndWallAsADirectSearchDoes) {
    QRandomGenerator random(77);
    for (bool quads : {true, false}) {
        SCOPED_TRACE(quads ? "quads" : "triangles");
        TearDown();
        SetUp();
        Mesh* torus = hostapp::createTorus(*scene(), 3.0f, 1.0f, 12, quads);
        Mesh* sphere = hostapp::createSphere(*scene(), 2.0f, 12, quads);
        addGeometry("torus", torus)->Transformation()->SetPosition(Vector(5, 0, 0));
        addGeometry("sphere", sphere);
        for (Mesh* mesh : {torus, sphere}) {
            for (unsigned f = 0; f < mesh->FaceCount(); ++f)
                if (random.bounded(2) == 0) mesh->SetFaceSelected(f);
            // A few flags cleared, a few set on vertices of no selected face.
            for (unsigned k = 0; k < mesh->VertexCount(); ++k)
                if (random.bounded(10) == 0) mesh->SetVertexSelected(k, !mesh->IsVertexSelected(k));
        }
        Mesh* copy = MeshExtract::duplicateSelectedFaces();
        ASSERT_NE(copy, nullptr);
        // Every corner found among the flagged vertices keeps the number a search gives.
        const Faces expected = referenceCopyFaces({torus, sphere});
        const Faces actual = facesOf(*copy);
        ASSERT_EQ(actual.size(), expected.size());
        unsigned found = 0;
        for (unsigned f = 0; f < actual.size(); ++f) {
            if (expected[f].size() != copy->SideCount()) continue;  // a corner without its flag
            EXPECT_EQ(actual[f], expected[f]) << "face " << f;
            ++found;
        }
        EXPECT_GT(found, actual.size() / 2);
        EXPECT_TRUE(copy->IsValid());

        Mesh* shell = MeshExtract::thickenMesh(copy, 0.2f);
        if (!quads) {
            const Faces shellFaces = facesOf(*shell);
            const Faces walls(shellFaces.begin() + 2 * copy->FaceCount(), shellFaces.end());
            EXPECT_EQ(walls, referenceTriangleWalls(copy));
        }
        Geometry* result = addGeometry("shell", shell, false);
        EXPECT_TRUE(isGeoClosed(*result));
        EXPECT_TRUE(edgesBalanced(*shell));
    }
}
