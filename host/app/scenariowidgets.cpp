#include "scenariowidgets.h"

#include <mudbox/mudbox.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace hostapp {

namespace {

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
        if (w == main || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)) continue;
        if (!includeHidden && !w->isVisible()) continue;
        windows << w;
    }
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
    if (QWidget* w = findWidgetIn(pluginWindows(false), name)) return w;
    return includeHidden ? findWidgetIn(pluginWindows(true), name) : nullptr;
}

void clickWidget(QWidget* w) {
    QPointer<QWidget> guard(w);
    const QPoint pos = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

QJsonValue widgetValue(QWidget* w) {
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
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return QJsonValue(QJsonValue::Undefined);
}

bool sameValue(const QJsonValue& expected, const QJsonValue& actual) {
    if (expected.isDouble() && actual.isDouble()) {
        const double e = expected.toDouble(), a = actual.toDouble();
        return std::fabs(e - a) <= 1e-6 * std::max(1.0, std::fabs(e));
    }
    return expected == actual;
}

}  // namespace hostapp
