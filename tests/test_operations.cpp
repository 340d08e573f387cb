// The frame the four operation classes share: registration, factory, the switch between
// applying and reverting, the commit through the kernel and the records; then the few
// behaviours of single classes that rest on that frame.
#include "host_fixture.h"

#include "alignedgeo.h"
#include "dynageo.h"
#include "extractedgeo.h"
#include "meshutils.h"
#include "sweepgeo.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <vector>

using mudbox::Geometry;
using mudbox::Node;
using mudbox::Stream;
using mudbox::Vector;

namespace {

// A record written by hand, field by field, as a host stream holds it.
struct RecordWriter {
    // Every field is appended to this store-mode stream in call order.
    Stream stream{Stream::modeStore};
    RecordWriter& reference(const Node* node) {
        stream.WriteNodeReference(node);
        return *this;
    }
    template <typename T>
    RecordWriter& value(const T& v) {
        // Copies the raw bytes of v, sizeof(T) of them, so each field takes the width of its C++
        // type; flags are cast to unsigned char below so that each takes one byte.
        stream.Write(&v, sizeof(T));
        return *this;
    }
    // Writes x, then y, then z, each as its own value.
    RecordWriter& vector(const Vector& v) { return value(v.x).value(v.y).value(v.z); }
};

// Every test works on a scene with one object, "source", standing at (7, 8, 9), and a
// finished geometry, "result", that is not in the scene yet. What an operation of each
// class does with them, and how a test recognises it, is told by its Case.
template <class Op>
struct Case;

// The operations that add one new geometry.
template <class Op>
struct SingleResultCase {
    // Only targetGeometry is set; the state stays 0, so the first ExecuteAndInvert applies the
    // operation.
    static void fill(Op& op, Geometry*, Geometry* result) { op.targetGeometry = result; }
    // Commits through addToScene, the same entry point the refusal below uses with a null
    // geometry.
    static void commit(Op& op, Geometry*, Geometry* result) { op.addToScene(result); }
    static void refuse(Op& op) { op.addToScene(nullptr); }
    static constexpr const char* kRefusal = "A target geometry must be provided.";
    // Applied means the result is in the scene and is the active geometry.
    static bool applied(mudbox::Scene* scene, Geometry*, Geometry* result) {
        return scene->Contains(result) && scene->ActiveGeometry() == result;
    }
    static bool reverted(mudbox::Scene* scene, Geometry*, Geometry* result) { return !scene->Contains(result); }
    // A fresh instance has state 0 and no target geometry.
    static bool isEmpty(const Op& op) { return op.execState == 0 && op.targetGeometry == nullptr; }
    static void fillForRecord(Op& op, Geometry*, Geometry* result) {
        op.targetGeometry = result;
        // State 2 is the reverted state: ExecuteAndInvert steps through 1, 2, 1, 2, as the frame
        // test below checks.
        op.execState = 2;
    }
    static void expectSameRecord(const Op& read, const Op& written) {
        EXPECT_EQ(read.targetGeometry, written.targetGeometry);
        EXPECT_EQ(read.execState, written.execState);
    }
    // reference: written in place of every geometry reference when not null.
    static QByteArray expectedRecord(const Op& op, const Node* reference = nullptr) {
        RecordWriter w;
        // The record is one node reference followed by execState, written at the width of its
        // type.
        w.reference(reference ? reference : op.targetGeometry).value(op.execState);
        return w.stream.Data();
    }
    static void dropReferences(Op& op) { op.targetGeometry = nullptr; }
    static bool referencesAreNull(const Op& op) { return op.targetGeometry == nullptr; }
};

// ExtractedGeo and SweepGeo share every check and differ only in the registered name.
template <>
struct Case<ExtractedGeo> : SingleResultCase<ExtractedGeo> {
    static constexpr const char* kName = "ExtractedGeo";
};

template <>
struct Case<SweepGeo> : SingleResultCase<SweepGeo> {
    static constexpr const char* kName = "SweepGeo";
};

// A RaziVadov result that hides and locks its source.
template <>
struct Case<DynaGeo> {
    static constexpr const char* kName = "DynaGeo";
    static constexpr const char* kRefusal = "A target geometry must be provided.";
    // Fills the target, source A and the centre (1, 1, 1) that applied() expects the result to
    // stand at.
    static void fill(DynaGeo& op, Geometry* source, Geometry* result) {
        op.targetGeometry = result;
        op.sourceGeometryA = source;
        op.targetCenter = Vector(1, 1, 1);
    }
    static void commit(DynaGeo& op, Geometry* source, Geometry* result) {
        // The four-argument form with false, whose effect on the source is checked by applied()
        // and reverted() below.
        op.addToScene(result, Vector(1, 1, 1), source, false);
    }
    static void refuse(DynaGeo& op) { op.addToScene(nullptr, Vector(1, 1, 1), nullptr, false); }
    // Applied: the result is in the scene, active and at (1, 1, 1), and the source is hidden and
    // locked.
    static bool applied(mudbox::Scene* scene, Geometry* source, Geometry* result) {
        return scene->Contains(result) && scene->ActiveGeometry() == result &&
               result->Transformation()->Position() == Vector(1, 1, 1) && !source->IsVisible() && source->IsLocked();
    }
    // Reverted: the result is gone, and the source is shown, unlocked and active again, as SetUp
    // left it.
    static bool reverted(mudbox::Scene* scene, Geometry* source, Geometry* result) {
        return !scene->Contains(result) && source->IsVisible() && !source->IsLocked() &&
               scene->ActiveGeometry() == source;
    }
    // A fresh instance has both sources marked visible and unlocked, with every reference null and
    // every centre zero.
    static bool isEmpty(const DynaGeo& op) {
        return op.execState == 0 && !op.replaceSources && !op.targetGeometry && !op.sourceGeometryA &&
               !op.sourceGeometryB && op.targetCenter == Vector() && op.sourceCenterA == Vector() &&
               op.sourceCenterB == Vector() && op.sourceVisibleA && !op.sourceLockedA && op.sourceVisibleB &&
               !op.sourceLockedB;
    }
    // Uses distinct values, fractions among them, for each field, a null source B beside non-null
    // references, and mixed flags, so a field written in the wrong slot changes the bytes.
    static void fillForRecord(DynaGeo& op, Geometry* source, Geometry* result) {
        op.targetGeometry = result;
        op.targetCenter = Vector(1.5f, -2, 3);
        op.sourceGeometryA = source;
        op.sourceCenterA = Vector(4, 5, -6.25f);
        op.sourceGeometryB = nullptr;
        op.sourceCenterB = Vector(7, 8, 9);
        op.replaceSources = true;
        op.sourceVisibleA = false;
        op.sourceLockedA = true;
        op.sourceVisibleB = true;
        op.sourceLockedB = true;
        op.execState = 2;
    }
    static void expectSameRecord(const DynaGeo& read, const DynaGeo& written) {
        EXPECT_EQ(read.targetGeometry, written.targetGeometry);
        EXPECT_EQ(read.targetCenter, written.targetCenter);
        EXPECT_EQ(read.sourceGeometryA, written.sourceGeometryA);
        EXPECT_EQ(read.sourceCenterA, written.sourceCenterA);
        EXPECT_EQ(read.sourceGeometryB, written.sourceGeometryB);
        EXPECT_EQ(read.sourceCenterB, written.sourceCenterB);
        EXPECT_EQ(read.replaceSources, written.replaceSources);
        EXPECT_EQ(read.sourceVisibleA, written.sourceVisibleA);
        EXPECT_EQ(read.sourceLockedA, written.sourceLockedA);
        EXPECT_EQ(read.sourceVisibleB, written.sourceVisibleB);
        EXPECT_EQ(read.sourceLockedB, written.sourceLockedB);
        EXPECT_EQ(read.execState, written.execState);
    }
    static QByteArray expectedRecord(const DynaGeo& op, const Node* reference = nullptr) {
        // When reference is given it takes the place of all three references, the null source B
        // included.
        const auto ref = [reference](const Geometry* g) -> const Node* { return reference ? reference : g; };
        RecordWriter w;
        w.reference(ref(op.targetGeometry)).vector(op.targetCenter);
        w.reference(ref(op.sourceGeometryA)).vector(op.sourceCenterA);
        w.reference(ref(op.sourceGeometryB)).vector(op.sourceCenterB);
        // One byte per flag, 0 or 1.
        const auto flag = [](bool b) { return static_cast<unsigned char>(b ? 1 : 0); };
        w.value(flag(op.replaceSources));
        // The sources' shown and locked states come after the older fields, the state last.
        w.value(flag(op.sourceVisibleA)).value(flag(op.sourceLockedA));
        w.value(flag(op.sourceVisibleB)).value(flag(op.sourceLockedB));
        w.value(op.execState);
        return w.stream.Data();
    }
    static void dropReferences(DynaGeo& op) { op.targetGeometry = op.sourceGeometryA = op.sourceGeometryB = nullptr; }
    static bool referencesAreNull(const DynaGeo& op) {
        return !op.targetGeometry && !op.sourceGeometryA && !op.sourceGeometryB;
    }
};

// Object Align moving the source onto (1, 2, 3).
template <>
struct Case<AlignedGeo> {
    static constexpr const char* kName = "AlignedGeo";
    static constexpr const char* kRefusal = "A selected geometry must be provided.";
    static void fill(AlignedGeo& op, Geometry* source, Geometry*) {
        // Records the source's ID and its current position, (7, 8, 9), with (1, 2, 3) as the
        // target, so the first execution moves it to (1, 2, 3).
        op.geometryIds.Add(source->ID());
        op.previousPositions.Add(source->Transformation()->Position());
        op.targetPosition = Vector(1, 2, 3);
    }
    static void commit(AlignedGeo& op, Geometry* source, Geometry*) {
        mudbox::Store<int> ids;
        ids.Add(source->ID());
        // The ID store is moved in; AlignmentKeepsItsAxesThroughTheKernelsCopy checks that the
        // caller's store is left empty.
        op.alignToTarget(std::move(ids), Vector(1, 2, 3), AlignXYZ);
    }
    // An empty ID store is refused with kRefusal.
    static void refuse(AlignedGeo& op) { op.alignToTarget(mudbox::Store<int>(), Vector(1, 2, 3), AlignXYZ); }
    static bool applied(mudbox::Scene*, Geometry* source, Geometry*) {
        return source->Transformation()->Position() == Vector(1, 2, 3);
    }
    static bool reverted(mudbox::Scene*, Geometry* source, Geometry*) {
        return source->Transformation()->Position() == Vector(7, 8, 9);
    }
    // A fresh instance has empty stores and a zero target, and aligns on all three axes.
    static bool isEmpty(const AlignedGeo& op) {
        return op.execState == 0 && op.geometryIds.IsEmpty() && op.previousPositions.IsEmpty() &&
               op.targetPosition == Vector() && op.alignType == AlignXYZ;
    }
    // Three IDs, one of them -5, against two positions: the record keeps each store's own count
    // and does not require the counts to match.
    static void fillForRecord(AlignedGeo& op, Geometry* source, Geometry* result) {
        op.geometryIds.Add(source->ID());
        op.geometryIds.Add(result->ID());
        op.geometryIds.Add(-5);
        op.previousPositions.Add(Vector(7, 8, 9));
        op.previousPositions.Add(Vector(-1, 0.5f, 2));
        op.targetPosition = Vector(1, 2, 3);
        // AlignY differs from the default AlignXYZ, so the axis field is seen to be read back.
        op.alignType = AlignY;
        op.execState = 2;
    }
    static void expectSameRecord(const AlignedGeo& read, const AlignedGeo& written) {
        EXPECT_EQ(std::vector<int>(read.geometryIds.begin(), read.geometryIds.end()),
                  std::vector<int>(written.geometryIds.begin(), written.geometryIds.end()));
        // The counts are asserted first so that indexing below stays within both stores.
        ASSERT_EQ(read.previousPositions.ItemCount(), written.previousPositions.ItemCount());
        for (unsigned k = 0; k < read.previousPositions.ItemCount(); ++k)
            EXPECT_EQ(read.previousPositions[k], written.previousPositions[k]);
        EXPECT_EQ(read.targetPosition, written.targetPosition);
        EXPECT_EQ(read.alignType, written.alignType);
        EXPECT_EQ(read.execState, written.execState);
    }
    // Two host arrays (count, elements), the target as three floats, the axes, the state.
    static QByteArray expectedRecord(const AlignedGeo& op, const Node* = nullptr) {
        RecordWriter w;
        // Each count is written at the width of ItemCount()'s return type, followed by its
        // elements.
        w.value(op.geometryIds.ItemCount());
        for (int id : op.geometryIds) w.value(id);
        w.value(op.previousPositions.ItemCount());
        for (const Vector& p : op.previousPositions) w.vector(p);
        // The axis choice is written as an int, between the target and the state.
        w.vector(op.targetPosition).value(static_cast<int>(op.alignType)).value(op.execState);
        return w.stream.Data();
    }
    // Objects are recorded by node ID, never as references.
    static void dropReferences(AlignedGeo&) {}
    // True whatever is read, since AlignedGeo holds no node references.
    static bool referencesAreNull(const AlignedGeo&) { return true; }
};

template <class Op>
class OperationFrameTest : public HostTest {
protected:
    using C = Case<Op>;

    // source is a triangle in the scene at (7, 8, 9) and active. result has the same mesh but is
    // added with false, so it stays out of the scene until an operation adds it.
    void SetUp() override {
        HostTest::SetUp();
        const std::vector<Vector> triangle = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
        source = addGeometry("source", makeMesh(mudbox::Topology::typeTriangular, triangle, {0, 1, 2}));
        source->Transformation()->SetPosition(Vector(7, 8, 9));
        scene()->SetActiveGeometry(source);
        result = addGeometry("result", makeMesh(mudbox::Topology::typeTriangular, triangle, {0, 1, 2}), false);
    }

    // Both helpers pass the fixture's two objects to the Case checks of the class under test.
    bool applied() { return C::applied(scene(), source, result); }
    bool reverted() { return C::reverted(scene(), source, result); }
    int redraws() { return kernel()->ViewPort()->RedrawCount(); }
    int refreshes() { return kernel()->Interface()->RefreshCount(); }

    Geometry* source = nullptr;
    Geometry* result = nullptr;
};

using OperationClasses = ::testing::Types<DynaGeo, ExtractedGeo, SweepGeo, AlignedGeo>;
// Every TYPED_TEST below runs once for each of the four classes.
TYPED_TEST_SUITE(OperationFrameTest, OperationClasses);

// The descriptor is the class's own static one: the name and display name both equal kName, the
// parent is Operation, the factory is CreateInstances, version and flags are 0, and it can be
// found by name.
TYPED_TEST(OperationFrameTest, DescriptorIsRegisteredUnderTheClassName) {
    using Op = TypeParam;
    const QString name = QString::fromLatin1(Case<Op>::kName);
    const mudbox::ClassDesc* cls = Op::StaticClass();
    EXPECT_EQ(cls, &Op::s_cMyClass);
    EXPECT_EQ(cls->Name(), name);
    EXPECT_EQ(cls->DisplayName(), name);
    EXPECT_EQ(cls->Parent(), mudbox::Operation::StaticClass());
    EXPECT_EQ(cls->FactoryFunction(), &Op::CreateInstances);
    EXPECT_EQ(cls->Version(), 0);
    EXPECT_EQ(cls->Flags(), 0);
    EXPECT_EQ(mudbox::ClassDesc::Find(name), cls);

    Op op;
    EXPECT_EQ(op.RuntimeClass(), cls);
    EXPECT_TRUE(op.IsKindOf(mudbox::Operation::StaticClass()));
    // A default-constructed operation is empty.
    EXPECT_TRUE(Case<Op>::isEmpty(op));
}

TYPED_TEST(OperationFrameTest, FactoryMakesInitialisedEmptyInstances) {
    using Op = TypeParam;
    // A count of 0 and a count of 1 both give one live instance, registered under a nonzero ID and
    // empty.
    for (unsigned count : {0u, 1u}) {
        Node* node = Op::CreateInstances(count);
        Op* op = mudbox::node_cast<Op>(node);
        ASSERT_NE(op, nullptr) << count;
        EXPECT_NE(op->ID(), 0) << count;
        EXPECT_EQ(Node::ByID(op->ID()), op);
        EXPECT_TRUE(Case<Op>::isEmpty(*op));
        delete op;
    }

    // A count of 5 gives an array of Op, each element registered under its own ID.
    Op* ops = static_cast<Op*>(Op::CreateInstances(5));
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Node::ByID(ops[i].ID()), &ops[i]) << i;
        EXPECT_TRUE(Case<Op>::isEmpty(ops[i])) << i;
        ids.push_back(ops[i].ID());
    }
    // Sorting and then unique() finds any repeated ID; checking front() after the sort shows the
    // smallest ID is nonzero.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(ids.front(), 0);
    delete[] ops;  // the array is released as a whole
}

TYPED_TEST(OperationFrameTest, ExecutingAppliesRevertsAndAppliesAgainWithOneRedrawAndRefreshEach) {
    using Op = TypeParam;
    Op op;
    Case<Op>::fill(op, this->source, this->result);
    ASSERT_TRUE(this->reverted());

    // The view is redrawn after the change and the interface refreshed after the view.
    std::vector<std::string> events;
    // The listener records what the scene looked like at redraw time, which proves that each
    // redraw comes after the change and not before it.
    this->kernel()->ViewPort()->SetRedrawListener(
        [&] { events.push_back(this->applied() ? "redraw applied" : this->reverted() ? "redraw reverted" : "redraw ?"); });
    this->kernel()->Interface()->SetRefreshListener([&] { events.push_back("refresh"); });

    const struct {
        int state;
        bool applied;
    } steps[] = {{1, true}, {2, false}, {1, true}, {2, false}};
    // The counters start at zero in a fresh fixture, so after call n exactly n redraws and n
    // refreshes must be counted.
    int call = 0;
    for (const auto& step : steps) {
        ++call;
        EXPECT_TRUE(op.ExecuteAndInvert());
        EXPECT_EQ(op.execState, step.state) << "call " << call;
        EXPECT_EQ(this->applied(), step.applied) << "call " << call;
        EXPECT_EQ(this->reverted(), !step.applied) << "call " << call;
        EXPECT_EQ(this->redraws(), call);
        EXPECT_EQ(this->refreshes(), call);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"redraw applied", "refresh", "redraw reverted", "refresh",
                                                "redraw applied", "refresh", "redraw reverted", "refresh"}));
}

TYPED_TEST(OperationFrameTest, AnUnknownStateChangesNothingYetRedrawsAndRefreshes) {
    using Op = TypeParam;
    // States 7, -1 and 3 are neither 1 nor 2; each returns true, keeps its state and changes
    // nothing, yet still causes one redraw and one refresh.
    for (int state : {7, -1, 3}) {
        Op op;
        Case<Op>::fill(op, this->source, this->result);
        op.execState = state;
        const int redrawsBefore = this->redraws(), refreshesBefore = this->refreshes();
        EXPECT_TRUE(op.ExecuteAndInvert());
        EXPECT_EQ(op.execState, state);
        EXPECT_TRUE(this->reverted()) << state;
        EXPECT_EQ(this->redraws(), redrawsBefore + 1);
        EXPECT_EQ(this->refreshes(), refreshesBefore + 1);
    }
}

TYPED_TEST(OperationFrameTest, CommittedOperationOutlivesItsObjectAndTheKernelUndoesAndRedoesIt) {
    using Op = TypeParam;
    {
        // The operation is destroyed at the closing brace; the change stays and the kernel can
        // still undo it.
        Op op;
        Case<Op>::commit(op, this->source, this->result);
        EXPECT_EQ(op.execState, 1);
        EXPECT_TRUE(this->applied());
    }
    EXPECT_TRUE(this->applied());
    EXPECT_EQ(this->redraws(), 1);
    EXPECT_EQ(this->refreshes(), 1);
    EXPECT_TRUE(this->messageTexts().isEmpty());
    // The commit leaves exactly one undo step, named after the class.
    EXPECT_EQ(this->kernel()->UndoNames(), QStringList{QString::fromLatin1(Case<Op>::kName)});

    // Two rounds show that undo and redo can be repeated.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(this->kernel()->Undo());
        EXPECT_TRUE(this->reverted()) << round;
        ASSERT_TRUE(this->kernel()->Redo());
        EXPECT_TRUE(this->applied()) << round;
    }
}

TYPED_TEST(OperationFrameTest, RefusedEntryShowsItsMessageAndCommitsNothing) {
    using Op = TypeParam;
    Op op;
    // The refusal logs exactly one message of type 3 and leaves the operation empty, with no undo
    // step, no redraw and the scene unchanged.
    Case<Op>::refuse(op);
    ASSERT_EQ(this->kernel()->Interface()->MessageLog().size(), 1);
    const auto& message = this->kernel()->Interface()->MessageLog().first();
    EXPECT_EQ(message.type, 3);
    EXPECT_EQ(message.title, QStringLiteral("Quorvex Error"));
    EXPECT_EQ(message.text, QString::fromLatin1(Case<Op>::kRefusal));
    EXPECT_TRUE(Case<Op>::isEmpty(op));
    EXPECT_EQ(this->kernel()->UndoCount(), 0);
    EXPECT_EQ(this->redraws(), 0);
    EXPECT_TRUE(this->reverted());
}

TYPED_TEST(OperationFrameTest, RecordHoldsTheOwnFieldsInOrderWithTheStateLast) {
    using Op = TypeParam;
    Op written;
    // The node's name is not part of the record: it is not written, and it is still empty after
    // reading.
    written.SetName(QStringLiteral("not part of the record"));
    Case<Op>::fillForRecord(written, this->source, this->result);
    Stream stream(Stream::modeStore);
    written.Serialize(stream);
    // The bytes are compared as hex, so a mismatch prints bytes that can be read.
    EXPECT_EQ(stream.Data().toHex(), Case<Op>::expectedRecord(written).toHex());

    // The same stream is rewound for reading into a fresh instance from the factory.
    stream.BeginLoading();
    Op* read = mudbox::node_cast<Op>(Op::CreateInstances(1));
    read->Serialize(stream);
    // Reading must consume exactly the bytes that were written, without failing.
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.Failed());
    Case<Op>::expectSameRecord(*read, written);
    EXPECT_TRUE(read->Name().isEmpty());
    delete read;
}

TYPED_TEST(OperationFrameTest, ReferencesToNothingOrToOtherNodesReadBackAsNull) {
    using Op = TypeParam;
    std::vector<QByteArray> records;
    // Null references, written by the operation itself.
    Op nulls;
    // Fills every field, then nulls the references, so only the reference slots differ from the
    // full record.
    Case<Op>::fillForRecord(nulls, this->source, this->result);
    Case<Op>::dropReferences(nulls);
    Stream written(Stream::modeStore);
    nulls.Serialize(written);
    records.push_back(written.Data());
    // References to live nodes that are not geometries.
    Op others;
    Case<Op>::fillForRecord(others, this->source, this->result);
    // A camera, a transformation, a level and the scene itself: live nodes that are not
    // geometries.
    for (const Node* other : {static_cast<const Node*>(this->scene()->ActiveCamera()),
                              static_cast<const Node*>(this->source->Transformation()),
                              static_cast<const Node*>(this->source->ActiveLevel()),
                              static_cast<const Node*>(this->scene())}) {
        ASSERT_NE(other->ID(), 0);
        // Each record writes this node in every reference slot.
        records.push_back(Case<Op>::expectedRecord(others, other));
    }

    for (const QByteArray& record : records) {
        Stream stream(record);
        Op read;
        // fill sets references that are not null first, so the check below shows that Serialize
        // replaced them with null rather than leaving them.
        Case<Op>::fill(read, this->source, this->result);
        read.Serialize(stream);
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_FALSE(stream.Failed());
        EXPECT_TRUE(Case<Op>::referencesAreNull(read));
        // State 2 comes from fillForRecord and reads back unchanged.
        EXPECT_EQ(read.execState, 2);
    }
}

// ---------------------------------------------------------------------------------------
// Behaviours of single classes that rest on the frame

class OperationTest : public HostTest {
protected:
    // A triangle object whose local vertices average to (1, 1, 0).
    Geometry* object(const char* name, const Vector& position, bool inScene = true) {
        // The triangle's vertices (0, 0, 0), (3, 0, 0) and (0, 3, 0) average to (1, 1, 0); with
        // inScene false the object is built but kept out of the scene.
        Geometry* g = addGeometry(name,
                                  makeMesh(mudbox::Topology::typeTriangular, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {0, 1, 2}),
                                  inScene);
        g->Transformation()->SetPosition(position);
        return g;
    }
    Vector position(Geometry* g) { return g->Transformation()->Position(); }
};

TEST_F(OperationTest, ReplacingDynaGeoPutsItsSourcesBackWhereTheyStoodOnUndo) {
    Geometry* a = object("a", Vector(5, 0, 0));
    Geometry* b = object("b", Vector(0, -2, 4));
    Geometry* result = object("a-boolean", Vector(), false);
    scene()->SetActiveGeometry(a);  // as the user left it; undo gives it back
    {
        DynaGeo op;
        // The five-argument form with both sources and true: both sources leave the scene, and the
        // result is added at (3, 3, 3) and made active.
        op.addToScene(result, Vector(3, 3, 3), a, b, true);
    }
    EXPECT_FALSE(scene()->Contains(a));
    EXPECT_FALSE(scene()->Contains(b));
    EXPECT_TRUE(scene()->Contains(result));
    EXPECT_EQ(position(result), Vector(3, 3, 3));
    EXPECT_EQ(scene()->ActiveGeometry(), result);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(kernel()->Undo());
        EXPECT_FALSE(scene()->Contains(result));
        EXPECT_TRUE(scene()->Contains(a) && scene()->Contains(b));
        // The sources' origins lie away from their vertex centres; undo leaves them in place.
        EXPECT_EQ(position(a), Vector(5, 0, 0));
        EXPECT_EQ(position(b), Vector(0, -2, 4));
        EXPECT_EQ(scene()->ActiveGeometry(), a);
        ASSERT_TRUE(kernel()->Redo());
        EXPECT_FALSE(scene()->Contains(a) || scene()->Contains(b));
        EXPECT_EQ(scene()->ActiveGeometry(), result);
    }
}

// The target is checked first: a null target gives the target message even when a source is given.
TEST_F(OperationTest, DynaGeoAsksForTheTargetBeforeTheSource) {
    Geometry* a = object("a", Vector());
    Geometry* result = object("result", Vector(), false);
    const struct {
        Geometry* target;
        Geometry* source;
        const char* message;
    } cases[] = {{nullptr, nullptr, "A target geometry must be provided."},
                 {nullptr, a, "A target geometry must be provided."},
                 {result, nullptr, "A source geometry must be provided."}};
    for (const auto& c : cases) {
        kernel()->Interface()->ClearMessageLog();
        DynaGeo op;
        // Every refusal leaves the operation empty, and none of them adds an undo step or changes
        // the scene.
        op.addToScene(c.target, Vector(1, 2, 3), c.source, true);
        EXPECT_EQ(messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(Case<DynaGeo>::isEmpty(op));
    }
    EXPECT_EQ(kernel()->UndoCount(), 0);
    EXPECT_TRUE(scene()->Contains(a));
    EXPECT_FALSE(scene()->Contains(result));
}

TEST_F(OperationTest, AlignmentKeepsItsAxesThroughTheKernelsCopy) {
    Geometry* g = object("g", Vector(7, 8, 9));
    {
        AlignedGeo op;
        mudbox::Store<int> ids;
        ids.Add(g->ID());
        // AlignY replaces y only: (7, 8, 9) with the target (1, 2, 3) gives (7, 2, 9).
        op.alignToTarget(std::move(ids), Vector(1, 2, 3), AlignY);
        // The IDs were moved into the operation, which leaves the caller's store empty.
        EXPECT_TRUE(ids.IsEmpty());
    }
    EXPECT_EQ(position(g), Vector(7, 2, 9));
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(g), Vector(7, 8, 9));
    // Moved by hand while reverted: the redo still takes the unaligned coordinates from
    // the recorded position.
    g->Transformation()->SetPosition(Vector(0, 0, 0));
    ASSERT_TRUE(kernel()->Redo());
    // x and z come from the recorded (7, 8, 9), not from the hand-set origin.
    EXPECT_EQ(position(g), Vector(7, 2, 9));
}

TEST_F(OperationTest, AlignmentPairsEachRecordedPositionWithItsObject) {
    Geometry* a = object("a", Vector(1, 1, 1));
    Geometry* b = object("b", Vector(2, 2, 2));
    Geometry* gone = object("gone", Vector(3, 3, 3), false);
    AlignedGeo op;
    mudbox::Store<int> ids;
    // The middle ID belongs to an object that was never added to the scene.
    for (int id : {a->ID(), gone->ID(), b->ID()}) ids.Add(id);
    // Aligning on X to (0, 0, 0) zeroes x only: a goes from (1, 1, 1) to (0, 1, 1).
    op.alignToTarget(std::move(ids), Vector(0, 0, 0), AlignX);
    // An ID that no scene object carries is not recorded, so entry k stays with ID k.
    EXPECT_EQ(std::vector<int>(op.geometryIds.begin(), op.geometryIds.end()), (std::vector<int>{a->ID(), b->ID()}));
    ASSERT_EQ(op.previousPositions.ItemCount(), 2u);
    EXPECT_EQ(position(a), Vector(0, 1, 1));
    EXPECT_EQ(position(b), Vector(0, 2, 2));

    // An object that left the scene is skipped; the others go back.
    scene()->RemoveGeometry(a);
    a->Transformation()->SetPosition(Vector(9, 9, 9));
    // The operation's state is 1 after alignToTarget, so this direct call reverts it: b goes back
    // to (2, 2, 2), while a, no longer in the scene, keeps its hand-set (9, 9, 9).
    EXPECT_TRUE(op.ExecuteAndInvert());
    EXPECT_EQ(position(a), Vector(9, 9, 9));
    EXPECT_EQ(position(b), Vector(2, 2, 2));
}

TEST_F(OperationTest, NewGeometryTakesItsVertexCentreAsPivotEachTimeItIsApplied) {
    for (bool sweep : {false, true}) {
        // Each pass covers one class; the unused operation object of that pass is never given a
        // result.
        Geometry* result = object(sweep ? "SweepMesh" : "ExtractedMesh", Vector(10, 0, 0), false);
        ExtractedGeo extracted;
        SweepGeo swept;
        if (sweep)
            swept.addToScene(result);
        else
            extracted.addToScene(result);
        // Pivot is position plus vertex centre: (10, 0, 0) + (1, 1, 0) = (11, 1, 0). The position
        // itself is left unchanged.
        EXPECT_EQ(result->Transformation()->Pivot(), Vector(11, 1, 0)) << sweep;
        EXPECT_EQ(result->Transformation()->Position(), Vector(10, 0, 0));
        // After the pivot is cleared, the undo and redo must set it again, which shows the pivot
        // is recomputed on each apply.
        result->Transformation()->SetPivot(Vector());
        ASSERT_TRUE(kernel()->Undo());
        ASSERT_TRUE(kernel()->Redo());
        EXPECT_EQ(result->Transformation()->Pivot(), Vector(11, 1, 0)) << sweep;
        EXPECT_EQ(scene()->ActiveGeometry(), result);
    }
}

TEST_F(OperationTest, AnOperationReadWithoutItsGeometriesTouchesNothing) {
    Geometry* active = object("active", Vector(1, 2, 3));
    scene()->SetActiveGeometry(active);
    ExtractedGeo extracted;
    SweepGeo swept;
    DynaGeo dyna;
    mudbox::Operation* ops[] = {&extracted, &swept, &dyna};
    // Each default-constructed operation, with no geometries, is executed twice, which takes it
    // through both states.
    for (mudbox::Operation* op : ops) {
        for (int call = 0; call < 2; ++call) EXPECT_TRUE(op->ExecuteAndInvert());
    }
    // The scene still holds only the one object, still active and still visible.
    EXPECT_EQ(scene()->GeometryCount(), 1u);
    EXPECT_EQ(scene()->ActiveGeometry(), active);
    EXPECT_TRUE(active->IsVisible());
}

TEST_F(OperationTest, AFlagByteOtherThanZeroOrOneReadsAsSet) {
    // Bytes 0, 1, 2 and 0xff are each written into all five flag slots.
    for (unsigned char byte : {0, 1, 2, 0xff}) {
        RecordWriter w;
        // Three null references, each followed by a zero centre, precede the flags.
        w.reference(nullptr).vector(Vector()).reference(nullptr).vector(Vector()).reference(nullptr).vector(Vector());
        // The replace flag, then the sources' shown and locked flags, then the state.
        w.value(byte).value(byte).value(byte).value(byte).value(byte).value(1);
        Stream stream(w.stream.Data());
        DynaGeo op;
        op.Serialize(stream);
        EXPECT_TRUE(stream.AtEnd());
        for (const bool flag : {op.replaceSources, op.sourceVisibleA, op.sourceLockedA, op.sourceVisibleB, op.sourceLockedB})
            EXPECT_EQ(flag, byte != 0) << int(byte);
        EXPECT_EQ(op.execState, 1);
    }
}

}  // namespace
