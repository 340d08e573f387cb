// The plug-in's windows and widgets as a scenario reaches them: found by title and object
// name, clicked as a user would, and read for the value and text they show.
#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

class QWidget;

namespace hostapp {

// The plug-in's open windows: the windows among the application's top-level widgets (the
// children of the kernel's main window that are windows among them), the main window left
// out, sorted by title. Hidden ones only on request.
QList<QWidget*> pluginWindows(bool includeHidden = false);

QWidget* findWindow(const QString& title, bool includeHidden);
// A widget of an open window first, then of a hidden one.
QWidget* findWidget(const QString& name, bool includeHidden);

// A user's click: press and release at the widget's centre, or on the indicator of a check
// box or radio button (whose label may end well before its centre).
void clickWidget(QWidget* w);
// Whether the widget is shown whole inside its window's visible area at the current
// scroll: inside each of its parents, up to the window.
bool inView(const QWidget* w);

// The value a widget shows: spin boxes and sliders their number, check boxes and other
// checkable buttons their state, combo boxes their current text, line edits and labels their
// text. Undefined for other widgets.
QJsonValue widgetValue(QWidget* w);
// The text a widget shows; undefined for widgets without one.
QJsonValue widgetText(QWidget* w);
// Equal values, numbers within a relative 1e-6.
bool sameValue(const QJsonValue& expected, const QJsonValue& actual);

}  // namespace hostapp
