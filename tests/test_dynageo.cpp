// DynaGeo through the host: RaziVadov results applied, undone and redone by the kernel
// (which works on its own copy, made from the operation's record), with the sources'
// world surfaces checked where they stand.
#include "razivadov_window.h"

#include "dynageo.h"
#include "primitives.h"

using mudbox::Geometry;
using mudbox::Vector;

namespace {

class DynaGeoTest : public RaziVadovTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RaziVadovTest::SetUp());
        setDensity(4);
    }

    // A cube whose vertices lie away from its origin, as an imported mesh's do, placed
    // moved, turned and scaled: its origin is far from its world-space vertex centre.
    Geometry* addOffCentreCube(const QString& name, Vector position) {
        mudbox::Mesh* mesh = hostapp::createCube(*scene(), 6.0f, true);
        for (unsigned int v = 0; v < mesh->VertexCount(); ++v) mesh->VertexPosition(v) += Vector(7.0f, -3.0f, 2.0f);
        Geometry* cube = hostapp::addObject(*scene(), name, mesh);
        cube->Transformation()->SetPosition(position);
        cube->Transformation()->SetRotation(Vector(10.0f, 30.0f, 0.0f));
        cube->Transformation()->SetScale(Vector(1.0f, 1.5f, 1.0f));
        return cube;
    }
};

}  // namespace

// Undoing a replacing DoviDuvi puts the source back exactly: every world vertex of an
// off-centre object is where it was, through repeated undo and redo.
TEST_F(DynaGeoTest, UndoingAReplacingDoviDuviLeavesEveryWorldVertexWhereItWas) {
    Geometry* source = addOffCentreCube(QStringLiteral("Imported"), Vector(-4.0f, 2.0f, 9.0f));
    const std::vector<Vector> before = hostapp::worldPositions(*source);
    const Vector origin = source->Transformation()->Position();
    scene()->SetActiveGeometry(source);
    click("btn_doviduvi");

    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, source);
    ASSERT_FALSE(scene()->Contains(source));
    const std::vector<Vector> resultWorld = hostapp::worldPositions(*result);
    ASSERT_EQ(kernel()->UndoCount(), 1);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(kernel()->Undo());
        EXPECT_FALSE(scene()->Contains(result));
        EXPECT_TRUE(scene()->Contains(source));
        EXPECT_EQ(scene()->ActiveGeometry(), source);
        EXPECT_EQ(source->Transformation()->Position(), origin);
        EXPECT_EQ(hostapp::worldPositions(*source), before);

        ASSERT_TRUE(kernel()->Redo());
        EXPECT_FALSE(scene()->Contains(source));
        EXPECT_EQ(scene()->ActiveGeometry(), result);
        EXPECT_EQ(hostapp::worldPositions(*result), resultWorld);
    }
}

// Both sources of a replacing VuviVodu come back where they stood.
TEST_F(DynaGeoTest, UndoingAReplacingBooleanRestoresBothSources) {
    Geometry* a = addOffCentreCube(QStringLiteral("A"), Vector(0.0f, 0.0f, 0.0f));
    Geometry* b = addOffCentreCube(QStringLiteral("B"), Vector(2.0f, 1.0f, -1.0f));
    const std::vector<Vector> beforeA = hostapp::worldPositions(*a), beforeB = hostapp::worldPositions(*b);
    scene()->SetActiveGeometry(a);  // as the user left it; undo gives it back
    pick(a, b);
    click("btn_bool_union");
    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, a);
    EXPECT_EQ(scene()->GeometryCount(), 1u);

    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(scene()->GeometryCount(), 2u);
    EXPECT_TRUE(scene()->Contains(a) && scene()->Contains(b));
    EXPECT_EQ(scene()->ActiveGeometry(), a);
    EXPECT_EQ(hostapp::worldPositions(*a), beforeA);
    EXPECT_EQ(hostapp::worldPositions(*b), beforeB);

    ASSERT_TRUE(kernel()->Redo());
    EXPECT_EQ(scene()->GeometryCount(), 1u);
    EXPECT_EQ(scene()->ActiveGeometry(), result);
}

// Without replace the sources are hidden and locked, never moved; undo shows and unlocks
// them and makes the first active; redo hides them again.
TEST_F(DynaGeoTest, KeepingTheSourcesHidesAndLocksThemThroughUndoAndRedo) {
    Geometry* a = addOffCentreCube(QStringLiteral("A"), Vector(0.0f, 0.0f, 0.0f));
    Geometry* b = addOffCentreCube(QStringLiteral("B"), Vector(2.0f, 1.0f, -1.0f));
    const Vector positionA = a->Transformation()->Position(), positionB = b->Transformation()->Position();
    setReplace(false);
    scene()->SetActiveGeometry(a);  // as the user left it; undo gives it back
    pick(a, b);
    click("btn_bool_intersection");
    Geometry* result = scene()->ActiveGeometry();
    ASSERT_NE(result, a);

    auto expectSources = [&](bool applied) {
        for (Geometry* source : {a, b}) {
            EXPECT_TRUE(scene()->Contains(source));
            EXPECT_EQ(source->IsVisible(), !applied);
            EXPECT_EQ(source->IsLocked(), applied);
        }
        EXPECT_EQ(scene()->Contains(result), applied);
        EXPECT_EQ(scene()->ActiveGeometry(), applied ? result : a);
        EXPECT_EQ(a->Transformation()->Position(), positionA);
        EXPECT_EQ(b->Transformation()->Position(), positionB);
    };
    expectSources(true);
    ASSERT_TRUE(kernel()->Undo());
    expectSources(false);
    ASSERT_TRUE(kernel()->Redo());
    expectSources(true);
}

// The new geometry stands at the centre of its surface, so its surface lies where the
// volume had it; the record keeps the sources' own positions and no second source for a
// single-source action.
TEST_F(DynaGeoTest, SingleSourceOperationPlacesTheResultAndRecordsNoSecondSource) {
    Geometry* source = addOffCentreCube(QStringLiteral("Source"), Vector(5.0f, 0.0f, 0.0f));
    mudbox::Mesh* mesh = hostapp::createCube(*scene(), 2.0f, true);
    Geometry* result = hostapp::addObject(*scene(), QStringLiteral("Result"), mesh);
    scene()->RemoveGeometry(result);

    DynaGeo op;
    op.addToScene(result, Vector(1.0f, 2.0f, 3.0f), source, true);
    EXPECT_EQ(op.sourceGeometryA, source);
    EXPECT_EQ(op.sourceGeometryB, nullptr);
    EXPECT_EQ(op.sourceCenterA, Vector(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(op.sourceCenterB, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(op.execState, 1);
    EXPECT_EQ(result->Transformation()->Position(), Vector(1.0f, 2.0f, 3.0f));

    mudbox::Stream stream;
    op.Serialize(stream);
    stream.BeginLoading();
    DynaGeo copy;
    copy.sourceGeometryB = source;  // overwritten by the record's null reference
    copy.Serialize(stream);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(copy.targetGeometry, result);
    EXPECT_EQ(copy.sourceGeometryA, source);
    EXPECT_EQ(copy.sourceGeometryB, nullptr);
    EXPECT_EQ(copy.sourceCenterA, op.sourceCenterA);
    EXPECT_EQ(copy.sourceCenterB, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy.targetCenter, Vector(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(copy.replaceSources);
    EXPECT_EQ(copy.execState, 1);
}

// ---------------------------------------------------------------------------------------
// Sources that were hidden or locked before

namespace {

struct SourceState {
    bool visible;
    bool locked;
};

class DynaGeoSourceStateTest : public DynaGeoTest {
protected:
    Geometry* addCube(const QString& name, Vector position, SourceState state) {
        Geometry* cube = hostapp::addObject(*scene(), name, hostapp::createCube(*scene(), 10.0f, true));
        cube->Transformation()->SetPosition(position);
        cube->SetVisible(state.visible);
        cube->SetLocked(state.locked);
        return cube;
    }

    // Splits the active object with a view curve over its left half, seen from +Z.
    void splitLeftHalf(const Geometry& object) {
        mudbox::Camera* camera = scene()->ActiveCamera();
        camera->LookAt(Vector(0, 0, 100), Vector(0, 0, 0));
        camera->SetOrthographic(true);
        const Vector at = object.Transformation()->Position();
        mudbox::MudboxCurve* curve = scene()->CreateCurve(1);
        for (const auto& [x, y] : {std::pair{-8.0f, -8.0f}, {0.0f, -8.0f}, {0.0f, 8.0f}, {-8.0f, 8.0f}}) {
            const Vector seen = camera->WorldToScreen(at + Vector(x, y, 0));
            curve->AddPoint(Vector(seen.x * camera->AspectRatio(), seen.y, 0));
        }
        scene()->SetSelectedCurves({curve});
        widget<QCheckBox>("chk_zuvaroz_split")->setChecked(true);
        click("btn_zuvaroz");
    }

    static void expectState(const Geometry* source, SourceState state, const char* when) {
        EXPECT_EQ(source->IsVisible(), state.visible) << source->Name().toStdString() << " " << when;
        EXPECT_EQ(source->IsLocked(), state.locked) << source->Name().toStdString() << " " << when;
    }
};

}  // namespace

// Without replace, undo gives every source back the shown and locked state it had before,
// not simply shown and unlocked; the kernel's copies, made from the records, do the same
// through undo, redo and undo again. A split's first undo leaves the source hidden and
// locked, as the split's first part (still in the scene) left it.
TEST_F(DynaGeoSourceStateTest, UndoRestoresHowEachSourceWasShownAndLocked) {
    const SourceState applied{false, true};
    const std::pair<const char*, SourceState> states[] = {
        {"hidden", {false, false}}, {"locked", {true, true}}, {"hidden and locked", {false, true}}};
    const char* actions[] = {"DoviDuvi", "VuviVodu", "split"};
    setReplace(false);
    for (const auto& [stateName, state] : states) {
        for (const char* action : actions) {
            SCOPED_TRACE(std::string(action) + " of a source that was " + stateName);
            while (scene()->GeometryCount() > 0) scene()->RemoveGeometry(scene()->Geometry(0));
            kernel()->ClearHistory();
            kernel()->Interface()->ClearMessageLog();

            // Operand B starts in the opposite state, so the two are not confused.
            const SourceState other{!state.visible, !state.locked};
            Geometry* a = addCube(QStringLiteral("A"), Vector(0, 0, 0), state);
            Geometry* b = nullptr;
            const std::string name = action;
            if (name == "VuviVodu") {
                b = addCube(QStringLiteral("B"), Vector(4, 3, 2), other);
                scene()->SetActiveGeometry(a);  // as the user left it; undo gives it back
                pick(a, b);
                click("btn_bool_union");
            } else {
                scene()->SetActiveGeometry(a);
                if (name == "split")
                    splitLeftHalf(*a);
                else
                    click("btn_doviduvi");
            }
            ASSERT_EQ(messageTexts(), QStringList());
            const int operations = name == "split" ? 2 : 1;
            ASSERT_EQ(kernel()->UndoCount(), operations);
            const QStringList done = sceneNames();

            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round == 0 ? "first undo" : "undo after redo");
                expectState(a, applied, "applied");
                if (b) expectState(b, applied, "applied");
                if (operations == 2) {
                    ASSERT_TRUE(kernel()->Undo());
                    EXPECT_EQ(sceneNames(), QStringList({"A", "A-zuvaroz_splitA"}));
                    expectState(a, applied, "after undoing the second part");
                }
                ASSERT_TRUE(kernel()->Undo());
                EXPECT_EQ(sceneNames(), b ? QStringList({"A", "B"}) : QStringList("A"));
                EXPECT_EQ(scene()->ActiveGeometry(), a);
                expectState(a, state, "undone");
                if (b) expectState(b, other, "undone");

                for (int k = 0; k < operations; ++k) ASSERT_TRUE(kernel()->Redo());
                EXPECT_EQ(sceneNames(), done);
            }
        }
    }
}
