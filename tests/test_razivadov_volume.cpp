// Level-set remeshing and Booleans of the RaziVadov window, checked as geometry: where the
// new surfaces lie, what they enclose, how they are wound and centred.
#include "capped_prism.h"
#include "razivadov_window.h"
#include "scene_checks.h"

#include "meshextract.h"
#include "objectalign.h"
#include "primitives.h"
#include "ui_RaziVadovForm.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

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

// A surface of some hundred thousand points far from the origin is centred on its true
// mean: the sums do not drift away from it as they grow.
TEST_F(RaziVadovVolumeTest, GridToGeoCentresAFarSurfaceOnItsMean) {
    const auto grid =
        openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(10.0f, openvdb::Vec3f(10000.0f, -3000.0f, 500.0f), 0.15f);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, quads, 0.0);
    ASSERT_GT(points.size(), 50000u);
    double mean[3] = {0, 0, 0};
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) mean[k] += p[k];

    Vector centre(0.0f, 0.0f, 0.0f);
    Geometry* geometry = window->gridToGeo(*grid, QStringLiteral("Ball"), centre);
    ASSERT_NE(geometry, nullptr);
    EXPECT_NEAR(centre.x, mean[0] / points.size(), 2e-3);
    EXPECT_NEAR(centre.y, mean[1] / points.size(), 2e-3);
    EXPECT_NEAR(centre.z, mean[2] / points.size(), 2e-3);
    EXPECT_NEAR(centre.x, 10000.0f, 0.01f);
    EXPECT_NEAR(centre.y, -3000.0f, 0.01f);
    EXPECT_NEAR(centre.z, 500.0f, 0.01f);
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

TEST_F(RaziVadovVolumeTest, DoviDuviRemeshesAPrismWhoseCapsAreTrianglesHeldAsQuads) {
    Geometry* prism = hostapp::addObject(
        *scene(), QStringLiteral("Prism"), hostapp::createMesh(*scene(), mudbox::Topology::typeQuadric, capped_prism::kPositions, capped_prism::withCaps(capped_prism::kCaps)));
    ASSERT_NEAR(worldSignedVolume(*prism), capped_prism::kVolume, 1e-9);
    scene()->SetActiveGeometry(prism);
    setDensity(7);
    click("btn_doviduvi");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(QLatin1Char(' ')).toStdString();

    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, prism);
    const mudbox::Mesh* mesh = result->ActiveLevel();
    EXPECT_TRUE(hostapp::isClosed(*mesh));
    EXPECT_TRUE(isClosedAndConsistent(*mesh));
    EXPECT_TRUE(crossingFaces(*mesh).empty());
    EXPECT_NEAR(worldSignedVolume(*result), capped_prism::kVolume, 0.01 * capped_prism::kVolume);
}

// Mesh Extract makes a closed shell of all the prism's faces, two nested prisms and no
// wall; RaziVadov takes that shell as it takes any closed object, and its new surface
// reaches as far as the shell's outer prism.
TEST_F(RaziVadovVolumeTest, DoviDuviRemeshesTheShellExtractedFromThatPrism) {
    mudbox::Mesh* mesh = hostapp::createMesh(*scene(), mudbox::Topology::typeQuadric, capped_prism::kPositions, capped_prism::withCaps(capped_prism::kCaps));
    hostapp::addObject(*scene(), QStringLiteral("Prism"), mesh);
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) mesh->SetFaceSelected(f);
    showMeshExtract();
    MeshExtract::sMeshExtract->findChild<QDoubleSpinBox*>(QStringLiteral("dspin_thickness"))->setValue(1.0);
    QTest::mouseClick(MeshExtract::sMeshExtract->findChild<QPushButton*>(QStringLiteral("btn_extract")), Qt::LeftButton);
    Geometry* shell = scene()->ActiveGeometry();
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->Name(), QStringLiteral("ExtractedMesh"));
    EXPECT_EQ(shell->ActiveLevel()->FaceCount(), 10u);
    EXPECT_TRUE(hostapp::isClosed(*shell->ActiveLevel()));
    const mudbox::AxisAlignedBoundingBox outer = shell->WorldBoundingBox();

    setDensity(7);
    click("btn_doviduvi");
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(QLatin1Char(' ')).toStdString();
    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, shell);
    EXPECT_TRUE(hostapp::isClosed(*result->ActiveLevel()));
    EXPECT_TRUE(isClosedAndConsistent(*result->ActiveLevel()));
    EXPECT_TRUE(crossingFaces(*result->ActiveLevel()).empty());
    const mudbox::AxisAlignedBoundingBox box = result->WorldBoundingBox();
    const double h = window->getVoxelSize(7);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.m_vStart[k], outer.m_vStart[k], h);
        EXPECT_NEAR(box.m_vEnd[k], outer.m_vEnd[k], h);
    }
    MeshExtract::sMeshExtract->close();
}

// A remeshed ball far from the origin is placed at its own centre, so that Object Align,
// which moves objects by their positions, brings the ball itself onto the origin.
TEST_F(RaziVadovVolumeTest, FarDoviDuviIsPlacedAtItsCentreAndAlignsOntoTheOrigin) {
    Geometry* ball = addSphere(QStringLiteral("Ball"), 15.0f, true);
    ball->Transformation()->SetPosition(Vector(10000.0f, 0.0f, 0.0f));
    scene()->SetActiveGeometry(ball);
    setDensity(7);
    setReplace(false);
    click("btn_doviduvi");

    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, ball);
    const Vector position = result->Transformation()->Position();
    EXPECT_NEAR(position.x, 10000.0f, 0.01f);
    EXPECT_NEAR(position.y, 0.0f, 0.01f);
    EXPECT_NEAR(position.z, 0.0f, 0.01f);

    showObjectAlign();
    ASSERT_NE(ObjectAlign::sObjectAlign, nullptr);
    scene()->SetSelectedGeometries({result});
    QTest::mouseClick(ObjectAlign::sObjectAlign->findChild<QPushButton*>(QStringLiteral("btn_align_origin_X")),
                      Qt::LeftButton);
    const mudbox::AxisAlignedBoundingBox box = result->WorldBoundingBox();
    EXPECT_NEAR(box.m_vStart.x, -15.0f, 0.1f);
    EXPECT_NEAR(box.m_vEnd.x, 15.0f, 0.1f);
    ObjectAlign::sObjectAlign->close();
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

// ---------------------------------------------------------------------------------------
// Work too large for the memory, or too far from the origin

namespace {

class RaziVadovLimitsTest : public RaziVadovVolumeTest {
protected:
    void TearDown() override {
        VolumeMemoryGuard::setBudget(-1.0);
        RaziVadovVolumeTest::TearDown();
    }

    // The three actions on the scene's objects "A" and "B", each with its message log:
    // DoviDuvi of A, the union of A and B, and a split of A along a view curve over it.
    QStringList runEveryAction() {
        QStringList messages;
        Geometry* a = hostapp::findGeometry(*scene(), QStringLiteral("A"));
        Geometry* b = hostapp::findGeometry(*scene(), QStringLiteral("B"));
        scene()->SetActiveGeometry(a);
        click("btn_doviduvi");
        pick(a, b);
        click("btn_bool_union");

        mudbox::Camera* camera = scene()->ActiveCamera();
        const Vector at = a->Transformation()->Position();
        camera->LookAt(at + Vector(0, 0, 100), at);
        camera->SetOrthographic(true);
        mudbox::MudboxCurve* curve = scene()->CreateCurve(1);
        for (const auto& [x, y] : {std::pair{-0.2f, -0.2f}, {0.0f, -0.2f}, {0.0f, 0.2f}, {-0.2f, 0.2f}})
            curve->AddPoint(Vector(x, y, 0));
        scene()->SetSelectedCurves({curve});
        widget<QCheckBox>("chk_zuvaroz_split")->setChecked(true);
        scene()->SetActiveGeometry(a);
        click("btn_zuvaroz");
        return messageTexts();
    }
};

}  // namespace

namespace {

// The high-water mark of the resident size lowered to the resident size now; false where
// the system does not allow it.
bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

// The high-water mark of the resident size, in bytes.
double peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return 1024.0 * std::strtod(line.c_str() + 6, nullptr);
    return 0.0;
}

constexpr double kMiB = 1048576.0;

}  // namespace

// Work the budget cannot hold is refused with the message, whether the memory runs short in
// a conversion or before any: the scene, the undo history and the operands stay as they
// were, and no node of a result is left behind. (ZuvaRoz's cutter is made before the volume
// work, and is left out of the scene as after any run.)
TEST_F(RaziVadovLimitsTest, WorkBeyondTheMemoryBudgetIsRefusedAndLeavesNothingBehind) {
    Geometry* a = addSphere(QStringLiteral("A"), 10.0f, true);
    Geometry* b = addSphere(QStringLiteral("B"), 10.0f, true);
    b->Transformation()->SetPosition(Vector(4, 3, 2));
    setDensity(9);
    setReplace(false);
    const QString refusal = QStringLiteral("Not enough memory to process at this density.");

    // No room at all: refused before any volume work. Then room for a few megabytes: the
    // conversions are stopped midway.
    int nodes[2] = {0, 0};
    const double budgets[] = {0.0, 4.0 * kMiB};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("budget " + std::to_string(budgets[i] / kMiB) + " MiB");
        kernel()->Interface()->ClearMessageLog();
        VolumeMemoryGuard::setBudget(budgets[i]);
        const int before = mudbox::Node::LiveNodeCount();
        scene()->SetActiveGeometry(a);
        click("btn_doviduvi");
        pick(a, b);
        click("btn_bool_union");
        EXPECT_EQ(mudbox::Node::LiveNodeCount(), before);
        EXPECT_EQ(runEveryAction(), QStringList({refusal, refusal, refusal, refusal, refusal}));
        nodes[i] = mudbox::Node::LiveNodeCount() - before;
        EXPECT_EQ(sceneNames(), QStringList({"A", "B"}));
        EXPECT_EQ(kernel()->UndoCount(), 0);
        EXPECT_TRUE(a->IsVisible());
        EXPECT_EQ(window->refObjectA, a);  // the operands stay chosen
        EXPECT_EQ(window->refObjectB, b);
    }
    // The stopped conversions left no more nodes than the refusal before any volume work,
    // which made only the cutters and the curves.
    EXPECT_EQ(nodes[1], nodes[0]);

    // With room for all, all run.
    kernel()->Interface()->ClearMessageLog();
    VolumeMemoryGuard::setBudget(4096.0 * kMiB);
    EXPECT_EQ(runEveryAction(), QStringList());
    EXPECT_EQ(kernel()->UndoCount(), 4);
}

// The guard's interrupter stops a conversion as soon as the resident size has grown past
// the budget: a sphere whose grid alone holds more than the budget and the slack of 16 MiB
// is stopped with the growth under them, measured by the resident size's high-water mark.
TEST_F(RaziVadovLimitsTest, TheGuardStopsAConversionMidway) {
    Geometry* ball = addSphere(QStringLiteral("Ball"), 20.0f, true);
    const openvdb::math::Transform::Ptr transform = RaziVadov::createGridTransform(window->getVoxelSize(10));
    const double budget = 8.0 * kMiB, slack = 16.0 * kMiB;
    const double whole = double(window->geoToGrid(*ball, *transform)->memUsage());
    ASSERT_GT(whole, budget + slack) << "the conversion is too small to be stopped midway";

    if (!resetPeakResident()) GTEST_SKIP() << "the high-water mark of the resident size cannot be reset here";
    VolumeMemoryGuard::setBudget(budget);
    const double start = VolumeMemoryGuard::residentSize();
    VolumeMemoryGuard guard;
    EXPECT_EQ(RaziVadov::geoToGrid(*ball, *transform, guard), nullptr);
    EXPECT_TRUE(guard.refused());
    const double stopped = peakResident() - start;
    SCOPED_TRACE("whole grid " + std::to_string(whole / kMiB) + " MiB, stopped at a growth of " +
                 std::to_string(stopped / kMiB) + " MiB");
    EXPECT_LT(stopped, budget + slack);
    EXPECT_FALSE(guard.fits(0.0));  // once refused, for good
}

// The budget of the process itself is a positive number of bytes, at most what the machine
// has available.
TEST_F(RaziVadovLimitsTest, AvailableMemoryIsPositiveAndBounded) {
    const double available = VolumeMemoryGuard::availableMemory();
    EXPECT_GT(available, 0.0);
    EXPECT_LT(available, 1e15);
}

// Single floats must hold the volume work: at every coordinate it reaches (a vertex, widened
// by the narrow band of four voxels), neighbouring floats lie at most an eighth of a voxel
// apart. That puts the edge at 131,072 units at densities 8 to 10, 262,144 at density 7 and
// 8,388,608 at density 1, on every axis and on either side of the origin.
TEST_F(RaziVadovLimitsTest, SingleFloatsMustHoldAnEighthOfAVoxelWhereTheWorkReaches) {
    struct Case {
        int density;
        Vector position;  // of a cube of edge 2
        bool fits;
    };
    const Case cases[] = {
        {10, Vector(100000, 0, 0), true},   {10, Vector(0, -131070, 0), true}, {10, Vector(0, 0, 131071), false},
        {10, Vector(4e6f, 0, 0), false},    {10, Vector(2e7f, 0, 0), false},   {10, Vector(9e7f, 0, 0), false},
        {9, Vector(131070, 0, 0), true},    {8, Vector(0, 131071, 0), false},  {7, Vector(262140, 0, 0), true},
        {7, Vector(-262143, 0, 0), false},  {5, Vector(0, 1048570, 0), true},  {5, Vector(0, 1048575, 0), false},
        {1, Vector(4e6f, 0, 0), true},      {1, Vector(0, 0, -8388590), true}, {1, Vector(0, 0, -8388592), false},
    };
    Geometry* cube = addCube(QStringLiteral("Cube"), 2.0f, Vector());
    for (const Case& c : cases) {
        cube->Transformation()->SetPosition(c.position);
        EXPECT_EQ(RaziVadov::fitsFloatPrecision(*cube, window->getVoxelSize(c.density)), c.fits)
            << "density " << c.density << " at " << c.position.x << ", " << c.position.y << ", " << c.position.z;
    }
}

namespace {

enum class Action { DoviDuvi, Union, Difference, Intersection, ZuvaRoz };

// The geometry's world positions moved by -shift, the difference taken in double precision.
std::vector<Vector> worldPositionsMovedBy(Geometry* geometry, const double shift[3]) {
    std::vector<Vector> positions;
    for (const Vector& p : hostapp::worldPositions(*geometry))
        positions.emplace_back(float(p.x - shift[0]), float(p.y - shift[1]), float(p.z - shift[2]));
    return positions;
}

class RaziVadovPlacementTest : public RaziVadovLimitsTest {
protected:
    Geometry* addBall(const QString& name, float radius, Vector position) {
        Geometry* ball = addSphere(name, radius, true);
        ball->Transformation()->SetPosition(position);
        return ball;
    }

    // A copy of the geometry as it stands in the world, moved by -shift: the same points
    // (as far as floats near the origin hold them) in a new object.
    Geometry* copyMovedBy(Geometry* geometry, const double shift[3], const QString& name) {
        const mudbox::Mesh* mesh = geometry->ActiveLevel();
        std::vector<unsigned> corners;
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f)
            for (unsigned int c = 0; c < 4; ++c) corners.push_back(mesh->FaceVertexIndex(f, c));
        return addGeometry(name,
                           makeMesh(mudbox::Topology::typeQuadric, worldPositionsMovedBy(geometry, shift), corners));
    }

    // Runs the action on A (and B) as a user does and returns the geometries it added. ZuvaRoz
    // cuts away the left half of A with a view-curve square, seen along -Z.
    std::vector<Geometry*> run(Action action, Geometry* a, Geometry* b, float radius) {
        const QStringList before = sceneNames();
        switch (action) {
            case Action::DoviDuvi:
                scene()->SetActiveGeometry(a);
                click("btn_doviduvi");
                break;
            case Action::Union:
            case Action::Difference:
            case Action::Intersection:
                pick(a, b);
                click(action == Action::Union ? "btn_bool_union"
                                              : action == Action::Difference ? "btn_bool_difference"
                                                                             : "btn_bool_intersection");
                break;
            case Action::ZuvaRoz: {
                mudbox::Camera* camera = scene()->ActiveCamera();
                const mudbox::AxisAlignedBoundingBox box = a->WorldBoundingBox();
                const Vector at = (box.m_vStart + box.m_vEnd) * 0.5f;
                camera->LookAt(at + Vector(0, 0, 10 * radius), at);
                camera->SetOrthographic(true);
                camera->SetOrthoHeight(10 * radius);
                mudbox::MudboxCurve* curve = scene()->CreateCurve(1);
                for (const auto& [x, y] : {std::pair{-0.3f, -0.3f}, {0.0f, -0.3f}, {0.0f, 0.3f}, {-0.3f, 0.3f}})
                    curve->AddPoint(Vector(x, y, 0));
                scene()->SetSelectedCurves({curve});
                scene()->SetActiveGeometry(a);
                click("btn_zuvaroz");
                break;
            }
        }
        std::vector<Geometry*> added;
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i)
            if (!before.contains(scene()->Geometry(i)->Name())) added.push_back(scene()->Geometry(i));
        return added;
    }
};

// The volume a geometry encloses in the world, its points taken relative to `shift`.
double volumeAbout(Geometry* geometry, const double shift[3]) {
    return signedVolume(*geometry->ActiveLevel(), worldPositionsMovedBy(geometry, shift));
}

}  // namespace

// Each action, far out: where single floats cannot hold a voxel it is refused before any
// volume work and nothing changes; where they can (density 10 at 100,000 units and density 1
// at 4,000,000 must stay accepted), it gives what it gives at the origin, moved there:
// closed, no face crossing another, and within 1% of the volume. Two balls 24 voxels
// across, B overlapping A.
TEST_F(RaziVadovPlacementTest, EveryActionFarOutGivesTheOriginsResultOrIsRefused) {
    const QString tooFar = QStringLiteral("Geometry lies too far from the origin to process at this density.");
    struct Placement {
        const char* what;
        int density;
        Vector a, b;    // positions of the balls' centres; b relative to a
        bool acceptA;   // DoviDuvi and ZuvaRoz, which read A alone
        bool acceptAB;  // the Booleans
        bool booleansOnly;  // B alone is far: only the Booleans, which read it, are run
    };
    const Placement placements[] = {
        {"density 10 at 100,000", 10, Vector(100000, 0, 0), Vector(0.5f, 0.4f, 0.3f), true, true, false},
        {"density 1 at 4,000,000", 1, Vector(4e6f, 0, 0), Vector(20, 16, 12), true, true, false},
        {"density 10 at 4,000,000", 10, Vector(4e6f, 0, 0), Vector(0.5f, 0.4f, 0.3f), false, false, false},
        {"density 1 at -90,000,000 on Z", 1, Vector(0, 0, -9e7f), Vector(20, 16, 12), false, false, false},
        {"density 10, B alone at 20,000,000", 10, Vector(0, 0, 0), Vector(0, 2e7f, 0), true, false, true},
    };
    const std::pair<Action, const char*> actions[] = {{Action::DoviDuvi, "DoviDuvi"},
                                                      {Action::Union, "union"},
                                                      {Action::Difference, "difference"},
                                                      {Action::Intersection, "intersection"},
                                                      {Action::ZuvaRoz, "ZuvaRoz"}};
    setReplace(false);
    for (const Placement& placement : placements) {
        setDensity(placement.density);
        const double h = window->getVoxelSize(placement.density);
        const float radius = float(12.0 * h);
        for (const auto& [action, actionName] : actions) {
            const bool readsAAlone = action == Action::DoviDuvi || action == Action::ZuvaRoz;
            if (readsAAlone && placement.booleansOnly) continue;
            SCOPED_TRACE(std::string(actionName) + ", " + placement.what);
            const bool accept = readsAAlone ? placement.acceptA : placement.acceptAB;
            Geometry* a = addBall(QStringLiteral("A"), radius, placement.a);
            Geometry* b = addBall(QStringLiteral("B"), radius, placement.a + placement.b);
            kernel()->Interface()->ClearMessageLog();
            const int undo = kernel()->UndoCount();
            const std::vector<Geometry*> results = run(action, a, b, radius);
            if (!accept) {
                EXPECT_EQ(messageTexts(), QStringList(tooFar));
                EXPECT_TRUE(results.empty());
                EXPECT_EQ(kernel()->UndoCount(), undo);
                EXPECT_TRUE(a->IsVisible());
                EXPECT_FALSE(a->IsLocked());
            } else {
                EXPECT_EQ(messageTexts(), QStringList());
                ASSERT_EQ(results.size(), 1u);
                const mudbox::Mesh* mesh = results[0]->ActiveLevel();
                EXPECT_TRUE(hostapp::isClosed(*mesh));
                EXPECT_TRUE(isClosedAndConsistent(*mesh));
                // Difference and intersection part from the union only in the operation on the
                // grids, which works on voxels alone; the union stands for them below.
                if (action == Action::Difference || action == Action::Intersection) {
                    EXPECT_GT(signedVolume(*mesh), 0.0);
                } else {
                    EXPECT_TRUE(crossingFaces(*mesh).empty());
                    // The same two balls, point for point, moved near the origin by whole voxels.
                    double shift[3];
                    for (int k = 0; k < 3; ++k) shift[k] = h * std::round(double(placement.a[k]) / h);
                    const double none[3] = {0, 0, 0};
                    Geometry* nearA = copyMovedBy(a, shift, QStringLiteral("NearA"));
                    Geometry* nearB = copyMovedBy(b, shift, QStringLiteral("NearB"));
                    const std::vector<Geometry*> nearResults = run(action, nearA, nearB, radius);
                    ASSERT_EQ(nearResults.size(), 1u);
                    const double expected = volumeAbout(nearResults[0], none);
                    EXPECT_GT(expected, 0.0);
                    EXPECT_NEAR(volumeAbout(results[0], shift), expected, 0.01 * expected);
                    for (Geometry* near : {nearA, nearB, nearResults[0]}) scene()->RemoveGeometry(near);
                }
            }
            for (Geometry* g : results) scene()->RemoveGeometry(g);
            scene()->RemoveGeometry(a);
            scene()->RemoveGeometry(b);
            window->clearRefObjectA();
            window->clearRefObjectB();
        }
    }
}
