// "ZuvaRoz with Curve" as a user drives it: the checks and their messages, the names of
// the cut and of the split parts, what the cut and the split leave in the scene (as closed
// volumes), the mirror images, and that no temporary cutter is ever left behind.
#include "razivadov_window.h"
#include "scene_checks.h"

#include "primitives.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using mudbox::Geometry;
using mudbox::Vector;

namespace {

// The volume enclosed by the geometry's world-space surface, whatever way its faces are
// wound.
double enclosedVolume(const Geometry& geometry) { return std::fabs(worldSignedVolume(geometry)); }

// A rectangle in world x and y, in the order of its corners.
struct Rect {
    float x0, y0, x1, y1;
};

class ZuvaRozTest : public RaziVadovTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RaziVadovTest::SetUp());
        // Orthographic, looking down -Z: the view's side axis is +X and its up axis +Y.
        camera = scene()->ActiveCamera();
        camera->LookAt(Vector(0, 0, 100), Vector(0, 0, 0));
        camera->SetOrthographic(true);
        camera->SetOrthoHeight(100.0f);
        camera->SetAspectRatio(1.5f);
    }

    void settings(int density, bool replace, const char* mirror, bool split) {
        setDensity(density);
        setReplace(replace);
        widget<QComboBox>("cbo_zuvaroz_mirror")->setCurrentText(QString::fromLatin1(mirror));
        widget<QCheckBox>("chk_zuvaroz_split")->setChecked(split);
    }

    // Clicks "ZuvaRoz with Curve"; whatever happened, no unnamed (temporary) geometry may
    // be left in the scene.
    void zuvaRoz() {
        click("btn_zuvaroz");
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i)
            EXPECT_FALSE(scene()->Geometry(i)->Name().isEmpty()) << "a temporary geometry stayed in the scene";
    }

    Geometry* addCube(const QString& name, Vector position = Vector(), float size = 20.0f) {
        Geometry* cube = hostapp::addObject(*scene(), name, hostapp::createCube(*scene(), size, true));
        cube->Transformation()->SetPosition(position);
        scene()->SetActiveGeometry(cube);
        return cube;
    }

    // A view curve through the world points (x, y) as the camera shows them: x from -aspect
    // to +aspect and y from -1 to 1; z carries nothing.
    mudbox::MudboxCurve* viewCurve(const std::vector<std::pair<float, float>>& world, int type = 1) {
        mudbox::MudboxCurve* curve = scene()->CreateCurve(type);
        for (const auto& p : world) {
            const Vector seen = camera->WorldToScreen(Vector(p.first, p.second, 0));
            curve->AddPoint(Vector(seen.x * camera->AspectRatio(), seen.y, 0.25f));
        }
        return curve;
    }
    // A selected view curve along the rectangle, clockwise or counter-clockwise.
    void drawRect(const Rect& r, bool clockwise = false) {
        std::vector<std::pair<float, float>> corners = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        if (clockwise) std::reverse(corners.begin(), corners.end());
        scene()->SetSelectedCurves({viewCurve(corners)});
    }

    Geometry* named(const QString& name) { return hostapp::findGeometry(*scene(), name); }

    // Removes every geometry from the scene.
    void clearScene() {
        while (scene()->GeometryCount() > 0) scene()->RemoveGeometry(scene()->Geometry(0));
    }

    // Clicks "ZuvaRoz with Curve", which must show no message, and returns the geometry of
    // that name, which must be in the scene and closed; null when there was a message or no
    // such geometry.
    Geometry* zuvaRozLeavingClosed(const QString& name) {
        Geometry* result = nullptr;
        [&] {
            zuvaRoz();
            ASSERT_EQ(messageTexts(), QStringList());
            result = named(name);
            ASSERT_NE(result, nullptr);
            EXPECT_TRUE(isGeoClosed(*result));
        }();
        return result;
    }

    // Clicks "ZuvaRoz with Curve" for a split of the object of that name (sources kept),
    // which must show no message; returns the parts outside and inside the cutter, null
    // where there is none.
    std::pair<Geometry*, Geometry*> splitParts(const QString& object) {
        zuvaRoz();
        EXPECT_EQ(messageTexts(), QStringList());
        return {named(object + QStringLiteral("-zuvaroz_splitA")), named(object + QStringLiteral("-zuvaroz_splitB"))};
    }

    mudbox::Camera* camera = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Checks and messages

TEST_F(ZuvaRozTest, ChecksRunInOrderAndARefusedClickChangesNothing) {
    struct Case {
        const char* situation;
        std::function<void()> setUp;
        const char* message;
    };
    const Rect over = {-5, -5, 5, 5};
    const Case cases[] = {
        {"no active object, no curve", [&] { scene()->SetActiveGeometry(nullptr); },
         "Please select 1 object to ZuvaRoz."},
        {"open object, no curve",
         [&] { scene()->SetActiveGeometry(hostapp::addObject(*scene(), QStringLiteral("Sheet"),
                                                             hostapp::createGrid(*scene(), 10.0f, 2, true))); },
         "Geometry must be closed to process."},
        {"object with a vertex that is not a number",
         [&] {
             addCube(QStringLiteral("Broken"))->ActiveLevel()->VertexPosition(3).x = std::numeric_limits<float>::quiet_NaN();
             drawRect(over);
         },
         "Geometry must have finite vertex positions to process."},
        {"closed object, no curve", [&] { addCube(QStringLiteral("Body")); }, "Please select 1 view curve."},
        {"two view curves",
         [&] {
             addCube(QStringLiteral("Body"));
             scene()->SetSelectedCurves({viewCurve({{0, 0}, {5, 0}, {0, 5}}), viewCurve({{0, 0}, {-5, 0}, {0, 5}})});
         },
         "Please select 1 view curve."},
        {"one curve drawn on a mesh",
         [&] {
             addCube(QStringLiteral("Body"));
             scene()->SetSelectedCurves({viewCurve({{0, 0}, {5, 0}, {0, 5}}, 0)});
         },
         "Please select 1 view curve."},
        {"a view curve of two points",
         [&] {
             addCube(QStringLiteral("Body"));
             scene()->SetSelectedCurves({viewCurve({{-5, 0}, {5, 0}})});
         },
         "The view curve must enclose an area."},
        {"a view curve with a point that is not a number",
         [&] {
             addCube(QStringLiteral("Body"));
             mudbox::MudboxCurve* curve = viewCurve({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
             curve->AddPoint(Vector(std::numeric_limits<float>::quiet_NaN(), 0.1f, 0));
             scene()->SetSelectedCurves({curve});
         },
         "The view curve must enclose an area."},
        {"a view curve along one line",
         [&] {
             addCube(QStringLiteral("Body"));
             scene()->SetSelectedCurves({viewCurve({{-5, -5}, {0, 0}, {5, 5}, {0, 0}})});
         },
         "The view curve must enclose an area."},
    };
    settings(4, false, "XY", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        clearScene();
        scene()->SetSelectedCurves({});
        kernel()->Interface()->ClearMessageLog();
        c.setUp();
        const QStringList before = sceneNames();
        Geometry* active = scene()->ActiveGeometry();

        zuvaRoz();
        EXPECT_EQ(messageTexts(), QStringList(QString::fromLatin1(c.message)));
        EXPECT_EQ(sceneNames(), before);
        EXPECT_EQ(scene()->ActiveGeometry(), active);
        EXPECT_EQ(kernel()->UndoCount(), 0);
        if (active) {
            EXPECT_TRUE(active->IsVisible());
            EXPECT_FALSE(active->IsLocked());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Names and what stays in the scene

TEST_F(ZuvaRozTest, CutAndSplitAreNamedAndCommittedAsTheSettingsSay) {
    struct Case {
        const char* source;
        bool replace;
        bool split;
        QStringList names;  // the scene afterwards; the last one is active
    };
    const Case cases[] = {
        {"Body", false, false, {"Body", "Body-zuvaroz"}},
        {"Body", true, false, {"Body"}},
        {"Body", false, true, {"Body", "Body-zuvaroz_splitA", "Body-zuvaroz_splitB"}},
        {"Body", true, true, {"Body_splitA", "Body_splitB"}},
        {"Body-zuvaroz_splitA", false, true,
         {"Body-zuvaroz_splitA", "Body-zuvaroz_splitA_splitA", "Body-zuvaroz_splitA_splitB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 replace %2 split %3").arg(c.source).arg(c.replace).arg(c.split).toStdString());
        clearScene();
        kernel()->ClearHistory();
        Geometry* source = addCube(QString::fromLatin1(c.source));
        drawRect({-15, -15, 0, 15});
        settings(3, c.replace, "None", c.split);

        zuvaRoz();
        EXPECT_EQ(messageTexts(), QStringList());
        EXPECT_EQ(sceneNames(), c.names);
        EXPECT_EQ(scene()->ActiveGeometry(), scene()->Geometry(scene()->GeometryCount() - 1));
        EXPECT_NE(scene()->ActiveGeometry(), source);
        EXPECT_EQ(kernel()->UndoCount(), c.split ? 2 : 1);
        EXPECT_EQ(kernel()->UndoNames(), c.split ? QStringList({"DynaGeo", "DynaGeo"}) : QStringList("DynaGeo"));
        // Out of the scene when replaced; hidden and locked when kept, and by the first of
        // the two operations of a split.
        EXPECT_EQ(scene()->Contains(source), !c.replace);
        EXPECT_EQ(source->IsVisible(), c.replace && !c.split);
        EXPECT_EQ(source->IsLocked(), !c.replace || c.split);

        // Undoing every operation brings back the source alone, shown and active.
        while (kernel()->Undo()) {
        }
        EXPECT_EQ(sceneNames(), QStringList(QString::fromLatin1(c.source)));
        EXPECT_EQ(scene()->ActiveGeometry(), source);
        EXPECT_TRUE(source->IsVisible());
        EXPECT_FALSE(source->IsLocked());
    }
}

// ---------------------------------------------------------------------------------------
// The volumes

TEST_F(ZuvaRozTest, CuttingTheLeftHalfLeavesAClosedRightHalf) {
    const Vector at(4, -2, 3);
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise outline" : "counter-clockwise outline");
        clearScene();
        addCube(QStringLiteral("Cube"), at);
        drawRect({at.x - 15, at.y - 15, at.x, at.y + 15}, clockwise);
        settings(5, true, "None", false);

        Geometry* cut = zuvaRozLeavingClosed(QStringLiteral("Cube"));
        ASSERT_NE(cut, nullptr);
        EXPECT_NEAR(enclosedVolume(*cut), 10.0 * 20.0 * 20.0, 0.02 * 4000.0);
        const mudbox::AxisAlignedBoundingBox box = cut->WorldBoundingBox();
        EXPECT_NEAR(box.m_vStart.x, at.x, 0.5f);
        EXPECT_NEAR(box.m_vEnd.x, at.x + 10, 0.5f);
        EXPECT_NEAR(box.m_vStart.y, at.y - 10, 0.5f);
        EXPECT_NEAR(box.m_vEnd.z, at.z + 10, 0.5f);
    }
}

TEST_F(ZuvaRozTest, SplitGivesTwoClosedPartsThatMakeUpTheCube) {
    const Vector at(-3, 6, 1);
    addCube(QStringLiteral("Cube"), at);
    drawRect({at.x - 15, at.y - 15, at.x, at.y + 15});
    settings(5, false, "None", true);

    const auto [outside, inside] = splitParts(QStringLiteral("Cube"));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(isGeoClosed(*outside));
    EXPECT_TRUE(isGeoClosed(*inside));
    const double a = enclosedVolume(*outside), b = enclosedVolume(*inside);
    EXPECT_NEAR(a, 4000.0, 80.0);
    EXPECT_NEAR(b, 4000.0, 80.0);
    // The cube's faces are sampled at the voxel spacing of 0.5: a layer of a quarter voxel
    // over its surface of 2400 is the most that may be lost or gained.
    EXPECT_NEAR(a + b, 8000.0, 2400.0 * 0.125);
    EXPECT_NEAR(outside->WorldBoundingBox().m_vStart.x, at.x, 0.5f);
    EXPECT_NEAR(inside->WorldBoundingBox().m_vEnd.x, at.x, 0.5f);
}

TEST_F(ZuvaRozTest, MirrorImagesCutHolesSymmetricAboutTheObjectsCentre) {
    // A square hole in the upper right quarter of the cube as the camera sees it; its
    // images through the planes through the cube's centre normal to the side and up axes.
    const Vector at(6, 4, -2);
    struct Case {
        const char* mirror;
        bool holes[4];  // quarters (+x +y), (-x +y), (+x -y), (-x -y) seen from the centre
    };
    const Case cases[] = {
        {"None", {true, false, false, false}},
        {"X", {true, true, false, false}},
        {"Y", {true, false, true, false}},
        {"XY", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirror);
        clearScene();
        addCube(QStringLiteral("Cube"), at);
        drawRect({at.x + 3, at.y + 3, at.x + 7, at.y + 7});
        settings(5, true, c.mirror, false);

        Geometry* cut = zuvaRozLeavingClosed(QStringLiteral("Cube"));
        ASSERT_NE(cut, nullptr);

        // The walls of a hole are surface points inside the cube's depth within the square.
        int holeCount = 0;
        for (int q = 0; q < 4; ++q) {
            const float sx = (q & 1) ? -1.0f : 1.0f, sy = (q & 2) ? -1.0f : 1.0f;
            mudbox::AxisAlignedBoundingBox walls;
            for (const Vector& p : hostapp::worldPositions(*cut)) {
                const Vector d((p.x - at.x) * sx, (p.y - at.y) * sy, p.z - at.z);
                if (d.x > 2.5f && d.x < 7.5f && d.y > 2.5f && d.y < 7.5f && std::fabs(d.z) < 8.0f) walls.Extend(d);
            }
            EXPECT_EQ(!walls.IsEmpty(), c.holes[q]) << "quarter " << q;
            if (!c.holes[q] || walls.IsEmpty()) continue;
            ++holeCount;
            EXPECT_NEAR(walls.m_vStart.x, 3.0f, 0.5f) << "quarter " << q;
            EXPECT_NEAR(walls.m_vEnd.x, 7.0f, 0.5f) << "quarter " << q;
            EXPECT_NEAR(walls.m_vStart.y, 3.0f, 0.5f) << "quarter " << q;
            EXPECT_NEAR(walls.m_vEnd.y, 7.0f, 0.5f) << "quarter " << q;
        }
        EXPECT_NEAR(enclosedVolume(*cut), 8000.0 - holeCount * 4.0 * 4.0 * 20.0, 0.02 * 8000.0);
    }
}

TEST_F(ZuvaRozTest, CurveThatMissesTheObjectRebuildsItButCannotSplitIt) {
    Geometry* cube = addCube(QStringLiteral("Body"));
    drawRect({30, 30, 40, 40});

    settings(5, false, "XY", true);
    zuvaRoz();
    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Your action didn't produce a mesh.")));
    EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Body")));
    EXPECT_EQ(kernel()->UndoCount(), 0);
    EXPECT_TRUE(cube->IsVisible());

    kernel()->Interface()->ClearMessageLog();
    settings(5, false, "None", false);
    zuvaRoz();
    EXPECT_EQ(messageTexts(), QStringList());
    Geometry* rebuilt = named(QStringLiteral("Body-zuvaroz"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(isGeoClosed(*rebuilt));
    EXPECT_NEAR(enclosedVolume(*rebuilt), 8000.0, 0.02 * 8000.0);
    EXPECT_EQ(scene()->ActiveGeometry(), rebuilt);
}

TEST_F(ZuvaRozTest, OutlineCoveringTheObjectLeavesNothingToCutOrSplitOff) {
    Geometry* cube = addCube(QStringLiteral("Body"), Vector(2, 1, 0));
    drawRect({-12, -12, 16, 14});
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "cut");
        kernel()->Interface()->ClearMessageLog();
        settings(4, true, "None", split);
        zuvaRoz();
        EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Your action didn't produce a mesh.")));
        EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Body")));
        EXPECT_EQ(scene()->ActiveGeometry(), cube);
        EXPECT_EQ(kernel()->UndoCount(), 0);
    }
}

TEST_F(ZuvaRozTest, AnObjectWithoutVerticesGivesNoMesh) {
    Geometry* empty = addGeometry(QStringLiteral("Empty"), makeMesh(mudbox::Topology::typeTriangular, {}, {}));
    scene()->SetActiveGeometry(empty);
    drawRect({-5, -5, 5, 5});
    settings(4, false, "XY", false);
    zuvaRoz();
    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Your action didn't produce a mesh.")));
    EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Empty")));
}

TEST_F(ZuvaRozTest, HandDrawnOutlinesCutTheHoleTheyEnclose) {
    constexpr double kPi = 3.14159265358979323846;
    using Outline = std::vector<std::pair<float, float>>;
    // A wobbly circle of radius 5 drawn with 10,000 points.
    Outline circle;
    for (int i = 0; i < 10000; ++i) {
        const double a = 2.0 * kPi * i / 10000.0;
        const double r = 5.0 + 0.05 * std::sin(37.0 * a);
        circle.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)));
    }
    // A square of edge 10 with collinear runs, repeated points and a closing point.
    const Outline square = {{-5, -5}, {0, -5}, {0, -5}, {5, -5}, {5, 0}, {5, 5}, {5, 5},
                            {0, 5},   {-5, 5}, {-5, 2}, {-5, -1}, {-5, -5}};
    // A figure eight crossing itself at the centre: two triangles of area 50.
    const Outline eight = {{-10, -5}, {10, 5}, {10, -5}, {-10, 5}};
    struct Case {
        const char* name;
        Outline outline;
        double hole;  // the area the outline encloses
    };
    const Case cases[] = {
        {"wobbly circle of 10,000 points", circle, kPi * 25.0},
        {"square with collinear and repeated points", square, 100.0},
        {"figure eight", eight, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        kernel()->Interface()->ClearMessageLog();
        addCube(QStringLiteral("Cube"));
        scene()->SetSelectedCurves({viewCurve(c.outline)});
        settings(5, true, "None", false);

        Geometry* cut = zuvaRozLeavingClosed(QStringLiteral("Cube"));
        ASSERT_NE(cut, nullptr);
        EXPECT_NEAR(enclosedVolume(*cut), 8000.0 - c.hole * 20.0, 0.02 * 8000.0);
    }
}

// ---------------------------------------------------------------------------------------
// Perspective views: the cutter reaches only in front of the camera

namespace {

class ZuvaRozPerspectiveTest : public ZuvaRozTest {
protected:
    void look(Vector eye, Vector target) {
        camera->LookAt(eye, target);
        camera->SetOrthographic(false);
        camera->SetFieldOfView(45.0f);
        camera->SetAspectRatio(1.5f);
    }
    // A selected view curve along the rectangle given in view coordinates (-1 to 1 across
    // the view both ways).
    void drawViewRect(const Rect& r) {
        mudbox::MudboxCurve* curve = scene()->CreateCurve(1);
        const float a = camera->AspectRatio();
        for (const auto& [x, y] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}})
            curve->AddPoint(Vector(x * a, y, 0));
        scene()->SetSelectedCurves({curve});
    }
};

}  // namespace

// Seen from a camera that looks away from it, a cube is not cut at all: a split has no
// inside part, and a cut only rebuilds the cube.
TEST_F(ZuvaRozPerspectiveTest, CubeWhollyBehindTheCameraIsNotCut) {
    look(Vector(0, 0, -50), Vector(0, 0, -100));
    Geometry* cube = addCube(QStringLiteral("Body"));
    drawViewRect({-0.5f, -0.5f, 0.5f, 0.5f});

    settings(5, false, "None", true);
    zuvaRoz();
    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Your action didn't produce a mesh.")));
    EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Body")));
    EXPECT_EQ(kernel()->UndoCount(), 0);

    kernel()->Interface()->ClearMessageLog();
    settings(5, false, "None", false);
    Geometry* rebuilt = zuvaRozLeavingClosed(QStringLiteral("Body-zuvaroz"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NEAR(enclosedVolume(*rebuilt), 8000.0, 0.02 * 8000.0);
    EXPECT_FALSE(cube->IsVisible());
}

// From inside a ring, an outline over the part of the ring in front of the camera splits
// off that part alone: the part behind the camera stays whole.
TEST_F(ZuvaRozPerspectiveTest, CameraInsideATorusSplitsOffOnlyWhatIsInFront) {
    Geometry* torus = hostapp::addObject(*scene(), QStringLiteral("Ring"), hostapp::createTorus(*scene(), 10.0f, 3.0f, 48, true));
    scene()->SetActiveGeometry(torus);
    look(Vector(0, 0, 0), Vector(1, 0, 0));
    drawViewRect({-0.3f, -0.3f, 0.3f, 0.3f});
    settings(6, false, "None", true);

    const auto [outside, inside] = splitParts(QStringLiteral("Ring"));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    // The inside part lies in front of the camera, in the tube around x = 10; the rest of the
    // ring, the far side around x = -10 included, stays in the outside part.
    const mudbox::AxisAlignedBoundingBox in = inside->WorldBoundingBox();
    EXPECT_GT(in.m_vStart.x, 5.0f);
    EXPECT_LT(in.m_vEnd.x, 14.0f);
    const mudbox::AxisAlignedBoundingBox out = outside->WorldBoundingBox();
    EXPECT_NEAR(out.m_vStart.x, -13.0f, 0.5f);
    EXPECT_NEAR(out.m_vEnd.x, 13.0f, 0.5f);
    constexpr double kPi = 3.14159265358979323846;
    const double ring = 2.0 * kPi * kPi * 10.0 * 9.0;
    EXPECT_NEAR(enclosedVolume(*outside) + enclosedVolume(*inside), ring, 0.03 * ring);
    EXPECT_LT(enclosedVolume(*inside), 0.1 * ring);
}

// A camera well away from the object cuts as before: the plane through the eye along the
// view's centre line halves a cube in front of it.
TEST_F(ZuvaRozPerspectiveTest, OrdinaryPerspectiveCutIsUnchanged) {
    look(Vector(0, 0, 100), Vector(0, 0, 0));
    addCube(QStringLiteral("Cube"));
    drawViewRect({-0.9f, -0.9f, 0.0f, 0.9f});
    settings(5, true, "None", false);

    Geometry* cut = zuvaRozLeavingClosed(QStringLiteral("Cube"));
    ASSERT_NE(cut, nullptr);
    EXPECT_NEAR(enclosedVolume(*cut), 4000.0, 0.02 * 4000.0);
    const mudbox::AxisAlignedBoundingBox box = cut->WorldBoundingBox();
    EXPECT_NEAR(box.m_vStart.x, 0.0f, 0.5f);
    EXPECT_NEAR(box.m_vEnd.x, 10.0f, 0.5f);
    EXPECT_NEAR(box.m_vStart.z, -10.0f, 0.5f);
    EXPECT_NEAR(box.m_vEnd.z, 10.0f, 0.5f);
}
