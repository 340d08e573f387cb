// The host program is quiet in normal use: opening, moving and closing the plug-in's tool
// windows in the main window prints no Qt warning, and the windows belong to the main
// window's dock areas as a person's drag or double click expects.

#include "host_fixture.h"
#include "hostwindow.h"
#include "quorvex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Every message Qt logs while it is installed; the offscreen platform's own notes about
// what it cannot do (raise a window, grab the mouse, ...) are left out, as a display prints
// none of them.
class MessageLog {
public:
    MessageLog() {
        s_messages.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    std::string text() const { return s_messages.join(QLatin1Char('\n')).toStdString(); }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support"))) s_messages << text;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// Drags a floating dock by its title bar and lets go away from every dock area. On a
// display whose windows Qt decorates itself (X11) the title bar is the dock's own; the
// offscreen platform decorates floating docks natively, so a title bar widget stands in.
void dragByTitle(QDockWidget* dock, const QPoint& by) {
    if (!dock->titleBarWidget()) dock->setTitleBarWidget(new QLabel(dock->windowTitle()));
    QCoreApplication::processEvents();
    const QPoint from = dock->titleBarWidget()->geometry().center();
    auto send = [dock](QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, dock->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(dock, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, from + by * i / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

class QuietHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        __myplugin.InitializerFunction()();
        window = std::make_unique<hostapp::HostWindow>();
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        HostTest::TearDown();
    }
    QDockWidget* toolWindow(const QString& title) {
        for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (dock->windowTitle() == title) return dock;
        return nullptr;
    }
    std::unique_ptr<hostapp::HostWindow> window;
};

TEST_F(QuietHost, ToolWindowsOpenMoveAndCloseWithoutAWord) {
    for (const char* label : {"RaziVadov", "Mesh Extract", "Curve Sweep", "Object Align"}) {
        SCOPED_TRACE(label);
        const QString title = QString::fromLatin1(label);
        MessageLog log;
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Quorvex"), title}));
        QCoreApplication::processEvents();
        QPointer<QDockWidget> dock = toolWindow(title);
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_TRUE(dock->isFloating());
        EXPECT_EQ(dock->windowType(), Qt::Tool) << "floating, above the main window";
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea) << "the first area it may dock in";
        EXPECT_EQ(log.text(), "") << "opened";

        dragByTitle(dock, QPoint(60, 40));
        EXPECT_TRUE(dock->isFloating());
        EXPECT_EQ(log.text(), "") << "moved";

        // Opened again: the same window, raised.
        ASSERT_TRUE(window->triggerMenu({QStringLiteral("Quorvex"), title}));
        EXPECT_EQ(toolWindow(title), dock.data());
        EXPECT_TRUE(dock->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dock.isNull());
        EXPECT_EQ(log.text(), "") << "closed";
    }
}

TEST_F(QuietHost, AToolWindowDocksAtTheRightOnADoubleClickAndFloatsAgain) {
    ASSERT_TRUE(window->triggerMenu({QStringLiteral("Quorvex"), QStringLiteral("Mesh Extract")}));
    QDockWidget* dock = toolWindow(QStringLiteral("Mesh Extract"));
    ASSERT_NE(dock, nullptr);
    MessageLog log;
    dock->setFloating(false);  // what a double click on the title does
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->isWindow());
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_GT(dock->geometry().center().x(), window->viewport()->geometry().center().x()) << "right of the viewport";
    dock->setFloating(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isWindow());
    EXPECT_EQ(log.text(), "");
}

// The program as a person runs it: a window scenario that opens, uses and closes every tool
// window prints the two lines the README gives (the plug-in loaded, the scenario passed) and
// nothing on its error stream.
TEST(QuietProgram, AWindowScenarioThroughEveryToolWindowPrintsOnlyItsResult) {
    const QString program = QDir(qEnvironmentVariable("QUORVEX_BIN_DIR")).filePath(QStringLiteral("quorvex-host"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("tools.json"));
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"viewport": [320, 240], "steps": [
        {"menu": "Create/Sphere"},
        {"menu": "Quorvex/RaziVadov"}, {"set": {"widget": "spin_density", "value": 2}}, {"click": "btn_doviduvi"},
        {"close": "RaziVadov"},
        {"menu": "Quorvex/Mesh Extract"}, {"close": "Mesh Extract"},
        {"menu": "Quorvex/Curve Sweep"}, {"close": "Curve Sweep"},
        {"menu": "Quorvex/Object Align"}, {"close": "Object Align"},
        {"menu": "Quorvex/RaziVadov"},
        {"expect": {"messages": [], "objects": ["Sphere"]}}]})");
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // As from a root shell or CI: no desktop session names a runtime folder.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--scenario"), scenario, QStringLiteral("--out"), dir.filePath(QStringLiteral("out")),
                            QStringLiteral("--window")});
    ASSERT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitCode(), 0);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Loaded Quorvex (")) << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(), ("Scenario " + scenario + " passed.").toStdString());
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
}

}  // namespace
