// The Object Align window, driven through its buttons as a user would: picking and
// clearing the target, moving the selected or active objects onto the target or the
// origin, and its messages.
#include "plugin_windows.h"

#include "objectalign.h"
#include "sceneedits.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <vector>

using mudbox::Geometry;
using mudbox::Vector;

namespace {

// Label text shown whenever the window holds no target; the tests compare against it after a
// clear, after the target leaves the scene and after the window is reopened.
const QString kNoTarget = QStringLiteral("Add an alignment target");

class ObjectAlignTest : public ToolWindowTest<ObjectAlign, showObjectAlign, ObjectAlign::sObjectAlign> {
protected:
    // Adds a named object to the scene at the given position. The tests give each object a
    // position that differs on every axis, so a move along any single axis shows up in the result.
    Geometry* object(const char* name, const Vector& position) {
        Geometry* g = addGeometry(QString::fromLatin1(name), nullptr);
        g->Transformation()->SetPosition(position);
        return g;
    }
    static Vector position(const Geometry* g) { return g->Transformation()->Position(); }
    // Replaces the whole selection with the given objects; an empty vector leaves nothing
    // selected.
    void select(const std::vector<Geometry*>& objects) { scene()->SetSelectedGeometries(objects); }

    // Presses the button of that object name, of whatever kind, through its click().
    void click(const char* name) {
        // A name that matches no button is silently skipped, so a misspelt name fails a test only
        // through its later expectations. FormShowsItsTexts asserts separately that every button
        // exists.
        if (auto* button = widget<QAbstractButton>(name)) button->click();
    }
    QLabel* label() { return widget<QLabel>("lbl_align_target_name"); }

    // Picks the object as the target through the "+" button.
    void pick(Geometry* target) {
        // Afterwards the target is the only selected object, so each test that moves objects
        // selects its movers again after picking.
        select({target});
        click("btn_add_align_target");
    }

    // Both counters only grow during a test, so the tests read them just before a press and
    // compare the difference.
    int redraws() { return kernel()->ViewPort()->RedrawCount(); }
    int refreshes() { return kernel()->Interface()->RefreshCount(); }
};

// ---------------------------------------------------------------------------------------
// The form

TEST_F(ObjectAlignTest, FormHoldsItsTwentyFourMembersInOrder) {
    // Spacers carry no object name: they are the empty entries.
    const char* const names[] = {"vlay_form", "scroll_area", "scroll_contents", "vlay_contents",
                                 "grp_align_target", "vlay_grp_align_target", "hlay_align_target",
                                 "btn_add_align_target", "btn_clear_align_target", "", "lbl_align_target_name",
                                 "hlay_align_target_buttons", "btn_align_target_X", "btn_align_target_Y",
                                 "btn_align_target_Z", "btn_align_target_XYZ", "grp_align_origin",
                                 "vlay_grp_align_origin", "hlay_align_origin_buttons", "btn_align_origin_X",
                                 "btn_align_origin_Y", "btn_align_origin_Z", "btn_align_origin_XYZ", ""};
    // The generated form is a plain record of one pointer per object, in creation order.
    void* const* members = reinterpret_cast<void* const*>(window->ui);
    // Runs over all 24 entries of names. Named entries must be the very object that findChild
    // returns under that name; the two empty names, entries 10 and 24, must be spacers.
    for (int i = 0; i < 24; ++i) {
        // Members are numbered from 1 so that a failure message counts the same way as the test
        // name.
        SCOPED_TRACE(testing::Message() << "member " << i + 1 << " " << names[i]);
        if (*names[i]) {
            EXPECT_EQ(members[i], static_cast<void*>(window->findChild<QObject*>(QString::fromLatin1(names[i]))));
        } else {
            ASSERT_NE(static_cast<QLayoutItem*>(members[i])->spacerItem(), nullptr);
        }
    }
    // The scroll area must hold scroll_contents as its widget, with a minimum width of 250 and no
    // minimum height.
    EXPECT_EQ(widget<QScrollArea>("scroll_area")->widget(), widget("scroll_contents"));
    EXPECT_EQ(widget("scroll_area")->minimumSize(), QSize(250, 0));
}

// Checks the group titles, each button's text, that no button has a tooltip, and that "+" and "-"
// are fixed at 24 by 24 through equal minimum and maximum sizes. The label starts disabled and
// shows kNoTarget.
TEST_F(ObjectAlignTest, FormShowsItsTexts) {

    EXPECT_EQ(widget<QGroupBox>("grp_align_target")->title(), QStringLiteral("Snap to Target"));
    EXPECT_EQ(widget<QGroupBox>("grp_align_origin")->title(), QStringLiteral("Snap to Origin"));
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"btn_add_align_target", "+"},  {"btn_clear_align_target", "-"}, {"btn_align_target_X", "X"},
                   {"btn_align_target_Y", "Y"},    {"btn_align_target_Z", "Z"},     {"btn_align_target_XYZ", "XYZ"},
                   {"btn_align_origin_X", "X"},    {"btn_align_origin_Y", "Y"},     {"btn_align_origin_Z", "Z"},
                   {"btn_align_origin_XYZ", "XYZ"}};
    for (const auto& b : buttons) {
        auto* button = widget<QAbstractButton>(b.name);
        // An assertion inside the loop ends the whole test at the first missing button, before
        // text() is called on a null pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.text)) << b.name;
        EXPECT_TRUE(button->toolTip().isEmpty()) << b.name;
    }
    for (const char* name : {"btn_add_align_target", "btn_clear_align_target"}) {
        EXPECT_EQ(widget(name)->minimumSize(), QSize(24, 24)) << name;
        EXPECT_EQ(widget(name)->maximumSize(), QSize(24, 24)) << name;
    }
    EXPECT_EQ(label()->text(), kNoTarget);
    EXPECT_FALSE(label()->isEnabled());
}

TEST_F(ObjectAlignTest, FormLaysOutItsRowsInOrder) {
    auto* contents = widget("scroll_contents")->layout();
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->objectName(), QStringLiteral("vlay_contents"));
    // Exactly three items: the target group, the origin group, and an expanding spacer beneath
    // them that takes up any spare height.
    ASSERT_EQ(contents->count(), 3);
    EXPECT_EQ(contents->itemAt(0)->widget(), widget("grp_align_target"));
    EXPECT_EQ(contents->itemAt(1)->widget(), widget("grp_align_origin"));
    QSpacerItem* bottom = contents->itemAt(2)->spacerItem();
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // The picker row: "+", "-", a fixed 5-wide gap, the name; then the four axis buttons.
    auto* picker = window->findChild<QHBoxLayout*>(QStringLiteral("hlay_align_target"));
    ASSERT_NE(picker, nullptr);
    // Four items only: the axis buttons sit in a separate row, hlay_align_target_buttons, which is
    // checked below.
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->spacing(), 0);
    EXPECT_EQ(picker->itemAt(0)->widget(), widget("btn_add_align_target"));
    EXPECT_EQ(picker->itemAt(1)->widget(), widget("btn_clear_align_target"));
    QSpacerItem* gap = picker->itemAt(2)->spacerItem();
    ASSERT_NE(gap, nullptr);
    // The gap's size hint is 5 by 20, and its Fixed horizontal policy keeps it 5 wide however much
    // space the row has.
    EXPECT_EQ(gap->sizeHint(), QSize(5, 20));
    EXPECT_EQ(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(picker->itemAt(3)->widget(), label());
    // Both axis rows hold four buttons, X, Y, Z and XYZ, with no spacing between them.
    for (const char* row : {"hlay_align_target_buttons", "hlay_align_origin_buttons"}) {
        auto* axes = window->findChild<QHBoxLayout*>(QString::fromLatin1(row));
        ASSERT_NE(axes, nullptr) << row;
        EXPECT_EQ(axes->count(), 4) << row;
        EXPECT_EQ(axes->spacing(), 0) << row;
    }
}

// ---------------------------------------------------------------------------------------
// The target

TEST_F(ObjectAlignTest, PlusTakesTheOneSelectedObjectAndOtherwiseKeepsTheEarlierTarget) {
    // With exactly one object selected, "+" sets refObject, enables the label and shows the
    // object's name, with no message.
    Geometry* a = object("Anchor", Vector());
    Geometry* b = object("Other", Vector());
    pick(a);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(window->refObject, a);
    EXPECT_TRUE(label()->isEnabled());
    EXPECT_EQ(label()->text(), QStringLiteral("Anchor"));

    // Two objects selected and nothing selected are both refused in the same way: one message, and
    // the earlier target and label stay.
    for (const std::vector<Geometry*>& selection : {std::vector<Geometry*>{a, b}, std::vector<Geometry*>{}}) {
        // The log is cleared on every round, so messageTexts() holds exactly the one message from
        // this press.
        kernel()->Interface()->ClearMessageLog();
        select(selection);
        click("btn_add_align_target");
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please select 1 object.")});
        EXPECT_EQ(window->refObject, a);
        EXPECT_EQ(label()->text(), QStringLiteral("Anchor"));
    }

    // One selected replaces the target; the label does not follow later renames.
    kernel()->Interface()->ClearMessageLog();
    pick(b);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(window->refObject, b);
    // The name was copied into the label at pick time, so after the rename the label still reads
    // "Other".
    b->SetName(QStringLiteral("Renamed"));
    EXPECT_EQ(label()->text(), QStringLiteral("Other"));
}

TEST_F(ObjectAlignTest, MinusForgetsTheTargetWithoutAMessage) {
    // Clearing with no target is accepted quietly and leaves the empty label as it was.
    click("btn_clear_align_target");  // nothing chosen yet
    EXPECT_EQ(label()->text(), kNoTarget);
    EXPECT_FALSE(label()->isEnabled());

    pick(object("Anchor", Vector()));
    click("btn_clear_align_target");
    EXPECT_EQ(window->refObject, nullptr);
    EXPECT_EQ(label()->text(), kNoTarget);
    EXPECT_FALSE(label()->isEnabled());
    // Clearing a target that was set also logs no message.
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(ObjectAlignTest, ReopenedWindowHasNoTarget) {
    Geometry* anchor = object("Anchor", Vector(1, 2, 3));
    pick(anchor);
    window->close();
    // close() defers the window's deletion, so the posted DeferredDelete events are delivered
    // here; after that the static instance pointer must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ObjectAlign::sObjectAlign, nullptr);
    // Closing the window leaves the picked object in the scene.
    EXPECT_TRUE(scene()->Contains(anchor));

    // A new window starts without the earlier target, so an XYZ press is refused with the
    // no-target message.
    open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->refObject, nullptr);
    EXPECT_EQ(label()->text(), kNoTarget);
    click("btn_align_target_XYZ");
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please add an alignment target.")});
}

// A target that leaves the scene is forgotten at once, however it leaves (taken out, the
// undo of its creation): the label reads "Add an alignment target" again, and a press acts
// as with no target. Back in the scene it is not taken up again until picked anew.
TEST_F(ObjectAlignTest, TargetThatLeavesTheSceneIsForgottenAtOnce) {
    Geometry* anchor = object("Anchor", Vector(1, 2, 3));
    Geometry* mover = object("Mover", Vector(9, 9, 9));
    // The three signs of no target: a null refObject, the kNoTarget text, and a disabled label.
    const auto expectNoTarget = [&] {
        EXPECT_EQ(window->refObject, nullptr);
        EXPECT_EQ(label()->text(), kNoTarget);
        EXPECT_FALSE(label()->isEnabled());
    };
    pick(anchor);
    scene()->RemoveGeometry(anchor);
    expectNoTarget();
    select({mover});
    // A press after the target has left must move nothing, cause no redraw and add no undo step.
    const int redrawsBefore = redraws();
    click("btn_align_target_XYZ");
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Please add an alignment target.")});
    EXPECT_EQ(position(mover), Vector(9, 9, 9));
    EXPECT_EQ(redraws(), redrawsBefore);
    EXPECT_EQ(kernel()->UndoCount(), 0);
    expectNoTarget();

    // Putting the same object back in the scene does not make it the target again.
    scene()->AddGeometry(anchor, 0);
    expectNoTarget();

    // An object made through the host's create command can be undone; undoing its creation removes
    // it from the scene, and that too clears the target.
    Geometry* sphere = hostapp::createObject(hostapp::Primitive::Sphere);  // Create > Sphere
    pick(sphere);
    EXPECT_EQ(label()->text(), QStringLiteral("Sphere"));
    // The assertion requires that the create command left an undo step to take back.
    ASSERT_TRUE(kernel()->Undo());  // Ctrl+Z
    expectNoTarget();

    // A target that stays keeps its label while another object leaves.
    pick(anchor);
    // Removing an object that is not the target leaves the target, its label and the label's
    // enabled state untouched.
    scene()->RemoveGeometry(mover);
    EXPECT_EQ(window->refObject, anchor);
    EXPECT_EQ(label()->text(), QStringLiteral("Anchor"));
    EXPECT_TRUE(label()->isEnabled());
}

// ---------------------------------------------------------------------------------------
// Aligning

struct AxisCase {
    const char* button;
    // The expected positions follow from these starting points; for example, btn_align_target_X
    // replaces only A's x, giving (10, 2, 3).
    Vector expectedA;  // A starts at (1, 2, 3), B at (-4, 5, -6); the target stands at (10, 20, 30)
    Vector expectedB;
};

// Runs the same test body once for each AxisCase listed in AllButtons below.
class ObjectAlignAxes : public ObjectAlignTest, public ::testing::WithParamInterface<AxisCase> {};

// Picks the target, selects A and B, presses one button, and then checks the moves, the counters
// and one undo and redo.
TEST_P(ObjectAlignAxes, ButtonMovesTheSelectedObjectsAlongItsAxesOnly) {
    const AxisCase& c = GetParam();
    Geometry* target = object("Target", Vector(10, 20, 30));
    Geometry* a = object("A", Vector(1, 2, 3));
    Geometry* b = object("B", Vector(-4, 5, -6));
    pick(target);
    select({a, b});
    const int redrawsBefore = redraws(), refreshesBefore = refreshes();
    click(c.button);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(position(a), c.expectedA);
    EXPECT_EQ(position(b), c.expectedB);
    // The target is not in the selection and keeps its place.
    EXPECT_EQ(position(target), Vector(10, 20, 30));
    // One redraw and refresh by the operation, one more by the window.
    EXPECT_EQ(redraws(), redrawsBefore + 2);
    EXPECT_EQ(refreshes(), refreshesBefore + 2);

    // One undoable step that the host puts back exactly and redoes the same.
    EXPECT_EQ(kernel()->UndoCount(), 1);
    // An undo must restore both starting points exactly, and a redo must reach the same expected
    // positions again.
    ASSERT_TRUE(kernel()->Undo());
    EXPECT_EQ(position(a), Vector(1, 2, 3));
    EXPECT_EQ(position(b), Vector(-4, 5, -6));
    ASSERT_TRUE(kernel()->Redo());
    EXPECT_EQ(position(a), c.expectedA);
    EXPECT_EQ(position(b), c.expectedB);
}

// Eight cases, one per button. The name generator drops the first four characters, "btn_", so the
// cases are named align_target_X through align_origin_XYZ.
INSTANTIATE_TEST_SUITE_P(
    AllButtons, ObjectAlignAxes,
    ::testing::Values(AxisCase{"btn_align_target_X", Vector(10, 2, 3), Vector(10, 5, -6)},
                      AxisCase{"btn_align_target_Y", Vector(1, 20, 3), Vector(-4, 20, -6)},
                      AxisCase{"btn_align_target_Z", Vector(1, 2, 30), Vector(-4, 5, 30)},
                      AxisCase{"btn_align_target_XYZ", Vector(10, 20, 30), Vector(10, 20, 30)},
                      // The origin buttons ignore the chosen target.
                      AxisCase{"btn_align_origin_X", Vector(0, 2, 3), Vector(0, 5, -6)},
                      AxisCase{"btn_align_origin_Y", Vector(1, 0, 3), Vector(-4, 0, -6)},
                      AxisCase{"btn_align_origin_Z", Vector(1, 2, 0), Vector(-4, 5, 0)},
                      AxisCase{"btn_align_origin_XYZ", Vector(0, 0, 0), Vector(0, 0, 0)}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.button).substr(4); });

// The target is moved from (1, 1, 1) to (4, -5, 6) after the pick, and the mover ends at (4, -5,
// 6): the target's position is read at the press.
TEST_F(ObjectAlignTest, TargetIsReadAtThePressNotAtThePick) {
    Geometry* target = object("Target", Vector(1, 1, 1));
    Geometry* mover = object("Mover", Vector(0, 0, 0));
    pick(target);
    target->Transformation()->SetPosition(Vector(4, -5, 6));
    select({mover});
    click("btn_align_target_XYZ");
    EXPECT_EQ(position(mover), Vector(4, -5, 6));
}

// With the target in the selection as well, the target keeps (3, 4, 5) and the mover reaches (3,
// 4, 5).
TEST_F(ObjectAlignTest, TargetAmongTheSelectedStaysWhereItIs) {
    Geometry* target = object("Target", Vector(3, 4, 5));
    Geometry* mover = object("Mover", Vector(-1, -1, -1));
    pick(target);
    select({mover, target});
    click("btn_align_target_XYZ");
    EXPECT_EQ(position(target), Vector(3, 4, 5));
    EXPECT_EQ(position(mover), Vector(3, 4, 5));
}

// With one object selected and another active, only the selected object is moved.
TEST_F(ObjectAlignTest, SelectedObjectsMoveRatherThanTheActiveOne) {
    Geometry* selected = object("Selected", Vector(1, 2, 3));
    Geometry* active = object("Active", Vector(4, 5, 6));
    scene()->SetActiveGeometry(active);
    select({selected});
    click("btn_align_origin_XYZ");
    EXPECT_EQ(position(selected), Vector(0, 0, 0));
    EXPECT_EQ(position(active), Vector(4, 5, 6));

    // With nothing selected the active object alone moves.
    select({});
    // Origin Y on the active object at (4, 5, 6) zeroes y only, giving (4, 0, 6).
    click("btn_align_origin_Y");
    EXPECT_EQ(position(active), Vector(4, 0, 6));
    EXPECT_EQ(position(selected), Vector(0, 0, 0));
    EXPECT_TRUE(messageTexts().isEmpty());
}

// The window's refusals: each shows its one message and moves nothing; only the refusal
// of the operation itself leaves the window's redraw and refresh in place.
TEST_F(ObjectAlignTest, RefusalsShowTheirMessageAndMoveNothing) {
    Geometry* target = object("Target", Vector(1, 2, 3));
    Geometry* mover = object("Mover", Vector(7, 8, 9));
    const struct {
        const char* what;
        bool pickTarget;
        std::vector<Geometry*> selection;
        bool active;
        // The field is read only for the last case.
        bool refuseMemory;  // the host's arrays take no more memory
        const char* button;
        const char* message;
        int redraws;
    } cases[] = {
        {"no target", false, {mover}, true, false, "btn_align_target_X", "Please add an alignment target.", 0},
        {"nothing to move, target", true, {}, false, false, "btn_align_target_XYZ", "Please select an object to align.", 0},
        {"nothing to move, origin", false, {}, false, false, "btn_align_origin_Z", "Please select an object to align.", 0},
        {"no ID could be listed", false, {mover}, false, true, "btn_align_origin_XYZ", "A selected geometry must be provided.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts by clearing the target, so a pick from an earlier case cannot carry
        // over.
        click("btn_clear_align_target");
        if (c.pickTarget) pick(target);
        select(c.selection);
        // Only the first case has an active object, the mover; the others have none, so the mover
        // can be moved only through the selection.
        scene()->SetActiveGeometry(c.active ? mover : nullptr);
        kernel()->Interface()->ClearMessageLog();
        const int redrawsBefore = redraws(), refreshesBefore = refreshes();
        // Caps the host's block budget at the size already in use, so the operation cannot build
        // its list of IDs and refuses with its own message.
        if (c.refuseMemory) mudbox::Block::SetBudget(mudbox::Block::TotalSize());
        click(c.button);
        // The budget is reset straight after the press, before the checks below allocate anything.
        mudbox::Block::SetBudget(-1);
        EXPECT_EQ(messageTexts(), QStringList{QString::fromLatin1(c.message)});
        // All four refusals are logged with the same title and type as the operations' own refusal
        // in the frame tests.
        EXPECT_EQ(kernel()->Interface()->MessageLog().first().title, QStringLiteral("Quorvex Error"));
        EXPECT_EQ(kernel()->Interface()->MessageLog().first().type, 3);
        // Only the memory case expects a redraw and refresh, because there the window goes on
        // after the operation has refused.
        EXPECT_EQ(redraws(), redrawsBefore + c.redraws);
        EXPECT_EQ(refreshes(), refreshesBefore + c.redraws);
        EXPECT_EQ(position(mover), Vector(7, 8, 9));
        EXPECT_EQ(position(target), Vector(1, 2, 3));
        EXPECT_EQ(kernel()->UndoCount(), 0);
    }
}

}  // namespace
