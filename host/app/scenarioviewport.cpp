// A scenario's steps on the host's main window (a run with --window): the viewport's size,
// clicks and drags in it, keys typed into it (the window's shortcuts answering first).
#include "scenario.h"

#include "hostwindow.h"
#include "scenariojson.h"
#include "viewport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace hostapp {

namespace {

// Accepts only a two-element array whose items both pass readInt, e.g. [120, 80] gives QPoint(120,
// 80); anything else returns false and leaves `out` untouched.
bool readPixel(const QJsonValue& v, QPoint* out) {
    const QJsonArray a = v.toArray();
    int x = 0, y = 0;
    if (!v.isArray() || a.size() != 2 || !readInt(a[0], &x) || !readInt(a[1], &y)) return false;
    *out = QPoint(x, y);
    return true;
}

// The point is in the widget's own coordinates and the global position is derived from it;
// sendEvent delivers synchronously, so the widget has handled the event before this returns.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

}  // namespace

// Repaints the viewport and refreshes the interface after a step, then puts the message in the
// status line; without a main window it does nothing at all.
void ScenarioRunner::showChange(const QString& message) {
    if (!m_pWindow) return;
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
    if (!message.isEmpty()) m_pWindow->showStatus(message);
}

// Without a main window every menu path counts as available; otherwise anything but Enabled fails
// the scenario as Malformed, with a message that tells a disabled item from a missing one.
bool ScenarioRunner::menuItemAvailable(const QStringList& path) {
    if (!m_pWindow) return true;
    const HostWindow::MenuItemState state = m_pWindow->menuItemState(path);
    if (state == HostWindow::Enabled) return true;
    const QString name = quoted(path.join(QLatin1Char('/')));
    return fail(Malformed, state == HostWindow::Disabled ? QStringLiteral("the menu item %1 is disabled").arg(name)
                                                         : QStringLiteral("there is no menu item %1").arg(name));
}

bool ScenarioRunner::needWindow(const QString& what) {
    // `what` names the scenario key in the message, e.g. "\"mouse\" needs the main window: run
    // with --window".
    return m_pWindow ? true : fail(Malformed, QStringLiteral("%1 needs the main window: run with --window").arg(what));
}

bool ScenarioRunner::parseViewport(const QJsonValue& value) {
    QSize size;
    // Both sides must lie in 16..4096 pixels: [800, 600] passes, [8, 600] or [5000, 600] fails.
    if (!readSize(value, &size) || size.width() < 16 || size.height() < 16 || size.width() > 4096 || size.height() > 4096)
        return fail(Malformed, QStringLiteral("[width, height] in pixels is expected (16 to 4096)"));
    if (!needWindow(QStringLiteral("\"viewport\""))) return false;
    // The size is recorded while parsing, but the window is resized only when the queued action
    // runs, so earlier steps still see the old size.
    m_viewportSize = size;
    m_aActions.emplace_back(m_sWhere, [this, size]() {
        Viewport* viewport = m_pWindow->viewport();
        // Fixing the viewport's size and adjusting the window lets the layout fit the main window
        // around it; processEvents lets the resize settle before the size is compared.
        viewport->setFixedSize(size);
        m_pWindow->adjustSize();
        QCoreApplication::processEvents();
        // If the layout does not give the viewport exactly this size, the step fails instead of
        // letting later steps run at another size.
        if (viewport->size() != size) return fail(Malformed, QStringLiteral("the viewport cannot be made %1 x %2").arg(size.width()).arg(size.height()));
        // The camera follows the viewport's shape.
        mudbox::Kernel()->Scene()->ActiveCamera()->SetAspectRatio(static_cast<float>(size.width()) / size.height());
        return true;
    });
    return true;
}

// A mouse step is a left-button click at "press", or a drag to "to" when that key is given;
// unknown keys or a bad point are rejected with one shared message.
bool ScenarioRunner::parseMouse(const QJsonValue& value) {
    const QJsonObject m = value.toObject();
    QPoint press, to;
    if (!value.isObject() || !unknownKey(m, {QStringLiteral("press"), QStringLiteral("to"), QStringLiteral("modifiers")}).isEmpty() ||
        !readPixel(m.value(QStringLiteral("press")), &press) ||
        (m.contains(QStringLiteral("to")) && !readPixel(m.value(QStringLiteral("to")), &to)))
        return fail(Malformed, QStringLiteral("{\"press\": [x, y], \"to\": [x, y], \"modifiers\": [...]} is expected"));
    QStringList names;
    if (m.contains(QStringLiteral("modifiers")) && !readNames(m.value(QStringLiteral("modifiers")), &names))
        return fail(Malformed, QStringLiteral("\"modifiers\" is a list of \"shift\", \"ctrl\" and \"alt\""));
    // Starts empty, so a step without "modifiers" sends none; a repeated name such as ["shift",
    // "shift"] only sets the same flag again.
    Qt::KeyboardModifiers modifiers;
    for (const QString& name : names) {
        if (name == QLatin1String("shift")) modifiers |= Qt::ShiftModifier;
        else if (name == QLatin1String("ctrl")) modifiers |= Qt::ControlModifier;
        else if (name == QLatin1String("alt")) modifiers |= Qt::AltModifier;
        else return fail(Malformed, QStringLiteral("unknown modifier %1: \"shift\", \"ctrl\" or \"alt\"").arg(quoted(name)));
    }
    if (!needWindow(QStringLiteral("\"mouse\""))) return false;
    const bool drag = m.contains(QStringLiteral("to"));
    // A click is a drag to the same point with no moves in between: press and release at one spot.
    if (!drag) to = press;
    m_aActions.emplace_back(m_sWhere, [this, press, to, drag, modifiers]() {
        // The QPointer turns null if the viewport is destroyed while handling an event, and the
        // remaining moves and the release are then skipped.
        QPointer<Viewport> viewport = m_pWindow->viewport();
        const QRect area = viewport->rect();
        // Checked when the step runs, not when it is parsed, because a "viewport" step before it
        // may have changed the size.
        if (!area.contains(press) || !area.contains(to))
            return fail(Malformed, QStringLiteral("the point lies outside the viewport (%1 x %2)").arg(area.width()).arg(area.height()));
        viewport->setFocus(Qt::MouseFocusReason);
        sendMouse(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, modifiers);
        // A drag passes through the points between, as a hand does.
        constexpr int kSteps = 8;
        for (int i = 1; drag && viewport && i <= kSteps; ++i) {
            // Integer steps along the line: from (0, 0) to (80, 40) the moves are (10, 5), (20,
            // 10), ... and the eighth lands exactly on `to`, where the release follows.
            const QPoint at = press + (to - press) * i / kSteps;
            // No button changes during a move, but LeftButton stays held in `buttons`, which is
            // what makes it a drag to the viewport.
            sendMouse(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
        }
        if (viewport) sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
        return true;
    });
    return true;
}

bool ScenarioRunner::parseKey(const QJsonValue& value) {
    const QKeySequence sequence = QKeySequence::fromString(value.toString(), QKeySequence::PortableText);
    // Exactly one combination in portable text, e.g. "Ctrl+Y"; a non-string value, an empty or
    // unparsable string, or two combinations such as "Ctrl+A, B" are rejected.
    if (!value.isString() || sequence.count() != 1 || sequence[0] == Qt::Key_unknown)
        return fail(Malformed, QStringLiteral("a key sequence such as \"Return\", \"Shift+C\" or \"Ctrl+Y\" is expected"));
    if (!needWindow(QStringLiteral("\"key\""))) return false;
    // Splits the combination into key code and modifier flags as QTest::keyClick takes them:
    // "Shift+C" gives Qt::Key_C with ShiftModifier.
    const int key = sequence[0] & ~Qt::KeyboardModifierMask;
    const auto modifiers = Qt::KeyboardModifiers(sequence[0] & Qt::KeyboardModifierMask);
    m_aActions.emplace_back(m_sWhere, [this, key, modifiers]() {
        // As a person types into the viewport: the main window active, the viewport holding
        // the focus, the key through the window system, so that the window's shortcuts
        // answer before the viewport sees it.
        QApplication::setActiveWindow(m_pWindow);
        m_pWindow->viewport()->setFocus(Qt::OtherFocusReason);
        QWindow* window = m_pWindow->windowHandle();
        // A window never shown has no QWindow, so the step fails rather than sending the key
        // nowhere.
        if (!window) return fail(Malformed, QStringLiteral("the main window is not shown"));
        QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
        return true;
    });
    return true;
}

}  // namespace hostapp
