// The Object Align operation: which coordinates it moves, how the host's copy of it undoes
// and redoes the move, and its record.
#include "host_fixture.h"

#include "alignedgeo.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using mudbox::Geometry;
using mudbox::Stream;
using mudbox::Vector;

namespace {

std::vector<int> idsOf(const mudbox::Store<int>& ids) { return std::vector<int>(ids.begin(), ids.end()); }
std::vector<Vector> positionsOf(const mudbox::Store<Vector>& positions) {
    return std::vector<Vector>(positions.begin(), positions.end());
}

class AlignedGeoTest : public HostTest {
protected:
    // Objects need no mesh to be moved: a named geometry standing at a position.
    Geometry* object(const char* name, const Vector& position) {
        Geometry* g = addGeometry(name, nullptr);
        g->Transformation()->SetPosition(position);
        return g;
    }
    static Vector position(const Geometry* g) { return g->Transformation()->Position(); }

    // Fills and commits one operation for these objects, as the window does.
    void align(const std::vector<Geometry*>& objects, const Vector& target, AlignType type) {
        mudbox::Store<int> ids;
        for (Geometry* g : objects) ids.Add(g->ID());
        AlignedGeo op;
        op.alignToTarget(std::move(ids), target, type);
    }
};

// Coordinates that sums or round trips through text would not give back exactly.
const Vector kStart(0.1f, -7.3e-5f, 123456.7f);
const Vector kTarget(-3.3f, 2.0e-7f, 0.7f);

struct AxesCase {
    const char* name;
    AlignType type;
    Vector aligned;  // where kStart goes when aligned to kTarget
};

class AlignedGeoAxes : public AlignedGeoTest, public ::testing::WithParamInterface<AxesCase> {};

// The host keeps its own copy of each committed operation, filled from the record: the
// move, its undo and its redo all set the chosen coordinates only, and undo puts back the
// exact recorded position.
TEST_P(AlignedGeoAxes, MovesOnlyTheChosenCoordinatesThroughCommitUndoAndRedo) {
    const AxesCase& c = GetParam();
    Geometry* g = object("g", kStart);
    Geometry* bystander = object("bystander", Vector(4, 5, 6));
    align({g}, kTarget, c.type);
    EXPECT_EQ(position(g), c.aligned);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(kernel()->Undo());
        EXPECT_EQ(position(g), kStart);
        ASSERT_TRUE(kernel()->Redo());
        EXPECT_EQ(position(g), c.aligned);
    }
    EXPECT_EQ(position(bystander), Vector(4, 5, 6));
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, AlignedGeoAxes,
    ::testing::Values(AxesCase{"X", AlignX, Vector(kTarget.x, kStart.y, kStart.z)},
                      AxesCase{"Y", AlignY, Vector(kStart.x, kTarget.y, kStart.z)},
                      AxesCase{"Z", AlignZ, Vector(kStart.x, kStart.y, kTarget.z)},
                      AxesCase{"XYZ", AlignXYZ, kTarget},
                      // Any other value acts as all three axes.
                      AxesCase{"Seven", static_cast<AlignType>(7), kTarget},
                      AxesCase{"MinusOne", static_cast<AlignType>(-1), kTarget}),
    [](const ::testing::TestParamInfo<AxesCase>& info) { return std::string(info.param.name); });

TEST_F(AlignedGeoTest, UndoRestoresEachObjectAndSkipsOneThatLeftTheScene) {
    Geometry* a = object("a", Vector(1, 2, 3));
    Geometry* b = object("b", Vector(-4, 0.25f, 9));
    Geometry* c = object("c", Vector(7, 7, 7));
    align({a, b, c}, Vector(0, 0, 0), AlignXYZ);
    for (Geometry* g : {a, b, c}) EXPECT_EQ(position(g), Vector(0, 0, 0));

    // b leaves the scene and is placed by hand: undo passes it over and puts the others back.
    scene()->RemoveGeometry(b);
    b->Transformation()->SetPosition(Vector(5, 5, 5));
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(a), Vector(1, 2, 3));
    EXPECT_EQ(position(b), Vector(5, 5, 5));
    EXPECT_EQ(position(c), Vector(7, 7, 7));

    // Back in the scene, it is found again by its ID.
    scene()->AddGeometry(b, 0);
    ASSERT_TRUE(kernel()->Redo());
    for (Geometry* g : {a, b, c}) EXPECT_EQ(position(g), Vector(0, 0, 0));
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(b), Vector(-4, 0.25f, 9));
}

// Objects are found by node ID however many the scene holds and in whatever order the
// IDs come: each gets its own recorded position back.
TEST_F(AlignedGeoTest, EveryObjectOfALargeSceneKeepsItsOwnPosition) {
    std::vector<Geometry*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(object("g", Vector(static_cast<float>(i), static_cast<float>(-i), 0.5f * static_cast<float>(i))));
    std::vector<Geometry*> chosen(objects.begin(), objects.begin() + 200);
    std::shuffle(chosen.begin(), chosen.end(), std::mt19937(7));
    align(chosen, Vector(-1, -1, -1), AlignY);
    for (int i = 0; i < 300; ++i) {
        const float f = static_cast<float>(i);
        EXPECT_EQ(position(objects[i]), Vector(f, i < 200 ? -1.0f : -f, 0.5f * f)) << i;
    }
    ASSERT_TRUE(kernel()->Undo());
    for (int i = 0; i < 300; ++i) {
        const float f = static_cast<float>(i);
        EXPECT_EQ(position(objects[i]), Vector(f, -f, 0.5f * f)) << i;
    }
}

// A record read back gives the same IDs, positions, target, axes and state; each host
// array is followed by its bookkeeping note.
TEST_F(AlignedGeoTest, RecordReadsBackIntoAFreshInstance) {
    AlignedGeo written;
    for (int id : {12, -3, 40}) written.geometryIds.Add(id);
    for (const Vector& p : {kStart, Vector(1, 2, 3), kTarget}) written.previousPositions.Add(p);
    written.targetPosition = kTarget;
    written.alignType = AlignX;
    written.execState = 1;

    Stream stream(Stream::modeStore);
    written.Serialize(stream);
    // Two arrays of count and elements, three floats of target, the axes, then the state.
    EXPECT_EQ(stream.Data().size(), 4 + 3 * 4 + 4 + 3 * 12 + 3 * 4 + 4 + 4);
    int state = 0, type = -1;
    std::memcpy(&state, stream.Data().constData() + stream.Data().size() - 4, 4);
    std::memcpy(&type, stream.Data().constData() + stream.Data().size() - 8, 4);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(type, AlignX);
    ASSERT_EQ(stream.RecordedBlocks().size(), 2u);
    EXPECT_EQ(stream.RecordedBlocks()[0].elementSize, 4u);
    EXPECT_EQ(stream.RecordedBlocks()[0].name, QString::fromLatin1(written.geometryIds.Name()));
    EXPECT_EQ(stream.RecordedBlocks()[0].size, written.geometryIds.Size());
    EXPECT_EQ(stream.RecordedBlocks()[1].elementSize, 12u);
    EXPECT_EQ(stream.RecordedBlocks()[1].size, written.previousPositions.Size());

    stream.BeginLoading();
    auto* read = mudbox::node_cast<AlignedGeo>(AlignedGeo::CreateInstances(1));
    ASSERT_NE(read, nullptr);
    read->Serialize(stream);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(idsOf(read->geometryIds), idsOf(written.geometryIds));
    EXPECT_EQ(positionsOf(read->previousPositions), positionsOf(written.previousPositions));
    EXPECT_EQ(read->targetPosition, kTarget);
    EXPECT_EQ(read->alignType, AlignX);
    EXPECT_EQ(read->execState, 1);
    delete read;
}

TEST_F(AlignedGeoTest, EmptyRecordHoldsZeroCountsAndReadsBackAsEmptyLists) {
    AlignedGeo empty;
    Stream stream(Stream::modeStore);
    empty.Serialize(stream);
    const unsigned int zero = 0;
    const int xyz = AlignXYZ, never = 0;
    const float origin = 0.0f;
    QByteArray expected;
    expected.append(reinterpret_cast<const char*>(&zero), 4).append(reinterpret_cast<const char*>(&zero), 4);
    for (int i = 0; i < 3; ++i) expected.append(reinterpret_cast<const char*>(&origin), 4);
    expected.append(reinterpret_cast<const char*>(&xyz), 4).append(reinterpret_cast<const char*>(&never), 4);
    EXPECT_EQ(stream.Data().toHex(), expected.toHex());
    EXPECT_EQ(stream.RecordedBlocks().size(), 2u);

    // Read over an instance that held lists: they come back empty.
    AlignedGeo read;
    read.geometryIds.Add(5);
    read.previousPositions.Add(Vector(1, 1, 1));
    read.execState = 2;
    stream.BeginLoading();
    read.Serialize(stream);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_TRUE(read.geometryIds.IsEmpty());
    EXPECT_TRUE(read.previousPositions.IsEmpty());
    EXPECT_EQ(read.execState, 0);
}

// A record with fewer positions than IDs: the objects of the unpaired IDs stay where they are.
TEST_F(AlignedGeoTest, IdWithoutARecordedPositionLeavesItsObjectInPlace) {
    Geometry* a = object("a", Vector(1, 1, 1));
    Geometry* b = object("b", Vector(2, 2, 2));
    AlignedGeo op;
    op.geometryIds.Add(a->ID());
    op.geometryIds.Add(b->ID());
    op.previousPositions.Add(Vector(1, 1, 1));
    op.targetPosition = Vector(9, 9, 9);
    ASSERT_TRUE(op.ExecuteAndInvert());
    EXPECT_EQ(position(a), Vector(9, 9, 9));
    EXPECT_EQ(position(b), Vector(2, 2, 2));
    ASSERT_TRUE(op.ExecuteAndInvert());
    EXPECT_EQ(position(a), Vector(1, 1, 1));
    EXPECT_EQ(position(b), Vector(2, 2, 2));
}

}  // namespace
