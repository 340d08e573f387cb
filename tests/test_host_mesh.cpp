// Meshes (adjacency, packed normals, selection), transformations, the camera and the scene.
#include "host_fixture.h"

#include <cmath>
#include <limits>

using namespace mudbox;

namespace {

// A closed cube of six quads, every face wound counter-clockwise seen from outside.
const std::vector<Vector> kCubePositions = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Six faces of four corners each, in the order -Z, +Z, -Y, +Y, -X, +X.
const std::vector<unsigned> kCubeQuads = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 3, 7, 6, 2, 0, 4, 7, 3, 1, 2, 6, 5};

// Compares each coordinate separately within the tolerance.
void expectNear(const Vector& actual, const Vector& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Counts the face sides that have no neighbour, which adjacency reports as a negative value.
int openSides(const Mesh* mesh) {
    int open = 0;
    for (unsigned f = 0; f < mesh->FaceCount(); ++f)
        for (unsigned s = 0; s < mesh->SideCount(); ++s) open += mesh->QuadAdjacency(f, s) < 0 ? 1 : 0;
    return open;
}

using MeshTest = HostTest;

}  // namespace

TEST_F(MeshTest, ClosedCubeHasANeighbourAcrossEverySide) {
    Mesh* cube = makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads);
    EXPECT_EQ(openSides(cube), 0);
    // Side 0 of face 0 runs 0 -> 3; face 4 (-X) holds 3 -> 0.
    EXPECT_EQ(cube->QuadAdjacency(0, 0), 4);
    // Every neighbour points back.
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned s = 0; s < 4; ++s) {
            // Every side has a neighbour here (openSides is 0), so n is a valid face to look back
            // from.
            const int n = cube->QuadAdjacency(f, s);
            bool back = false;
            for (unsigned t = 0; t < 4; ++t) back = back || cube->QuadAdjacency(n, t) == static_cast<int>(f);
            EXPECT_TRUE(back) << "face " << f << " side " << s;
        }
}

TEST_F(MeshTest, RemovingAFaceOpensItsFourNeighbours) {
    // Drops the first four indices, the -Z face. The remaining faces move down one place, so the
    // -X face becomes face 3.
    std::vector<unsigned> fiveFaces(kCubeQuads.begin() + 4, kCubeQuads.end());
    Mesh* box = makeMesh(Topology::typeQuadric, kCubePositions, fiveFaces);
    EXPECT_EQ(openSides(box), 4);
    EXPECT_LT(box->QuadAdjacency(3, 3), 0);  // the -X face's side 3 -> 0 bordered the missing face
}

// Each case pairs face 0 (0, 1, 2) with a second face, and checks side 0 of each face, the side
// from its first corner to its second.
TEST_F(MeshTest, TriangleNeighboursNeedOppositeWinding) {
    const std::vector<Vector> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}};
    struct Case {
        const char* name;
        std::vector<unsigned> faces;
        int acrossSide0OfFace0, acrossSide0OfFace1;
    } cases[] = {
        {"opposite winding", {0, 1, 2, 1, 0, 3}, 1, 0},
        {"same winding", {0, 1, 2, 0, 1, 3}, -1, -1},
        {"corner out of range", {0, 1, 2, 1, 0, 9}, -1, -1},
        {"degenerate side", {0, 0, 2, 0, 0, 3}, -1, -1},
    };
    for (const Case& c : cases) {
        Mesh* mesh = makeMesh(Topology::typeTriangular, p, c.faces);
        EXPECT_EQ(mesh->TriangleAdjacency(0, 0), c.acrossSide0OfFace0) << c.name;
        EXPECT_EQ(mesh->TriangleAdjacency(1, 0), c.acrossSide0OfFace1) << c.name;
    }
    // A face index past the face count gives a negative value.
    EXPECT_LT(makeMesh(Topology::typeTriangular, p, {0, 1, 2})->TriangleAdjacency(5, 0), 0) << "no such face";
}

TEST_F(MeshTest, NormalsAreUnitVectorsPackedTo16Bits) {
    Mesh* cube = makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads);
    for (unsigned v = 0; v < 8; ++v) {
        EXPECT_NEAR(cube->VertexNormalVector(v).Length(), 1.0f, 1e-4f);
        // Each corner's normal points out along its diagonal: 32767 / sqrt(3) = 18918.2.
        const PackedNormal& n = cube->VertexNormal(v);
        EXPECT_EQ(n.x, kCubePositions[v].x > 0 ? 18918 : -18918);
        EXPECT_EQ(n.y, kCubePositions[v].y > 0 ? 18918 : -18918);
        EXPECT_EQ(n.z, kCubePositions[v].z > 0 ? 18918 : -18918);
    }
    // Normal (0.6, 0.8, 0): 19660.2 and 26213.6 round to the nearest integer.
    Mesh* tilted = makeMesh(Topology::typeTriangular, {{0, 0, 0}, {-4, 3, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_EQ(tilted->VertexNormal(2).x, 19660);
    EXPECT_EQ(tilted->VertexNormal(2).y, 26214);
    EXPECT_EQ(tilted->VertexNormal(2).z, 0);
}

TEST_F(MeshTest, NormalsOfBrokenInputStayZeroAndFinite) {
    // Vertex 3 has no face, face 1 names a missing vertex, face 2 is degenerate, vertex 5 is NaN.
    const float nan = std::nanf("");
    Mesh* mesh = makeMesh(Topology::typeTriangular,
                          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {2, 2, 2}, {nan, 0, 0}},
                          {0, 1, 2, 0, 1, 40, 4, 4, 4, 5, 1, 2});
    // Face 0 lies in z = 0 and is wound counter-clockwise, so vertex 0 gets the full +Z, 32767.
    EXPECT_EQ(mesh->VertexNormal(0).z, 32767);
    // Vertex 3 is in no face, vertex 4 only in the degenerate face, and vertex 5 is NaN: each
    // normal stays zero.
    for (unsigned v : {3u, 4u, 5u}) {
        EXPECT_EQ(mesh->VertexNormal(v).x, 0) << v;
        EXPECT_EQ(mesh->VertexNormal(v).z, 0) << v;
    }
    EXPECT_FALSE(mesh->IsValid());
    EXPECT_TRUE(makeMesh(Topology::typeTriangular, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})->IsValid());
}

// Face 1 is the +Z face, so selecting it flags vertices 4 to 7.
TEST_F(MeshTest, SelectingAFaceFlagsItsCorners) {
    Mesh* cube = makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads);
    cube->SetFaceSelected(1);  // +Z: 4, 5, 6, 7
    EXPECT_EQ(cube->SelectedFaceCount(), 1u);
    for (unsigned v = 0; v < 8; ++v) EXPECT_EQ(cube->IsVertexSelected(v), v >= 4) << v;
    cube->SetFaceSelected(1, false);
    EXPECT_EQ(cube->SelectedFaceCount(), 0u);
    EXPECT_TRUE(cube->IsVertexSelected(4)) << "deselecting a face leaves the vertex flags";
    cube->SetVertexSelected(0);
    EXPECT_TRUE(cube->IsVertexSelected(0));
    cube->SetFaceSelected(99);  // no such face: nothing happens
    cube->ClearSelection();
    EXPECT_FALSE(cube->IsVertexSelected(0));
    EXPECT_FALSE(cube->IsVertexSelected(4));
}

TEST_F(MeshTest, CountsKeepWhatWasWrittenAndZeroTheRest) {
    // A new mesh has no vertices, and its bounding box is empty.
    Mesh* mesh = scene()->CreateMesh(Topology::typeQuadric);
    EXPECT_EQ(mesh->VertexCount(), 0u);
    EXPECT_TRUE(mesh->BoundingBox().IsEmpty());
    // Growing the count keeps vertex 1 as written and adds vertex 2 as zero; the new face's corner
    // indices start at zero.
    mesh->SetVertexCount(2);
    mesh->VertexPosition(1) = {3, -2, 7};
    mesh->SetVertexCount(3);
    mesh->SetFaceCount(1);
    EXPECT_EQ(mesh->VertexPosition(1), Vector(3, -2, 7));
    EXPECT_EQ(mesh->VertexPosition(2), Vector());
    EXPECT_EQ(mesh->FaceVertexIndex(0, 3), 0u);
    EXPECT_LT(mesh->QuadAdjacency(0, 0), 0) << "open until calculated";
    // The box covers (0,0,0), (3,-2,7) and the zeroed (0,0,0): the zeroed vertices pull the start
    // up to 0 in x and z and the end down to 0 in y.
    const AxisAlignedBoundingBox box = mesh->BoundingBox(0);
    EXPECT_EQ(box.m_vStart, Vector(0, -2, 0));
    EXPECT_EQ(box.m_vEnd, Vector(3, 0, 7));
}

TEST_F(MeshTest, CountsGrownAgainAfterShrinkingStartFresh) {
    // Grown back within the memory a mesh already holds, small and large (written over the
    // worker threads): the entries past the shrunk count come back zero and open.
    for (const unsigned count : {4u, 200000u}) {
        SCOPED_TRACE(count);
        Mesh* mesh = scene()->CreateMesh(Topology::typeQuadric);
        mesh->SetVertexCount(count);
        mesh->SetFaceCount(count);
        const Vector square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (unsigned v = 0; v < 4; ++v) mesh->VertexPosition(v) = square[v];
        for (unsigned v = 4; v < count; ++v) mesh->VertexPosition(v) = {5, 5, 5};
        for (unsigned f = 0; f < count; ++f)  // a square and its back, over and over: every side meets
            for (unsigned c = 0; c < 4; ++c) mesh->FaceVertexIndex(f, c) = f % 2 ? 3 - c : c;
        mesh->RecalculateAdjacency();
        mesh->RecalculateNormals();
        mesh->SetFaceSelected(count - 1);
        // Both counts are even, so the last face is odd, a reversed square, and side 0 finds face
        // 0 as its neighbour.
        ASSERT_EQ(mesh->QuadAdjacency(count - 1, 0), 0);

        // Shrinking to one and growing back must clear every entry past the first: positions,
        // normals, selection flags, corner indices and adjacency.
        mesh->SetVertexCount(1);
        mesh->SetFaceCount(1);
        mesh->SetVertexCount(count);
        mesh->SetFaceCount(count);
        for (const unsigned v : {1u, 3u, count - 1}) {
            EXPECT_EQ(mesh->VertexPosition(v), Vector()) << v;
            EXPECT_EQ(mesh->VertexNormal(v).z, 0) << v;
            EXPECT_FALSE(mesh->IsVertexSelected(v)) << v;
        }
        for (const unsigned f : {1u, count - 1}) {
            EXPECT_EQ(mesh->FaceVertexIndex(f, 0), 0u) << f;
            EXPECT_EQ(mesh->FaceVertexIndex(f, 3), 0u) << f;
            EXPECT_LT(mesh->QuadAdjacency(f, 0), 0) << f;
            EXPECT_FALSE(mesh->IsFaceSelected(f)) << f;
        }
        // Face 0's corner 2 keeps its value 2; vertex 0 was already at the origin.
        EXPECT_EQ(mesh->VertexPosition(0), Vector()) << "kept";
        EXPECT_EQ(mesh->FaceVertexIndex(0, 2), 2u) << "kept";
    }
}

TEST(Transformation, MatrixScalesThenRotatesXYZThenTranslatesRowVectors) {
    Transformation t;
    t.SetPosition({10, 0, 0});
    t.SetRotation({0, 0, 90});
    t.SetScale({2, 1, 1});
    // Trace for (1, 0, 0): scale gives (2, 0, 0), a 90-degree turn about Z gives (0, 2, 0), and
    // the translation gives (10, 2, 0). The translation sits in row 3 because points are row
    // vectors.
    const Matrix m = t.LocalToWorldMatrix();
    expectNear({m[3][0], m[3][1], m[3][2]}, {10, 0, 0}, 1e-6f);
    expectNear(t.LocalToWorld({1, 0, 0}), {10, 2, 0}, 1e-5f);
    // A fourth coordinate of 0 treats the point as a direction, so the translation is left out.
    expectNear(t.LocalToWorld({1, 0, 0}, 0.0f), {0, 2, 0}, 1e-5f);  // a direction is not moved
    expectNear(t.WorldToLocalMatrix().Transform({10, 2, 0}), {1, 0, 0}, 1e-5f);

    // X first, then Y: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0).
    Transformation r;
    r.SetRotation({90, 90, 0});
    expectNear(r.LocalToWorld({0, 1, 0}), {1, 0, 0}, 1e-5f);

    // The pivot is only recorded.
    t.SetPivot({5, 5, 5});
    EXPECT_EQ(t.Pivot(), Vector(5, 5, 5));
    expectNear(t.LocalToWorld({1, 0, 0}), {10, 2, 0}, 1e-5f);
}

TEST(Camera, DefaultLooksDownMinusZFromADistance) {
    Camera c;
    // The default camera sits at z = 100 and looks down -Z, with a 45-degree perspective field of
    // view and aspect ratio 1.
    EXPECT_EQ(c.Position(), Vector(0, 0, 100));
    EXPECT_EQ(c.ViewAxis(), Vector(0, 0, -1));
    EXPECT_EQ(c.UpAxis(), Vector(0, 1, 0));
    EXPECT_EQ(c.SideAxis(), Vector(1, 0, 0));
    EXPECT_FALSE(c.IsOrthographic());
    EXPECT_EQ(c.FieldOfView(), 45.0f);
    EXPECT_EQ(c.AspectRatio(), 1.0f);
    // The origin is at the centre of the screen, at depth 100.
    expectNear(c.WorldToScreen({0, 0, 0}), {0, 0, 100}, 1e-5f);
    // The right edge of the view at the origin's depth.
    const float edge = 100.0f * std::tan(22.5f * 3.14159265f / 180.0f);
    expectNear(c.WorldToScreen({edge, -edge / 2, 0}), {1, -0.5f, 100}, 1e-5f);
    c.SetOrthographic(true);
    c.SetOrthoHeight(40.0f);
    // An ortho height of 40 puts the edges at ±20: x 20 maps to 1, y 10 to 0.5, and the depth is
    // 100 - 30 = 70.
    expectNear(c.WorldToScreen({20, 10, 30}), {1, 0.5f, 70}, 1e-5f);
}

TEST(Camera, ScreenToWorldInvertsWorldToScreen) {
    const Vector points[] = {{0, 0, 0}, {12.5f, -3, 8}, {-40, 25, -60}, {3, 70, 2}, {0.001f, 0, 0}};
    for (bool ortho : {false, true}) {
        Camera c;
        c.LookAt({30, 40, 50}, {1, 2, 3}, {0, 1, 0});
        c.SetFieldOfView(60.0f);
        c.SetAspectRatio(1.6f);
        c.SetOrthographic(ortho);
        c.SetOrthoHeight(80.0f);
        // The view axis has unit length and is orthogonal to the up axis, and their product gives
        // the side axis.
        EXPECT_NEAR(c.ViewAxis().Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(c.ViewAxis() | c.UpAxis(), 0.0f, 1e-6f);
        expectNear(c.ViewAxis() & c.UpAxis(), c.SideAxis(), 1e-6f);
        for (const Vector& p : points) {
            const Vector screen = c.WorldToScreen(p);
            const Vector back = c.ScreenToWorld(screen);
            // The tolerance grows with the point's distance from the origin, because float error
            // does too.
            const float scale = std::max(1.0f, p.Length());
            expectNear(back, p, 1e-4f * scale);
        }
    }
}

TEST_F(MeshTest, SceneAddsRemovesAndReAddsGeometries) {
    Geometry* a = addGeometry("A", makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads));
    Geometry* b = addGeometry("B", nullptr);
    Geometry* c = addGeometry("C", nullptr, false);
    EXPECT_EQ(scene()->GeometryCount(), 2u);
    EXPECT_FALSE(scene()->Contains(c));
    // Adding a geometry already in the scene returns its index, 0; adding null returns -1; neither
    // changes the count.
    EXPECT_EQ(scene()->AddGeometry(a), 0) << "already there";
    EXPECT_EQ(scene()->AddGeometry(nullptr), -1);
    EXPECT_EQ(scene()->GeometryCount(), 2u);

    scene()->SetActiveGeometry(a);
    // C is outside the scene and the second B is a repeat, so the selection becomes B, A.
    scene()->SetSelectedGeometries({b, c, a, b});
    ASSERT_EQ(scene()->SelectedGeometryCount(), 2u) << "outsiders and repeats are passed over";
    EXPECT_EQ(scene()->SelectedGeometry(0), b);
    EXPECT_EQ(scene()->SelectedGeometry(1), a);

    // Removing a geometry also clears it as the active geometry and drops it from the selection;
    // removing it a second time returns false.
    EXPECT_TRUE(scene()->RemoveGeometry(a));
    EXPECT_FALSE(scene()->RemoveGeometry(a));
    EXPECT_EQ(scene()->ActiveGeometry(), nullptr);
    ASSERT_EQ(scene()->SelectedGeometryCount(), 1u);
    EXPECT_EQ(scene()->SelectedGeometry(0), b);
    // Out of the scene, the geometry and its mesh are intact and can come back.
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->ActiveLevel()->FaceCount(), 6u);
    // Added back, A goes to the end of the list, at index 1 behind B.
    EXPECT_EQ(scene()->AddGeometry(a, 0), 1);
    EXPECT_EQ(scene()->Geometry(1), a);
    EXPECT_EQ(scene()->Geometry(0), b);
}

TEST_F(MeshTest, SceneOwnsWhatItCreates) {
    // The scene counts the objects it creates: 0 makes one geometry, 3 makes three, and each
    // geometry gets its own transformation.
    const int before = scene()->OwnedObjectCount();
    Node* first = Geometry::CreateInstances(0);
    ASSERT_NE(node_cast<Geometry>(first), nullptr);
    EXPECT_EQ(scene()->OwnedObjectCount(), before + 1) << "0 makes one";
    Geometry* g = node_cast<Geometry>(Geometry::CreateInstances(3));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(scene()->OwnedObjectCount(), before + 4);
    EXPECT_NE(g->Transformation(), node_cast<Geometry>(first)->Transformation());
    EXPECT_EQ(scene()->GeometryCount(), 0u) << "created geometries are not in the scene yet";
    // The mesh and the curve bring the count to six.
    scene()->CreateMesh(Topology::typeTriangular);
    MudboxCurve* curve = scene()->CreateCurve(0);
    EXPECT_EQ(scene()->OwnedObjectCount(), before + 6);
    EXPECT_EQ(scene()->CurveCount(), 1u);
    curve->AddPoint({1, 2, 3}, {0, 0, 1});
    curve->AddPoint({4, 5, 6});
    EXPECT_EQ(curve->Point(1)->WorldNormal(), Vector()) << "a point off the mesh has no normal";
    // The null entry and the repeated curve are passed over, which leaves one selected curve.
    scene()->SetSelectedCurves({curve, nullptr, curve});
    ASSERT_EQ(scene()->SelectedCurveCount(), 1u);
    EXPECT_EQ(node_cast<MudboxCurve>(scene()->SelectedCurve(0)), curve);
}

TEST_F(MeshTest, GeometryWorldBoxFollowsItsTransformation) {
    Geometry* g = addGeometry("A", makeMesh(Topology::typeQuadric, kCubePositions, kCubeQuads));
    // The cube spans ±1; a scale of 2 in x and a move of 10 put its world box at 8 to 12 in x.
    g->Transformation()->SetPosition({10, 0, 0});
    g->Transformation()->SetScale({2, 1, 1});
    const AxisAlignedBoundingBox box = g->WorldBoundingBox();
    expectNear(box.m_vStart, {8, -1, -1}, 1e-5f);
    expectNear(box.m_vEnd, {12, 1, 1}, 1e-5f);
    EXPECT_EQ(node_cast<SubdivisionLevel>(g->ActiveLevel())->Geometry(), g);
}

TEST(Vector, NormalizedOfZeroOrBrokenIsZero) {
    // A zero vector, or one containing NaN, normalises to zero instead of giving a non-finite
    // result.
    EXPECT_EQ(Vector().Normalized(), Vector());
    EXPECT_EQ(Vector(std::nanf(""), 1, 0).Normalized(), Vector());
    expectNear(Vector(3, 0, 4).Normalized(), {0.6f, 0, 0.8f}, 1e-7f);
}

TEST(Vector, NormalizedGivesUnitLengthForEveryFiniteVector) {
    // Squaring these overflows or underflows a float; the direction is still well defined.
    const struct {
        Vector v, unit;
    } cases[] = {
        {{1e20f, 0, 0}, {1, 0, 0}},
        {{1e-30f, 0, 0}, {1, 0, 0}},
        {{0, -1e-40f, 0}, {0, -1, 0}},  // a denormal
        {{3e38f, 0, 3e38f}, {0.70710678f, 0, 0.70710678f}},
        {{3e-30f, 0, 4e-30f}, {0.6f, 0, 0.8f}},
    };
    for (const auto& c : cases) {
        const Vector n = c.v.Normalized();
        expectNear(n, c.unit, 1e-6f);
        EXPECT_NEAR(n.Length(), 1.0f, 1e-6f) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
    // An infinite component also gives zero.
    EXPECT_EQ(Vector(std::numeric_limits<float>::infinity(), 0, 0).Normalized(), Vector());
}
