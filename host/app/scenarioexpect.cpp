// Checking a scenario's expectations: each "expect" step compares the scene, the message log,
// the history and the windows with what the scenario says, and reports every difference.
#include "scenario.h"

#include "hostwindow.h"
#include "primitives.h"
#include "scenarioreport.h"
#include "scenariojson.h"
#include "scenariowidgets.h"

#include <mudbox/mudbox.h>

#include <QAbstractButton>
#include <QDockWidget>
#include <QGroupBox>

#include <algorithm>

namespace hostapp {

using mudbox::Vector;

namespace {

// The kernel's scene, dereferenced unchecked. The closures call it when they run, so they see the
// scene as it is at that step.
mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

// The expectations that list names: the scene's objects, the selected ones, its curves and
// the selected ones.
bool isNameList(const QString& key) {
    return key == QLatin1String("objects") || key == QLatin1String("selected") || key == QLatin1String("curves") ||
           key == QLatin1String("selectedCurves");
}

// The names a name-list expectation compares, in the scene's order.
QStringList sceneNames(const QString& key) {
    // Each branch walks the scene's own index order. The final else serves "selectedCurves", so
    // this must only be called with a key isNameList accepts.
    QStringList names;
    if (key == QLatin1String("objects"))
        for (unsigned int i = 0; i < scene().GeometryCount(); ++i) names << scene().Geometry(i)->Name();
    else if (key == QLatin1String("selected"))
        for (unsigned int i = 0; i < scene().SelectedGeometryCount(); ++i) names << scene().SelectedGeometry(i)->Name();
    else if (key == QLatin1String("curves"))
        for (unsigned int i = 0; i < scene().CurveCount(); ++i) names << scene().Curve(i)->Name();
    else
        for (unsigned int i = 0; i < scene().SelectedCurveCount(); ++i) names << scene().SelectedCurve(i)->Name();
    return names;
}

}  // namespace

// Each key is checked now and becomes a check closure. A single action later runs every closure
// and collects all differences before failing, so one run reports every mismatch. Closures run in
// the key order QJsonObject iterates, which is sorted by key.
bool ScenarioRunner::parseExpect(const QJsonValue& value) {
    if (!value.isObject()) return fail(Malformed, QStringLiteral("an object of expectations is expected"));
    const QJsonObject e = value.toObject();
    using Check = std::function<void(QStringList&)>;
    std::vector<Check> checks;
    // Formats one difference as "<what>: expected <describe(expected)>, got <describe(actual)>".
    auto differ = [](QStringList& out, const QString& what, const QJsonValue& expected, const QJsonValue& actual) {
        out << QStringLiteral("%1: expected %2, got %3").arg(what, describe(expected), describe(actual));
    };

    for (auto it = e.begin(); it != e.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("messages")) {
            QStringList expected;
            if (!readNames(v, &expected)) return fail(Malformed, QStringLiteral("\"messages\" is a list of texts"));
            // Compares the messages logged since the mark, then moves the mark to the log's end
            // even when they differ, so the next "messages" expectation sees only later messages.
            // For example, mark 3 and log size 5 compare entries 3 and 4, and the mark becomes 5.
            checks.push_back([=](QStringList& out) {
                const QList<mudbox::Interface::Message>& log = mudbox::Kernel()->Interface()->MessageLog();
                QStringList shown;
                for (int i = m_iMessageMark; i < log.size(); ++i) shown << log[i].text;
                m_iMessageMark = log.size();
                if (shown != expected) differ(out, QStringLiteral("messages"), toJson(expected), toJson(shown));
            });
        } else if (isNameList(key)) {
            QStringList expected;
            // kind only words the error text.
            const bool curves = key == QLatin1String("curves") || key == QLatin1String("selectedCurves");
            const QString kind = curves ? QStringLiteral("curve") : QStringLiteral("object");
            if (!readNames(v, &expected)) return fail(Malformed, QStringLiteral("\"%1\" is a list of %2 names").arg(key, kind));
            checks.push_back([=](QStringList& out) {
                // The lists are compared in order, so expecting ["A", "B"] when the scene has
                // ["B", "A"] is a difference.
                const QStringList names = sceneNames(key);
                if (names != expected) differ(out, key, toJson(expected), toJson(names));
            });
        } else if (key == QLatin1String("active")) {
            // null expects no active object.
            if (!v.isString() && !v.isNull()) return fail(Malformed, QStringLiteral("\"active\" is an object name or null"));
            checks.push_back([=](QStringList& out) {
                const mudbox::Geometry* g = scene().ActiveGeometry();
                // No active object becomes JSON null so that it equals an expected null.
                const QJsonValue actual = g ? QJsonValue(g->Name()) : QJsonValue(QJsonValue::Null);
                if (actual != v) differ(out, QStringLiteral("active"), v, actual);
            });
        } else if (key == QLatin1String("undo") || key == QLatin1String("redo")) {
            int expected = 0;
            // The counts are read from the kernel when the step runs, not at parse time.
            if (!readInt(v, &expected)) return fail(Malformed, QStringLiteral("\"%1\" is a count").arg(key));
            const bool undo = key == QLatin1String("undo");
            checks.push_back([=](QStringList& out) {
                const int actual = undo ? mudbox::Kernel()->UndoCount() : mudbox::Kernel()->RedoCount();
                if (actual != expected) differ(out, key + QStringLiteral(" count"), expected, actual);
            });
        } else if (key == QLatin1String("object")) {
            // A non-object gives an empty object, so the unknown-key scan is harmless here; the
            // isObject test below rejects that case.
            const QJsonObject o = v.toObject();
            const QString bad = unknownKey(o, {QStringLiteral("name"), QStringLiteral("visible"), QStringLiteral("locked"),
                                               QStringLiteral("vertices"), QStringLiteral("faces"), QStringLiteral("closed"),
                                               QStringLiteral("position"), QStringLiteral("pivot"), QStringLiteral("tolerance"),
                                               QStringLiteral("faceType"), QStringLiteral("bounds")});
            if (!v.isObject() || !o.value(QStringLiteral("name")).isString())
                return fail(Malformed, QStringLiteral("\"object\" is {\"name\", ...}"));
            if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\" in \"object\"").arg(bad));
            // The tolerance applies only to position, pivot and bounds; every other field must
            // match exactly.
            float tolerance = 1e-4f;
            if (o.contains(QStringLiteral("tolerance")) && (!readNumber(o[QStringLiteral("tolerance")], &tolerance) || tolerance < 0.0f))
                return fail(Malformed, QStringLiteral("\"tolerance\" is a number not below 0"));
            Vector position, pivot;
            mudbox::AxisAlignedBoundingBox bounds;
            if (o.contains(QStringLiteral("position")) && !readVector(o[QStringLiteral("position")], &position))
                return fail(Malformed, QStringLiteral("\"position\" is [x, y, z]"));
            if (o.contains(QStringLiteral("pivot")) && !readVector(o[QStringLiteral("pivot")], &pivot))
                return fail(Malformed, QStringLiteral("\"pivot\" is [x, y, z]"));
            if (o.contains(QStringLiteral("bounds"))) {
                // A non-array gives an empty array, whose size 0 fails the check.
                const QJsonArray b = o[QStringLiteral("bounds")].toArray();
                if (b.size() != 2 || !readVector(b[0], &bounds.m_vStart) || !readVector(b[1], &bounds.m_vEnd))
                    return fail(Malformed, QStringLiteral("\"bounds\" is [[min x, y, z], [max x, y, z]]"));
            }
            for (const char* flag : {"visible", "locked", "closed"})
                if (o.contains(QLatin1String(flag)) && !o.value(QLatin1String(flag)).isBool())
                    return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(flag)));
            // count is read only to check that the value is a whole number. The check later
            // compares the JSON value itself.
            int count = 0;
            for (const char* counted : {"vertices", "faces"})
                if (o.contains(QLatin1String(counted)) && !readInt(o.value(QLatin1String(counted)), &count))
                    return fail(Malformed, QStringLiteral("\"%1\" is a count").arg(QLatin1String(counted)));
            if (o.contains(QStringLiteral("faceType")) && o.value(QStringLiteral("faceType")) != QLatin1String("quads") &&
                o.value(QStringLiteral("faceType")) != QLatin1String("triangles"))
                return fail(Malformed, QStringLiteral("\"faceType\" is \"quads\" or \"triangles\""));
            const QString name = o.value(QStringLiteral("name")).toString();
            // The object is looked up by name when the step runs. A missing object is reported as
            // one difference, and its other fields are skipped.
            checks.push_back([=](QStringList& out) {
                const mudbox::Geometry* g = findGeometry(scene(), name);
                const QString what = QStringLiteral("object %1").arg(quoted(name));
                if (!g) {
                    out << QStringLiteral("%1: there is no such object").arg(what);
                    return;
                }
                // Without an active level, vertices and faces read 0, closed reads false and
                // faceType reads null.
                const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
                // Only fields the scenario names are compared, each by plain JSON equality.
                auto compare = [&](const char* field, const QJsonValue& actual) {
                    const QJsonValue expected = o.value(QLatin1String(field));
                    if (!expected.isUndefined() && expected != actual)
                        differ(out, what + QStringLiteral(" ") + QLatin1String(field), expected, actual);
                };
                compare("visible", g->IsVisible());
                compare("locked", g->IsLocked());
                compare("vertices", mesh ? static_cast<int>(mesh->VertexCount()) : 0);
                compare("faces", mesh ? static_cast<int>(mesh->FaceCount()) : 0);
                compare("closed", mesh && isClosed(*mesh));
                compare("faceType", mesh ? QJsonValue(faceTypeName(*mesh)) : QJsonValue(QJsonValue::Null));
                const mudbox::Transformation* t = g->Transformation();
                if (o.contains(QStringLiteral("position")) && !near(t->Position(), position, tolerance))
                    out << QStringLiteral("%1 position: expected %2, got %3").arg(what, text(position), text(t->Position()));
                if (o.contains(QStringLiteral("pivot")) && !near(t->Pivot(), pivot, tolerance))
                    out << QStringLiteral("%1 pivot: expected %2, got %3").arg(what, text(pivot), text(t->Pivot()));
                if (o.contains(QStringLiteral("bounds"))) {
                    // The world-space box is compared corner by corner, each within the tolerance.
                    const mudbox::AxisAlignedBoundingBox box = g->WorldBoundingBox();
                    if (!near(box.m_vStart, bounds.m_vStart, tolerance) || !near(box.m_vEnd, bounds.m_vEnd, tolerance))
                        out << QStringLiteral("%1 bounds: expected [%2, %3], got [%4, %5]")
                                   .arg(what, text(bounds.m_vStart), text(bounds.m_vEnd), text(box.m_vStart), text(box.m_vEnd));
                }
            });
        } else if (key == QLatin1String("window")) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("title")).isString())
                return fail(Malformed, QStringLiteral("\"window\" is {\"title\", ...}"));
            const QString bad = unknownKey(o, {QStringLiteral("title"), QStringLiteral("size"), QStringLiteral("minimumSize"),
                                               QStringLiteral("floating"), QStringLiteral("visible")});
            if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\" in \"window\"").arg(bad));
            QSize size;
            for (const char* field : {"size", "minimumSize"})
                if (o.contains(QLatin1String(field)) && !readSize(o.value(QLatin1String(field)), &size))
                    return fail(Malformed, QStringLiteral("\"%1\" is [width, height]").arg(QLatin1String(field)));
            for (const char* flag : {"floating", "visible"})
                if (o.contains(QLatin1String(flag)) && !o.value(QLatin1String(flag)).isBool())
                    return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(flag)));
            const QString title = o.value(QStringLiteral("title")).toString();
            checks.push_back([=](QStringList& out) {
                // Looks the window up with findWindow(title, false) first, and with true only when
                // that finds none.
                QWidget* w = findWindow(title, false);
                if (!w) w = findWindow(title, true);
                const QString what = QStringLiteral("window %1").arg(quoted(title));
                if (!w) {
                    // A window that is gone is not visible; nothing else can be asked of it.
                    if (o.value(QStringLiteral("visible")) == QJsonValue(false) && o.size() == 2) return;
                    out << QStringLiteral("%1: there is no such window").arg(what);
                    return;
                }
                auto compare = [&](const char* field, const QJsonValue& actual) {
                    const QJsonValue expected = o.value(QLatin1String(field));
                    if (!expected.isUndefined() && expected != actual)
                        differ(out, what + QStringLiteral(" ") + QLatin1String(field), expected, actual);
                };
                compare("size", toJson(w->size()));
                compare("minimumSize", toJson(w->minimumSize()));
                compare("visible", w->isVisible());
                auto* dock = qobject_cast<QDockWidget*>(w);
                // A window that is not a dock reads null, so expecting "floating" on it reports a
                // difference.
                compare("floating", dock ? QJsonValue(dock->isFloating()) : QJsonValue(QJsonValue::Null));
            });
        } else if (key == QLatin1String("widget")) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("name")).isString())
                return fail(Malformed, QStringLiteral("\"widget\" is {\"name\", ...}"));
            const QString bad = unknownKey(o, {QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("text"),
                                               QStringLiteral("enabled"), QStringLiteral("visible"), QStringLiteral("checked"),
                                               QStringLiteral("inView")});
            if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\" in \"widget\"").arg(bad));
            for (const char* flag : {"enabled", "visible", "checked", "inView"})
                if (o.contains(QLatin1String(flag)) && !o.value(QLatin1String(flag)).isBool())
                    return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(flag)));
            if (o.contains(QStringLiteral("text")) && !o.value(QStringLiteral("text")).isString())
                return fail(Malformed, QStringLiteral("\"text\" is a text"));
            const QString name = o.value(QStringLiteral("name")).toString();
            checks.push_back([=](QStringList& out) {
                QWidget* w = findWidget(name, true);
                const QString what = QStringLiteral("widget %1").arg(quoted(name));
                if (!w) {
                    out << QStringLiteral("%1: no window holds it").arg(what);
                    return;
                }
                auto compare = [&](const char* field, const QJsonValue& actual) {
                    const QJsonValue expected = o.value(QLatin1String(field));
                    // Unlike the other expectations, widget fields are compared through sameValue
                    // and not through !=.
                    if (!expected.isUndefined() && !sameValue(expected, actual))
                        differ(out, what + QStringLiteral(" ") + QLatin1String(field), expected, actual);
                };
                compare("value", widgetValue(w));
                compare("text", widgetText(w));
                compare("enabled", w->isEnabled());
                compare("visible", w->isVisible());
                // checked stays Undefined for widgets that are neither buttons nor group boxes. An
                // expected "checked" there is therefore always a difference.
                QJsonValue checked(QJsonValue::Undefined);
                if (auto* button = qobject_cast<QAbstractButton*>(w)) checked = button->isChecked();
                if (auto* group = qobject_cast<QGroupBox*>(w)) checked = group->isChecked();
                compare("checked", checked);
                compare("inView", inView(w));
            });
        } else if (key == QLatin1String("status")) {
            if (!v.isString()) return fail(Malformed, QStringLiteral("\"status\" is a text"));
            // Checked at parse time, so a windowless run stops before any action runs.
            if (!needWindow(QStringLiteral("\"status\""))) return false;
            checks.push_back([=](QStringList& out) {
                const QString shown = m_pWindow->statusText();
                if (shown != v.toString()) differ(out, QStringLiteral("status"), v, shown);
            });
        } else if (key == QLatin1String("enabled")) {
            const QJsonObject items = v.toObject();
            // Every value must be true or false; a non-object gives empty items, and the isObject
            // test rejects it.
            if (!v.isObject() || std::any_of(items.begin(), items.end(), [](const QJsonValue& e) { return !e.isBool(); }))
                return fail(Malformed, QStringLiteral("\"enabled\" is {\"Menu/Item\": true or false, ...}"));
            if (!needWindow(QStringLiteral("\"enabled\""))) return false;
            checks.push_back([=](QStringList& out) {
                for (auto item = items.begin(); item != items.end(); ++item) {
                    // The key is split on "/" into a menu path, e.g. "Edit/Undo" becomes ["Edit",
                    // "Undo"].
                    const HostWindow::MenuItemState state = m_pWindow->menuItemState(item.key().split(QLatin1Char('/')));
                    const QString what = QStringLiteral("menu item %1").arg(quoted(item.key()));
                    // A missing item is reported on its own. Any state other than Enabled counts
                    // as not enabled.
                    if (state == HostWindow::NoSuchItem) out << QStringLiteral("%1: there is no such item").arg(what);
                    else if ((state == HostWindow::Enabled) != item.value().toBool())
                        differ(out, what + QStringLiteral(" enabled"), item.value(), state == HostWindow::Enabled);
                }
            });
        } else {
            // An unknown expectation rejects the whole scenario before anything runs.
            return fail(Malformed, QStringLiteral("unknown expectation \"%1\"").arg(key));
        }
    }
    // All differences are joined with "; " into one ExpectationFailed error, which fail prefixes
    // with this step's label.
    m_aActions.emplace_back(m_sWhere, [this, checks]() {
        QStringList differences;
        for (const Check& check : checks) check(differences);
        return differences.isEmpty() ? true : fail(ExpectationFailed, differences.join(QStringLiteral("; ")));
    });
    return true;
}

}  // namespace hostapp
