// The RaziVadov window as a user drives it: its form, the operand pickers, and the
// DoviDuvi and VuviVodu buttons with their checks, messages, names and effects on the scene.
#include "razivadov_window.h"

#include "meshextract.h"
#include "primitives.h"
#include "scene_checks.h"
#include "sceneedits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <limits>

using mudbox::Geometry;
using mudbox::Vector;

namespace {

// Adds helpers that build scene objects, plus one check that compares an operand pointer and its
// label together.
class RaziVadovWindowTest : public RaziVadovTest {
protected:
    QLabel* label(const char* name) { return widget<QLabel>(name); }

    // The offset goes into the object's transformation after creation, and the mesh stays in local
    // coordinates. With the default size 10, positions such as 4 give overlapping cubes and 30
    // gives cubes far apart.
    Geometry* addCube(const QString& name, Vector position = Vector(), float size = 10.0f) {
        Geometry* cube = hostapp::addObject(*scene(), name, hostapp::createCube(*scene(), size, true));
        cube->Transformation()->SetPosition(position);
        return cube;
    }
    // The last argument of `createGrid` matches the cube's, yet the grid stays open. That makes it
    // the object the tests use to hit the "must be closed" refusal.
    Geometry* addOpenGrid(const QString& name) {
        return hostapp::addObject(*scene(), name, hostapp::createGrid(*scene(), 10.0f, 2, true));
    }
    // A set operand shows its object's name on an enabled label. No operand shows "Add an object"
    // on a disabled label.
    void expectOperand(const char* labelName, Geometry* expected, Geometry* operand) {
        EXPECT_EQ(operand, expected);
        QLabel* name = label(labelName);
        EXPECT_EQ(name->isEnabled(), expected != nullptr);
        EXPECT_EQ(name->text(), expected ? expected->Name() : QStringLiteral("Add an object"));
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The form

TEST_F(RaziVadovWindowTest, FreshWindowShowsTheDefaults) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RaziVadov"));

    auto* density = widget<QSpinBox>(QStringLiteral("spin_density"));
    EXPECT_EQ(density->value(), 1);
    EXPECT_EQ(density->minimum(), 1);
    EXPECT_EQ(density->maximum(), 10);
    EXPECT_EQ(density->singleStep(), 1);
    // A fresh window replaces source objects by default. Tests that expect hidden sources must
    // call `setReplace(false)` first.
    EXPECT_TRUE(widget<QCheckBox>(QStringLiteral("chk_replace"))->isChecked());
    EXPECT_FALSE(widget<QCheckBox>(QStringLiteral("chk_zuvaroz_split"))->isChecked());

    // The mirror choices are four entries in this order, with "None" selected.
    auto* mirror = widget<QComboBox>(QStringLiteral("cbo_zuvaroz_mirror"));
    ASSERT_EQ(mirror->count(), 4);
    const QStringList items = {QStringLiteral("None"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("XY")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mirror->itemText(i), items[i]);
    EXPECT_EQ(mirror->currentIndex(), 0);

    // A fresh window has no operands, so both labels read "Add an object" and are disabled.
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", nullptr, window->refObjectB);

    // The texts of the labels, check boxes, buttons and group boxes.
    const std::pair<const char*, const char*> texts[] = {
        {"grp_settings", "Settings"},
        {"lbl_density", "Density Level:"},
        {"chk_replace", "Replace Source Objects"},
        {"grp_doviduvi", "DoviDuvi (active object)"},
        {"btn_doviduvi", "DoviDuvi"},
        {"grp_zuvaroz", "ZuvaRoz (active object)"},
        {"lbl_zuvaroz_mirror", "Mirror:"},
        {"chk_zuvaroz_split", "Split Only"},
        {"btn_zuvaroz", "ZuvaRoz with Curve"},
        {"grp_vuvivodu", "VuviVodu"},
        {"lbl_obj_A_header", "Object A"},
        {"btn_add_obj_A", "+"},
        {"btn_clear_obj_A", "-"},
        {"lbl_obj_B", "Object B"},
        {"btn_add_obj_B", "+"},
        {"btn_clear_obj_B", "-"},
        {"btn_bool_union", "Union"},
        {"btn_bool_difference", "Difference"},
        {"btn_bool_intersection", "Intersection"},
    };
    // Group boxes carry their caption in the "title" property; every other widget here carries it
    // in "text". A missing object name stops the test at the first one.
    for (const auto& [name, text] : texts) {
        QObject* object = window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(object, nullptr) << name;
        const QVariant value = object->property(qobject_cast<QGroupBox*>(object) ? "title" : "text");
        EXPECT_EQ(value.toString(), QString::fromLatin1(text)) << name;
    }
    // The add and clear buttons have equal minimum and maximum sizes, so each is fixed at 24 by
    // 24.
    for (const char* name : {"btn_add_obj_A", "btn_clear_obj_A", "btn_add_obj_B", "btn_clear_obj_B"}) {
        EXPECT_EQ(widget<QPushButton>(QString::fromLatin1(name))->minimumSize(), QSize(24, 24)) << name;
        EXPECT_EQ(widget<QPushButton>(QString::fromLatin1(name))->maximumSize(), QSize(24, 24)) << name;
    }
}

namespace {

// One item of a layout: a widget or a layout by object name, or a spacer by its size and
// policies.
struct Item {
    // A null name marks a spacer, which is matched by size and policies. For a named item those
    // fields are never read.
    const char* name;  // null for a spacer
    QSize spacerSize;
    QSizePolicy::Policy horizontal, vertical;
};
// The spacer fields are filled with placeholders, because the loop skips them for named items.
Item named(const char* name) { return {name, QSize(), QSizePolicy::Fixed, QSizePolicy::Fixed}; }
Item spacer(int w, int h, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
    return {nullptr, QSize(w, h), horizontal, vertical};
}

}  // namespace

// Every layout holds its items in the order of the form, group boxes sit in the scrolled
// contents and every control in its group box.
TEST_F(RaziVadovWindowTest, FormLaysOutItsRowsInOrder) {
    using P = QSizePolicy;
    // Each entry is a layout's object name and its items, top to bottom or left to right. Nested
    // layouts appear as named items and then get their own entry.
    const std::pair<const char*, std::vector<Item>> layouts[] = {
        {"vlay_scroll_contents",
         {named("grp_settings"), named("grp_doviduvi"), named("grp_zuvaroz"), named("grp_vuvivodu"),
          spacer(20, 0, P::Minimum, P::Expanding)}},
        {"vlay_grp_settings", {named("hlay_density"), named("chk_replace")}},
        {"hlay_density", {named("lbl_density"), named("spin_density"), spacer(0, 20, P::Expanding, P::Minimum)}},
        {"vlay_grp_doviduvi", {named("btn_doviduvi")}},
        {"vlay_grp_zuvaroz", {named("hlay_zuvaroz_mirror"), named("chk_zuvaroz_split"), named("btn_zuvaroz")}},
        {"hlay_zuvaroz_mirror",
         {named("lbl_zuvaroz_mirror"), named("cbo_zuvaroz_mirror"), spacer(0, 20, P::Expanding, P::Minimum)}},
        {"vlay_grp_vuvivodu",
         {named("lbl_obj_A_header"), named("hlay_obj_A"), named("lbl_obj_B"), named("hlay_obj_B"),
          named("btn_bool_union"), named("btn_bool_difference"), named("btn_bool_intersection")}},
        {"hlay_obj_A",
         {named("btn_add_obj_A"), named("btn_clear_obj_A"), spacer(5, 20, P::Fixed, P::Minimum), named("lbl_obj_A_name")}},
        {"hlay_obj_B",
         {named("btn_add_obj_B"), named("btn_clear_obj_B"), spacer(5, 20, P::Fixed, P::Minimum), named("lbl_obj_B_name")}},
    };
    for (const auto& [layoutName, items] : layouts) {
        // Without the trace, a failure in the inner loop would not say which layout it came from.
        SCOPED_TRACE(layoutName);
        auto* layout = window->findChild<QLayout*>(QString::fromLatin1(layoutName));
        ASSERT_NE(layout, nullptr);
        // The count must match exactly, so an extra stretch or spacer fails here before any item
        // is compared.
        ASSERT_EQ(layout->count(), static_cast<int>(items.size()));
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            const Item& want = items[i];
            if (!want.name) {
                // `spacerItem` returns null for a widget or layout item, so a named item standing
                // where a spacer is expected fails here.
                QSpacerItem* space = item->spacerItem();
                ASSERT_NE(space, nullptr) << "item " << i;
                // A spacer's size hint is the size it was built with. For example, the bottom
                // spacer of the scroll contents is (20, 0).
                EXPECT_EQ(space->sizeHint(), want.spacerSize) << "item " << i;
                EXPECT_EQ(space->sizePolicy().horizontalPolicy(), want.horizontal) << "item " << i;
                EXPECT_EQ(space->sizePolicy().verticalPolicy(), want.vertical) << "item " << i;
                continue;
            }
            // A widget item is compared through its widget, any other item through its nested
            // layout. Both are matched by object name.
            const QObject* object = item->widget() ? static_cast<QObject*>(item->widget()) : item->layout();
            ASSERT_NE(object, nullptr) << "item " << i;
            EXPECT_EQ(object->objectName(), QString::fromLatin1(want.name));
            // Each widget must belong to the widget that owns the layout. Controls therefore sit
            // in their group box, and group boxes sit in the scroll contents.
            if (QWidget* w = item->widget()) {
                EXPECT_EQ(w->parentWidget(), layout->parentWidget());
            }
        }
    }
    // Each group box's layout has a 5-pixel margin on all four sides.
    for (const char* name : {"vlay_grp_settings", "vlay_grp_doviduvi", "vlay_grp_zuvaroz", "vlay_grp_vuvivodu"}) {
        const QMargins margins = window->findChild<QLayout*>(QString::fromLatin1(name))->contentsMargins();
        EXPECT_EQ(margins, QMargins(5, 5, 5, 5)) << name;
    }
    // Zero spacing keeps the add and clear buttons, the fixed 5-wide spacer and the name label
    // packed together.
    EXPECT_EQ(window->findChild<QLayout*>(QStringLiteral("hlay_obj_A"))->spacing(), 0);
    EXPECT_EQ(window->findChild<QLayout*>(QStringLiteral("hlay_obj_B"))->spacing(), 0);
    EXPECT_EQ(widget<QWidget>(QStringLiteral("grp_settings"))->parentWidget()->objectName(),
              QStringLiteral("scroll_contents"));
}

// Down at 1 stays at 1, twelve Ups from 1 stop at 10 instead of 13, and `setValue(0)` is clamped
// up to 1.
TEST_F(RaziVadovWindowTest, DensityAcceptsOneToTenInWholeSteps) {
    auto* density = widget<QSpinBox>(QStringLiteral("spin_density"));
    density->setFocus();
    QTest::keyClick(density, Qt::Key_Down);
    EXPECT_EQ(density->value(), 1);
    for (int i = 0; i < 12; ++i) QTest::keyClick(density, Qt::Key_Up);
    EXPECT_EQ(density->value(), 10);
    density->setValue(0);
    EXPECT_EQ(density->value(), 1);
}

// ---------------------------------------------------------------------------------------
// The operand pickers

TEST_F(RaziVadovWindowTest, PickerRefusesAWrongSelectionAndKeepsTheEarlierChoice) {
    // Both operands are set before the refusals, so each refusal can be shown to leave them
    // untouched.
    Geometry* box = addCube(QStringLiteral("Box"));
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(20, 0, 0));
    Geometry* sheet = addOpenGrid(QStringLiteral("Sheet"));
    pickA(box);
    pickB(ball);
    ASSERT_TRUE(messageTexts().isEmpty());

    // Each row pairs a selection with its message. Both pickers are clicked for every row, so each
    // message is expected twice.
    const std::pair<std::vector<Geometry*>, const char*> refusals[] = {
        {{}, "Please select 1 object."},
        {{box, ball}, "Please select 1 object."},
        {{sheet}, "Geometry must be closed to process."},
    };
    for (const auto& [selection, message] : refusals) {
        SCOPED_TRACE(message);
        // Clearing the log each round leaves `messageTexts` holding only that round's two
        // messages.
        kernel()->Interface()->ClearMessageLog();
        // Each selection replaces the previous one. The empty list tests the no-selection case,
        // and two objects test too many.
        scene()->SetSelectedGeometries(selection);
        click("btn_add_obj_A");
        click("btn_add_obj_B");
        EXPECT_EQ(messageTexts(), QStringList({QString::fromLatin1(message), QString::fromLatin1(message)}));
        // The first message's title and type are checked as shown, the type as the raw value 3.
        EXPECT_EQ(kernel()->Interface()->MessageLog().front().title, QStringLiteral("Quorvex Error"));
        EXPECT_EQ(kernel()->Interface()->MessageLog().front().type, 3);
        // After every refusal the operands still hold the box and the ball chosen before the loop.
        expectOperand("lbl_obj_A_name", box, window->refObjectA);
        expectOperand("lbl_obj_B_name", ball, window->refObjectB);
    }
}

TEST_F(RaziVadovWindowTest, PickingReplacesClearingEmptiesAndOneObjectMayServeBoth) {
    Geometry* box = addCube(QStringLiteral("Box"));
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(20, 0, 0));
    pickA(box);
    expectOperand("lbl_obj_A_name", box, window->refObjectA);
    pickA(ball);
    expectOperand("lbl_obj_A_name", ball, window->refObjectA);
    pickB(ball);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);

    click("btn_clear_obj_A");
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);
    // Clearing a slot that is already empty is no error: no message appears and the label stays as
    // it is.
    click("btn_clear_obj_A");
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    click("btn_clear_obj_B");
    expectOperand("lbl_obj_B_name", nullptr, window->refObjectB);
    EXPECT_TRUE(messageTexts().isEmpty());
    // Picking and clearing leave the scene as it was, with the two cubes in the order they were
    // added.
    EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball")}));
}

TEST_F(RaziVadovWindowTest, ReopenedWindowStartsAtTheDefaultsWithoutOperands) {
    Geometry* box = addCube(QStringLiteral("Box"));
    pickA(box);
    setDensity(7);
    // Closing the window and flushing deferred deletes destroys it, and the static `sRaziVadov`
    // pointer goes back to null.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(RaziVadov::sRaziVadov, nullptr);

    // The reopened window carries nothing over: density is back at 1 and A is empty. The box is
    // still in the scene.
    open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(widget<QSpinBox>(QStringLiteral("spin_density"))->value(), 1);
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    EXPECT_TRUE(scene()->Contains(box));
}

// ---------------------------------------------------------------------------------------
// The action prologue: names and suffixes

TEST_F(RaziVadovWindowTest, ResultNameTakesTheSuffixOnlyWhenNotReplacingAndNotYetThere) {
    struct Case {
        const char* source;
        const char* suffix;
        bool replace;
        const char* expected;
    };
    // The rows show the suffix is skipped when the name already contains it anywhere, matched
    // case-sensitively. For example, "Sphere-doviduvi2" and "Body-zuvaroz_splitA" stay as they
    // are, while "Sphere-DoviDuvi" gains "-doviduvi". With replace on, the name is always kept.
    const Case cases[] = {
        {"Sphere", "-doviduvi", true, "Sphere"},
        {"Sphere", "-doviduvi", false, "Sphere-doviduvi"},
        {"Sphere-doviduvi", "-doviduvi", false, "Sphere-doviduvi"},
        {"Sphere-doviduvi2", "-doviduvi", false, "Sphere-doviduvi2"},
        {"Sphere-DoviDuvi", "-doviduvi", false, "Sphere-DoviDuvi-doviduvi"},
        {"Box", "-boolean", false, "Box-boolean"},
        {"Box-doviduvi", "-boolean", false, "Box-doviduvi-boolean"},
        {"Body-zuvaroz_splitA", "-zuvaroz", false, "Body-zuvaroz_splitA"},
        {"Body-zuvaroz", "-zuvaroz", true, "Body-zuvaroz"},
    };
    for (const Case& c : cases) {
        Geometry* source = addCube(QString::fromLatin1(c.source));
        // `resultName` is called without the window and takes the source geometry, the suffix and
        // the replace flag.
        EXPECT_EQ(RaziVadov::resultName(*source, QString::fromLatin1(c.suffix), c.replace), QString::fromLatin1(c.expected))
            << c.source << " " << c.suffix << " replace " << c.replace;
    }
}

// ---------------------------------------------------------------------------------------
// DoviDuvi

TEST_F(RaziVadovWindowTest, DoviDuviChecksInOrderAndChangesNothingWhenRefused) {
    Geometry* sheet = addOpenGrid(QStringLiteral("Sheet"));
    // The cases follow the order of the checks: no active object is refused before an open one.
    const std::pair<Geometry*, const char*> cases[] = {
        {nullptr, "Please select 1 object to DoviDuvi."},
        {sheet, "Geometry must be closed to process."},
    };
    for (const auto& [active, message] : cases) {
        kernel()->Interface()->ClearMessageLog();
        scene()->SetActiveGeometry(active);
        // The owned-object count is taken before the click, to show that a refused action creates
        // no object even outside the scene.
        const int owned = scene()->OwnedObjectCount();
        click("btn_doviduvi");
        EXPECT_EQ(messageTexts(), QStringList(QString::fromLatin1(message)));
        EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Sheet")));
        EXPECT_EQ(scene()->OwnedObjectCount(), owned);
        // A refused action leaves no undo step.
        EXPECT_EQ(kernel()->UndoCount(), 0);
        EXPECT_TRUE(sheet->IsVisible());
    }
}

TEST_F(RaziVadovWindowTest, DoviDuviReplacesOrHidesTheSourceUnderItsName) {
    struct Case {
        bool replace;
        const char* source;
        const char* result;
    };
    const Case cases[] = {{true, "Sphere", "Sphere"}, {false, "Sphere", "Sphere-doviduvi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace ? "replace" : "keep");
        Geometry* source = addCube(QString::fromLatin1(c.source));
        scene()->SetActiveGeometry(source);
        // With replace on, the source leaves the scene and the result keeps its name. With replace
        // off, the source stays hidden and locked, and the result gets the suffix.
        setReplace(c.replace);
        setDensity(4);
        click("btn_doviduvi");

        EXPECT_TRUE(messageTexts().isEmpty());
        // The result becomes the active geometry and is a new object, never the source changed in
        // place.
        Geometry* result = scene()->ActiveGeometry();
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result, source);
        EXPECT_EQ(result->Name(), QString::fromLatin1(c.result));
        EXPECT_TRUE(scene()->Contains(result));
        EXPECT_EQ(scene()->Contains(source), !c.replace);
        EXPECT_EQ(source->IsVisible(), c.replace);
        EXPECT_EQ(source->IsLocked(), !c.replace);
        // The whole action forms exactly one undo step.
        EXPECT_EQ(kernel()->UndoCount(), 1);
        // History and both objects are cleared, so the next case starts with an empty scene and an
        // undo count of 0.
        kernel()->ClearHistory();
        scene()->RemoveGeometry(result);
        scene()->RemoveGeometry(source);
    }
}

// A speck between the voxel centres (multiples of 4 at density 1) holds none of them: its
// volume has no inside and so no surface.
TEST_F(RaziVadovWindowTest, DoviDuviOfAnObjectBetweenTheVoxelsReportsNoTarget) {
    Geometry* speck = addCube(QStringLiteral("Speck"), Vector(2, 2, 2), 0.4f);
    scene()->SetActiveGeometry(speck);
    setDensity(1);
    click("btn_doviduvi");
    // The refusal leaves the speck active, visible and the only object, with no undo step.
    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("A target geometry must be provided.")));
    EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Speck")));
    EXPECT_EQ(scene()->ActiveGeometry(), speck);
    EXPECT_TRUE(speck->IsVisible());
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

TEST_F(RaziVadovWindowTest, ActionsRefuseVerticesThatAreNotFiniteNumbers) {
    // Both a NaN and an infinity in a single coordinate must be refused, by DoviDuvi and by the
    // Boolean alike.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        kernel()->Interface()->ClearMessageLog();
        Geometry* broken = addCube(QStringLiteral("Broken"));
        Geometry* fine = addCube(QStringLiteral("Fine"), Vector(3, 0, 0));
        // Only the y coordinate of vertex 2 in the active level is spoiled, so the check has to
        // look at every component.
        broken->ActiveLevel()->VertexPosition(2).y = bad;
        scene()->SetActiveGeometry(broken);
        click("btn_doviduvi");
        pickA(fine);
        // The picker accepts the broken cube without a message. Only the actions check finiteness,
        // so exactly two messages are expected.
        pickB(broken);
        click("btn_bool_union");
        const QString message = QStringLiteral("Geometry must have finite vertex positions to process.");
        EXPECT_EQ(messageTexts(), QStringList({message, message}));
        EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Broken"), QStringLiteral("Fine")}));
        // The refused Union keeps operand A, unlike a successful one, which clears both.
        EXPECT_EQ(window->refObjectA, fine);
        EXPECT_EQ(kernel()->UndoCount(), 0);
        scene()->RemoveGeometry(broken);
        scene()->RemoveGeometry(fine);
    }
}

// ---------------------------------------------------------------------------------------
// VuviVodu

TEST_F(RaziVadovWindowTest, VuviVoduChecksInOrderAndKeepsTheOperandsWhenRefused) {
    Geometry* box = addCube(QStringLiteral("Box"));
    // The ball at x = 4 overlaps the size-10 box, so the Boolean cases below can succeed.
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(4, 0, 0));

    // Nothing chosen, then only A, then only B.
    click("btn_bool_union");
    pickA(box);
    click("btn_bool_difference");
    click("btn_clear_obj_A");
    pickB(ball);
    click("btn_bool_intersection");
    // The same object twice.
    pickA(ball);
    click("btn_bool_union");
    // An operand that has been opened since it was chosen.
    pickA(box);
    // The box was closed when picked. An open grid then becomes its active level, so the Boolean
    // re-checks closedness at click time and does not trust the earlier pick.
    mudbox::Mesh* open = hostapp::createGrid(*scene(), 5.0f, 1, true);
    box->AddLevel(static_cast<mudbox::SubdivisionLevel*>(open), 0);
    box->SetActiveLevel(static_cast<mudbox::SubdivisionLevel*>(open));
    click("btn_bool_union");

    EXPECT_EQ(messageTexts(), QStringList({QStringLiteral("Please add 2 objects to boolean."),
                                           QStringLiteral("Please add 2 objects to boolean."),
                                           QStringLiteral("Please add 2 objects to boolean."),
                                           QStringLiteral("Please add 2 different objects."),
                                           QStringLiteral("Geometry must be closed to process.")}));
    expectOperand("lbl_obj_A_name", box, window->refObjectA);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);
    EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball")}));
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

TEST_F(RaziVadovWindowTest, EmptyIntersectionKeepsTheOperandsAndTheScene) {
    Geometry* box = addCube(QStringLiteral("Box"));
    // The ball at x = 30 lies clear of the box, so their intersection is empty.
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(30, 0, 0));
    pickA(box);
    pickB(ball);
    // The ball is made active to show that a Boolean with no result does not change the active
    // geometry.
    scene()->SetActiveGeometry(ball);
    setDensity(4);
    click("btn_bool_intersection");

    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Your action didn't produce a mesh.")));
    expectOperand("lbl_obj_A_name", box, window->refObjectA);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);
    EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball")}));
    EXPECT_EQ(scene()->ActiveGeometry(), ball);
    EXPECT_TRUE(box->IsVisible() && ball->IsVisible());
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

// With replace off, both sources stay hidden and locked, and the result is named after A with
// "-boolean". A success clears both operands.
TEST_F(RaziVadovWindowTest, VuviVoduNamesAfterAHidesBothAndClearsTheOperands) {
    Geometry* box = addCube(QStringLiteral("Box"));
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(4, 0, 0));
    pickA(box);
    pickB(ball);
    setReplace(false);
    setDensity(4);
    // The refresh count is read just before the click, so only this Boolean's refreshes are
    // counted.
    const int refreshes = kernel()->Interface()->RefreshCount();
    click("btn_bool_union");

    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball"), QStringLiteral("Box-boolean")}));
    EXPECT_EQ(scene()->ActiveGeometry()->Name(), QStringLiteral("Box-boolean"));
    for (Geometry* source : {box, ball}) {
        EXPECT_FALSE(source->IsVisible());
        EXPECT_TRUE(source->IsLocked());
    }
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", nullptr, window->refObjectB);
    // The operation's own refresh, then the action's.
    EXPECT_EQ(kernel()->Interface()->RefreshCount(), refreshes + 2);
    // The whole Boolean, including hiding both sources, is one undo step.
    EXPECT_EQ(kernel()->UndoCount(), 1);
}

// Replace is left at its default of on. Both sources leave the scene, and the result keeps A's
// name "Box" without a suffix.
TEST_F(RaziVadovWindowTest, VuviVoduWithReplaceRemovesBothSources) {
    Geometry* box = addCube(QStringLiteral("Box"));
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(4, 0, 0));
    pickA(box);
    pickB(ball);
    setDensity(4);
    click("btn_bool_difference");
    EXPECT_EQ(sceneNames(), QStringList(QStringLiteral("Box")));
    // The remaining "Box" is a new object, not the original box.
    EXPECT_NE(scene()->Geometry(0), box);
    EXPECT_EQ(scene()->ActiveGeometry(), scene()->Geometry(0));
}

// An operand whose object leaves the scene is dropped at once, however it leaves (the undo
// of its creation, a replacing DoviDuvi, the redo of one): its label reads "Add an object"
// again and is disabled, and the other operand stays. An object that comes back is not
// taken up again until it is picked anew.
TEST_F(RaziVadovWindowTest, OperandThatLeavesTheSceneIsDroppedAtOnce) {
    // The box goes in B and stays there for the whole test.
    Geometry* box = addCube(QStringLiteral("Box"), Vector(4, 0, 0));
    pickB(box);
    // The sphere is made through the host's create command, so its creation can be undone.
    Geometry* sphere = hostapp::createObject(hostapp::Primitive::Sphere);  // Create > Sphere
    ASSERT_NE(sphere, nullptr);
    pickA(sphere);
    expectOperand("lbl_obj_A_name", sphere, window->refObjectA);

    // Undoing the creation takes the sphere out of the scene, and A is dropped at that moment
    // while B is kept.
    ASSERT_TRUE(kernel()->Undo());  // Ctrl+Z
    ASSERT_FALSE(scene()->Contains(sphere));
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", box, window->refObjectB);
    // Redo brings the sphere back, but A stays empty until the sphere is picked again.
    ASSERT_TRUE(kernel()->Redo());
    ASSERT_TRUE(scene()->Contains(sphere));
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);

    // Replaced by a DoviDuvi of its own.
    pickA(sphere);
    // With replace at its default of on, DoviDuvi at density 3 takes the sphere out of the scene.
    scene()->SetActiveGeometry(sphere);
    setDensity(3);
    click("btn_doviduvi");
    ASSERT_TRUE(messageTexts().isEmpty());
    ASSERT_FALSE(scene()->Contains(sphere));
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", box, window->refObjectB);

    // Taken out again by the redo of that DoviDuvi.
    ASSERT_TRUE(kernel()->Undo());
    ASSERT_TRUE(scene()->Contains(sphere));
    pickA(sphere);
    ASSERT_TRUE(kernel()->Redo());
    ASSERT_FALSE(scene()->Contains(sphere));
    expectOperand("lbl_obj_A_name", nullptr, window->refObjectA);
    expectOperand("lbl_obj_B_name", box, window->refObjectB);

    // The Union that follows is refused and adds no undo step. This shows that A really is empty
    // and holds no stale pointer.
    const int undo = kernel()->UndoCount();
    click("btn_bool_union");
    EXPECT_EQ(messageTexts(), QStringList(QStringLiteral("Please add 2 objects to boolean.")));
    EXPECT_EQ(kernel()->UndoCount(), undo);
}

// The volume tells inside from outside by filling in from outside, so a closed cavity
// comes back solid. The case a user meets first (README): the closed shell Mesh Extract
// makes of every face of the cube that Create > Cube gives (edge 10, thickness 1: the
// cube's own faces turned inward, within the cube grown along its corners' normals to
// 10 + 2 / sqrt(3) across) encloses 387.9; DoviDuvi at density 6 gives back about 1,384,
// the grown cube whole, its cavity filled. Booleans take it as solid too.
TEST_F(RaziVadovWindowTest, DoviDuviFillsTheCavityOfAClosedShell) {
    Geometry* cube = hostapp::createObject(hostapp::Primitive::Cube);
    mudbox::Mesh* faces = cube->ActiveLevel();
    // Every face of the created cube is selected before Mesh Extract is opened, so the extract
    // button builds the shell from all six faces.
    for (unsigned f = 0; f < faces->FaceCount(); ++f) faces->SetFaceSelected(f);
    showMeshExtract();
    ASSERT_NE(MeshExtract::sMeshExtract, nullptr);
    QTest::mouseClick(MeshExtract::sMeshExtract->findChild<QPushButton*>(QStringLiteral("btn_extract")), Qt::LeftButton);
    ASSERT_TRUE(messageTexts().isEmpty());
    Geometry* shell = scene()->ActiveGeometry();
    ASSERT_EQ(shell->Name(), QStringLiteral("ExtractedMesh"));
    // The grown cube's volume is (10 + 2/√3)³, about 11.1547³ ≈ 1387.9. Taking away the inner 1000
    // leaves the shell's 387.9.
    const double grown = std::pow(10.0 + 2.0 / std::sqrt(3.0), 3.0);
    EXPECT_NEAR(worldSignedVolume(*shell), grown - 1000.0, 0.05);
    EXPECT_NEAR(worldSignedVolume(*shell), 387.9, 0.05);

    setDensity(6);
    click("btn_doviduvi");
    ASSERT_TRUE(messageTexts().isEmpty());
    const double remeshed = worldSignedVolume(*scene()->ActiveGeometry());
    // The remeshed volume must lie within 1% of the grown cube's volume, about 13.9, and within 1
    // of 1384.
    EXPECT_NEAR(remeshed, grown, 0.01 * grown);
    EXPECT_NEAR(remeshed, 1384.0, 1.0);

    // An Intersection with a cube that lies in the cavity finds it solid there.
    ASSERT_TRUE(kernel()->Undo());
    // A size-4 cube at the origin lies wholly inside the shell's cavity. An intersection volume
    // near 4³ = 64 shows the cavity is treated as solid; an empty cavity would give no mesh.
    Geometry* inside = addCube(QStringLiteral("Inside"), Vector(), 4.0f);
    pick(shell, inside);
    click("btn_bool_intersection");
    ASSERT_TRUE(messageTexts().isEmpty());
    EXPECT_NEAR(worldSignedVolume(*scene()->ActiveGeometry()), 64.0, 2.0);
}

// Operands whose objects stay in the scene keep their labels while other objects come and
// go and while a DoviDuvi that keeps its source (hidden) is done and undone; the Boolean
// then takes both.
TEST_F(RaziVadovWindowTest, OperandThatStaysInTheSceneKeepsItsLabel) {
    // The box and the ball overlap, so the Union at the end succeeds.
    Geometry* box = addCube(QStringLiteral("Box"));
    Geometry* ball = addCube(QStringLiteral("Ball"), Vector(4, 0, 0));
    pick(box, ball);
    // A torus is created and its creation undone. Objects coming and going leave both operands
    // unchanged.
    ASSERT_NE(hostapp::createObject(hostapp::Primitive::Torus), nullptr);
    ASSERT_TRUE(kernel()->Undo());
    scene()->SetActiveGeometry(box);
    // With replace off, the box stays in the scene, hidden, so its operand is kept.
    setReplace(false);
    setDensity(3);
    click("btn_doviduvi");
    ASSERT_TRUE(messageTexts().isEmpty());
    ASSERT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball"), QStringLiteral("Box-doviduvi")}));
    expectOperand("lbl_obj_A_name", box, window->refObjectA);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);
    // Undoing the DoviDuvi removes "Box-doviduvi". The operands still hold the box and the ball.
    ASSERT_TRUE(kernel()->Undo());
    expectOperand("lbl_obj_A_name", box, window->refObjectA);
    expectOperand("lbl_obj_B_name", ball, window->refObjectB);

    // Replace is still off, so the Union keeps both sources and adds "Box-boolean".
    click("btn_bool_union");
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(sceneNames(), QStringList({QStringLiteral("Box"), QStringLiteral("Ball"), QStringLiteral("Box-boolean")}));
}
