/*
 * Finds and drives the plug-in's Qt widgets for scenario steps. pluginWindows collects the
 * top-level windows, dialogs and tool windows other than the kernel's main window, and findWindow
 * and findWidget search that list in its sorted order, so among equal titles or names the first in
 * that order wins. clickWidget delivers a press and release straight to the widget, and inView
 * checks that it lies wholly inside every ancestor. widgetValue and widgetText read what a widget
 * shows as JSON, and sameValue compares expected and actual values with a tolerance for numbers.
 */
#include "scenariowidgets.h"

#include <mudbox/mudbox.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace hostapp {

namespace {

// Each window is tested before its descendants, and findChild searches recursively, so among
// widgets sharing a name the first found in window order is returned.
QWidget* findWidgetIn(const QList<QWidget*>& windows, const QString& name) {
    for (QWidget* w : windows) {
        if (w->objectName() == name) return w;
        if (QWidget* child = w->findChild<QWidget*>(name)) return child;
    }
    return nullptr;
}

}  // namespace

QList<QWidget*> pluginWindows(bool includeHidden) {
    QWidget* main = mudbox::Kernel()->Interface()->MainWindow();
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Only Window, Dialog and Tool types count, so widgets of other window types, such as
        // popups and tooltips, are left out.
        if (w == main || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)) continue;
        if (!includeHidden && !w->isVisible()) continue;
        windows << w;
    }
    // A fixed order, title first and then object name, makes each search pick the same widget in
    // every run when names repeat.
    std::sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
        if (a->windowTitle() != b->windowTitle()) return a->windowTitle() < b->windowTitle();
        return a->objectName() < b->objectName();
    });
    return windows;
}

QWidget* findWindow(const QString& title, bool includeHidden) {
    for (QWidget* w : pluginWindows(includeHidden))
        if (w->windowTitle() == title) return w;
    return nullptr;
}

QWidget* findWidget(const QString& name, bool includeHidden) {
    // Visible windows are searched first even when hidden ones are allowed, so a widget in an open
    // window wins over a same-named one in a hidden window.
    if (QWidget* w = findWidgetIn(pluginWindows(false), name)) return w;
    return includeHidden ? findWidgetIn(pluginWindows(true), name) : nullptr;
}

namespace {

QPoint clickPoint(QWidget* w) {
    // A check box or radio button reacts to its indicator and its label only, which a wide
    // one does not reach to its centre: aim at the indicator.
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    if (check || qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(w);
        option.text = static_cast<QAbstractButton*>(w)->text();
        // The indicator's rectangle is in the widget's coordinates; if the style gives no valid
        // rectangle, the click falls back to the centre.
        const QRect box = w->style()->subElementRect(check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, w);
        if (box.isValid()) return box.center();
    }
    return w->rect().center();
}

}  // namespace

void clickWidget(QWidget* w) {
    QPointer<QWidget> guard(w);
    const QPoint pos = clickPoint(w);
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // If the widget is destroyed while handling the press, the guard is null and no release is
    // sent.
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

bool inView(const QWidget* w) {
    if (!w->isVisible()) return false;
    // Inside every ancestor up to the window: a scroll area's viewport clips what is
    // scrolled away, a too-small parent what lies beyond it.
    QRect rect = w->rect();
    for (const QWidget* child = w; !child->isWindow(); child = child->parentWidget()) {
        rect.translate(child->pos());
        // Each translation moves the rectangle into the parent's coordinates: a 20 x 20 child at
        // (90, 0) spans x 90..109 and fails in a 100-wide parent.
        if (!child->parentWidget()->rect().contains(rect)) return false;
    }
    return true;
}

QJsonValue widgetValue(QWidget* w) {
    // The order matters: the spin boxes come before the generic classes, a check box is read as a
    // checkable button, and a plain push button gives undefined instead of falling through to
    // later cases.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return spin->value();
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) return dspin->value();
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return slider->value();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->isCheckable()) return button->isChecked();
        return QJsonValue(QJsonValue::Undefined);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(w); group && group->isCheckable()) return group->isChecked();
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue widgetText(QWidget* w) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    // A spin box's text is its displayed text, prefix and suffix included, unlike widgetValue's
    // bare number.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return QJsonValue(QJsonValue::Undefined);
}

bool sameValue(const QJsonValue& expected, const QJsonValue& actual) {
    if (expected.isDouble() && actual.isDouble()) {
        const double e = expected.toDouble(), a = actual.toDouble();
        // The tolerance scales with the expected value: for 1000 it is 1e-3, so 1000.0005 matches;
        // below 1 it stays an absolute 1e-6. Other values must match exactly, so the number 5
        // never equals the string "5".
        return std::fabs(e - a) <= 1e-6 * std::max(1.0, std::fabs(e));
    }
    return expected == actual;
}

}  // namespace hostapp
