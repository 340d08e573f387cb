// The kernel's undo history, class descriptors, node references and the interface.
#include "host_fixture.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

using namespace mudbox;

namespace {

// A small operation of the kind the plug-in writes: moves a geometry by an offset, with
// its state and fields carried through its record.
class ShiftOp : public Operation {
public:
    ~ShiftOp() override = default;
    // Both class accessors return s_cMyClass, which is how node_cast and ClassDesc::Find recognise
    // this type.
    const ClassDesc* RuntimeClass() const override { return &s_cMyClass; }
    static const ClassDesc* StaticClass() { return &s_cMyClass; }
    // The factory ignores the count and makes a single operation; Initialize gives it an ID. The
    // kernel needs this factory to build the copy it keeps.
    static Node* CreateInstances(unsigned int count) {
        (void)count;
        auto* op = new ShiftOp;
        op->Initialize();
        return op;
    }

    // State 0 (never run) or 2 (reverted) applies the offset and becomes 1; state 1 takes it off
    // again and becomes 2; any other state changes nothing. The call returns true in every case,
    // and a null target still flips the state. Example: offset (1, 2, 3) at the origin gives (1,
    // 2, 3) and state 1, and a second call gives the origin and state 2.
    bool ExecuteAndInvert() override {
        ++executions;
        Transformation* t = target ? target->Transformation() : nullptr;
        if (execState == 0 || execState == 2) {
            if (t) t->SetPosition(t->Position() + offset);
            execState = 1;
        } else if (execState == 1) {
            if (t) t->SetPosition(t->Position() - offset);
            execState = 2;
        }
        return true;
    }

    // The same fixed order serves both directions: reference, 12 bytes of offset, 4 bytes of
    // state. Loading works only if it reads exactly what storing wrote, field for field.
    void Serialize(Stream& s) override {
        if (s.IsStoring()) s.WriteNodeReference(target);
        else target = node_cast<Geometry>(s.ReadNodeReference());
        if (s.IsStoring()) s.Write(&offset, 12);
        else s.Read(&offset, 12);
        if (s.IsStoring()) s.Write(&execState, 4);
        else s.Read(&execState, 4);
        // The counters show how many records were written and how many were read; the kernel test
        // uses them to see how the kept copy was made.
        ++(s.IsStoring() ? stores : loads);
    }

    Geometry* target = nullptr;
    Vector offset;
    int execState = 0;
    // Counts ExecuteAndInvert calls on this instance.
    int executions = 0;
    // Shared by every instance and never reset here; KernelTest::SetUp sets them back to zero
    // before each test.
    static int stores, loads;
    static ClassDesc s_cMyClass;
};
int ShiftOp::stores = 0;
int ShiftOp::loads = 0;
// Registers the class under the name "ShiftOp" together with its factory, so
// ClassDesc::Find("ShiftOp") can find it and create it.
ClassDesc ShiftOp::s_cMyClass(Operation::StaticClass(), Operation::StaticClass(), "ShiftOp", "ShiftOp",
                              &ShiftOp::CreateInstances, 0, 0);

// An operation class without a factory: the kernel cannot keep a copy of it.
class PlainOp : public Operation {
public:
    // Only counts calls. This class overrides neither RuntimeClass nor gives a factory, which the
    // kernel test uses to show such an operation is not put into the history.
    bool ExecuteAndInvert() override {
        ++executions;
        return true;
    }
    int executions = 0;
};

// An operation like a remesh that replaces its sources: takes the sources out of the scene,
// appends the result and makes it active; reverting takes the result out and appends the
// sources again, making the first one active.
class ReplaceOp : public Operation {
public:
    const ClassDesc* RuntimeClass() const override { return &s_cMyClass; }
    static Node* CreateInstances(unsigned int) {
        auto* op = new ReplaceOp;
        op->Initialize();
        return op;
    }
    // The applied flag picks the direction, and the flag is flipped after each run. Undo therefore
    // runs this same method to put the sources back. front() requires sources to be non-empty.
    bool ExecuteAndInvert() override {
        Scene* scene = Kernel()->Scene();
        if (!applied) {
            for (Geometry* g : sources) scene->RemoveGeometry(g);
            scene->AddGeometry(result, 0);
            scene->SetActiveGeometry(result);
        } else {
            scene->RemoveGeometry(result);
            for (Geometry* g : sources) scene->AddGeometry(g, 0);
            scene->SetActiveGeometry(sources.front());
        }
        applied = !applied;
        return true;
    }
    // The record holds one reference for each entry that sources has at that moment. A copy made
    // by the factory starts with two slots, so it reads back exactly two sources, then the result,
    // then 1 byte for applied.
    void Serialize(Stream& s) override {
        for (Geometry*& g : sources) {
            if (s.IsStoring()) s.WriteNodeReference(g);
            else g = node_cast<Geometry>(s.ReadNodeReference());
        }
        if (s.IsStoring()) s.WriteNodeReference(result);
        else result = node_cast<Geometry>(s.ReadNodeReference());
        if (s.IsStoring()) s.Write(&applied, 1);
        else s.Read(&applied, 1);
    }
    // Two null slots by default. This is how many source references a freshly made copy reads
    // back.
    std::vector<Geometry*> sources{nullptr, nullptr};
    Geometry* result = nullptr;
    bool applied = false;
    static ClassDesc s_cMyClass;
};
ClassDesc ReplaceOp::s_cMyClass(Operation::StaticClass(), Operation::StaticClass(), "ReplaceOp", "ReplaceOp",
                                &ReplaceOp::CreateInstances, 0, 0);

class KernelTest : public HostTest {
protected:
    // The ShiftOp counters are static and would otherwise carry counts over from earlier tests.
    void SetUp() override {
        HostTest::SetUp();
        ShiftOp::stores = ShiftOp::loads = 0;
        // A single triangle named "Box" whose transformation starts at the origin; every position
        // checked in these tests starts from here.
        geometry = addGeometry("Box", makeMesh(Topology::typeTriangular, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    }
    // Commits a shift as a tool does: a local operation handed to the kernel.
    void commitShift(const Vector& offset) {
        // The operation lives on this stack frame and is gone after the call returns, so any undo
        // or redo can only run a copy the kernel made.
        ShiftOp op;
        op.Initialize();
        op.target = geometry;
        op.offset = offset;
        kernel()->DoOperation(&op, false, false);
        // DoOperation runs the operation once, which leaves it applied.
        EXPECT_EQ(op.executions, 1);
        EXPECT_EQ(op.execState, 1);
    }
    Vector position() const { return geometry->Transformation()->Position(); }
    Geometry* geometry = nullptr;
};

}  // namespace

// The global kernel pointer is set for exactly as long as a Kernel object exists.
TEST(KernelPointer, FollowsTheKernelsLifetime) {
    EXPECT_EQ(Kernel(), nullptr);
    {
        // The function Kernel() hides the class name in this scope, so the elaborated specifier
        // "class Kernel" is needed to declare the object.
        class Kernel k;
        EXPECT_EQ(Kernel(), &k);
        EXPECT_EQ(_g_pKernel__DO_NOT_USE_THIS_DIRECTLY_, &k);
    }
    EXPECT_EQ(Kernel(), nullptr);
}

TEST_F(KernelTest, DoOperationExecutesOnceAndKeepsACopyMadeFromTheRecord) {
    commitShift({1, 2, 3});
    EXPECT_EQ(position(), Vector(1, 2, 3));
    // Exactly one store and one load: the kept copy was made by writing this operation's record
    // and reading it into a new instance.
    EXPECT_EQ(ShiftOp::stores, 1);
    EXPECT_EQ(ShiftOp::loads, 1);
    EXPECT_EQ(kernel()->UndoCount(), 1);
    // The history entry is named after the class name registered in s_cMyClass.
    EXPECT_EQ(kernel()->UndoNames(), QStringList{"ShiftOp"});
    EXPECT_EQ(kernel()->Interface()->MessageLog().size(), 0);
}

// Trace: (1,0,0) then (0,5,0) gives (1,5,0). Each undo reverts the newest step first, and each
// redo reapplies the oldest undone step first.
TEST_F(KernelTest, UndoAndRedoRunTheKeptCopyAfterTheOriginalIsGone) {
    commitShift({1, 0, 0});
    commitShift({0, 5, 0});
    EXPECT_EQ(position(), Vector(1, 5, 0));

    EXPECT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(), Vector(1, 0, 0));
    EXPECT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(), Vector(0, 0, 0));
    // With nothing left to undo, Undo returns false, and both undone steps wait in the redo
    // history.
    EXPECT_FALSE(kernel()->Undo());
    EXPECT_EQ(kernel()->RedoCount(), 2);

    EXPECT_TRUE(kernel()->Redo());
    EXPECT_EQ(position(), Vector(1, 0, 0));
    EXPECT_TRUE(kernel()->Redo());
    EXPECT_EQ(position(), Vector(1, 5, 0));
    EXPECT_FALSE(kernel()->Redo());
}

// Trace: (1,0,0), then (3,0,0), undo back to (1,0,0), then the new shift gives (1,0,4). The undone
// step is discarded, which leaves two steps in the undo history.
TEST_F(KernelTest, ANewOperationClearsTheRedoHistory) {
    commitShift({1, 0, 0});
    commitShift({2, 0, 0});
    kernel()->Undo();
    ASSERT_EQ(kernel()->RedoCount(), 1);
    commitShift({0, 0, 4});
    EXPECT_EQ(kernel()->RedoCount(), 0);
    EXPECT_EQ(kernel()->UndoCount(), 2);
    EXPECT_EQ(position(), Vector(1, 0, 4));
}

// An operation puts what it removed back at the end of the list and leaves its own choice of
// active object: undo gives back the order, the active object, the selection and the selected
// curves of before the step, redo those of after it, however often they alternate.
TEST_F(KernelTest, UndoAndRedoGiveBackTheOrderActiveObjectAndSelection) {
    auto names = [this] {
        QStringList list;
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i) list << scene()->Geometry(i)->Name();
        return list;
    };
    auto selectedNames = [this] {
        QStringList list;
        for (unsigned int i = 0; i < scene()->SelectedGeometryCount(); ++i) list << scene()->SelectedGeometry(i)->Name();
        return list;
    };
    auto triangle = [this] { return makeMesh(Topology::typeTriangular, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); };
    Geometry* a = geometry;  // "Box", first in the list
    Geometry* b = addGeometry("B", triangle());
    Geometry* c = addGeometry("C", triangle());
    Geometry* d = addGeometry("D", triangle());
    // The result starts outside the scene; only the operation brings it in.
    Geometry* result = addGeometry("Result", triangle(), false);
    // The selection keeps the order it is given in (D, Box, C), and the undo check below expects
    // that same order back.
    scene()->SetSelectedGeometries({d, a, c});
    scene()->SetActiveGeometry(c);
    MudboxCurve* path = scene()->CreateCurve(0);
    MudboxCurve* lasso = scene()->CreateCurve(1);
    MudboxCurve* line = scene()->CreateCurve(1);
    scene()->SetSelectedCurves({lasso, path, line});
    {
        ReplaceOp op;
        op.Initialize();
        // Removing Box and C and appending Result gives B, D, Result.
        op.sources = {a, c};  // two objects removed by one step
        op.result = result;
        kernel()->DoOperation(&op, false, false);
    }
    const QStringList after{"B", "D", "Result"};
    ASSERT_EQ(names(), after);
    scene()->SetSelectedGeometries({b});  // a later click changes no step
    scene()->SetSelectedCurves({path});
    scene()->RemoveCurve(line);  // a curve out of the list is not selected again
    const auto selectedCurves = [this] {
        std::vector<CurveBase*> list;
        for (unsigned int i = 0; i < scene()->SelectedCurveCount(); ++i) list.push_back(scene()->SelectedCurve(i));
        return list;
    };
    // Two rounds show that going back and forth does not shift the order, the active object or
    // either selection.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(kernel()->Undo());
        EXPECT_EQ(names(), (QStringList{"Box", "B", "C", "D"})) << "each back in its old place";
        EXPECT_EQ(scene()->ActiveGeometry(), c);
        EXPECT_EQ(selectedNames(), (QStringList{"D", "Box", "C"})) << "the selection of before, in its order";
        EXPECT_EQ(selectedCurves(), (std::vector<CurveBase*>{lasso, path})) << "the selected curves of before";
        ASSERT_TRUE(kernel()->Redo());
        EXPECT_EQ(names(), after);
        EXPECT_EQ(scene()->ActiveGeometry(), result);
        // Redo gives back the selection the step left, D alone: the step took Box and C out of D,
        // Box, C. The later click on B is not restored.
        EXPECT_EQ(selectedNames(), QStringList{"D"}) << "the selection the step left";
        EXPECT_EQ(selectedCurves(), (std::vector<CurveBase*>{lasso, path}));
    }
}

// The shift's undo leaves one redo entry. The unkept PlainOp runs once, and afterwards even that
// redo entry is gone.
TEST_F(KernelTest, AnOperationWithoutFactoryRunsOnceAndIsNotKept) {
    commitShift({1, 0, 0});
    kernel()->Undo();
    PlainOp op;
    op.Initialize();
    kernel()->DoOperation(&op, false, false);
    EXPECT_EQ(op.executions, 1);
    EXPECT_EQ(kernel()->UndoCount(), 0);
    EXPECT_EQ(kernel()->RedoCount(), 0);
}

TEST_F(KernelTest, ClassDescriptorsAreFoundByNameAndDescribeTheHierarchy) {
    EXPECT_EQ(ClassDesc::Find("ShiftOp"), &ShiftOp::s_cMyClass);
    EXPECT_EQ(ClassDesc::Find("Geometry"), Geometry::StaticClass());
    EXPECT_EQ(ClassDesc::Find("NoSuchClass"), nullptr);

    // The factory allocates the node with new and Initialize gives it an ID, so the unique_ptr can
    // own it and the ID is positive.
    std::unique_ptr<Node> made(ClassDesc::Find("ShiftOp")->CreateInstances(1));
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->ID(), 0);
    EXPECT_NE(node_cast<Operation>(made.get()), nullptr);
    EXPECT_NE(node_cast<ShiftOp>(made.get()), nullptr);
    EXPECT_EQ(node_cast<Geometry>(made.get()), nullptr);

    // A mesh counts as a Topology and as a SubdivisionLevel, but not as a Geometry; a cast of null
    // gives null.
    Mesh* mesh = scene()->CreateMesh(Topology::typeQuadric);
    EXPECT_NE(node_cast<Topology>(mesh), nullptr);
    EXPECT_NE(node_cast<SubdivisionLevel>(mesh), nullptr);
    EXPECT_EQ(node_cast<Geometry>(mesh), nullptr);
    EXPECT_EQ(node_cast<Mesh>(static_cast<Node*>(nullptr)), nullptr);
}

TEST_F(KernelTest, NodeIdsAreUniqueAndResolveWhileTheNodeLives) {
    // The ID of a created geometry resolves back to the geometry, and it is different from the IDs
    // of the fixture's geometry and a new mesh.
    Node* a = Geometry::CreateInstances(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Node::ByID(a->ID()), a);
    EXPECT_NE(a->ID(), geometry->ID());
    EXPECT_NE(a->ID(), scene()->CreateMesh(Topology::typeQuadric)->ID());

    // A node has ID 0 until it is initialised; a second Initialize keeps the first ID; deleting
    // the node stops its ID from resolving; ID 0 never resolves.
    auto* loose = new Node;
    EXPECT_EQ(loose->ID(), 0);
    loose->Initialize();
    const int id = loose->ID();
    loose->Initialize();  // entered once
    EXPECT_EQ(loose->ID(), id);
    EXPECT_EQ(Node::ByID(id), loose);
    delete loose;
    EXPECT_EQ(Node::ByID(id), nullptr);
    EXPECT_EQ(Node::ByID(0), nullptr);
}

TEST_F(KernelTest, NodeReferencesReadBackAsTheNodeOrNull) {
    auto* doomed = new Node;
    doomed->Initialize();
    Mesh* mesh = scene()->CreateMesh(Topology::typeTriangular);

    Stream s;
    s.WriteNodeReference(geometry);
    s.WriteNodeReference(nullptr);
    s.WriteNodeReference(doomed);
    s.WriteNodeReference(mesh);
    EXPECT_EQ(s.Data().size(), 16);  // four 32-bit IDs
    delete doomed;

    // BeginLoading switches the same stream to reading from its start.
    s.BeginLoading();
    EXPECT_EQ(s.ReadNodeReference(), geometry);
    EXPECT_EQ(s.ReadNodeReference(), nullptr);
    EXPECT_EQ(s.ReadNodeReference(), nullptr) << "a deleted node reads back as null";
    Node* other = s.ReadNodeReference();
    EXPECT_EQ(other, mesh);
    EXPECT_EQ(node_cast<Geometry>(other), nullptr) << "a mesh is not taken for a geometry";
    EXPECT_FALSE(s.Failed());
}

TEST_F(KernelTest, MessageBoxesAreLoggedAndPresented) {
    QList<Interface::Message> shown;
    kernel()->Interface()->SetMessagePresenter([&](const Interface::Message& m) { shown << m; });
    // The presenter receives the message with its title, and the log keeps its type (3) and text;
    // MessageBox returns 0 here.
    EXPECT_EQ(kernel()->Interface()->MessageBox(3, "Quorvex Error", "Please select 1 object.", 0, 0), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "Quorvex Error");
    EXPECT_EQ(kernel()->Interface()->MessageLog()[0].type, 3);
    EXPECT_EQ(messageTexts(), QStringList{"Please select 1 object."});
}

TEST_F(KernelTest, RefreshAndRedrawAreCountedAndPassedToListeners) {
    int refreshed = 0, redrawn = 0;
    kernel()->Interface()->SetRefreshListener([&] { ++refreshed; });
    kernel()->ViewPort()->SetRedrawListener([&] { ++redrawn; });
    // The counts below come only from the explicit calls: one refresh, and two redraws through the
    // two Redraw overloads.
    commitShift({1, 1, 1});  // the test operation neither redraws nor refreshes
    kernel()->Interface()->RefreshUI();
    kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    kernel()->ViewPort()->Redraw();
    EXPECT_EQ(kernel()->Interface()->RefreshCount(), 1);
    EXPECT_EQ(kernel()->ViewPort()->RedrawCount(), 2);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(redrawn, 2);
}

namespace {

// A node that notes what the scene tells it, as (event, geometry ID), and may take itself
// off when told.
class SceneListener : public Node {
public:
    // A null sender is recorded as ID 0. Removing itself while being told about an event takes
    // this listener off before any later event, as leaving's single entry below shows.
    void OnNodeEvent(int event, Node* sender) override {
        heard.push_back({event, sender ? sender->ID() : 0});
        if (leaveWhenTold) Kernel()->Scene()->RemoveListener(this);
    }
    std::vector<std::pair<int, int>> heard;
    bool leaveWhenTold = false;
};

}  // namespace

// Every geometry that enters or leaves the scene, by an edit, an operation, its undo or its
// redo, is told to every listener right after, and nothing else is.
TEST_F(KernelTest, SceneTellsItsListenersOfEveryGeometryThatEntersOrLeaves) {
    constexpr int added = Scene::GeometryAdded, removed = Scene::GeometryRemoved;
    SceneListener listener;
    listener.Initialize();
    scene()->AddListener(&listener);
    scene()->AddListener(&listener);  // once is enough
    SceneListener uninitialised;
    scene()->AddListener(&uninitialised);  // no ID, no listener
    auto* gone = new SceneListener;
    gone->Initialize();
    scene()->AddListener(gone);
    delete gone;  // passed over from now on
    SceneListener leaving;
    leaving.Initialize();
    leaving.leaveWhenTold = true;
    scene()->AddListener(&leaving);

    // Adding Other is the only event the setup produces: Result is created outside the scene
    // (false), and the two calls below change nothing and tell nothing.
    Geometry* other = addGeometry("Other", nullptr);
    Geometry* result = addGeometry("Result", nullptr, false);
    scene()->AddGeometry(other, 0);     // there already
    scene()->RemoveGeometry(result);    // not there
    const std::vector<std::pair<int, int>> entered{{added, other->ID()}};
    EXPECT_EQ(listener.heard, entered);
    EXPECT_EQ(leaving.heard, entered) << "told once, then off";
    EXPECT_TRUE(uninitialised.heard.empty());

    listener.heard.clear();
    ReplaceOp op;
    op.Initialize();
    op.sources = {geometry, other};
    op.result = result;
    kernel()->DoOperation(&op, false, false);
    // Events come in the order the operation works: each source removed in list order, then the
    // result added; undo reverses that as putBack.
    const std::vector<std::pair<int, int>> replaced{
        {removed, geometry->ID()}, {removed, other->ID()}, {added, result->ID()}};
    const std::vector<std::pair<int, int>> putBack{
        {removed, result->ID()}, {added, geometry->ID()}, {added, other->ID()}};
    EXPECT_EQ(listener.heard, replaced);
    listener.heard.clear();
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(listener.heard, putBack);
    listener.heard.clear();
    ASSERT_TRUE(kernel()->Redo());
    EXPECT_EQ(listener.heard, replaced);

    listener.heard.clear();
    // Once removed, the listener hears nothing from the undo. The leaving listener still holds
    // only its first entry.
    scene()->RemoveListener(&listener);
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(leaving.heard, entered);
}

namespace {
// Counters that show which callback a triggered menu item ran.
int g_iFirst = 0, g_iSecond = 0;
void chooseFirst() { ++g_iFirst; }
void chooseSecond() { ++g_iSecond; }
}  // namespace

// Within a menu, numbered items come first in ascending order, items with the same number keep the
// order they were added in, and unnumbered items follow. Menus appear in the order they were first
// used.
TEST_F(KernelTest, MenuItemsAreListedByOrderNumberPerMenu) {
    Interface* ui = kernel()->Interface();
    ui->AddCallbackMenuItem("Quorvex", "", "Late", chooseSecond, "", 4);
    ui->AddCallbackMenuItem("Quorvex", "", "Unnumbered", chooseSecond);
    ui->AddCallbackMenuItem("Edit", "", "Undo", chooseSecond, "", 0);
    ui->AddCallbackMenuItem("Quorvex", "", "Early", chooseFirst, "", 0);
    ui->AddCallbackMenuItem("Quorvex", "", "Middle A", chooseSecond, "", 2);
    ui->AddCallbackMenuItem("Quorvex", "", "Middle B", chooseSecond, "", 2);

    QStringList listed;
    for (const auto& item : ui->MenuItems()) listed << item.menu + "/" + item.label;
    EXPECT_EQ(listed, (QStringList{"Quorvex/Early", "Quorvex/Middle A", "Quorvex/Middle B", "Quorvex/Late",
                                   "Quorvex/Unnumbered", "Edit/Undo"}));

    g_iFirst = g_iSecond = 0;
    EXPECT_TRUE(ui->TriggerMenuItem("Quorvex", "Early"));
    EXPECT_EQ(g_iFirst, 1);
    EXPECT_EQ(g_iSecond, 0);
    // A label is matched within its own menu only: "Undo" exists under Edit, and an unknown menu
    // matches nothing.
    EXPECT_FALSE(ui->TriggerMenuItem("Quorvex", "Undo"));
    EXPECT_FALSE(ui->TriggerMenuItem("Nothing", "Early"));
}

// Without a program window the kernel makes its own hidden one and returns the same one on each
// call. Destroying the kernel deletes it along with its child windows, which QPointer shows by
// turning null.
TEST(KernelMainWindow, HeadlessWindowIsHiddenAndTakesItsChildrenAlong) {
    QPointer<QWidget> window, child;
    {
        class Kernel k;
        window = k.Interface()->MainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(k.Interface()->MainWindow(), window.data());
        EXPECT_FALSE(window->isVisible());
        child = new QWidget(window, Qt::Window);
        child->show();
    }
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(child.isNull());
}

// A window supplied by the program is returned as given, and it outlives the kernel.
TEST(KernelMainWindow, AProgramsWindowIsUsedAndNotDeleted) {
    QWidget programWindow;
    {
        class Kernel k;
        k.Interface()->SetMainWindow(&programWindow);
        EXPECT_EQ(k.Interface()->MainWindow(), &programWindow);
    }
    programWindow.setObjectName("stillHere");  // still alive (a deleted window would fail here under ASan)
    EXPECT_EQ(programWindow.objectName(), "stillHere");
}
