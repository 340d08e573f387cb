// Level-set remeshing and Booleans of the RaziVadov window, checked as geometry: where the
// new surfaces lie, what they enclose, how they are wound and centred.
#include "razivadov_window.h"
#include "scene_checks.h"

#include "primitives.h"
#include "ui_RaziVadovForm.h"

#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <cmath>

using mudbox::Geometry;
using mudbox::Vector;

namespace {

constexpr double kPi = 3.14159265358979323846;

class RaziVadovVolumeTest : public RaziVadovTest {
protected:
    Geometry* addSphere(const QString& name, float radius, bool quads) {
        return hostapp::addObject(*scene(), name, hostapp::createSphere(*scene(), radius, 64, quads));
    }
    Geometry* addCube(const QString& name, float size, Vector position, bool quads = true) {
        Geometry* cube = hostapp::addObject(*scene(), name, hostapp::createCube(*scene(), size, quads));
        cube->Transformation()->SetPosition(position);
        return cube;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The bridge

TEST_F(RaziVadovVolumeTest, VoxelSizeFollowsTheDensityTable) {
    const std::pair<int, double> table[] = {{-3, 4.0}, {0, 4.0},  {1, 4.0},  {2, 3.0},  {3, 2.0},  {4, 1.0}, {5, 0.5},
                                            {6, 0.3},  {7, 0.15}, {8, 0.12}, {9, 0.1},  {10, 0.09}, {11, 4.0}};
    for (const auto& [level, size] : table) EXPECT_EQ(window->getVoxelSize(level), size) << "level " << level;
}

TEST_F(RaziVadovVolumeTest, GridToGeoCentresTheSurfaceAndReversesEveryQuad) {
    const auto grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(3.0f, openvdb::Vec3f(7.0f, -2.0f, 4.0f), 0.25f);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, quads, 0.0);

    Vector centre(0.0f, 0.0f, 0.0f);
    Geometry* geometry = window->gridToGeo(*grid, QStringLiteral("Ball"), centre);
    ASSERT_NE(geometry, nullptr);
    EXPECT_FALSE(scene()->Contains(geometry));
    EXPECT_EQ(geometry->Name(), QStringLiteral("Ball"));

    const mudbox::Mesh* mesh = geometry->ActiveLevel();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Type(), mudbox::Topology::typeQuadric);
    ASSERT_EQ(mesh->VertexCount(), points.size());
    ASSERT_EQ(mesh->FaceCount(), quads.size());

    // The centre is the mean of the surface points (the sphere's centre), not a box centre.
    double mean[3] = {0, 0, 0};
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) mean[k] += p[k];
    EXPECT_NEAR(centre.x, mean[0] / points.size(), 1e-4);
    EXPECT_NEAR(centre.y, mean[1] / points.size(), 1e-4);
    EXPECT_NEAR(centre.z, mean[2] / points.size(), 1e-4);
    EXPECT_NEAR(centre.x, 7.0f, 0.05f);

    Vector local(0.0f, 0.0f, 0.0f);
    for (unsigned int i = 0; i < mesh->VertexCount(); ++i) {
        const Vector& v = mesh->VertexPosition(i);
        ASSERT_FLOAT_EQ(v.x, points[i].x() - centre.x);
        ASSERT_FLOAT_EQ(v.y, points[i].y() - centre.y);
        ASSERT_FLOAT_EQ(v.z, points[i].z() - centre.z);
        local += v;
    }
    EXPECT_NEAR(local.Length() / mesh->VertexCount(), 0.0f, 1e-5f);

    for (unsigned int k = 0; k < mesh->FaceCount(); ++k)
        for (unsigned int c = 0; c < 4; ++c) ASSERT_EQ(mesh->FaceVertexIndex(k, c), quads[k][3 - c]) << "quad " << k;

    // Placed at its centre, the reversed quads face outward: the volume is positive.
    geometry->Transformation()->SetPosition(centre);
    EXPECT_NEAR(worldSignedVolume(*geometry), 4.0 / 3.0 * kPi * 27.0, 0.02 * 4.0 / 3.0 * kPi * 27.0);
    EXPECT_TRUE(hostapp::isClosed(*mesh));
}

TEST_F(RaziVadovVolumeTest, GridWithoutSurfaceGivesNoGeometryAndKeepsTheCentre) {
    const auto empty = openvdb::FloatGrid::create(3.0f);
    const int owned = scene()->OwnedObjectCount();
    Vector centre(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(window->gridToGeo(*empty, QStringLiteral("Nothing"), centre), nullptr);
    EXPECT_EQ(centre, Vector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(scene()->OwnedObjectCount(), owned);
}

// ---------------------------------------------------------------------------------------
// DoviDuvi as geometry

TEST_F(RaziVadovVolumeTest, DoviDuviOfASphereLiesOnTheSphereAndKeepsItsVolume) {
    for (const bool quads : {true, false}) {
        SCOPED_TRACE(quads ? "quad sphere" : "triangle sphere");
        Geometry* sphere = addSphere(QStringLiteral("Sphere"), 10.0f, quads);
        scene()->SetActiveGeometry(sphere);
        setDensity(5);
        click("btn_doviduvi");

        Geometry* result = scene()->ActiveGeometry();
        ASSERT_NE(result, sphere);
        const mudbox::Mesh* mesh = result->ActiveLevel();
        EXPECT_EQ(mesh->Type(), mudbox::Topology::typeQuadric);
        EXPECT_TRUE(hostapp::isClosed(*mesh));
        for (const Vector& p : hostapp::worldPositions(*result)) ASSERT_NEAR(p.Length(), 10.0f, 0.5f) << p.x << " " << p.y << " " << p.z;
        const double exact = 4.0 / 3.0 * kPi * 1000.0;
        EXPECT_NEAR(worldSignedVolume(*result), exact, 0.02 * exact);
        scene()->RemoveGeometry(result);
    }
}

TEST_F(RaziVadovVolumeTest, DoviDuviSamplesAMovedTurnedAndScaledObjectWhereItStands) {
    Geometry* box = addCube(QStringLiteral("Box"), 10.0f, Vector(30.0f, -12.0f, 7.0f), false);
    box->Transformation()->SetRotation(Vector(20.0f, 45.0f, -30.0f));
    box->Transformation()->SetScale(Vector(1.0f, 2.0f, 0.5f));
    scene()->SetActiveGeometry(box);
    setDensity(5);
    click("btn_doviduvi");

    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, box);
    // Every new vertex lies on the box's surface, measured in the box's own frame: taken
    // back there, it is within a voxel of a face (a voxel of 0.5 stretches to at most 1.0
    // along the halved axis).
    const mudbox::Matrix toLocal = box->Transformation()->WorldToLocalMatrix();
    for (const Vector& p : hostapp::worldPositions(*result)) {
        const Vector q = toLocal.Transform(p);
        const float outside = std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}) - 5.0f;
        ASSERT_LT(std::fabs(outside), 1.0f) << q.x << " " << q.y << " " << q.z;
    }
    EXPECT_NEAR(worldSignedVolume(*result), 1000.0, 0.05 * 1000.0);
    EXPECT_NEAR(worldSignedVolume(*box), 1000.0, 1e-3);
}

// ---------------------------------------------------------------------------------------
// VuviVodu as geometry

namespace {

// Two cubes of edge 10, B moved off A's centre by `offset` (each component below 10): the
// exact Booleans are a box, an L-shaped block and a notched cube.
struct CubePair {
    Vector offset;
    // Edge lengths of the overlap box, and their sum.
    double dx() const { return 10.0 - offset.x; }
    double dy() const { return 10.0 - offset.y; }
    double dz() const { return 10.0 - offset.z; }
    double overlap() const { return dx() * dy() * dz(); }
    double sum() const { return dx() + dy() + dz(); }
};

}  // namespace

// Flat faces come back exactly (the distance to a plane is linear, and so is the
// interpolation of its zero crossing); only the sharp edges are worn off, each within a
// voxel of itself. So the volume may differ by at most one voxel face (h^2) per unit length
// of sharp edge of the exact result:
//   union: the outer edges of both cubes, 2 (120 - s), and the six lines where their faces
//   cross, 2 s: 240 in all; difference A - B: A's edges outside B, 120 - s, B's three edges
//   inside A, s, and the crossing lines, 2 s; intersection: the overlap box, 4 s.
TEST_F(RaziVadovVolumeTest, BooleansOfTwoCubesEncloseTheExactVolumes) {
    const CubePair pair{Vector(4.3f, 3.7f, 5.1f)};
    const double s = pair.sum();
    struct Case {
        const char* button;
        double exact;
        double sharpEdges;
    };
    const Case cases[] = {
        {"btn_bool_union", 2000.0 - pair.overlap(), 240.0},
        {"btn_bool_difference", 1000.0 - pair.overlap(), 120.0 + 2.0 * s},
        {"btn_bool_intersection", pair.overlap(), 4.0 * s},
    };
    for (const int level : {4, 5}) {
        const double h = window->getVoxelSize(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " at density " + std::to_string(level));
            Geometry* a = addCube(QStringLiteral("A"), 10.0f, Vector(0.0f, 0.0f, 0.0f));
            Geometry* b = addCube(QStringLiteral("B"), 10.0f, pair.offset, false);
            pick(a, b);
            setDensity(level);
            click(c.button);

            Geometry* result = scene()->ActiveGeometry();
            ASSERT_NE(result, a);
            EXPECT_TRUE(hostapp::isClosed(*result->ActiveLevel()));
            EXPECT_NEAR(worldSignedVolume(*result), c.exact, c.sharpEdges * h * h);
            scene()->RemoveGeometry(result);
        }
    }
}

// A - B stays inside A's box and B - A inside B's: the difference takes the second
// operand away from the first.
TEST_F(RaziVadovVolumeTest, DifferenceTakesTheSecondOperandFromTheFirst) {
    const CubePair pair{Vector(4.3f, 3.7f, 5.1f)};
    const double h = window->getVoxelSize(5);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "B - A" : "A - B");
        Geometry* a = addCube(QStringLiteral("A"), 10.0f, Vector(0.0f, 0.0f, 0.0f));
        Geometry* b = addCube(QStringLiteral("B"), 10.0f, pair.offset);
        Geometry* first = swapped ? b : a;
        pick(first, swapped ? a : b);
        setDensity(5);
        click("btn_bool_difference");

        Geometry* result = scene()->ActiveGeometry();
        ASSERT_NE(result, first);
        const mudbox::AxisAlignedBoundingBox box = result->WorldBoundingBox();
        const mudbox::AxisAlignedBoundingBox expected = first->WorldBoundingBox();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.m_vStart[k], expected.m_vStart[k], h);
            EXPECT_NEAR(box.m_vEnd[k], expected.m_vEnd[k], h);
        }
        // The notch is cut at the corner that faces the other cube.
        const Vector towardOther = (swapped ? a : b)->Transformation()->Position() - first->Transformation()->Position();
        EXPECT_LT((result->Transformation()->Position() - first->Transformation()->Position()) | towardOther, 0.0f);
        scene()->RemoveGeometry(result);
    }
}

// The density level reaches the volume as its voxel size: the new surface's edges are about
// one voxel long, from the coarsest level to the finest.
TEST_F(RaziVadovVolumeTest, DensityLevelSetsTheSpacingOfTheNewSurface) {
    const std::pair<int, float> cases[] = {{1, 16.0f}, {4, 6.0f}, {10, 0.6f}};  // level, sphere radius
    for (const auto& [level, radius] : cases) {
        SCOPED_TRACE("density " + std::to_string(level));
        Geometry* sphere = addSphere(QStringLiteral("Ball"), radius, true);
        scene()->SetActiveGeometry(sphere);
        setDensity(level);
        click("btn_doviduvi");

        Geometry* result = scene()->ActiveGeometry();
        ASSERT_NE(result, sphere);
        const mudbox::Mesh* mesh = result->ActiveLevel();
        double length = 0.0;
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f)
            for (unsigned int c = 0; c < 4; ++c)
                length += (mesh->VertexPosition(mesh->FaceVertexIndex(f, c)) -
                           mesh->VertexPosition(mesh->FaceVertexIndex(f, (c + 1) % 4)))
                              .Length();
        const double h = window->getVoxelSize(level);
        EXPECT_NEAR(length / (4.0 * mesh->FaceCount()), h, 0.25 * h);
        scene()->RemoveGeometry(result);
    }
}
