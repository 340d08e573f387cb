// The operation through which Mesh Extract's shell enters the scene: apply, revert and record.
#include "host_fixture.h"

#include "extractedgeo.h"
#include "meshextract.h"
#include "primitives.h"

#include <QPushButton>
#include <QTest>

#include <cstring>

using mudbox::Geometry;
using mudbox::Mesh;
using mudbox::Stream;
using mudbox::Vector;

namespace {

// Fixture on HostTest's scene and kernel whose helpers drive the Mesh Extract window itself, so
// the results tested below are what the extract button makes.
class ExtractedGeoTest : public HostTest {
protected:
    // Extracts the first two faces of a moved quad sphere through the window; returns the new geometry.
    Geometry* extractFromSphere() {
        // A quad sphere of radius 2 is added to the scene under the name "sphere".
        Mesh* sphere = hostapp::createSphere(*scene(), 2.0f, 8, true);
        Geometry* source = hostapp::addObject(*scene(), "sphere", sphere);
        // The source is moved off the origin, so a pivot worked out in local rather than world
        // coordinates would miss the mean checked in the first test.
        source->Transformation()->SetPosition(Vector(3, -1, 2));
        // Faces 0 and 1 are selected so that the extraction has something to take.
        sphere->SetFaceSelected(0);
        sphere->SetFaceSelected(1);
        showMeshExtract();
        // The button is looked up by its object name; if that name changes, findChild gives null
        // and the click cannot reach the window.
        QTest::mouseClick(MeshExtract::sMeshExtract->findChild<QPushButton*>("btn_extract"), Qt::LeftButton);
        EXPECT_EQ(scene()->GeometryCount(), 2u);
        // Gives nullptr rather than indexing a geometry that is not there, so each caller's
        // ASSERT_NE stops the test.
        return scene()->GeometryCount() == 2 ? scene()->Geometry(1) : nullptr;
    }

    // The record of a geometry reference alone, as the host writes it.
    static QByteArray referenceRecord(const Geometry* geometry) {
        // A fresh stream holds nothing but this one reference, so its bytes are exactly the prefix
        // the operation's record must begin with.
        Stream stream;
        stream.WriteNodeReference(geometry);
        return stream.Data();
    }
};

}  // namespace

TEST_F(ExtractedGeoTest, ApplyAddsWithPivotAtTheCentreRevertRemovesReapplyRestores) {
    Geometry* result = extractFromSphere();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(scene()->ActiveGeometry(), result);
    // The pivot is compared with the plain mean of the result's world-space vertex positions.
    const std::vector<Vector> world = hostapp::worldPositions(*result);
    Vector mean;
    for (const Vector& p : world) mean += p;
    mean = mean / static_cast<float>(world.size());
    const Vector pivot = result->Transformation()->Pivot();
    EXPECT_NEAR(pivot.x, mean.x, 1e-5f);
    EXPECT_NEAR(pivot.y, mean.y, 1e-5f);
    EXPECT_NEAR(pivot.z, mean.z, 1e-5f);

    // Counts are taken just before the undo, so the +1 checks show that the undo itself redraws
    // once and refreshes once.
    const int redraws = kernel()->ViewPort()->RedrawCount();
    const int refreshes = kernel()->Interface()->RefreshCount();
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_FALSE(scene()->Contains(result));
    EXPECT_NE(scene()->ActiveGeometry(), result);
    EXPECT_EQ(kernel()->ViewPort()->RedrawCount(), redraws + 1);
    EXPECT_EQ(kernel()->Interface()->RefreshCount(), refreshes + 1);

    // Redo brings back the very same Geometry object at index 1, not a new one, and makes it
    // active again.
    ASSERT_TRUE(kernel()->Redo());
    EXPECT_EQ(scene()->GeometryCount(), 2u);
    EXPECT_EQ(scene()->Geometry(1), result);
    EXPECT_EQ(scene()->ActiveGeometry(), result);
    EXPECT_EQ(result->Name(), "ExtractedMesh");
}

// A null target is turned down with a single message, and the operation's fields and the undo
// history stay as they were.
TEST_F(ExtractedGeoTest, MissingGeometryIsRefusedOnce) {
    Geometry* other = hostapp::addObject(*scene(), "cube", hostapp::createCube(*scene(), 1.0f, true));
    ExtractedGeo op;
    op.targetGeometry = other;
    // State 2 is set beforehand so the check below can tell that the refused call left it alone.
    op.execState = 2;
    op.addToScene(nullptr);
    EXPECT_EQ(messageTexts(), QStringList{"A target geometry must be provided."});
    EXPECT_EQ(op.targetGeometry, other);
    EXPECT_EQ(op.execState, 2);
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

TEST_F(ExtractedGeoTest, RecordIsTheReferenceThenFourBytesOfState) {
    Geometry* result = extractFromSphere();
    ASSERT_NE(result, nullptr);
    ExtractedGeo op;
    op.targetGeometry = result;
    op.execState = 1;
    Stream out;
    op.Serialize(out);
    const QByteArray reference = referenceRecord(result);
    // The record is the node reference followed by the 4-byte state, with nothing else: its size
    // must be the reference's size plus 4.
    ASSERT_EQ(out.Data().size(), reference.size() + 4);
    EXPECT_TRUE(out.Data().startsWith(reference));
    int state = 0;
    // The state is read back in host byte order, the same order Write used.
    std::memcpy(&state, out.Data().constData() + reference.size(), 4);
    EXPECT_EQ(state, 1);

    ExtractedGeo back;
    // A stream built from existing bytes is read from, so this Serialize loads the fields.
    Stream in(out.Data());
    back.Serialize(in);
    EXPECT_EQ(back.targetGeometry, result);
    EXPECT_EQ(back.execState, 1);
    // No read failed and every byte was consumed, which shows loading reads exactly the fields
    // that storing wrote.
    EXPECT_FALSE(in.Failed());
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(ExtractedGeoTest, ReferenceToNothingOrToANonGeometryReadsAsNull) {
    Mesh* mesh = hostapp::createCube(*scene(), 1.0f, true);
    // Null, and a mesh, which is a node but not a geometry, must each load as a null target.
    for (const mudbox::Node* node : {static_cast<const mudbox::Node*>(nullptr), static_cast<const mudbox::Node*>(mesh)}) {
        Stream out;
        out.WriteNodeReference(node);
        const int state = 2;
        // The 4-byte state is appended by hand, in the layout the operation writes.
        out.Write(&state, 4);
        ExtractedGeo back;
        Stream in(out.Data());
        back.Serialize(in);
        EXPECT_EQ(back.targetGeometry, nullptr);
        EXPECT_EQ(back.execState, 2);

        // Applying such a record changes nothing in the scene and still redraws.
        const unsigned count = scene()->GeometryCount();
        const int redraws = kernel()->ViewPort()->RedrawCount();
        // Running the loaded operation from state 2 still returns true and moves it to state 1,
        // even with no target to add.
        EXPECT_TRUE(back.ExecuteAndInvert());
        EXPECT_EQ(back.execState, 1);
        EXPECT_EQ(scene()->GeometryCount(), count);
        EXPECT_EQ(kernel()->ViewPort()->RedrawCount(), redraws + 1);
    }
}
