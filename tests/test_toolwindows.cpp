// The frame every window of the plug-in shares: opened from the "Quorvex" menu, one
// instance per class, tool windows as floating self-deleting dock widgets.
#include "host_fixture.h"

#include "curvesweep.h"
#include "meshextract.h"
#include "objectalign.h"
#include "quorvex.h"
#include "razivadov.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QPointer>

namespace {

struct ToolWindow {
    const char* label;  // menu item, and the window's title
    const char* form;   // the content widget's object name
    QDockWidget* (*instance)();
    int width, height;
};

const ToolWindow kToolWindows[] = {
    {"RaziVadov", "RaziVadovForm", [] { return static_cast<QDockWidget*>(RaziVadov::sRaziVadov); }, 250, 520},
    {"Mesh Extract", "MeshExtractForm", [] { return static_cast<QDockWidget*>(MeshExtract::sMeshExtract); }, 250, 126},
    {"Curve Sweep", "CurveSweepForm", [] { return static_cast<QDockWidget*>(CurveSweep::sCurveSweep); }, 250, 395},
    {"Object Align", "ObjectAlignForm", [] { return static_cast<QDockWidget*>(ObjectAlign::sObjectAlign); }, 250, 190},
};

class ToolWindowTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        __myplugin.InitializerFunction()();
    }
    bool choose(const char* label) {
        return kernel()->Interface()->TriggerMenuItem(QStringLiteral("Quorvex"), QString::fromLatin1(label));
    }
    static void processDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(ToolWindowTest, EachItemOpensOneWindowAboveTheMainWindow) {
    for (const ToolWindow& w : kToolWindows) {
        ASSERT_EQ(w.instance(), nullptr) << w.label;
        ASSERT_TRUE(choose(w.label));
        QDockWidget* window = w.instance();
        ASSERT_NE(window, nullptr) << w.label;
        EXPECT_TRUE(window->isVisible()) << w.label;
        // Built with Qt::Window | Qt::WindowStaysOnTopHint; making the dock float replaces
        // its flags with those of a floating dock, a tool window, which stays above its
        // parent, the main window.
        EXPECT_EQ(window->parentWidget(), kernel()->Interface()->MainWindow());
        EXPECT_EQ(window->windowType(), Qt::Tool) << w.label;

        ASSERT_TRUE(choose(w.label));
        EXPECT_EQ(w.instance(), window) << w.label;
        EXPECT_TRUE(window->isVisible());
    }
    // The windows are independent: all four are open at once.
    for (const ToolWindow& w : kToolWindows) EXPECT_TRUE(w.instance() && w.instance()->isVisible()) << w.label;
    EXPECT_EQ(kernel()->Interface()->MainWindow()->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
}

TEST_F(ToolWindowTest, ClosingDeletesTheWindowAndTheNextChoiceBuildsAFreshOne) {
    for (const ToolWindow& w : kToolWindows) {
        ASSERT_TRUE(choose(w.label));
        QPointer<QDockWidget> first = w.instance();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(first->close());
        processDeferredDeletes();
        EXPECT_TRUE(first.isNull()) << w.label;
        EXPECT_EQ(w.instance(), nullptr) << w.label;

        ASSERT_TRUE(choose(w.label));
        ASSERT_NE(w.instance(), nullptr) << w.label;
        EXPECT_TRUE(w.instance()->isVisible());
        w.instance()->close();
        processDeferredDeletes();
    }
}

TEST_F(ToolWindowTest, ToolWindowsFloatWithTheFormsTitleAndDockLeftOrRightOnly) {
    for (const ToolWindow& w : kToolWindows) {
        ASSERT_TRUE(choose(w.label));
        QDockWidget* window = w.instance();
        EXPECT_TRUE(window->isFloating()) << w.label;
        EXPECT_EQ(window->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea) << w.label;
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(w.label));
        ASSERT_NE(window->widget(), nullptr);
        EXPECT_EQ(window->widget()->parentWidget(), window);
        EXPECT_EQ(window->widget()->objectName(), QString::fromLatin1(w.form));
        EXPECT_EQ(window->widget()->windowTitle(), window->windowTitle());
    }
}

TEST_F(ToolWindowTest, ToolWindowsAreBuiltAtTheirSizeAndOpenNoNarrowerThanTheirForm) {
    QWidget* mainWindow = kernel()->Interface()->MainWindow();
    const Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    QDockWidget* (*const build[])(QWidget*, Qt::WindowFlags) = {
        [](QWidget* p, Qt::WindowFlags f) -> QDockWidget* { return new RaziVadov(p, f); },
        [](QWidget* p, Qt::WindowFlags f) -> QDockWidget* { return new MeshExtract(p, f); },
        [](QWidget* p, Qt::WindowFlags f) -> QDockWidget* { return new CurveSweep(p, f); },
        [](QWidget* p, Qt::WindowFlags f) -> QDockWidget* { return new ObjectAlign(p, f); },
    };
    for (int i = 0; i < 4; ++i) {
        const ToolWindow& w = kToolWindows[i];
        QPointer<QDockWidget> built = build[i](mainWindow, flags);
        EXPECT_EQ(built->width(), w.width) << w.label;
        EXPECT_EQ(built->height(), w.height) << w.label;
        delete built;

        // Shown, the window keeps its height. Its width cannot go below what the form
        // needs, the scroll area's minimum width of 250 inside the form's margins of 5:
        // Qt's layout raises the window's minimum width to 260 and widens it on show.
        ASSERT_TRUE(choose(w.label));
        QDockWidget* window = w.instance();
        const int formMinimumWidth = 5 + 250 + 5;
        EXPECT_EQ(window->widget()->minimumSizeHint().width(), formMinimumWidth) << w.label;
        EXPECT_EQ(window->width(), formMinimumWidth) << w.label;
        EXPECT_EQ(window->height(), w.height) << w.label;
    }
}

}  // namespace
