// ZuvaRoz's cutter and mirroring: the prism built from a view curve (its vertices, faces
// and depths) and the mirror images of points and meshes through the camera's planes.
#include "razivadov_window.h"

#include "primitives.h"

#include <cmath>
#include <vector>

using mudbox::Geometry;
using mudbox::Mesh;
using mudbox::Vector;

namespace {

using Face = std::vector<unsigned int>;

Face faceOf(const Mesh& mesh, unsigned int f) {
    return {mesh.FaceVertexIndex(f, 0), mesh.FaceVertexIndex(f, 1), mesh.FaceVertexIndex(f, 2)};
}

std::vector<Face> facesOf(const Mesh& mesh) {
    std::vector<Face> faces;
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) faces.push_back(faceOf(mesh, f));
    return faces;
}

void expectNear(const Vector& actual, const Vector& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ZuvaRozCutterTest : public RaziVadovTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RaziVadovTest::SetUp());
        camera = scene()->ActiveCamera();
    }

    // A cube that is moved, turned and scaled, so its world box differs from its own.
    Geometry* addObject() {
        Geometry* cube = hostapp::addObject(*scene(), QStringLiteral("Body"), hostapp::createCube(*scene(), 10.0f, true));
        cube->Transformation()->SetPosition(Vector(3, -2, 5));
        cube->Transformation()->SetRotation(Vector(20, 35, 0));
        cube->Transformation()->SetScale(Vector(1, 2, 1));
        return cube;
    }
    // An oblique perspective view whose aspect ratio is not 1.
    void lookObliquely() {
        camera->LookAt(Vector(40, 30, 70), Vector(2, 0, 0));
        camera->SetOrthographic(false);
        camera->SetAspectRatio(1.6f);
    }
    // The depth of the object's world box centre moved by `along` times its largest extent
    // along the line of sight.
    float boxDepth(const Geometry& object, float along) {
        const mudbox::AxisAlignedBoundingBox box = object.WorldBoundingBox();
        const Vector extent = box.Size();
        const float size = std::max(extent.x, std::max(extent.y, extent.z));
        return camera->WorldToScreen(box.Center() + camera->ViewAxis() * (along * size)).z;
    }

    mudbox::Camera* camera = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Triangulation

TEST_F(ZuvaRozCutterTest, TriangulationKeepsEveryPointAndIndexesItsTriangles) {
    const QList<Vector> outline = {Vector(0, 0, 7), Vector(1, 0, -2), Vector(1, 0, 3), Vector(1, 1, 0),
                                   Vector(0, 1, 1), Vector(0.5f, 0.5f, 0)};
    const CurveTriangulation t = window->triangulateViewCurve(outline);
    ASSERT_EQ(t.points.ItemCount(), 6u);
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(t.points[i], outline[int(i)]) << i;

    // A concave hexagon with a repeated point: counter-clockwise triangles covering area 0.75.
    // The notch's corner lies on the line from (0, 0) to (1, 1), so once the triangle at (0, 1)
    // is cut the rest may be one triangle with that corner on its edge.
    ASSERT_GE(t.triangles.ItemCount(), 2u);
    double area = 0.0;
    for (const FaceCornerInfo& f : t.triangles) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(f.corner[c], 0);
            EXPECT_LT(f.corner[c], 6);
        }
        EXPECT_EQ(f.corner[3], 0);
        const Vector& a = t.points[unsigned(f.corner[0])];
        const Vector& b = t.points[unsigned(f.corner[1])];
        const Vector& c = t.points[unsigned(f.corner[2])];
        const double twice = double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
        EXPECT_GT(twice, 0.0);
        area += 0.5 * twice;
    }
    EXPECT_NEAR(area, 0.75, 1e-9);

    EXPECT_EQ(window->triangulateViewCurve({}).points.ItemCount(), 0u);
    EXPECT_EQ(window->triangulateViewCurve({}).triangles.ItemCount(), 0u);
}

// ---------------------------------------------------------------------------------------
// The cutter's faces

TEST_F(ZuvaRozCutterTest, ThreePointOutlineGivesOneTriangleOnEachCapAndSixWalls) {
    Geometry* object = addObject();
    const QList<Vector> outline = {Vector(-0.2f, -0.2f, 0), Vector(0.3f, -0.1f, 0), Vector(0, 0.4f, 0)};
    const CurveTriangulation t = window->triangulateViewCurve(outline);
    ASSERT_EQ(t.triangles.ItemCount(), 1u);
    const unsigned int t0 = unsigned(t.triangles[0].corner[0]), t1 = unsigned(t.triangles[0].corner[1]),
                       t2 = unsigned(t.triangles[0].corner[2]);

    Mesh* cutter = window->curveToMesh(outline, *object);
    EXPECT_EQ(cutter->Type(), mudbox::Topology::typeTriangular);
    EXPECT_EQ(cutter->VertexCount(), 6u);
    const std::vector<Face> expected = {{t0, t1, t2}, {t0 + 3, t2 + 3, t1 + 3}, {0, 1, 3}, {1, 4, 3},
                                        {1, 2, 4},    {2, 5, 4},                {2, 0, 5}, {0, 3, 5}};
    EXPECT_EQ(facesOf(*cutter), expected);
}

TEST_F(ZuvaRozCutterTest, FourPointOutlineWallsCloseTheRing) {
    Geometry* object = addObject();
    Mesh* cutter = window->curveToMesh(
        {Vector(-0.1f, -0.1f, 0), Vector(0.1f, -0.1f, 0), Vector(0.1f, 0.1f, 0), Vector(-0.1f, 0.1f, 0)}, *object);
    ASSERT_EQ(cutter->VertexCount(), 8u);
    ASSERT_EQ(cutter->FaceCount(), 12u);
    // Two cap triangles on the first ring, their turned copies on the second.
    for (unsigned int f = 0; f < 2; ++f) {
        const Face first = faceOf(*cutter, f);
        EXPECT_EQ(faceOf(*cutter, f + 2), (Face{first[0] + 4, first[2] + 4, first[1] + 4}));
        for (unsigned int corner : first) EXPECT_LT(corner, 4u);
    }
    const std::vector<Face> walls = {{0, 1, 4}, {1, 5, 4}, {1, 2, 5}, {2, 6, 5},
                                     {2, 3, 6}, {3, 7, 6}, {3, 0, 7}, {0, 4, 7}};
    const std::vector<Face> all = facesOf(*cutter);
    EXPECT_EQ(std::vector<Face>(all.begin() + 4, all.end()), walls);
}

TEST_F(ZuvaRozCutterTest, OutlinesWithoutAreaGiveWallsOnly) {
    Geometry* object = addObject();
    struct Case {
        QList<Vector> outline;
        unsigned int vertices;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {{}, 0, {}},
        {{Vector(0.1f, 0.2f, 0)}, 2, {{0, 0, 1}, {0, 1, 1}}},
        {{Vector(0, 0, 0), Vector(0.2f, 0, 0)}, 4, {{0, 1, 2}, {1, 3, 2}, {1, 0, 3}, {0, 2, 3}}},
        {{Vector(0, 0, 0), Vector(0.1f, 0.1f, 0), Vector(0.2f, 0.2f, 0)},
         6,
         {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 5, 4}, {2, 0, 5}, {0, 3, 5}}},
    };
    for (const Case& c : cases) {
        Mesh* cutter = window->curveToMesh(c.outline, *object);
        EXPECT_EQ(cutter->VertexCount(), c.vertices) << c.outline.size() << " points";
        EXPECT_EQ(facesOf(*cutter), c.faces) << c.outline.size() << " points";
    }
}

// ---------------------------------------------------------------------------------------
// The cutter's vertices

TEST_F(ZuvaRozCutterTest, VerticesLieUnderTheOutlineAtTheTwoDepthsOfTheObjectsBox) {
    lookObliquely();
    Geometry* object = addObject();
    const float depthA = boxDepth(*object, 1.0f);
    const float depthB = boxDepth(*object, -1.0f);
    ASSERT_GT(depthA - depthB, 1.0f);

    const QList<Vector> outline = {Vector(-0.5f, -0.3f, 0), Vector(0.6f, -0.2f, 0), Vector(0.4f, 0.5f, 0),
                                   Vector(0.0f, 0.1f, 0), Vector(-0.4f, 0.4f, 0)};
    Mesh* cutter = window->curveToMesh(outline, *object);
    const unsigned int n = unsigned(outline.size());
    ASSERT_EQ(cutter->VertexCount(), 2 * n);
    // Seen through the camera, vertex i and vertex n + i sit on point i, x divided by the
    // aspect ratio, at the far and at the near depth.
    for (unsigned int i = 0; i < 2 * n; ++i) {
        const Vector& p = outline[int(i % n)];
        const Vector seen = camera->WorldToScreen(cutter->VertexPosition(i));
        expectNear(seen, Vector(p.x / 1.6f, p.y, i < n ? depthA : depthB), 1e-3f);
    }
}

TEST_F(ZuvaRozCutterTest, DepthsDependOnTheObjectAloneAndTheCurvesZIsIgnored) {
    lookObliquely();
    Geometry* object = addObject();
    const QList<Vector> small = {Vector(-0.01f, -0.01f, 0), Vector(0.01f, -0.01f, 0), Vector(0, 0.01f, 0)};
    const QList<Vector> large = {Vector(-1.5f, -0.9f, 0), Vector(1.5f, -0.9f, 0), Vector(0, 0.9f, 0)};
    QList<Vector> lifted = large;
    for (int i = 0; i < lifted.size(); ++i) lifted[i].z = 100.0f * float(i + 1) - 170.0f;

    Mesh* smallCutter = window->curveToMesh(small, *object);
    Mesh* largeCutter = window->curveToMesh(large, *object);
    Mesh* liftedCutter = window->curveToMesh(lifted, *object);
    for (unsigned int i = 0; i < 6; ++i) {
        EXPECT_NEAR(camera->WorldToScreen(smallCutter->VertexPosition(i)).z,
                    camera->WorldToScreen(largeCutter->VertexPosition(i)).z, 1e-3f);
        EXPECT_EQ(liftedCutter->VertexPosition(i), largeCutter->VertexPosition(i));
    }
    EXPECT_EQ(facesOf(*liftedCutter), facesOf(*largeCutter));
}

TEST_F(ZuvaRozCutterTest, OrthographicCutterSpansTwiceTheLargestExtentAroundTheBoxCentre) {
    camera->LookAt(Vector(0, 0, 100), Vector(0, 0, 0));
    camera->SetOrthographic(true);
    camera->SetOrthoHeight(100.0f);
    camera->SetAspectRatio(2.0f);
    Geometry* object = hostapp::addObject(*scene(), QStringLiteral("Slab"), hostapp::createCube(*scene(), 10.0f, false));
    object->Transformation()->SetScale(Vector(3, 1, 0.5f));  // 30 x 10 x 5
    object->Transformation()->SetPosition(Vector(7, 1, -4));

    // View x runs over the aspect ratio, view y over one; half the view is 50 world units.
    Mesh* cutter = window->curveToMesh({Vector(-0.4f, -0.2f, 0), Vector(0.2f, -0.2f, 0), Vector(0.2f, 0.6f, 0)}, *object);
    expectNear(cutter->VertexPosition(0), Vector(-20, -10, -4 - 30), 1e-3f);
    expectNear(cutter->VertexPosition(1), Vector(10, -10, -4 - 30), 1e-3f);
    expectNear(cutter->VertexPosition(2), Vector(10, 30, -4 - 30), 1e-3f);
    expectNear(cutter->VertexPosition(3), Vector(-20, -10, -4 + 30), 1e-3f);
    expectNear(cutter->VertexPosition(5), Vector(10, 30, -4 + 30), 1e-3f);
}

// A perspective camera inside the object's box: the nearer cap would lie behind the eye,
// where the view is mirrored through it, so it is kept a thousandth of the box's size in
// front of the eye; the far cap is unchanged. An orthographic camera keeps both depths.
TEST_F(ZuvaRozCutterTest, PerspectiveCapsStayInFrontOfTheEye) {
    Geometry* object = hostapp::addObject(*scene(), QStringLiteral("Room"), hostapp::createCube(*scene(), 40.0f, false));
    const QList<Vector> outline = {Vector(-0.2f, -0.2f, 0), Vector(0.2f, -0.2f, 0), Vector(0, 0.2f, 0)};
    for (const bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        camera->LookAt(Vector(0, 0, 5), Vector(0, 0, -10));
        camera->SetOrthographic(orthographic);
        const float far = boxDepth(*object, 1.0f);
        const float near = boxDepth(*object, -1.0f);
        ASSERT_NEAR(far, 45.0f, 1e-3f);
        ASSERT_NEAR(near, -35.0f, 1e-3f);

        Mesh* cutter = window->curveToMesh(outline, *object);
        ASSERT_EQ(cutter->VertexCount(), 6u);
        for (unsigned int i = 0; i < 6; ++i) {
            const Vector& p = outline[int(i % 3)];
            const float depth = i < 3 ? far : (orthographic ? near : 0.04f);
            expectNear(camera->WorldToScreen(cutter->VertexPosition(i)), Vector(p.x, p.y, depth), 1e-3f);
        }
    }
}

TEST_F(ZuvaRozCutterTest, ObjectWithoutVerticesGivesAFiniteCutter) {
    Geometry* empty = addGeometry(QStringLiteral("Empty"), makeMesh(mudbox::Topology::typeQuadric, {}, {}));
    Geometry* bare = addGeometry(QStringLiteral("Bare"), nullptr);
    for (Geometry* object : {empty, bare}) {
        Mesh* cutter = window->curveToMesh({Vector(0, 0, 0), Vector(0.2f, 0, 0), Vector(0, 0.2f, 0)}, *object);
        ASSERT_EQ(cutter->VertexCount(), 6u);
        for (unsigned int i = 0; i < 6; ++i) EXPECT_TRUE(cutter->VertexPosition(i).IsFinite()) << i;
    }
}

// ---------------------------------------------------------------------------------------
// Mirroring

TEST_F(ZuvaRozCutterTest, MirrorPointReflectsThroughThePlanesThroughTheCentre) {
    const Vector centre(1, 1, 1), x(1, 0, 0), y(0, 1, 0);
    struct Case {
        Vector point;
        Vector normalX;
        MirrorDirection direction;
        Vector expected;
    };
    const Case cases[] = {
        {Vector(3, 5, 7), x, MirrorX, Vector(-1, 5, 7)},
        {Vector(3, 5, 7), x, MirrorY, Vector(3, -3, 7)},
        {Vector(3, 5, 7), x, MirrorXY, Vector(-1, -3, 7)},
        {Vector(1, 9, -4), x, MirrorX, Vector(1, 9, -4)},  // on the plane normal to X
        {Vector(1, 1, 8), x, MirrorXY, Vector(1, 1, 8)},   // on the line along X x Y
        // The normals are used as they are given, without normalising.
        // (c - p) . X = -4, so p moves by 2 * -4 * (2, 0, 0).
        {Vector(3, 0, 0), Vector(2, 0, 0), MirrorX, Vector(-13, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window->mirrorPoint(c.point, centre, c.normalX, y, c.direction), c.expected)
            << c.point.x << " " << c.point.y << " " << c.point.z << " direction " << c.direction;
}

TEST_F(ZuvaRozCutterTest, MirrorBothWaysTurnsHalfARevolutionAboutTheCentreLine) {
    const Vector centre(2, -1, 4);
    const Vector x = Vector(1, 2, 2).Normalized();
    const Vector y = Vector(2, 1, -2).Normalized();  // orthogonal to x
    const Vector axis = x & y;
    for (const Vector& p : {Vector(5, 3, -2), Vector(-7, 0.5f, 9), Vector(2, -1, 4)}) {
        const Vector d = p - centre;
        const Vector turned = centre + axis * (2.0f * (d | axis)) - d;
        expectNear(window->mirrorPoint(p, centre, x, y, MirrorXY), turned, 1e-4f);
        // Each single reflection keeps the distance to the centre and swaps sides of its plane.
        const Vector onceX = window->mirrorPoint(p, centre, x, y, MirrorX);
        EXPECT_NEAR((onceX - centre).Length(), d.Length(), 1e-4f);
        EXPECT_NEAR((onceX - centre) | x, -(d | x), 1e-4f);
        EXPECT_NEAR((onceX - centre) | y, d | y, 1e-4f);
    }
}

TEST_F(ZuvaRozCutterTest, MirrorMeshMovesOnlyThePositionsThroughTheCamerasPlanes) {
    lookObliquely();
    Geometry* object = addObject();
    Mesh* cutter = window->curveToMesh(
        {Vector(-0.2f, -0.1f, 0), Vector(0.3f, -0.2f, 0), Vector(0.25f, 0.3f, 0), Vector(-0.1f, 0.2f, 0)}, *object);
    const Vector centre(3, -2, 5);
    for (const MirrorDirection direction : {MirrorX, MirrorY, MirrorXY}) {
        Mesh* image = window->mirrorMesh(*cutter, *camera, centre, direction);
        ASSERT_NE(image, cutter);
        EXPECT_EQ(image->Type(), mudbox::Topology::typeTriangular);
        ASSERT_EQ(image->VertexCount(), cutter->VertexCount());
        EXPECT_EQ(facesOf(*image), facesOf(*cutter));  // not wound the other way round
        for (unsigned int i = 0; i < image->VertexCount(); ++i) {
            const Vector p = cutter->VertexPosition(i);
            EXPECT_EQ(image->VertexPosition(i),
                      window->mirrorPoint(p, centre, camera->SideAxis(), camera->UpAxis(), direction));
            // The view axis component never changes; the side and up components swap sides.
            const Vector d = p - centre, e = image->VertexPosition(i) - centre;
            EXPECT_NEAR(e | camera->ViewAxis(), d | camera->ViewAxis(), 1e-3f);
            EXPECT_NEAR(e | camera->SideAxis(), direction == MirrorY ? d | camera->SideAxis() : -(d | camera->SideAxis()), 1e-3f);
            EXPECT_NEAR(e | camera->UpAxis(), direction == MirrorX ? d | camera->UpAxis() : -(d | camera->UpAxis()), 1e-3f);
        }
    }
}
