// The host program's interactive main window and its plug-in loader.

#include "colour_lab.h"
#include "host_fixture.h"
#include "hostwindow.h"
#include "picking.h"
#include "pluginloader.h"
#include "primitives.h"
#include "render.h"
#include "sceneedits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QPushButton>
#include <QToolBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTextStream>

#include <functional>
#include <random>
#include <cmath>
#include <memory>

namespace {

using mudbox::Vector;

int g_chosen = 0;
void chooseA() { g_chosen = 1; }
void chooseB() { g_chosen = 2; }
void chooseC() { g_chosen = 3; }

QStringList texts(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions)
        if (!a->isSeparator()) list << a->text();
    return list;
}

// Answers the file dialog about to open: it runs its own event loop, so the answer comes
// from there, as a user's would. `answered` is set once it is accepted.
void answerFileDialog(bool* answered, std::function<void(QFileDialog*)> fill) {
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [answered, fill, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, *answer);
            return;
        }
        fill(dialog);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, reached through QDialog's public one
        *answered = true;
        *answer = nullptr;  // lets go of itself
    };
    QTimer::singleShot(0, *answer);
}

QMenu* menuNamed(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

class HostWindowTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_chosen = 0;
        window = std::make_unique<hostapp::HostWindow>();
    }
    void TearDown() override {
        window.reset();
        HostTest::TearDown();
    }
    // Shows the window with its viewport at a fixed size, as a scenario's "viewport" does.
    void showWithViewport(const QSize& size) {
        window->viewport()->setFixedSize(size);
        window->show();
        window->adjustSize();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->viewport()->size(), size);
    }
    // A left-button drag through the points between, as a hand makes it.
    void drag(const QPoint& from, const QPoint& to) {
        QWidget* v = window->viewport();
        auto send = [v](QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, v->mapToGlobal(pos), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(v, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i) send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // The object under the middle of the pixel, and the point of it hit there.
    bool pickAt(const QPoint& pixel, hostapp::Hit* hit) {
        const mudbox::Camera& camera = *scene()->ActiveCamera();
        const QPointF view = hostapp::viewPoint(QPointF(pixel) + QPointF(0.5, 0.5), window->viewport()->size());
        return hostapp::pick(*scene(), hostapp::viewRay(camera, view), hit);
    }
    // Where the viewport shows a world point, in pixels.
    QPointF pixelOf(const Vector& world) {
        const mudbox::Camera& camera = *scene()->ActiveCamera();
        const Vector s = camera.WorldToScreen(world);
        return hostapp::pixelPoint(QPointF(s.x * camera.AspectRatio(), s.y), window->viewport()->size());
    }
    // A user's click on the check box of a cell of the object list.
    void clickCheckBox(int row, int column) {
        QTreeWidget* list = window->objectList();
        const QModelIndex index = list->model()->index(row, column);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QPoint at = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        QCoreApplication::processEvents();
    }
    QStringList objectNames() {
        QStringList names;
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i) names << scene()->Geometry(i)->Name();
        return names;
    }
    std::unique_ptr<hostapp::HostWindow> window;
};

TEST_F(HostWindowTest, MenusFollowTheItemsOrderNumbers) {
    mudbox::Interface* iface = kernel()->Interface();
    EXPECT_EQ(iface->MainWindow(), window.get());
    iface->AddCallbackMenuItem(QStringLiteral("Tools"), QString(), QStringLiteral("B"), &chooseB, QString(), 2);
    iface->AddCallbackMenuItem(QStringLiteral("Tools"), QString(), QStringLiteral("A"), &chooseA, QString(), 0);
    iface->AddCallbackMenuItem(QStringLiteral("Tools"), QStringLiteral("More"), QStringLiteral("C"), &chooseC, QString(), 1);

    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(texts(bar->actions()), (QStringList{"&File", "&Edit", "&Create", "&Tools", "Tools", "&Help"}));
    QMenu* tools = menuNamed(bar, QStringLiteral("Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(texts(tools->actions()), (QStringList{"A", "More", "B"}));
    EXPECT_EQ(texts(tools->actions()[1]->menu()->actions()), QStringList{"C"});

    tools->actions()[2]->trigger();
    EXPECT_EQ(g_chosen, 2);
    tools->actions()[1]->menu()->actions()[0]->trigger();
    EXPECT_EQ(g_chosen, 3);
}

TEST_F(HostWindowTest, ObjectListShowsStatesAndSelectsAndActivates) {
    mudbox::Geometry* box = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 1.0f, true));
    mudbox::Geometry* ball = hostapp::addObject(*scene(), QStringLiteral("Ball"), hostapp::createSphere(*scene(), 1.0f, 8, true));
    ball->SetVisible(false);
    ball->SetLocked(true);
    scene()->SetActiveGeometry(box);
    kernel()->Interface()->RefreshUI();

    QTreeWidget* list = window->objectList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* boxItem = list->topLevelItem(0);
    QTreeWidgetItem* ballItem = list->topLevelItem(1);
    EXPECT_EQ(boxItem->text(0), QStringLiteral("Box"));
    EXPECT_EQ(boxItem->checkState(1), Qt::Checked);
    EXPECT_EQ(boxItem->checkState(2), Qt::Unchecked);
    EXPECT_EQ(ballItem->checkState(1), Qt::Unchecked) << "hidden";
    EXPECT_EQ(ballItem->checkState(2), Qt::Checked) << "locked";
    EXPECT_TRUE(boxItem->font(0).bold()) << "the active object";

    ballItem->setSelected(true);
    boxItem->setSelected(true);
    ASSERT_EQ(scene()->SelectedGeometryCount(), 2u);
    EXPECT_EQ(scene()->SelectedGeometry(0), box) << "in scene order";
    EXPECT_EQ(scene()->SelectedGeometry(1), ball);
    list->setCurrentItem(ballItem, 0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(scene()->ActiveGeometry(), ball);
    EXPECT_EQ(scene()->SelectedGeometryCount(), 2u) << "making an object active keeps the selection";

    // A change in the scene shows after the interface is refreshed.
    scene()->RemoveGeometry(box);
    kernel()->Interface()->RefreshUI();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Ball"));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
}

// File > Export with a file type chosen and a name typed without an extension: the file
// gets the type's extension and is written in that format.
TEST_F(HostWindowTest, ExportTakesTheChosenFileTypesExtension) {
    mudbox::Geometry* box = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 2.0f, true));
    scene()->SetActiveGeometry(box);
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("box"));
    bool answered = false;
    answerFileDialog(&answered, [&](QFileDialog* dialog) {
        dialog->selectNameFilter(QStringLiteral("Stanford PLY (*.ply)"));
        dialog->selectFile(typed);
    });
    QAction* exportAction = nullptr;
    for (QAction* a : menuNamed(window->menuBar(), QStringLiteral("&File"))->actions())
        if (a->text() == QLatin1String("&Export...")) exportAction = a;
    ASSERT_NE(exportAction, nullptr);
    exportAction->trigger();
    ASSERT_TRUE(answered);

    EXPECT_FALSE(QFile::exists(typed));
    QFile written(typed + QStringLiteral(".ply"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the extension of the chosen type is added";
    EXPECT_TRUE(written.readAll().startsWith("ply\nformat ascii 1.0\n"));
}

TEST_F(HostWindowTest, CurveListSelectsAndDeletesCurvesUndoably) {
    mudbox::MudboxCurve* first = scene()->CreateCurve(0);
    first->SetName(QStringLiteral("First"));
    mudbox::MudboxCurve* lasso = scene()->CreateCurve(1);
    lasso->SetName(QStringLiteral("Lasso"));
    lasso->SetClosed(true);
    for (int i = 0; i < 3; ++i) lasso->AddPoint(Vector(0.1f * i, 0.2f, 0));
    mudbox::MudboxCurve* last = scene()->CreateCurve(0);
    last->SetName(QStringLiteral("Last"));
    kernel()->Interface()->RefreshUI();

    QTreeWidget* list = window->curveList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("view, closed"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("3"));
    auto* remove = window->findChild<QPushButton*>(QStringLiteral("deleteCurveButton"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled()) << "no curve is selected";
    list->topLevelItem(1)->setSelected(true);
    ASSERT_EQ(scene()->SelectedCurveCount(), 1u);
    EXPECT_EQ(scene()->SelectedCurve(0), lasso);

    remove->click();
    ASSERT_EQ(scene()->CurveCount(), 2u);
    EXPECT_EQ(scene()->SelectedCurveCount(), 0u);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(kernel()->UndoCount(), 1);
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    ASSERT_EQ(scene()->CurveCount(), 3u);
    EXPECT_EQ(scene()->Curve(1), lasso) << "back in its place";
    EXPECT_EQ(lasso->PointCount(), 3u);
    ASSERT_EQ(scene()->SelectedCurveCount(), 1u) << "back selected, as it was";
    EXPECT_EQ(scene()->SelectedCurve(0), lasso);
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    EXPECT_TRUE(remove->isEnabled());
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
    EXPECT_EQ(scene()->CurveCount(), 2u);
    EXPECT_FALSE(remove->isEnabled());
}

// While a curve is being drawn on an object the scene and its history hold still: Undo takes
// back the points, and the Visible and Locked boxes, Delete Curve and the plug-in's windows
// wait (a window keeps its title bar) until the drawing ends.
TEST_F(HostWindowTest, DrawingACurveHoldsTheSceneStill) {
    showWithViewport(QSize(400, 300));
    scene()->ActiveCamera()->LookAt(Vector(0, 20, 24), Vector(), Vector(0, 1, 0));
    mudbox::Geometry* cube = hostapp::createObject(hostapp::Primitive::Cube);
    mudbox::MudboxCurve* path = scene()->CreateCurve(0);
    scene()->SetSelectedCurves({path});
    auto* tool = new QDockWidget(QStringLiteral("Tool"), window.get(), Qt::Window);
    tool->setFloating(true);
    auto* form = new QPushButton(QStringLiteral("Go"), tool);
    tool->setWidget(form);
    tool->show();
    kernel()->Interface()->RefreshUI();
    auto* remove = window->findChild<QPushButton*>(QStringLiteral("deleteCurveButton"));
    ASSERT_TRUE(remove->isEnabled());
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Draw Mesh Curve")}));
    drag(QPoint(200, 150), QPoint(200, 150));
    ASSERT_EQ(window->viewport()->drawnPointCount(), 1);

    clickCheckBox(0, 1);
    clickCheckBox(0, 2);
    EXPECT_TRUE(cube->IsVisible());
    EXPECT_FALSE(cube->IsLocked());
    EXPECT_EQ(kernel()->UndoCount(), 1);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(tool->isEnabled()) << "its title bar still moves and closes it";
    EXPECT_EQ(window->menuItemState({QStringLiteral("Create"), QStringLiteral("Cube")}), hostapp::HostWindow::Disabled);
    EXPECT_FALSE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));

    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    EXPECT_EQ(window->viewport()->drawnPointCount(), 0);
    EXPECT_EQ(scene()->GeometryCount(), 1u) << "the step before the drawing stays";
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    clickCheckBox(0, 1);
    EXPECT_FALSE(cube->IsVisible());
    EXPECT_EQ(kernel()->UndoCount(), 2);
}

// Random sessions by hand: after every action that files a step, undo gives back the scene
// exactly as it was just before the action (objects, their places and states, the selection,
// the active object, the curves and the selected ones) and redo as it was just after, and
// the status bar tells the selection as it is then.
TEST_F(HostWindowTest, EveryStepUndoesToTheSceneOfBeforeIt) {
    showWithViewport(QSize(400, 300));
    scene()->ActiveCamera()->LookAt(Vector(0, 20, 24), Vector(), Vector(0, 1, 0));
    const auto snapshot = [this] {
        QStringList parts{objectNames().join(QLatin1Char(','))};
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i) {
            const mudbox::Geometry* g = scene()->Geometry(i);
            const Vector p = g->Transformation()->Position();
            parts << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(g->Name()).arg(p.x).arg(p.y).arg(p.z).arg(g->IsVisible()).arg(g->IsLocked());
        }
        QStringList selected, curves, selectedCurves;
        for (unsigned int i = 0; i < scene()->SelectedGeometryCount(); ++i) selected << scene()->SelectedGeometry(i)->Name();
        for (unsigned int i = 0; i < scene()->CurveCount(); ++i) curves << scene()->Curve(i)->Name();
        for (unsigned int i = 0; i < scene()->SelectedCurveCount(); ++i) selectedCurves << scene()->SelectedCurve(i)->Name();
        const mudbox::Geometry* active = scene()->ActiveGeometry();
        parts << selected.join(QLatin1Char(',')) << (active ? active->Name() : QString()) << curves.join(QLatin1Char(','))
              << selectedCurves.join(QLatin1Char(','));
        return parts.join(QLatin1Char('|')).toStdString();
    };
    const auto mode = [this](const char* name) { ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QLatin1String(name)})); };
    std::mt19937 random(26);
    const auto pixel = [&random] { return QPoint(100 + static_cast<int>(random() % 200), 60 + static_cast<int>(random() % 180)); };
    int checked = 0;
    for (int action = 0; action < 240; ++action) {
        std::string before = snapshot();
        const int steps = kernel()->UndoCount();
        const int kind = static_cast<int>(random() % 7);
        switch (kind) {
        case 0:
            if (scene()->GeometryCount() < 4) {
                ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), random() % 2 ? QStringLiteral("Cube") : QStringLiteral("Torus")}));
            }
            break;
        case 1: mode("Select Faces"); drag(pixel(), pixel()); break;
        case 2: {
            mode("Select Objects");
            const QPoint at = pixel();
            drag(at, at);
            break;
        }
        case 3: mode("Move Objects"); drag(pixel(), pixel()); break;
        case 4:
            if (scene()->GeometryCount() > 0) clickCheckBox(static_cast<int>(random() % scene()->GeometryCount()), 1 + static_cast<int>(random() % 2));
            break;
        case 5: {
            mode("Draw View Curve");
            for (int i = 0; i < 3; ++i) {
                const QPoint at = pixel();
                drag(at, at);
            }
            if (random() % 2) {
                ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
            }
            QTest::keyClick(window->viewport(), Qt::Key_Return);
            // Two points are too few for a closed curve: it is dropped.
            if (window->viewport()->drawing()) QTest::keyClick(window->viewport(), Qt::Key_Escape);
            break;
        }
        case 6:
            // A click in the curve list, then perhaps Delete Curve.
            if (scene()->CurveCount() > 0) {
                window->curveList()->clearSelection();
                window->curveList()->topLevelItem(static_cast<int>(random() % scene()->CurveCount()))->setSelected(true);
                before = snapshot();
                if (random() % 2) {
                    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Delete Curve")}));
                }
            }
            break;
        }
        QCoreApplication::processEvents();
        if (kernel()->UndoCount() == steps) continue;
        ASSERT_EQ(kernel()->UndoCount(), steps + 1) << "one step per action";
        const std::string after = snapshot();
        SCOPED_TRACE(kernel()->UndoNames().last().toStdString());
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(window->statusText(), hostapp::selectionStatus(*scene()));
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
        EXPECT_EQ(snapshot(), after);
        EXPECT_EQ(window->statusText(), hostapp::selectionStatus(*scene()));
        ++checked;
    }
    EXPECT_GT(checked, 80);
}

TEST_F(HostWindowTest, ModesShowInMenuToolbarAndStatusBar) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Mode: Orbit"));
    EXPECT_EQ(window->viewport()->mode(), hostapp::Viewport::Orbit);
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Select Faces")}));
    EXPECT_EQ(window->viewport()->mode(), hostapp::Viewport::SelectFaces);
    EXPECT_EQ(label->text(), QStringLiteral("Mode: Select Faces"));
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("toolBar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(texts(toolbar->actions()),
              (QStringList{"Orbit", "Select Objects", "Select Faces", "Draw Mesh Curve", "Draw View Curve", "Move Objects"}));
    for (QAction* a : toolbar->actions()) EXPECT_EQ(a->isChecked(), a->text() == QLatin1String("Select Faces"));
    toolbar->actions()[4]->trigger();
    EXPECT_EQ(window->viewport()->mode(), hostapp::Viewport::DrawViewCurve);
    EXPECT_EQ(label->text(), QStringLiteral("Mode: Draw View Curve"));
    EXPECT_FALSE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Sculpt")}));
    EXPECT_FALSE(window->triggerMenu({QStringLiteral("Create")})) << "a menu is not an item";
}

TEST_F(HostWindowTest, CreateNamesEachObjectAfterItsKindAndFirstViewIsFromAboveAndAside) {
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Torus")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Torus")}));
    hostapp::addObject(*scene(), QStringLiteral("Torus3"), hostapp::createCube(*scene(), 1.0f, true));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Torus")}));
    ASSERT_EQ(scene()->GeometryCount(), 4u);
    EXPECT_EQ(scene()->Geometry(1)->Name(), QStringLiteral("Torus2"));
    EXPECT_EQ(scene()->Geometry(3)->Name(), QStringLiteral("Torus4")) << "the next free number";
    EXPECT_EQ(scene()->ActiveGeometry(), scene()->Geometry(3));

    const mudbox::Camera* camera = scene()->ActiveCamera();
    EXPECT_LT(camera->ViewAxis().y, -0.3f) << "looks down";
    EXPECT_GT(std::fabs(camera->ViewAxis().x), 0.3f) << "from the side, not head-on";
    EXPECT_NEAR((camera->Position() + camera->ViewAxis() * camera->Position().Length()).Length(), 0.0f, 1e-3f)
        << "at the origin";
}

// File > Import makes one undoable step, as Create does: the object takes the file's base
// name, or that name and the next free number.
TEST_F(HostWindowTest, ImportIsOneUndoableStepNamedAfterTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sphere.obj"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    }
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Cube")}));
    mudbox::Geometry* cube = scene()->ActiveGeometry();
    auto importThroughMenu = [&] {
        bool answered = false;
        answerFileDialog(&answered, [&](QFileDialog* dialog) { dialog->selectFile(path); });
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("File"), QStringLiteral("Import...")}));
        ASSERT_TRUE(answered);
    };
    importThroughMenu();
    ASSERT_EQ(objectNames(), (QStringList{"Cube", "Sphere"}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Sphere")}));
    importThroughMenu();
    EXPECT_EQ(objectNames(), (QStringList{"Cube", "Sphere", "Sphere2", "Sphere3"})) << "the next free number";
    mudbox::Geometry* imported = scene()->ActiveGeometry();
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->Name(), QStringLiteral("Sphere3"));
    EXPECT_EQ(imported->ActiveLevel()->FaceCount(), 4u);
    EXPECT_EQ(kernel()->UndoCount(), 4);

    // Undo takes the import away and nothing before it; redo brings the same object back.
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    EXPECT_EQ(objectNames(), (QStringList{"Cube", "Sphere", "Sphere2"}));
    EXPECT_EQ(scene()->ActiveGeometry()->Name(), QStringLiteral("Sphere2"));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    EXPECT_EQ(objectNames(), QStringList{"Cube"});
    EXPECT_EQ(scene()->ActiveGeometry(), cube);
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
    EXPECT_EQ(objectNames(), (QStringList{"Cube", "Sphere", "Sphere2", "Sphere3"}));
    EXPECT_EQ(scene()->ActiveGeometry(), imported);
    EXPECT_EQ(window->objectList()->topLevelItemCount(), 4);

    // A refused file adds nothing and files no step.
    QString error;
    EXPECT_EQ(hostapp::importObject(dir.filePath(QStringLiteral("missing.obj")), &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("does not exist"))) << error.toStdString();
    EXPECT_EQ(kernel()->UndoCount(), 4);
}

// Move Objects: the point grabbed stays under the cursor, in a perspective and an
// orthographic view; the object dragged becomes the active and only selected one, and the
// drag is one undoable step.
TEST_F(HostWindowTest, MoveObjectsKeepsTheGrabbedPointUnderTheCursor) {
    showWithViewport(QSize(400, 300));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Move Objects")}));
    EXPECT_EQ(window->viewport()->mode(), hostapp::Viewport::MoveObjects);
    mudbox::Camera* camera = scene()->ActiveCamera();
    for (bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        camera->LookAt(Vector(18, 20, 24), Vector(), Vector(0, 1, 0));
        camera->SetOrthographic(orthographic);
        camera->SetOrthoHeight(30.0f);
        mudbox::Geometry* cube = hostapp::createObject(hostapp::Primitive::Cube);
        mudbox::Geometry* other = hostapp::addObject(*scene(), QStringLiteral("Other"), hostapp::createCube(*scene(), 2.0f, true));
        other->Transformation()->SetPosition(Vector(0, 0, -40));
        scene()->SetSelectedGeometries({other});
        scene()->SetActiveGeometry(other);
        const int steps = kernel()->UndoCount();

        const QPoint from(200, 150), to(297, 88);
        hostapp::Hit hit;
        ASSERT_TRUE(pickAt(from, &hit));
        ASSERT_EQ(hit.geometry, cube);
        drag(from, to);

        const Vector moved = cube->Transformation()->Position();
        EXPECT_GT(moved.Length(), 3.0f);
        const QPointF at = pixelOf(hit.point + moved);
        EXPECT_NEAR(at.x(), to.x() + 0.5, 1e-3);
        EXPECT_NEAR(at.y(), to.y() + 0.5, 1e-3);
        EXPECT_NEAR(moved | camera->ViewAxis(), 0.0f, 1e-4f) << "parallel to the view plane";
        EXPECT_EQ(scene()->ActiveGeometry(), cube);
        ASSERT_EQ(scene()->SelectedGeometryCount(), 1u);
        EXPECT_EQ(scene()->SelectedGeometry(0), cube);
        EXPECT_EQ(kernel()->UndoCount(), steps + 1) << "one step for the whole drag";
        EXPECT_EQ(kernel()->UndoNames().last(), QStringLiteral("HostMoveEdit"));

        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
        EXPECT_EQ(cube->Transformation()->Position(), Vector());
        EXPECT_EQ(scene()->ActiveGeometry(), other) << "the press's pick is part of the step";
        ASSERT_EQ(scene()->SelectedGeometryCount(), 1u);
        EXPECT_EQ(scene()->SelectedGeometry(0), other);
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
        EXPECT_EQ(cube->Transformation()->Position(), moved);
        EXPECT_EQ(scene()->ActiveGeometry(), cube);
        ASSERT_EQ(scene()->SelectedGeometryCount(), 1u);
        EXPECT_EQ(scene()->SelectedGeometry(0), cube);

        scene()->RemoveGeometry(cube);
        scene()->RemoveGeometry(other);
        kernel()->ClearHistory();
    }
}

// A locked object is chosen but stays; a drag from empty space, or over a hidden object,
// moves nothing.
TEST_F(HostWindowTest, MoveObjectsLeavesLockedAndHiddenObjectsAndEmptySpace) {
    showWithViewport(QSize(400, 300));
    scene()->ActiveCamera()->LookAt(Vector(0, 20, 24), Vector(), Vector(0, 1, 0));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Move Objects")}));
    mudbox::Geometry* cube = hostapp::createObject(hostapp::Primitive::Cube);
    scene()->SetSelectedGeometries({});
    scene()->SetActiveGeometry(nullptr);
    const int steps = kernel()->UndoCount();
    cube->SetLocked(true);
    drag(QPoint(200, 150), QPoint(300, 150));
    EXPECT_EQ(cube->Transformation()->Position(), Vector());
    EXPECT_EQ(scene()->ActiveGeometry(), cube) << "chosen all the same";
    cube->SetLocked(false);
    drag(QPoint(5, 5), QPoint(200, 150));
    EXPECT_EQ(cube->Transformation()->Position(), Vector());
    cube->SetVisible(false);
    drag(QPoint(200, 150), QPoint(300, 150));
    EXPECT_EQ(cube->Transformation()->Position(), Vector());
    EXPECT_EQ(kernel()->UndoCount(), steps);
}

// The Visible and Locked boxes of the object list toggle with a click, each an undoable step;
// a hidden object is not picked.
TEST_F(HostWindowTest, VisibleAndLockedBoxesToggleUndoably) {
    showWithViewport(QSize(400, 300));
    scene()->ActiveCamera()->LookAt(Vector(0, 20, 24), Vector(), Vector(0, 1, 0));
    mudbox::Geometry* cube = hostapp::createObject(hostapp::Primitive::Cube);
    QTreeWidget* list = window->objectList();
    hostapp::Hit hit;
    ASSERT_TRUE(pickAt(QPoint(200, 150), &hit));

    clickCheckBox(0, 1);
    EXPECT_FALSE(cube->IsVisible());
    EXPECT_EQ(list->topLevelItem(0)->checkState(1), Qt::Unchecked);
    EXPECT_FALSE(pickAt(QPoint(200, 150), &hit)) << "a hidden object is not picked";
    clickCheckBox(0, 2);
    EXPECT_TRUE(cube->IsLocked());
    EXPECT_EQ(list->topLevelItem(0)->checkState(2), Qt::Checked);
    EXPECT_EQ(kernel()->UndoNames(), (QStringList{"HostObjectEdit", "HostStateEdit", "HostStateEdit"}));

    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    EXPECT_FALSE(cube->IsLocked());
    EXPECT_EQ(list->topLevelItem(0)->checkState(2), Qt::Unchecked);
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Undo")}));
    EXPECT_TRUE(cube->IsVisible());
    EXPECT_TRUE(pickAt(QPoint(200, 150), &hit));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Edit"), QStringLiteral("Redo")}));
    EXPECT_FALSE(cube->IsVisible());
}

// The name column takes the room the boxes leave, so derived names show whole in the window
// as it opens, with a tooltip for longer ones; a selection made in the list shows in the
// status bar.
TEST_F(HostWindowTest, ObjectListShowsWholeNamesAndTheStatusFollowsItsSelection) {
    window->show();
    QCoreApplication::processEvents();
    const QStringList names{"Sphere-doviduvi-boolean", "ExtractedMesh-zuvaroz_splitA", "Box"};
    for (const QString& name : names) hostapp::addObject(*scene(), name, hostapp::createCube(*scene(), 1.0f, true));
    scene()->SetActiveGeometry(scene()->Geometry(2));
    kernel()->Interface()->RefreshUI();
    QCoreApplication::processEvents();
    QTreeWidget* list = window->objectList();
    for (int row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(names[row].toStdString());
        QTreeWidgetItem* item = list->topLevelItem(row);
        EXPECT_EQ(item->toolTip(0), names[row]);
        const QFontMetrics metrics(item->font(0));
        EXPECT_GE(list->visualRect(list->model()->index(row, 0)).width(), metrics.horizontalAdvance(names[row]) + 8);
    }

    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(window->statusText(), QStringLiteral("Selected: Sphere-doviduvi-boolean; Box is active."));
    list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(window->statusText(), QStringLiteral("Selected: Sphere-doviduvi-boolean, Box; Box is active."));
    list->clearSelection();
    EXPECT_EQ(window->statusText(), QStringLiteral("Nothing selected; Box is active."));
}

// The colour a picture shows an object in, alone, neither selected nor active: the middle of
// a picture looking at it square-on from the front (full light on a cube's, a sphere's or a
// torus's front). The camera is left there.
QRgb colourInPicture(mudbox::Scene& scene, mudbox::Geometry* object) {
    const std::vector<mudbox::Geometry*> selected = [&scene] {
        std::vector<mudbox::Geometry*> list;
        for (unsigned int i = 0; i < scene.SelectedGeometryCount(); ++i) list.push_back(scene.SelectedGeometry(i));
        return list;
    }();
    mudbox::Geometry* active = scene.ActiveGeometry();
    mudbox::Camera* camera = scene.ActiveCamera();
    std::vector<bool> visible;
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i) {
        visible.push_back(scene.Geometry(i)->IsVisible());
        scene.Geometry(i)->SetVisible(scene.Geometry(i) == object);
    }
    scene.SetSelectedGeometries({});
    scene.SetActiveGeometry(nullptr);
    const Vector at = object->Transformation()->Position();
    camera->SetOrthographic(true);
    camera->SetOrthoHeight(30.0f);
    camera->LookAt(at + Vector(0, 0, 40), at, Vector(0, 1, 0));
    const QRgb colour = hostapp::renderScene(scene, 64, 64).pixel(32, 32);
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i) scene.Geometry(i)->SetVisible(visible[i]);
    scene.SetSelectedGeometries(selected);
    scene.SetActiveGeometry(active);
    return colour;
}

// Objects made one after another by hand, each dragged aside before the next (steps that
// make nodes of their own in between), each take the colour after the last new object's,
// and keep it through undo and redo of everything; a new object made after an undone one
// still follows the undone one's colour.
TEST_F(HostWindowTest, EachNewObjectTakesTheNextColourAndKeepsItThroughUndoAndRedo) {
    showWithViewport(QSize(640, 480));
    const QStringList kinds{"Cube", "Sphere", "Torus", "Cube", "Sphere", "Torus", "Cube"};
    const QPoint aside[] = {{-220, -150}, {0, -150}, {220, -150}, {-220, 150}, {0, 150}, {220, 150}, {-220, 0}};
    std::vector<mudbox::Geometry*> objects;
    for (int i = 0; i < kinds.size(); ++i) {
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), kinds[i]}));
        objects.push_back(scene()->ActiveGeometry());
        // Aside, by Move Objects: the new object lies at the origin, in the middle of the view
        // (a torus around it: grabbed by its ring's top nearest the camera).
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Move Objects")}));
        const QPoint grab = pixelOf(kinds[i] == QLatin1String("Torus") ? Vector(3.2f, 1.5f, 3.9f) : Vector()).toPoint();
        hostapp::Hit hit;
        ASSERT_TRUE(pickAt(grab, &hit) && hit.geometry == objects.back()) << kinds[i].toStdString();
        drag(grab, grab + aside[i]);
        ASSERT_NE(objects.back()->Transformation()->Position(), Vector()) << kinds[i].toStdString() << " moved";
    }
    ASSERT_EQ(kernel()->UndoCount(), 2 * kinds.size());
    std::vector<QRgb> colours;
    for (mudbox::Geometry* g : objects) colours.push_back(colourInPicture(*scene(), g));
    for (size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + rgbText(colours[i]));
        for (size_t j = i + 1; j < colours.size() && j < i + 5; ++j)
            EXPECT_GE(difference(colours[i], colours[j]), 20.0) << "five in turn: " << j;
        if (i >= 5) {
            // Another shape: its front's light may differ a little.
            EXPECT_LT(difference(colours[i], colours[i - 5]), 5.0) << "the turn begins again after five";
        }
    }

    while (window->undoCount() > 0) ASSERT_TRUE(window->undo());
    EXPECT_EQ(scene()->GeometryCount(), 0u);
    while (window->redoCount() > 0) ASSERT_TRUE(window->redo());
    ASSERT_EQ(scene()->GeometryCount(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        ASSERT_EQ(scene()->Geometry(static_cast<unsigned int>(i)), objects[i]) << "the same object is back";
        EXPECT_EQ(colourInPicture(*scene(), objects[i]), colours[i]) << i << ": its own colour back";
    }

    // The last object undone, a new one follows it in the turn, not the one before it.
    ASSERT_TRUE(window->undo());
    ASSERT_TRUE(window->undo());
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Sphere")}));
    const QRgb next = colourInPicture(*scene(), scene()->ActiveGeometry());
    EXPECT_GE(difference(next, colours[colours.size() - 1]), 20.0);
    EXPECT_GE(difference(next, colours[colours.size() - 2]), 20.0);
}

// What the status bar tells of the scene outlives the menus: opened and closed with the
// keyboard, a menu bar item under the pointer (an empty status tip), a menu item's own tip
// showing only while the item is current.
TEST_F(HostWindowTest, TheStatusBarOutlivesTheMenusAndTheirTips) {
    showWithViewport(QSize(400, 300));
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Torus")}));
    const QString torus = QStringLiteral("Selected: Torus; Torus is active.");
    ASSERT_EQ(window->statusText(), torus);

    // Down moves to an item of the open menu (its tip shows, if it has one); then Esc closes the
    // menu and Esc leaves the menu bar.
    for (const Qt::Key menuKey : {Qt::Key_E, Qt::Key_F, Qt::Key_T}) {
        SCOPED_TRACE(QKeySequence(menuKey).toString().toStdString());
        QTest::keyClick(window->windowHandle(), menuKey, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt opens the menu";
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_NE(menu->activeAction(), nullptr);
        const QString tip = menu->activeAction()->statusTip();
        EXPECT_EQ(window->statusText(), tip.isEmpty() ? torus : tip);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(window->statusText(), torus);
    }
    // The modes' items and buttons tell what the mode does while the pointer is on them.
    QMenu* tools = menuNamed(window->menuBar(), QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->actions()[1]->statusTip(), hostapp::Viewport::modeHint(hostapp::Viewport::SelectObjects));

    // The pointer on a menu bar item, on an item with a tip, then off it.
    for (const QString& tip : {QString(), hostapp::Viewport::modeHint(hostapp::Viewport::Orbit), QString()}) {
        QStatusTipEvent event(tip);
        QApplication::sendEvent(window->menuBar(), &event);
        EXPECT_EQ(window->statusText(), tip.isEmpty() ? torus : tip);
    }
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("sceneStatus"))->text(), torus);
}

// While a curve is being drawn, a click on a row of the object list selects the object and
// leaves the drawing's points and keys in the status bar.
TEST_F(HostWindowTest, AClickInTheObjectListKeepsTheDrawingsStatus) {
    showWithViewport(QSize(400, 300));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Cube")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Create"), QStringLiteral("Sphere")}));
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Tools"), QStringLiteral("Draw View Curve")}));
    drag(QPoint(100, 100), QPoint(100, 100));
    drag(QPoint(150, 120), QPoint(150, 120));
    const QString drawing = window->statusText();
    EXPECT_TRUE(drawing.startsWith(QStringLiteral("2 points; "))) << drawing.toStdString();

    QTreeWidget* list = window->objectList();
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(scene()->SelectedGeometryCount(), 1u);
    EXPECT_EQ(scene()->SelectedGeometry(0)->Name(), QStringLiteral("Cube")) << "the click selects";
    EXPECT_EQ(scene()->ActiveGeometry()->Name(), QStringLiteral("Cube"));
    EXPECT_EQ(window->statusText(), drawing);
    EXPECT_EQ(window->viewport()->drawnPointCount(), 2);

    // Once the drawing is dropped, the list's clicks tell the selection again.
    QTest::keyClick(window->viewport(), Qt::Key_Escape);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_EQ(window->statusText(), QStringLiteral("Selected: Sphere; Sphere is active."));
}

TEST_F(HostWindowTest, ClosingTheWindowLeavesTheKernelWithoutListeners) {
    window.reset();
    mudbox::Interface* iface = kernel()->Interface();
    // Nothing may reach the deleted window any more.
    iface->AddCallbackMenuItem(QStringLiteral("Tools"), QString(), QStringLiteral("A"), &chooseA);
    iface->RefreshUI();
    kernel()->ViewPort()->Redraw();
    QWidget* main = iface->MainWindow();
    EXPECT_NE(main, nullptr);
    EXPECT_EQ(qobject_cast<hostapp::HostWindow*>(main), nullptr);
}

// ---- Loading the plug-in -------------------------------------------------------------------

TEST_F(HostTest, LoaderRefusesAMissingLibraryAndOneWithoutARecord) {
    hostapp::PluginLoader missing;
    EXPECT_FALSE(missing.load(QStringLiteral("/nonexistent/libNothing.so")));
    EXPECT_EQ(missing.errorString(), QStringLiteral("Cannot load the plug-in \"/nonexistent/libNothing.so\": the file does not exist."));

    const QString framework = QFileInfo(hostapp::PluginLoader::defaultPath()).dir().filePath(QStringLiteral("libMudboxFramework.so"));
    hostapp::PluginLoader notPlugin;
    EXPECT_FALSE(notPlugin.load(framework));
    EXPECT_FALSE(notPlugin.isLoaded());
    EXPECT_TRUE(notPlugin.errorString().contains(QLatin1String("exports no plug-in record __myplugin"))) << notPlugin.errorString().toStdString();
    EXPECT_TRUE(kernel()->Interface()->MenuItems().isEmpty());
}

TEST_F(HostTest, LoaderReadsTheRecordAndInitialisesOnce) {
    hostapp::PluginLoader loader;
    ASSERT_TRUE(loader.load(hostapp::PluginLoader::defaultPath())) << loader.errorString().toStdString();
    ASSERT_NE(loader.plugin(), nullptr);
    EXPECT_EQ(loader.plugin()->Name(), QStringLiteral("Quorvex"));
    EXPECT_EQ(loader.plugin()->Description(), QStringLiteral("Quorvex Suite"));
    EXPECT_FALSE(loader.plugin()->BuildStamp().isEmpty());
    QStringList labels;
    for (const auto& item : kernel()->Interface()->MenuItems()) labels << item.menu + QLatin1Char('/') + item.label;
    EXPECT_EQ(labels, (QStringList{"Quorvex/RaziVadov", "Quorvex/Mesh Extract", "Quorvex/Curve Sweep", "Quorvex/Object Align",
                                   "Quorvex/About"}));
    EXPECT_FALSE(loader.load(hostapp::PluginLoader::defaultPath())) << "a loader loads one plug-in";
    EXPECT_EQ(kernel()->Interface()->MenuItems().size(), 5);
}

// ---- The program without a display -------------------------------------------------------

struct NoDisplay {
    const char* what;
    const char* display;  // DISPLAY, or null for none
};

// Without --scenario the program opens its window; with no display to open it on, it says so
// in one line and exits with 1, instead of aborting in the window system.
TEST(HostProgram, WithoutADisplayTheWindowSaysSoAndExits) {
    const QString program = QDir(qEnvironmentVariable("QUORVEX_BIN_DIR")).filePath(QStringLiteral("quorvex-host"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    for (const NoDisplay& c : {NoDisplay{"no display at all", nullptr}, NoDisplay{"a display that cannot be reached", ":1937"}}) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
        if (c.display) environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(process.exitCode(), 1);
        const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
        if (!c.display) {
            EXPECT_EQ(lines.size(), 1) << "one line";
        }
        EXPECT_TRUE(lines.last().startsWith("quorvex-host: the interactive window needs a display")) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains("QT_QPA_PLATFORM=offscreen") && lines.last().contains("--scenario"));
    }
}

}  // namespace
