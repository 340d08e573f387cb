// The headless scenario runner of quorvex-host, called as a library: what a scenario sets
// up, how its steps drive a window as a user would, how it fails, and the report and
// pictures it writes. A small test window and a test operation stand in for the plug-in.

#include "host_fixture.h"
#include "hostwindow.h"
#include "primitives.h"
#include "render.h"
#include "scenario.h"
#include "scenarioreport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using mudbox::Vector;

// ---- A test operation: hides the object "Box"; undo shows it again --------------------------

class HideBox : public mudbox::Operation {
public:
    // Class descriptor for HideBox that RuntimeClass returns; it is defined below with
    // CreateInstances as its factory.
    static mudbox::ClassDesc s_cClass;
    // Factory held by the class descriptor: the count argument is ignored and one new HideBox is
    // returned, already initialized.
    static mudbox::Node* CreateInstances(unsigned int) {
        auto* op = new HideBox;
        op->Initialize();
        return op;
    }
    const mudbox::ClassDesc* RuntimeClass() const override { return &s_cClass; }
    // Stores the target as a node reference followed by the raw bytes of the applied flag, and
    // loads them back in the same order; the two branches must keep that order or the flag is read
    // from the wrong bytes.
    void Serialize(mudbox::Stream& s) override {
        if (s.IsStoring()) {
            s.WriteNodeReference(target);
            s.Write(&applied, sizeof applied);
        } else {
            target = mudbox::node_cast<mudbox::Geometry>(s.ReadNodeReference());
            s.Read(&applied, sizeof applied);
        }
    }
    // Each call sets visibility from the current flag and then flips it, so one operation toggles
    // the same object back and forth for do, undo and redo. With no target it returns false and
    // leaves the scene unchanged.
    bool ExecuteAndInvert() override {
        if (!target) return false;
        // Trace: applied 0 gives SetVisible(false) and applied becomes 1; the next call gives
        // SetVisible(true) and applied goes back to 0.
        target->SetVisible(applied != 0);
        applied = !applied;
        return true;
    }
    mudbox::Geometry* target = nullptr;
    int applied = 0;
};
// The descriptor names the class "HideBox" and points at CreateInstances, so RuntimeClass reports
// a descriptor that can build new instances.
mudbox::ClassDesc HideBox::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                    QStringLiteral("HideBox"), QStringLiteral("HideBox"), &HideBox::CreateInstances);

// Callback of the "Test/Hide Box" menu item. If the scene has no object named "Box", the target
// stays null and ExecuteAndInvert refuses. The scenarios expect each choice of this item to add
// one undo step.
void hideBox() {
    HideBox op;
    op.target = hostapp::findGeometry(*mudbox::Kernel()->Scene(), QStringLiteral("Box"));
    mudbox::Kernel()->DoOperation(&op, false, false);
}

// ---- A test tool window, opened from the menu like the plug-in's -----------------------------

QPointer<QDockWidget> g_tool;
// Counters of spin-box edits finished and button clicks; SetUp resets both so each test counts
// from zero.
int g_editsFinished = 0;
int g_goClicks = 0;

// Callback of the "Test/Tool" menu item. The dock is built only while g_tool is null. Because it
// deletes itself on close, the QPointer then turns null and the next call builds a fresh window;
// otherwise the call only shows the existing one.
void showTool() {
    if (!g_tool) {
        // Parented to the main window but flagged as its own top-level window that stays on top,
        // like a floating tool.
        g_tool = new QDockWidget(mudbox::Kernel()->Interface()->MainWindow(), Qt::Window | Qt::WindowStaysOnTopHint);
        g_tool->setAttribute(Qt::WA_DeleteOnClose);
        g_tool->setFloating(true);
        g_tool->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        g_tool->setWindowTitle(QStringLiteral("Test Tool"));
        auto* content = new QWidget(g_tool);
        auto* layout = new QVBoxLayout(content);
        auto* spin = new QSpinBox(content);
        spin->setObjectName(QStringLiteral("spin_count"));
        // The range caps the value: setting 12 leaves 10, as DrivesWindowWidgetsAsAUser expects.
        spin->setRange(0, 10);
        auto* dspin = new QDoubleSpinBox(content);
        dspin->setObjectName(QStringLiteral("dspin_size"));
        auto* check = new QCheckBox(QStringLiteral("Flag"), content);
        check->setObjectName(QStringLiteral("chk_flag"));
        auto* combo = new QComboBox(content);
        combo->setObjectName(QStringLiteral("cbo_mode"));
        combo->addItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        auto* slider = new QSlider(Qt::Horizontal, content);
        slider->setObjectName(QStringLiteral("sldr_level"));
        slider->setRange(0, 100);
        auto* go = new QPushButton(QStringLiteral("Go"), content);
        go->setObjectName(QStringLiteral("btn_go"));
        auto* off = new QPushButton(QStringLiteral("Off"), content);
        off->setObjectName(QStringLiteral("btn_off"));
        // Kept disabled so tests can check that a click on it is ignored and that a "set" on it is
        // refused with "it is disabled".
        off->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{spin, dspin, check, combo, slider, go, off}) layout->addWidget(w);
        // Counted so a test can prove the runner finishes an edit as a user does, exactly once per
        // set.
        QObject::connect(spin, &QSpinBox::editingFinished, [] { ++g_editsFinished; });
        QObject::connect(go, &QPushButton::clicked, [] {
            ++g_goClicks;
            // The message the scenarios look for under "messages". In the main window it must be
            // logged rather than left waiting in a modal box.
            mudbox::Kernel()->Interface()->MessageBox(3, QStringLiteral("Quorvex Error"), QStringLiteral("Go was pressed."));
        });
        // It bumps the same counter as Go, so a count that stays at 2 shows that the disabled
        // button's click never fired.
        QObject::connect(off, &QPushButton::clicked, [] { ++g_goClicks; });
        g_tool->setWidget(content);
        // This size is checked by the window expectation, by the report's "size", and by the
        // grabbed picture's dimensions.
        g_tool->resize(220, 300);
    }
    g_tool->show();
}

// Fixture for scenario tests: it resets the counters, adds the two Test menu items in order 0 then
// 1, and runs scenario text through a fresh runner.
class Scenario : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_editsFinished = 0;
        g_goClicks = 0;
        // The report test expects exactly these two menu items, with "Hide Box" first.
        kernel()->Interface()->AddCallbackMenuItem(QStringLiteral("Test"), QString(), QStringLiteral("Hide Box"), &hideBox, QString(), 0);
        kernel()->Interface()->AddCallbackMenuItem(QStringLiteral("Test"), QString(), QStringLiteral("Tool"), &showTool, QString(), 1);
    }
    // A new runner per call writes into out and resolves the scenario's input files against base.
    // The error text is saved so tests can assert on it after the runner is gone.
    hostapp::ScenarioRunner::Result run(const QByteArray& json) {
        hostapp::ScenarioRunner runner(out.path());
        const hostapp::ScenarioRunner::Result result = runner.run(json, base.path());
        error = runner.errorString();
        return result;
    }
    // base holds input files such as part.obj; out receives exports, renders and grabs.
    QTemporaryDir base, out;
    QString error;
};

// ---- Refusals ----------------------------------------------------------------------------------

struct Bad {
    // Scenario text that must be refused.
    const char* json;
    // Code the run must return: Malformed for text refused before running, ExpectationFailed for a
    // mismatch found while running.
    hostapp::ScenarioRunner::Result result;
    const char* message;  // a part of the error
};

// Lets gtest print a failing case as its JSON instead of raw bytes.
void PrintTo(const Bad& b, std::ostream* os) { *os << b.json; }

class BadScenario : public Scenario, public ::testing::WithParamInterface<Bad> {};

// Each case checks both the result code and that the error contains its fragment, which names the
// step by number (from 1) and by its key.
TEST_P(BadScenario, FailsWithItsCodeNamingTheStep) {
    const Bad& b = GetParam();
    EXPECT_EQ(run(b.json), b.result);
    EXPECT_TRUE(error.contains(QLatin1String(b.message))) << error.toStdString();
}

// Short names for the runner's result codes, used in the cases and tests below.
constexpr auto kMalformed = hostapp::ScenarioRunner::Malformed;
constexpr auto kFailed = hostapp::ScenarioRunner::ExpectationFailed;
constexpr auto kPassed = hostapp::ScenarioRunner::Passed;
// Spliced into the raw strings by literal concatenation, so each case can declare a cube named
// Box.
#define BOX R"({"name": "Box", "primitive": "cube"})"

// Malformed cases cover JSON syntax, unknown keys, unknown steps and expectations, bad primitives,
// missing files, a degenerate camera whose position equals its target, unknown names, undo beyond
// the history, disabled widgets, and "status" without a main window. Failed cases show that every
// mismatch of one expect step is reported in one message joined by "; ".
INSTANTIATE_TEST_SUITE_P(
    Refusals, BadScenario,
    ::testing::Values(
        Bad{R"({"objects": [)", kMalformed, "not valid JSON"},
        Bad{R"([1, 2])", kMalformed, "one JSON object"},
        Bad{R"({"stpes": []})", kMalformed, "unknown key \"stpes\""},
        Bad{R"({"steps": [{"select": []}, {"jump": 3}]})", kMalformed, "step 2 (jump): unknown step \"jump\""},
        Bad{R"({"steps": [{"select": [], "activate": null}]})", kMalformed, "step 1: a step is an object with one key"},
        Bad{R"({"steps": [{"expect": {"colour": "red"}}]})", kMalformed, "step 1 (expect): unknown expectation \"colour\""},
        Bad{R"({"objects": [{"name": "A", "primitive": "cone"}]})", kMalformed, "object 1 \"A\": unknown primitive \"cone\""},
        Bad{R"({"objects": [{"name": "A", "primitive": "cube", "radius": 2}]})", kMalformed, "unknown key \"radius\""},
        Bad{R"({"objects": [{"name": "A", "primitive": "sphere", "segments": 2}]})", kMalformed, "\"segments\" is a whole number"},
        Bad{R"({"objects": [{"name": "A", "file": "missing.obj"}]})", kMalformed, "missing.obj\": the file does not exist"},
        Bad{R"({"camera": {"position": [0, 0, 5], "target": [0, 0, 5]}})", kMalformed, "camera: "},
        Bad{R"({"objects": [)" BOX R"(], "steps": [{"select": ["Box", "Ghost"]}]})", kMalformed, "step 1 (select): no object named \"Ghost\""},
        Bad{R"({"steps": [{"undo": 1}]})", kMalformed, "step 1 (undo): the history holds only 0 to undo"},
        Bad{R"({"steps": [{"menu": "Test/Nothing"}]})", kMalformed, "no menu item \"Test/Nothing\""},
        Bad{R"({"steps": [{"menu": "Test/Tool"}, {"set": {"widget": "spin_none", "value": 1}}]})", kMalformed, "step 2 (set): no open window holds a widget \"spin_none\""},
        Bad{R"({"steps": [{"menu": "Test/Tool"}, {"set": {"widget": "cbo_mode", "value": "Gamma"}}]})", kMalformed, "has no item \"Gamma\""},
        Bad{R"({"steps": [{"menu": "Test/Tool"}, {"set": {"widget": "btn_off", "value": true}}]})", kMalformed, "it is disabled"},
        Bad{R"({"steps": [{"close": "Nowhere"}]})", kMalformed, "no open window is titled \"Nowhere\""},
        Bad{R"({"objects": [)" BOX R"(], "steps": [{"expect": {"objects": ["Box"]}}, {"expect": {"objects": ["Ball"], "active": "Box"}}]})",
            kFailed, "step 2 (expect): active: expected \"Box\", got null; objects: expected [\"Ball\"], got [\"Box\"]"},
        Bad{R"({"objects": [)" BOX R"(], "steps": [{"expect": {"object": {"name": "Box", "faces": 7, "position": [1, 0, 0]}}}]})",
            kFailed, "object \"Box\" faces: expected 7, got 6; object \"Box\" position: expected [1, 0, 0], got [0, 0, 0]"},
        Bad{R"({"steps": [{"expect": {"undo": 1}}]})", kFailed, "undo count: expected 1, got 0"},
        Bad{R"({"steps": [{"expect": {"status": "Nothing selected."}}]})", kMalformed, "\"status\" needs the main window"},
        Bad{R"({"steps": [{"expect": {"enabled": {"Edit/Undo": "yes"}}}]})", kMalformed, "\"enabled\" is {\"Menu/Item\": true or false"}));

// The third step is bad, so nothing may run: no object is built and the tool's menu item is never
// chosen.
TEST_F(Scenario, IsCheckedWholeBeforeAnythingRuns) {
    EXPECT_EQ(run(R"({"objects": [)" BOX R"(], "steps": [{"menu": "Test/Tool"}, {"select": ["Box"]}, {"jump": 1}]})"), kMalformed);
    EXPECT_TRUE(error.startsWith(QLatin1String("step 3 (jump): unknown step \"jump\""))) << error.toStdString();
    // Zero objects shows the "objects" list was not built, even though it comes before the bad
    // step.
    EXPECT_EQ(scene()->GeometryCount(), 0u);
    EXPECT_TRUE(g_tool.isNull()) << "no menu item was chosen";
}

// The first expect fails because nothing is active yet, and the activate after it must not run.
TEST_F(Scenario, StopsAtTheFirstFailedExpectation) {
    EXPECT_EQ(run(R"({"objects": [)" BOX R"(], "steps": [{"expect": {"active": "Box"}}, {"activate": "Box"}]})"), kFailed);
    EXPECT_EQ(scene()->ActiveGeometry(), nullptr) << "the steps after the failure did not run";
}

// ---- Scene steps -------------------------------------------------------------------------------

TEST_F(Scenario, BuildsSelectsDrawsCurvesAndWritesFiles) {
    // "select" replaces the selection but keeps the active object. The face box catches only the
    // cube's top face at y 5. Points within reach snap to the surface. Far's point lies 0.05 off,
    // beyond its maxDistance of 0.01, so it is kept. The undo trace goes 2/0, 0/2, 1/1, and after
    // the last undo the Box is visible again. Floor: a grid of 2 divisions has 3 by 3 = 9 vertices
    // and 4 faces, and a z scale of 2 stretches half-size 20 to 40. The render is 200 wide at
    // aspect 2, so 100 high.
    const QByteArray json = R"({
      "description": "scene steps",
      "camera": {"position": [0, 0, 40], "target": [0, 0, 0], "fov": 40, "aspect": 2},
      "objects": [
        {"name": "Box", "primitive": "cube", "size": 10, "position": [0, 0, 0]},
        {"name": "Ball", "primitive": "sphere", "radius": 2, "segments": 12, "quads": false, "position": [12, 0, 0]},
        {"name": "Ring", "primitive": "torus", "radius": 3, "tube": 1, "visible": false, "locked": true},
        {"name": "Floor", "primitive": "grid", "size": 40, "divisions": 2, "position": [0, -5, 0], "scale": [1, 1, 2]}
      ],
      "steps": [
        {"select": ["Ball", "Box"]},
        {"activate": "Box"},
        {"expect": {"selected": ["Ball", "Box"], "active": "Box"}},
        {"select": ["Floor"]},
        {"expect": {"selected": ["Floor"], "active": "Box"}},
        {"activate": null},
        {"expect": {"selected": ["Floor"], "active": null}},
        {"selectFaces": {"object": "Box", "box": [[-6, 4.9, -6], [6, 6, 6]]}},
        {"selectFaces": {"object": "Ball", "faces": [0, 3, 5]}},
        {"curve": {"name": "OnBox", "type": "mesh", "on": "Box", "points": [[1, 5.05, 2], [4.9, 0, 0], [0, 0, 30]]}},
        {"curve": {"name": "Far", "on": "Box", "maxDistance": 0.01, "points": [[1, 5.05, 2]], "closed": true}},
        {"curve": {"name": "Lasso", "type": "view", "points": [[-1, -0.5], [1, -0.5], [0, 0.8, 0]], "closed": true}},
        {"selectCurves": ["Lasso", "OnBox"]},
        {"menu": "Test/Hide Box"},
        {"menu": "Test/Hide Box"},
        {"expect": {"undo": 2, "redo": 0, "object": {"name": "Box", "visible": false}}},
        {"undo": 2},
        {"expect": {"undo": 0, "redo": 2, "object": {"name": "Box", "visible": true}}},
        {"redo": 1},
        {"expect": {"undo": 1, "redo": 1, "object": {"name": "Box", "visible": false}}},
        {"undo": 1},
        {"expect": {"objects": ["Box", "Ball", "Ring", "Floor"], "messages": [],
                    "object": {"name": "Floor", "vertices": 9, "faces": 4, "closed": false, "faceType": "quads",
                               "position": [0, -5, 0], "pivot": [0, 0, 0], "bounds": [[-20, -5, -40], [20, -5, 40]]}}},
        {"expect": {"object": {"name": "Ring", "visible": false, "locked": true, "closed": true, "vertices": 288}}},
        {"expect": {"object": {"name": "Ball", "position": [12.00005, 0, 0], "tolerance": 0.001, "faceType": "triangles"}}},
        {"export": {"object": "Floor", "file": "meshes/floor.obj"}},
        {"render": {"file": "pictures/scene.png", "width": 200}}
      ]})";
    // Everything below reads the scene the passed scenario left behind.
    ASSERT_EQ(run(json), hostapp::ScenarioRunner::Passed) << error.toStdString();

    mudbox::Geometry* box = hostapp::findGeometry(*scene(), QStringLiteral("Box"));
    mudbox::Geometry* ball = hostapp::findGeometry(*scene(), QStringLiteral("Ball"));
    ASSERT_TRUE(box && ball);
    const mudbox::SubdivisionLevel* cube = box->ActiveLevel();
    // The face box spans y 4.9 to 6, and only the top face of a cube of size 10 lies at y 5.
    ASSERT_EQ(cube->SelectedFaceCount(), 1u) << "only the top face lies inside the box";
    for (unsigned int f = 0; f < cube->FaceCount(); ++f) {
        if (!cube->IsFaceSelected(f)) continue;
        // Every corner of the selected face sits on the top plane.
        for (unsigned int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(cube->VertexPosition(cube->FaceVertexIndex(f, k)).y, 5.0f);
    }
    EXPECT_EQ(ball->ActiveLevel()->SelectedFaceCount(), 3u);
    // Face 3 was one of the listed indices 0, 3 and 5.
    EXPECT_TRUE(ball->ActiveLevel()->IsFaceSelected(3));

    // The mesh curve: points moved onto the surface with its normal, a far point kept with a zero normal.
    ASSERT_EQ(scene()->CurveCount(), 3u);
    // Curves are stored in the order their steps made them.
    const mudbox::MudboxCurve* onBox = scene()->Curve(0);
    EXPECT_EQ(onBox->Name(), QStringLiteral("OnBox"));
    // A "mesh" curve is type 0 and the "view" Lasso is type 1.
    EXPECT_EQ(onBox->CurveType(), 0);
    EXPECT_FALSE(onBox->IsClosed());
    ASSERT_EQ(onBox->PointCount(), 3u);
    auto expectPoint = [](const mudbox::SurfacePoint* p, const Vector& position, const Vector& normal) {
        EXPECT_NEAR((p->WorldPosition() - position).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((p->WorldNormal() - normal).Length(), 0.0f, 1e-5f);
    };
    // (1, 5.05, 2) moves down onto the top face with the up normal; (4.9, 0, 0) moves out to the
    // side at x 5 with normal +x.
    expectPoint(onBox->Point(0), Vector(1, 5, 2), Vector(0, 1, 0));
    expectPoint(onBox->Point(1), Vector(5, 0, 0), Vector(1, 0, 0));
    // (0, 0, 30) is far from the box, so it stays where given and gets a zero normal.
    expectPoint(onBox->Point(2), Vector(0, 0, 30), Vector());
    const mudbox::MudboxCurve* far = scene()->Curve(1);
    EXPECT_TRUE(far->IsClosed());
    expectPoint(far->Point(0), Vector(1, 5.05f, 2), Vector());  // beyond maxDistance
    const mudbox::MudboxCurve* lasso = scene()->Curve(2);
    EXPECT_EQ(lasso->CurveType(), 1);
    // A two-number view point gets z 0.
    expectPoint(lasso->Point(0), Vector(-1, -0.5f, 0), Vector());
    ASSERT_EQ(scene()->SelectedCurveCount(), 2u);
    // Selected curves follow the order listed in selectCurves, not the order of creation.
    EXPECT_EQ(scene()->SelectedCurve(0), lasso);
    EXPECT_EQ(scene()->SelectedCurve(1), onBox);

    const mudbox::Camera* camera = scene()->ActiveCamera();
    EXPECT_FLOAT_EQ(camera->AspectRatio(), 2.0f);
    EXPECT_EQ(camera->Position(), Vector(0, 0, 40));
    // Looking from (0, 0, 40) at the origin gives a view axis of -z.
    EXPECT_NEAR((camera->ViewAxis() - Vector(0, 0, -1)).Length(), 0.0f, 1e-6f);

    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("meshes/floor.obj"))));
    const QImage picture(out.filePath(QStringLiteral("pictures/scene.png")));
    EXPECT_EQ(picture.size(), QSize(200, 100)) << "the height follows the camera's aspect ratio";
}

// The message shown before the run is not listed, because the first expect {"messages": []} passes
// and starts a new count. Two Go clicks then give two messages, and the disabled Off button gives
// none.
TEST_F(Scenario, MessagesAreThoseSinceTheLastMessageExpectation) {
    kernel()->Interface()->MessageBox(3, QStringLiteral("Quorvex Error"), QStringLiteral("Before the run."));
    const QByteArray json = R"({"objects": [)" BOX R"(], "steps": [
        {"expect": {"messages": []}},
        {"menu": "Test/Tool"},
        {"click": "btn_go"},
        {"expect": {"undo": 0}},
        {"click": "btn_go"},
        {"expect": {"messages": ["Go was pressed.", "Go was pressed."]}},
        {"click": "btn_off"},
        {"expect": {"messages": []}}]})";
    ASSERT_EQ(run(json), hostapp::ScenarioRunner::Passed) << error.toStdString();
    EXPECT_EQ(g_goClicks, 2) << "a disabled button ignores the click";
}

// In the main window a message the plug-in shows is logged as in a run without it, never
// left waiting in a message box for a click: the run goes on and "messages" sees it. An
// "import" step imports as File > Import does, and fails on a refused file with its message.
TEST_F(Scenario, InTheMainWindowMessagesAreLoggedAndTheRunGoesOn) {
    // With setWindow, the runner drives a real host window, whose message boxes would otherwise
    // wait for a click.
    hostapp::HostWindow window;
    window.show();
    bool waited = false;
    // If a modal box is still open after 3 s, the guard records that and closes it, then closes
    // any second box 100 ms later, so a blocking box fails the test instead of hanging it.
    QTimer guard;  // closes a box that would wait for a click forever
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&waited] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            waited = true;
            box->close();
        }
        QTimer::singleShot(100, [] { if (QWidget* box = QApplication::activeModalWidget()) box->close(); });
    });
    guard.start(3000);
    {
        QFile file(base.filePath(QStringLiteral("part.obj")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A closed tetrahedron of 4 vertices and 4 triangles, which imports cleanly.
        file.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
        QFile bad(base.filePath(QStringLiteral("bad.obj")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The face names vertices 2 and 3, which the file never defines, so import refuses it.
        bad.write("v 0 0 0\nf 1 2 3\n");
    }
    hostapp::ScenarioRunner runner(out.path());
    runner.setWindow(&window);
    const QByteArray json = R"({"steps": [
        {"menu": "Test/Tool"},
        {"click": "btn_go"},
        {"click": "btn_go"},
        {"expect": {"messages": ["Go was pressed.", "Go was pressed."]}},
        {"import": {"file": "part.obj"}},
        {"import": {"file": "part.obj"}},
        {"expect": {"objects": ["part", "part2"], "active": "part2", "selected": ["part2"], "undo": 2}},
        {"undo": 1},
        {"expect": {"objects": ["part"], "active": "part", "redo": 1}},
        {"import": {"file": "bad.obj"}}]})";
    // Steps 1 to 9 pass: a second import of part.obj is named part2 and becomes the active,
    // selected object, and one undo removes it. Step 10 then fails on bad.obj.
    EXPECT_EQ(runner.run(json, base.path()), hostapp::ScenarioRunner::Malformed);
    guard.stop();
    EXPECT_FALSE(waited) << "a message box waited for a click";
    EXPECT_EQ(g_goClicks, 2);
    EXPECT_TRUE(runner.errorString().startsWith(QLatin1String("step 10 (import): Cannot import "))) << runner.errorString().toStdString();
    EXPECT_TRUE(runner.errorString().contains(QLatin1String("bad.obj"))) << runner.errorString().toStdString();
    // Only part remains after the undo, and bad.obj adds nothing.
    EXPECT_EQ(scene()->GeometryCount(), 1u) << "a refused file adds nothing";
    // The undone import leaves one step on the history, and the refused file adds none.
    EXPECT_EQ(kernel()->UndoCount(), 1);
}

// In the main window the scenario's own steps leave the lists, the enabled items and the
// status bar as the same change made by hand does; a menu item that is disabled cannot be
// chosen, nor File > Import while a curve is being drawn.
TEST_F(Scenario, InTheMainWindowStepsLeaveTheWindowAsTheSameChangeByHand) {
    // Checks that the window's lists, buttons and status bar follow the scenario's steps.
    hostapp::HostWindow window;
    window.show();
    auto* deleteCurve = window.findChild<QPushButton*>(QStringLiteral("deleteCurveButton"));
    ASSERT_NE(deleteCurve, nullptr);
    QTreeWidget* objects = window.objectList();
    QTreeWidget* curves = window.curveList();
    hostapp::ScenarioRunner runner(out.path());
    runner.setWindow(&window);

    // Floor is selected while Box is active, and of the two curves only Path is selected.
    ASSERT_EQ(runner.run(R"({"objects": [{"name": "Box", "primitive": "cube"}, {"name": "Floor", "primitive": "grid"}],
        "steps": [
          {"expect": {"status": "Nothing selected."}},
          {"select": ["Floor"]},
          {"activate": "Box"},
          {"curve": {"name": "Path", "on": "Floor", "points": [[0, 0, 0], [3, 0, 1]]}},
          {"curve": {"name": "Lasso", "type": "view", "points": [[-0.2, 0], [0.2, 0], [0, 0.3]], "closed": true}},
          {"selectCurves": ["Path"]}]})", base.path()), kPassed) << runner.errorString().toStdString();
    ASSERT_EQ(objects->topLevelItemCount(), 2);
    EXPECT_FALSE(objects->topLevelItem(0)->isSelected());
    EXPECT_TRUE(objects->topLevelItem(1)->isSelected());
    // The list's current item marks the active object, separately from the selection.
    EXPECT_EQ(objects->currentItem(), objects->topLevelItem(0)) << "the active object";
    ASSERT_EQ(curves->topLevelItemCount(), 2);
    EXPECT_TRUE(curves->topLevelItem(0)->isSelected());
    EXPECT_FALSE(curves->topLevelItem(1)->isSelected());
    // A selected curve enables its delete button.
    EXPECT_TRUE(deleteCurve->isEnabled());
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected: Floor; Box is active."));

    // The first Delete Curve removes the selected Path; that leaves no curve selected, so the
    // second finds the item disabled.
    EXPECT_EQ(runner.run(R"({"steps": [{"menu": "Edit/Delete Curve"}, {"menu": "Edit/Delete Curve"}]})", base.path()), kMalformed);
    EXPECT_EQ(runner.errorString(), QStringLiteral("step 2 (menu): the menu item \"Edit/Delete Curve\" is disabled"));
    ASSERT_EQ(curves->topLevelItemCount(), 1);
    EXPECT_EQ(curves->topLevelItem(0)->text(0), QStringLiteral("Lasso"));
    EXPECT_FALSE(deleteCurve->isEnabled());
    // After the deletion the history holds one step.
    EXPECT_EQ(kernel()->UndoCount(), 1);

    {
        QFile file(base.filePath(QStringLiteral("part.obj")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }
    // A press in the 320 by 240 viewport while drawing a view curve disables File > Import and
    // Create > Cube but leaves Undo enabled, so the import step is refused as a disabled item.
    EXPECT_EQ(runner.run(R"({"viewport": [320, 240], "steps": [
          {"menu": "Tools/Draw View Curve"},
          {"mouse": {"press": [100, 100]}},
          {"expect": {"enabled": {"File/Import...": false, "Create/Cube": false, "Edit/Undo": true}}},
          {"import": {"file": "part.obj"}}]})", base.path()), kMalformed);
    EXPECT_EQ(runner.errorString(), QStringLiteral("step 4 (import): the menu item \"File/Import...\" is disabled"));
    // The refused import adds nothing to the two objects of the first run.
    EXPECT_EQ(scene()->GeometryCount(), 2u);
    // The single press left one drawn point and the curve still open.
    EXPECT_EQ(window.viewport()->drawnPointCount(), 1);
}

// Each "set" acts as user input on the tool's widgets; the later expects read the values back,
// including the spin box clamped from 12 to 10.
TEST_F(Scenario, DrivesWindowWidgetsAsAUser) {
    const QByteArray json = R"({"steps": [
        {"menu": "Test/Tool"},
        {"expect": {"window": {"title": "Test Tool", "size": [220, 300], "floating": true, "visible": true}}},
        {"set": {"widget": "spin_count", "value": 12}},
        {"set": {"widget": "dspin_size", "value": 2.5}},
        {"set": {"widget": "chk_flag", "value": true}},
        {"set": {"widget": "cbo_mode", "value": "Beta"}},
        {"set": {"widget": "sldr_level", "value": 40}},
        {"expect": {"widget": {"name": "spin_count", "value": 10, "enabled": true, "visible": true}}},
        {"expect": {"widget": {"name": "dspin_size", "value": 2.5}}},
        {"expect": {"widget": {"name": "chk_flag", "value": true, "checked": true, "text": "Flag"}}},
        {"expect": {"widget": {"name": "cbo_mode", "value": "Beta", "text": "Beta"}}},
        {"expect": {"widget": {"name": "sldr_level", "value": 40}}},
        {"expect": {"widget": {"name": "btn_off", "enabled": false, "text": "Off"}}},
        {"set": {"widget": "chk_flag", "value": true}},
        {"expect": {"widget": {"name": "chk_flag", "checked": true}}},
        {"grab": {"window": "Test Tool", "file": "tool.png"}}]})";
    ASSERT_EQ(run(json), hostapp::ScenarioRunner::Passed) << error.toStdString();
    // Only the spin box has an editingFinished handler, and its one set must finish the edit once.
    EXPECT_EQ(g_editsFinished, 1) << "the spin box's edit was finished as a user finishes it";
    // The grab covers the whole tool window at its 220 by 300 size.
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("tool.png"))).size(), QSize(220, 300));
}

TEST_F(Scenario, ClickHitsACheckBoxWhoseLabelEndsBeforeItsCentre) {
    // "Flag" fills the tool's width; its indicator and label take the left end only.
    const QByteArray json = R"({"steps": [
        {"menu": "Test/Tool"},
        {"click": "chk_flag"},
        {"expect": {"widget": {"name": "chk_flag", "checked": true}}},
        {"click": "chk_flag"},
        {"expect": {"widget": {"name": "chk_flag", "checked": false}}}]})";
    // The first click checks the box and the second clears it, so each click lands on the box's
    // live part.
    ASSERT_EQ(run(json), hostapp::ScenarioRunner::Passed) << error.toStdString();
}

// "inView" must follow what the scroll area shows, not only whether the widget is visible.
TEST_F(Scenario, InViewFollowsTheScrollOfItsWindow) {
    // A window 120 high listing twelve buttons: the first ones show, the last lie below.
    auto* window = new QWidget(kernel()->Interface()->MainWindow(), Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Long List"));
    auto* layout = new QVBoxLayout(window);
    auto* scroll = new QScrollArea(window);
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    auto* list = new QVBoxLayout(contents);
    for (int i = 0; i < 12; ++i) {
        auto* button = new QPushButton(QStringLiteral("Item %1").arg(i), contents);
        button->setObjectName(QStringLiteral("btn_item%1").arg(i));
        list->addWidget(button);
    }
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), contents);
    hidden->setObjectName(QStringLiteral("btn_hidden"));
    // Hidden outright, so it is out of view whatever the scroll position.
    hidden->hide();
    list->addWidget(hidden);
    scroll->setWidget(contents);
    layout->addWidget(scroll);
    window->resize(200, 120);
    window->show();
    // Lets the window lay out and show before the scenario measures what lies in view.
    QCoreApplication::processEvents();

    const QByteArray top = R"({"steps": [{"expect": {"widget": {"name": "btn_item0", "inView": true}}},
                                          {"expect": {"widget": {"name": "btn_item11", "inView": false}}},
                                          {"expect": {"widget": {"name": "btn_hidden", "inView": false}}}]})";
    EXPECT_EQ(run(top), hostapp::ScenarioRunner::Passed) << error.toStdString();
    // Scrolling to the end brings the last buttons into view and pushes the first ones out.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QByteArray bottom = R"({"steps": [{"expect": {"widget": {"name": "btn_item0", "inView": false}}},
                                             {"expect": {"widget": {"name": "btn_item11", "inView": true}}}]})";
    EXPECT_EQ(run(bottom), hostapp::ScenarioRunner::Passed) << error.toStdString();
    // The scroll stays at the bottom, so the expectation fails with the exact message below.
    EXPECT_EQ(run(R"({"steps": [{"expect": {"widget": {"name": "btn_item0", "inView": true}}}]})"), kFailed);
    EXPECT_EQ(error, QStringLiteral("step 1 (expect): widget \"btn_item0\" inView: expected true, got false"));
    // Parented to the main window, so it is deleted here rather than left to the next test.
    delete window;
}

// The tool deletes itself on close: within the run it reads as not visible, and afterwards it no
// longer exists.
TEST_F(Scenario, ClosedWindowsThatDeleteThemselvesAreGone) {
    ASSERT_EQ(run(R"({"steps": [{"menu": "Test/Tool"}, {"close": "Test Tool"},
                                {"expect": {"window": {"title": "Test Tool", "visible": false}}}]})"),
              hostapp::ScenarioRunner::Passed)
        << error.toStdString();
    // The QPointer turned null inside the run, so the deletion happened before the next step.
    EXPECT_TRUE(g_tool.isNull()) << "deleted before the next step";
    // Once deleted, any window expectation on that title fails as "there is no such window".
    EXPECT_EQ(run(R"({"steps": [{"expect": {"window": {"title": "Test Tool", "size": [220, 300]}}}]})"), kFailed);
    EXPECT_EQ(error, QStringLiteral("step 1 (expect): window \"Test Tool\": there is no such window"));
}

TEST_F(Scenario, ReportHoldsSceneWindowsMenuAndHistory) {
    ASSERT_EQ(run(R"({"objects": [)" BOX R"(, {"name": "Ball", "primitive": "sphere", "position": [3, 0, 0]}],
                      "steps": [{"activate": "Ball"}, {"menu": "Test/Hide Box"}, {"menu": "Test/Tool"}]})"),
              hostapp::ScenarioRunner::Passed)
        << error.toStdString();
    // sceneReport with nullptr gives a report whose "plugin" is null.
    const QJsonObject report = hostapp::sceneReport(nullptr);
    EXPECT_TRUE(report[QStringLiteral("plugin")].isNull());
    const QJsonArray menu = report[QStringLiteral("menuItems")].toArray();
    // The fixture's two menu items, in the order they were added.
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0].toObject()[QStringLiteral("label")], QStringLiteral("Hide Box"));

    const QJsonArray objects = report[QStringLiteral("objects")].toArray();
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject box = objects[0].toObject(), ball = objects[1].toObject();
    EXPECT_EQ(box[QStringLiteral("name")], QStringLiteral("Box"));
    EXPECT_EQ(box[QStringLiteral("id")].toInt(), hostapp::findGeometry(*scene(), QStringLiteral("Box"))->ID());
    // The Box was hidden by the Hide Box menu step.
    EXPECT_EQ(box[QStringLiteral("visible")], false);
    EXPECT_EQ(box[QStringLiteral("active")], false);
    EXPECT_EQ(ball[QStringLiteral("active")], true);
    EXPECT_EQ(box[QStringLiteral("faceType")], QStringLiteral("quads"));
    // A default cube has 8 vertices, 6 quads and a max corner at 5, so its size is 10.
    EXPECT_EQ(box[QStringLiteral("vertices")], 8);
    EXPECT_EQ(box[QStringLiteral("faces")], 6);
    EXPECT_EQ(box[QStringLiteral("closed")], true);
    EXPECT_EQ(ball[QStringLiteral("position")], (QJsonArray{3, 0, 0}));
    EXPECT_EQ(box[QStringLiteral("bounds")].toObject()[QStringLiteral("max")], (QJsonArray{5, 5, 5}));

    const QJsonArray windows = report[QStringLiteral("windows")].toArray();
    ASSERT_EQ(windows.size(), 1);
    const QJsonObject tool = windows[0].toObject();
    EXPECT_EQ(tool[QStringLiteral("title")], QStringLiteral("Test Tool"));
    EXPECT_EQ(tool[QStringLiteral("class")], QStringLiteral("QDockWidget"));
    EXPECT_EQ(tool[QStringLiteral("floating")], true);
    // The dock's allowed areas from setAllowedAreas show up as "left" and "right".
    EXPECT_EQ(tool[QStringLiteral("dockAreas")], (QJsonArray{QStringLiteral("left"), QStringLiteral("right")}));
    EXPECT_EQ(tool[QStringLiteral("size")], (QJsonArray{220, 300}));
    // The one Hide Box step; nothing was undone, so redo is 0.
    EXPECT_EQ(report[QStringLiteral("undo")], 1);
    EXPECT_EQ(report[QStringLiteral("redo")], 0);
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST_F(HostTest, RenderDrawsVisibleObjectsOnly) {
    // The camera looks from z 30 at the origin, so the cube fills the middle of each picture.
    scene()->ActiveCamera()->LookAt(Vector(0, 0, 30), Vector(0, 0, 0));
    mudbox::Geometry* box = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 10.0f, true));
    // An even smaller render still has exactly the size asked for.
    const QImage empty = hostapp::renderScene(*scene(), 10, 10).copy();
    box->SetVisible(false);
    const QImage hidden = hostapp::renderScene(*scene(), 60, 40);
    box->SetVisible(true);
    const QImage shown = hostapp::renderScene(*scene(), 60, 40);

    // The corner of the render with the box hidden gives the background colour for the checks.
    const QRgb background = hidden.pixel(0, 0);
    EXPECT_EQ(shown.size(), QSize(60, 40));
    EXPECT_EQ(hidden.pixel(30, 20), background) << "a hidden object is not drawn";
    EXPECT_NE(shown.pixel(30, 20), background) << "the box covers the middle";
    EXPECT_EQ(shown.pixel(0, 0), background) << "the corners show the background";
    EXPECT_EQ(empty.size(), QSize(10, 10));
}

TEST_F(HostTest, RenderShowsTheNearestFaceAndFacesSeenFromBehindDarker) {
    scene()->ActiveCamera()->LookAt(Vector(0, 0, 30), Vector(0, 0, 0));
    // Two grids turned to face the camera: the front one hides the one behind it.
    mudbox::Geometry* back = hostapp::addObject(*scene(), QStringLiteral("Back"), hostapp::createGrid(*scene(), 10.0f, 1, true));
    // Rotating the grid 90 about x turns it to face the camera on the z axis.
    back->Transformation()->SetRotation(Vector(90, 0, 0));
    // Centre pixel with only the back grid drawn.
    const QRgb backOnly = hostapp::renderScene(*scene(), 40, 40).pixel(20, 20);
    mudbox::Geometry* front = hostapp::addObject(*scene(), QStringLiteral("Front"), hostapp::createGrid(*scene(), 4.0f, 1, true));
    front->Transformation()->SetRotation(Vector(90, 0, 0));
    // At z 5 the smaller grid is nearer the camera at z 30 and covers the centre.
    front->Transformation()->SetPosition(Vector(0, 0, 5));
    const QRgb both = hostapp::renderScene(*scene(), 40, 40).pixel(20, 20);
    EXPECT_NE(both, backOnly) << "the nearer object is drawn over the farther";

    // Turned the other way, the same grid shows its back: darker.
    front->SetVisible(false);
    // Rotating -90 instead turns the grid's back toward the camera.
    back->Transformation()->SetRotation(Vector(-90, 0, 0));
    const QRgb behind = hostapp::renderScene(*scene(), 40, 40).pixel(20, 20);
    // The back face must come out darker in grey than the front view of the same grid.
    EXPECT_LT(qGray(behind), qGray(backOnly));
}

}  // namespace
