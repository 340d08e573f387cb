// The Mesh Extract window, driven through its widgets as a user would.
#include "plugin_windows.h"

#include "meshextract.h"
#include "primitives.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using mudbox::Geometry;
using mudbox::Mesh;
using mudbox::Vector;

namespace {

// Fixture for the Mesh Extract window, parameterised by the window class, the function that opens
// it and its static instance pointer; tests read child widgets by object name and press buttons
// through click.
class MeshExtractWindow : public ToolWindowTest<MeshExtract, showMeshExtract, MeshExtract::sMeshExtract> {
protected:
    QDoubleSpinBox* thickness() { return widget<QDoubleSpinBox>("dspin_thickness"); }
    void extract() { click("btn_extract"); }

    // A closed quad cube with its top face (+Y) selected.
    Geometry* addCubeWithTopSelected() {
        Mesh* cube = hostapp::createCube(*scene(), 2.0f, true);
        Geometry* object = hostapp::addObject(*scene(), "cube", cube);
        for (unsigned f = 0; f < cube->FaceCount(); ++f) {
            bool top = true;
            // A face counts as the top only if all four corners lie above 0.5; with the cube's
            // corners at ±1, each side face has two corners at -1 and fails.
            for (unsigned c = 0; c < 4; ++c) top = top && cube->VertexPosition(cube->FaceVertexIndex(f, c)).y > 0.5f;
            if (top) cube->SetFaceSelected(f);
        }
        // Exactly one face passes the test above, so every extraction in these tests starts from a
        // single selected face.
        EXPECT_EQ(cube->SelectedFaceCount(), 1u);
        return object;
    }
};

}  // namespace

TEST_F(MeshExtractWindow, FormHoldsTheThicknessAndTheButton) {
    EXPECT_EQ(window->windowTitle(), "Mesh Extract");
    EXPECT_EQ(widget<QGroupBox>("grp_settings")->title(), "Settings");
    EXPECT_EQ(widget<QLabel>("lbl_thickness")->text(), "Thickness:");
    EXPECT_EQ(widget<QPushButton>("btn_extract")->text(), "Extract");
    QDoubleSpinBox* spin = thickness();
    EXPECT_EQ(spin->decimals(), 3);
    EXPECT_EQ(spin->value(), 1.0);
    EXPECT_EQ(spin->singleStep(), 1.0);
    // The user cannot leave the range.
    spin->setValue(0.001);
    // Qt clamps values outside the range: 0.001 becomes the minimum of 0.01, and 250 becomes the
    // maximum of 100.
    EXPECT_EQ(spin->value(), 0.01);
    spin->setValue(250.0);
    EXPECT_EQ(spin->value(), 100.0);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 100.0);
}

TEST_F(MeshExtractWindow, NothingSelectedShowsTheMessageAndLeavesTheScene) {
    hostapp::addObject(*scene(), "cube", hostapp::createCube(*scene(), 2.0f, true));
    // The count is taken before the click so that any object created but not added to the scene
    // would still show up.
    const int owned = scene()->OwnedObjectCount();
    extract();
    EXPECT_EQ(messageTexts(), QStringList{"Please select some faces to extract."});
    EXPECT_EQ(scene()->GeometryCount(), 1u);
    EXPECT_EQ(scene()->OwnedObjectCount(), owned);
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

TEST_F(MeshExtractWindow, ExtractAddsAThickenedShellNamedExtractedMesh) {
    Geometry* cube = addCubeWithTopSelected();
    // Raising the cube by 10 moves its top face from local y = 1 to world y = 11, so the result
    // must be in world space.
    cube->Transformation()->SetPosition(Vector(0, 10, 0));
    thickness()->setValue(0.25);
    extract();
    EXPECT_TRUE(messageTexts().isEmpty());
    ASSERT_EQ(scene()->GeometryCount(), 2u);
    Geometry* result = scene()->Geometry(1);
    EXPECT_EQ(result->Name(), "ExtractedMesh");
    EXPECT_EQ(scene()->ActiveGeometry(), result);
    const Mesh* shell = result->ActiveLevel();
    ASSERT_NE(shell, nullptr);
    // One quad thickened into a box gives 4 top and 4 base vertices, and 6 faces.
    EXPECT_EQ(shell->VertexCount(), 8u);
    EXPECT_EQ(shell->FaceCount(), 6u);
    // The top face at world height 11, pushed up by the thickness; the base stays on it.
    for (unsigned v = 0; v < 4; ++v) EXPECT_NEAR(shell->VertexPosition(v).y, 11.25f, 1e-5f);
    // The base vertices are compared exactly, since they sit on the selected face at y = 11.
    for (unsigned v = 4; v < 8; ++v) EXPECT_EQ(shell->VertexPosition(v).y, 11.0f);
    EXPECT_EQ(kernel()->UndoNames(), QStringList{"ExtractedGeo"});
}

TEST_F(MeshExtractWindow, EveryClickAddsAnotherExtractedMesh) {
    addCubeWithTopSelected();
    extract();
    extract();
    // Each click adds one geometry, so the cube plus two results makes three.
    ASSERT_EQ(scene()->GeometryCount(), 3u);
    EXPECT_EQ(scene()->Geometry(1)->Name(), "ExtractedMesh");
    EXPECT_EQ(scene()->Geometry(2)->Name(), "ExtractedMesh");
    EXPECT_NE(scene()->Geometry(1), scene()->Geometry(2));
    // The second copy is of the same faces: the first result has no selected face.
    EXPECT_EQ(scene()->Geometry(2)->ActiveLevel()->VertexCount(), 8u);
}

TEST_F(MeshExtractWindow, ClosedWindowComesBackWithTheDefaultThickness) {
    thickness()->setValue(7.5);
    window->close();
    // Deferred deletions run here, so the window is destroyed and its static pointer is cleared
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MeshExtract::sMeshExtract, nullptr);
    open();
    ASSERT_NE(window, nullptr);
    // The reopened window is a new instance, so it shows the default of 1.0 and not the 7.5
    // entered before closing.
    EXPECT_EQ(thickness()->value(), 1.0);
}
