// Headless scenario runs: a JSON file sets up a scene, drives the plug-in through its menu
// and windows as a user would, and checks the outcome.
//
// One JSON object, all keys optional: "description" (a text, not read), "camera", "objects"
// and "steps". Besides the documented keys, an object may say "visible" and "locked", and an
// "expect" may also check "selected" (the selected objects in order) and, for an "object",
// "faceType" ("quads" or "triangles") and "bounds" ([[min], [max]] in world space, within
// "tolerance"). Primitive defaults: cube size 10; sphere radius 5, 16 segments; torus radius
// 5, tube 1.5, 24 segments; grid size 10, 4 divisions; quads true. Files written by "export",
// "render" and "grab" are relative to the output folder; "render" without a size is 640 wide
// and as high as the camera's aspect ratio gives. A mesh curve's point gets the normal of the
// face it lands on; a new curve becomes the only selected curve, as one drawn by hand. Run
// with the main window (setWindow, --window), a top-level "viewport" fixes the viewport's
// size in pixels, "mouse" and "key" steps click, drag and type in it, and "menu" reaches
// every menu of the menu bar; the messages the plug-in shows are logged there too, never
// waiting in a message box. README.md lists every key.
//
// With the window, a step that changes the scene (select, activate, selectFaces, curve,
// selectCurves, import) leaves the window as the same change made by hand does, "undo" and
// "redo" are Edit > Undo and Redo, and "status" and "enabled" expectations read the status
// bar and the menu items.
//
// Exit codes: 2 when the scenario is malformed (checked whole before anything runs) or a
// step cannot be carried out (no such object, window, widget, menu item or history entry;
// a disabled menu item; a file that cannot be read or written), 1 when an expectation fails.
// The run stops there.
#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace hostapp {

class HostWindow;

class ScenarioRunner {
public:
    enum Result { Passed = 0, ExpectationFailed = 1, Malformed = 2 };

    // Files the scenario writes (exports, pictures) go to outDir, made when missing.
    explicit ScenarioRunner(const QString& outDir);

    // Runs the scenario file (mesh files relative to its folder). The whole scenario is
    // read and checked before anything runs.
    Result runFile(const QString& path);
    // Runs scenario text; mesh files are relative to baseDir.
    Result run(const QByteArray& json, const QString& baseDir);

    // The main window of a run with --window: "viewport", "mouse" and "key" need it, and
    // "menu" then chooses the items of its menu bar (the host's own menus too). Messages are
    // then logged without message boxes, as in a run without the window.
    void setWindow(HostWindow* window);

    // What went wrong, naming the step; empty after a passing run.
    const QString& errorString() const { return m_sError; }

private:
    using Action = std::function<bool()>;

    bool parseScenario(const QJsonObject& root);
    bool parseCamera(const QJsonValue& value);
    bool parseObject(const QJsonValue& value);
    bool parseStep(const QJsonValue& value, int number);
    bool parseExpect(const QJsonValue& value);
    // The steps on the main window (scenarioviewport.cpp).
    bool needWindow(const QString& what);
    bool parseViewport(const QJsonValue& value);
    bool parseMouse(const QJsonValue& value);
    bool parseKey(const QJsonValue& value);
    // After a step that changed the scene without the window's own controls: the window
    // shows the change as it shows the same change made by hand (lists, enabled items,
    // status bar, with the action's own message when it has one). Nothing without a window.
    void showChange(const QString& message = QString());
    // Whether the window lets the menu item be chosen now; fails the step when not.
    bool menuItemAvailable(const QStringList& path);

    bool fail(Result code, const QString& text);
    // Where a file the scenario writes goes, its folder made.
    QString outPath(const QString& file) const;

    QString m_sOutDir;
    QString m_sBaseDir;
    QString m_sWhere;
    QString m_sError;
    Result m_eResult = Passed;
    int m_iMessageMark = 0;
    HostWindow* m_pWindow = nullptr;
    QSize m_viewportSize;  // valid when the scenario fixes the viewport's size
    // (where, action) in the order they run.
    std::vector<std::pair<QString, Action>> m_aActions;
};

}  // namespace hostapp
