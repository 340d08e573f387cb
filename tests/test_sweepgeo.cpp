// The operation through which a sweep enters the scene, exercised through "Sweep Curve":
// applying, reverting through the kernel's undo and redo, and its record.
#include "test_curvesweep_fixture.h"

#include "meshutils.h"
#include "sweepgeo.h"

using mudbox::Geometry;
using mudbox::Vector;

namespace {

// The mean world position of the geometry's vertices, as a user would measure it.
Vector vertexCentre(const Geometry& geometry) {
    // Only the active level's vertices are averaged; any other level of the geometry is ignored.
    const mudbox::Mesh& mesh = *geometry.ActiveLevel();
    // The sums are kept in double and narrowed to float only after dividing, so rounding in a long
    // sum does not shift the centre; each vertex weighs the same, so the four corners of the quad
    // made below average to (0.5, 0.5, 0) before its transformation.
    double x = 0, y = 0, z = 0;
    for (unsigned v = 0; v < mesh.VertexCount(); ++v) {
        const Vector p = geometry.Transformation()->LocalToWorld(mesh.VertexPosition(v));
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = mesh.VertexCount();
    return Vector(float(x / n), float(y / n), float(z / n));
}

// Allows 1e-4 per component, because the pivot and the recomputed centre may differ by float
// rounding.
void expectNear(const Vector& a, const Vector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class SweepGeoTest : public CurveSweepTest {
protected:
    // A sweep along a bent curve, beside an object that was active before.
    Geometry* sweepBesideAnObject() {
        other = addGeometry(QStringLiteral("other"), makeMesh(mudbox::Topology::typeQuadric,
                                                              {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)},
                                                              {0, 1, 2, 3}));
        // Makes another object active first, so the checks below can show that the sweep takes the
        // active slot from it.
        scene()->SetActiveGeometry(other);
        meshCurve({Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 6)});
        return sweep();
    }
    Geometry* other = nullptr;
};

TEST_F(SweepGeoTest, SweepIsAppliedOnceAndUndoneAndRedoneByTheKernel) {
    Geometry* swept = sweepBesideAnObject();
    ASSERT_NE(swept, nullptr);
    EXPECT_EQ(kernel()->UndoNames(), QStringList{QStringLiteral("SweepGeo")});
    EXPECT_TRUE(scene()->Contains(swept));
    EXPECT_EQ(scene()->ActiveGeometry(), swept);
    // The pivot is kept so it can be compared exactly after redo: redo must restore it as it was.
    const Vector pivot = swept->Transformation()->Pivot();
    expectNear(pivot, vertexCentre(*swept));
    EXPECT_NE(pivot, Vector());

    // Undo takes the swept geometry out of the scene without destroying it: the same pointer is
    // checked again after redo.
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_FALSE(scene()->Contains(swept));
    EXPECT_TRUE(scene()->Contains(other));
    EXPECT_NE(scene()->ActiveGeometry(), swept);

    ASSERT_TRUE(kernel()->Redo());
    EXPECT_TRUE(scene()->Contains(swept));
    EXPECT_EQ(scene()->ActiveGeometry(), swept);
    EXPECT_EQ(swept->Transformation()->Pivot(), pivot);
    // Two objects, the quad and the sweep: redo must not add a second copy.
    EXPECT_EQ(scene()->GeometryCount(), 2u);
}

TEST_F(SweepGeoTest, RecordOfASweepIsItsGeometryReferenceAndItsState) {
    Geometry* swept = sweepBesideAnObject();
    ASSERT_NE(swept, nullptr);
    SweepGeo written;
    written.targetGeometry = swept;
    written.execState = 1;
    mudbox::Stream out(mudbox::Stream::modeStore);
    written.Serialize(out);

    // The expected record is built by hand: the node reference, then the state as 4 raw bytes.
    mudbox::Stream expected(mudbox::Stream::modeStore);
    expected.WriteNodeReference(swept);
    const int state = 1;
    expected.Write(&state, 4);
    EXPECT_EQ(out.Data(), expected.Data());

    SweepGeo read;
    // A stream built from stored data reads, so the same Serialize call restores the fields.
    mudbox::Stream in(out.Data());
    read.Serialize(in);
    EXPECT_EQ(read.targetGeometry, swept);
    EXPECT_EQ(read.execState, 1);
    // At the end, so the record holds nothing past the reference and the state.
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(SweepGeoTest, AMissingGeometryIsRefusedWithItsMessage) {
    SweepGeo operation;
    // A null target must leave state 0, the target null and no undo entry, with only the message
    // shown.
    operation.addToScene(nullptr);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("A target geometry must be provided.")});
    EXPECT_EQ(operation.execState, 0);
    EXPECT_EQ(operation.targetGeometry, nullptr);
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

}  // namespace
