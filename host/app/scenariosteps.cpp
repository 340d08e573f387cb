// Carrying out a scenario's steps: each step is checked as it is read and becomes an action
// that runs in order once the whole scenario has been read.
#include "scenario.h"

#include "hostwindow.h"
#include "meshio.h"
#include "primitives.h"
#include "render.h"
#include "scenariojson.h"
#include "scenariowidgets.h"
#include "sceneedits.h"
#include "viewport.h"

#include <mudbox/mudbox.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostapp {

using mudbox::Vector;

namespace {

// Every action fetches the scene through this when it runs, so it always sees the kernel's current
// scene.
mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

// A linear search by exact name: the first curve with that name wins, and nullptr means there is
// none.
mudbox::MudboxCurve* findCurve(const QString& name) {
    for (unsigned int i = 0; i < scene().CurveCount(); ++i)
        if (scene().Curve(i)->Name() == name) return scene().Curve(i);
    return nullptr;
}

// The closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vector closestOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    // Dot products, written with |, of the edges with p's offsets from each corner decide which
    // region p falls in: a corner, an edge or the interior.
    const Vector ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab | ap, d2 = ac | ap;
    // p lies behind a along both edges, so a itself is the closest point.
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vector bp = p - b;
    const float d3 = ab | bp, d4 = ac | bp;
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // vc ≤ 0 with p between a and b along ab puts p in the region of edge ab, and the result is
    // p's projection onto that edge. For example, d1 = 1 and d3 = −1 give the edge's midpoint.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vector cp = p - c;
    const float d5 = ab | cp, d6 = ac | cp;
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    // The same edge test for bc, built from the differences of the products taken at b and at c.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Otherwise p projects inside the triangle, and va, vb and vc act as barycentric weights
    // normalised by their sum.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The point of the geometry's surface closest to p and the normal of the face it lies on.
// False when the geometry has no faces or the point is farther than maxDistance.
bool closestSurfacePoint(const mudbox::Geometry& g, const Vector& p, float maxDistance, Vector* point, Vector* normal) {
    // Without an active level there are no faces to test, so point and normal are left untouched.
    const mudbox::SubdivisionLevel* mesh = g.ActiveLevel();
    if (!mesh) return false;
    const std::vector<Vector> world = worldPositions(g);
    const unsigned int sides = mesh->SideCount();
    float best = std::numeric_limits<float>::infinity();
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        const Vector& a = world[mesh->FaceVertexIndex(f, 0)];
        // Each face is split into a fan around its first corner. A quad gives triangles (0,1,2)
        // and (0,2,3), and a triangle gives just one; every face is taken to have SideCount
        // corners.
        for (unsigned int t = 1; t + 1 < sides; ++t) {
            const Vector& b = world[mesh->FaceVertexIndex(f, t)];
            const Vector& c = world[mesh->FaceVertexIndex(f, t + 1)];
            const Vector q = closestOnTriangle(p, a, b, c);
            // Squared distances are compared so that no root is needed per triangle; a single root
            // is taken at the end.
            const float d = (q - p).LengthSquare();
            if (d < best) {
                best = d;
                *point = q;
                *normal = faceNormal(*mesh, world, f);
            }
        }
    }
    // A mesh with zero faces leaves best at infinity, so the result is false for any finite
    // maxDistance. Point and normal may already have been written even when false is returned.
    return std::sqrt(best) <= maxDistance;
}

}  // namespace

// Only checks the step's shape and queues an action for it. Names of objects, curves, widgets and
// windows are looked up when the action runs, against whatever the earlier actions left. Returns
// false through fail for a malformed step, and true once an action is queued.
bool ScenarioRunner::parseStep(const QJsonValue& value, int number) {
    // Set before the shape is known, so an error on a step that is not an object still names its
    // number, e.g. "step 4".
    m_sWhere = QStringLiteral("step %1").arg(number);
    const QJsonObject o = value.toObject();
    if (!value.isObject() || o.size() != 1) return fail(Malformed, QStringLiteral("a step is an object with one key"));
    const QString key = o.begin().key();
    const QJsonValue v = o.begin().value();
    // Refined once the key is known, e.g. "step 4 (select)". add copies this text into each queued
    // action.
    m_sWhere = QStringLiteral("step %1 (%2)").arg(number).arg(key);
    auto add = [this](Action action) {
        m_aActions.emplace_back(m_sWhere, std::move(action));
        return true;
    };
    // Called inside actions, so a missing name fails with this message at run time, not while the
    // step is read.
    auto resolve = [this](const QString& name, mudbox::Geometry** out) {
        *out = findGeometry(scene(), name);
        return *out ? true : fail(Malformed, QStringLiteral("no object named %1").arg(quoted(name)));
    };

    if (key == QLatin1String("select")) {
        QStringList names;
        if (!readNames(v, &names)) return fail(Malformed, QStringLiteral("a list of object names is expected"));
        // Every name is resolved before the selection is replaced, so one unknown name leaves the
        // selection as it was. An empty list passes an empty vector.
        return add([=]() {
            std::vector<mudbox::Geometry*> list;
            for (const QString& name : names) {
                mudbox::Geometry* g = nullptr;
                if (!resolve(name, &g)) return false;
                list.push_back(g);
            }
            scene().SetSelectedGeometries(list);
            showChange();
            return true;
        });
    }
    if (key == QLatin1String("activate")) {
        if (!v.isString() && !v.isNull()) return fail(Malformed, QStringLiteral("an object name or null is expected"));
        const QString name = v.toString();
        return add([=]() {
            mudbox::Geometry* g = nullptr;
            // A null step value gives a null name, so g stays nullptr and the active geometry is
            // set to none.
            if (!name.isNull() && !resolve(name, &g)) return false;
            scene().SetActiveGeometry(g);
            showChange();
            return true;
        });
    }
    if (key == QLatin1String("selectFaces")) {
        const QJsonObject s = v.toObject();
        const QString bad = unknownKey(s, {QStringLiteral("object"), QStringLiteral("faces"), QStringLiteral("box")});
        // Comparing the two contains results demands exactly one of "faces" and "box".
        if (!v.isObject() || !bad.isEmpty() || !s.value(QStringLiteral("object")).isString() ||
            s.contains(QStringLiteral("faces")) == s.contains(QStringLiteral("box")))
            return fail(Malformed, QStringLiteral("{\"object\", \"faces\": [indices]} or {\"object\", \"box\": [[min], [max]]} is expected"));
        const QString name = s.value(QStringLiteral("object")).toString();
        std::vector<int> faces;
        mudbox::AxisAlignedBoundingBox box;
        const bool byBox = s.contains(QStringLiteral("box"));
        if (byBox) {
            const QJsonArray corners = s.value(QStringLiteral("box")).toArray();
            // readVector is called without allowTwo, so each corner needs all three coordinates.
            if (corners.size() != 2 || !readVector(corners[0], &box.m_vStart) || !readVector(corners[1], &box.m_vEnd))
                return fail(Malformed, QStringLiteral("\"box\" is [[min x, y, z], [max x, y, z]]"));
        } else {
            if (!s.value(QStringLiteral("faces")).isArray()) return fail(Malformed, QStringLiteral("\"faces\" is a list of face indices"));
            for (const QJsonValue& f : s.value(QStringLiteral("faces")).toArray()) {
                int index = -1;
                // Negative indices are refused here. The upper bound depends on the mesh and is
                // checked when the action runs.
                if (!readInt(f, &index) || index < 0) return fail(Malformed, QStringLiteral("\"faces\" is a list of face indices"));
                faces.push_back(index);
            }
        }
        return add([=]() {
            mudbox::Geometry* g = nullptr;
            if (!resolve(name, &g)) return false;
            mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
            if (!mesh) return fail(Malformed, QStringLiteral("%1 has no mesh").arg(quoted(name)));
            // All indices are checked before ClearSelection, so an index past FaceCount fails
            // without touching the current face selection.
            for (int f : faces)
                if (static_cast<unsigned int>(f) >= mesh->FaceCount())
                    return fail(Malformed, QStringLiteral("%1 has no face %2 (it has %3)").arg(quoted(name)).arg(f).arg(mesh->FaceCount()));
            mesh->ClearSelection();
            if (byBox) {
                const std::vector<Vector> world = worldPositions(*g);
                auto inside = [&](const Vector& p) {
                    return p.x >= box.m_vStart.x && p.x <= box.m_vEnd.x && p.y >= box.m_vStart.y &&
                           p.y <= box.m_vEnd.y && p.z >= box.m_vStart.z && p.z <= box.m_vEnd.z;
                };
                for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
                    bool all = true;
                    // A face is selected only when every corner's world position lies inside the
                    // box, bounds included. A quad with one corner at x = 1.2 stays unselected by
                    // a box that ends at x = 1.
                    for (unsigned int c = 0; c < mesh->SideCount() && all; ++c) all = inside(world[mesh->FaceVertexIndex(f, c)]);
                    if (all) mesh->SetFaceSelected(f, true);
                }
            } else {
                for (int f : faces) mesh->SetFaceSelected(static_cast<unsigned int>(f), true);
            }
            showChange(faceSelectionStatus(*g));
            return true;
        });
    }
    if (key == QLatin1String("curve")) {
        const QJsonObject c = v.toObject();
        // A missing "type" counts as "mesh", so {"name": "c", "points": [[0, 0, 0]]} makes a mesh
        // curve.
        const QString type = c.value(QStringLiteral("type")).toString(QStringLiteral("mesh"));
        const bool onMesh = type == QLatin1String("mesh");
        if (!v.isObject() || (!onMesh && type != QLatin1String("view")))
            return fail(Malformed, QStringLiteral("{\"name\", \"type\": \"mesh\" or \"view\", \"points\", ...} is expected"));
        QStringList allowed{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("points"), QStringLiteral("closed")};
        // "on" and "maxDistance" are accepted only for mesh curves, so view curves are never
        // snapped to a surface.
        if (onMesh) allowed << QStringLiteral("on") << QStringLiteral("maxDistance");
        const QString bad = unknownKey(c, allowed);
        if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));
        const QString name = c.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) return fail(Malformed, QStringLiteral("\"name\" is a non-empty text"));
        std::vector<Vector> points;
        for (const QJsonValue& p : c.value(QStringLiteral("points")).toArray()) {
            Vector point;
            // View curves also accept [x, y] points, whose z is the default left by readVector.
            if (!readVector(p, &point, !onMesh)) return fail(Malformed, QStringLiteral("\"points\" is a list of [x, y, z]%1").arg(onMesh ? QString() : QStringLiteral(" or [x, y]")));
            points.push_back(point);
        }
        // A missing or non-array "points" reads as an empty list and fails here.
        if (points.empty()) return fail(Malformed, QStringLiteral("\"points\" is a non-empty list of points"));
        const QJsonValue closedValue = c.value(QStringLiteral("closed"));
        if (!closedValue.isUndefined() && !closedValue.isBool()) return fail(Malformed, QStringLiteral("\"closed\" is true or false"));
        const QJsonValue onValue = c.value(QStringLiteral("on"));
        if (!onValue.isUndefined() && !onValue.isString()) return fail(Malformed, QStringLiteral("\"on\" is an object name"));
        // -1 marks "not given"; a given value must be 0 or more.
        float maxDistance = -1.0f;
        if (c.contains(QStringLiteral("maxDistance")) && (!readNumber(c[QStringLiteral("maxDistance")], &maxDistance) || maxDistance < 0.0f))
            return fail(Malformed, QStringLiteral("\"maxDistance\" is a number not below 0"));
        const bool closed = closedValue.toBool(false);
        const QString on = onValue.toString();
        return add([=]() {
            // Names are kept unique at run time, so a second curve step with the same name fails
            // even though it passed parsing.
            if (findCurve(name)) return fail(Malformed, QStringLiteral("a curve named %1 exists already").arg(quoted(name)));
            mudbox::Geometry* g = nullptr;
            if (!on.isEmpty() && !resolve(on, &g)) return false;
            // Without maxDistance, the snap reach is 1% of the target's world bounding-box
            // diagonal, so a diagonal of 200 gives 2. Without a target the reach is 0 and goes
            // unused.
            const float reach = maxDistance >= 0.0f ? maxDistance : (g ? 0.01f * g->WorldBoundingBox().Diagonal() : 0.0f);
            // CreateCurve receives 0 for a mesh curve and 1 for a view curve, the numbering the
            // report reads back.
            mudbox::MudboxCurve* curve = scene().CreateCurve(onMesh ? 0 : 1);
            curve->SetName(name);
            curve->SetClosed(closed);
            for (const Vector& p : points) {
                Vector position = p, normal;
                // closestSurfacePoint may already have written position and normal before
                // returning false. A point out of reach is therefore reset to its given place with
                // a zero normal.
                if (g && !closestSurfacePoint(*g, p, reach, &position, &normal)) {
                    position = p;
                    normal = Vector();
                }
                curve->AddPoint(position, normal);
            }
            // The only selected curve, as a curve drawn by hand.
            scene().SetSelectedCurves({curve});
            showChange(curveAddedStatus(name));
            return true;
        });
    }
    if (key == QLatin1String("selectCurves")) {
        QStringList names;
        if (!readNames(v, &names)) return fail(Malformed, QStringLiteral("a list of curve names is expected"));
        return add([=]() {
            std::vector<mudbox::MudboxCurve*> list;
            for (const QString& name : names) {
                mudbox::MudboxCurve* curve = findCurve(name);
                if (!curve) return fail(Malformed, QStringLiteral("no curve named %1").arg(quoted(name)));
                list.push_back(curve);
            }
            scene().SetSelectedCurves(list);
            showChange();
            return true;
        });
    }
    if (key == QLatin1String("menu")) {
        const QString path = v.toString();
        const int slash = path.indexOf(QLatin1Char('/'));
        // The slash needs text on both sides: "Tools/Smooth" passes, while "/Smooth" and "Tools/"
        // fail.
        if (!v.isString() || slash <= 0 || slash + 1 >= path.size())
            return fail(Malformed, QStringLiteral("\"Menu/Item\" is expected"));
        return add([=]() {
            // With the main window its menu bar holds every menu; without, the plug-in's.
            if (m_pWindow) return menuItemAvailable(path.split(QLatin1Char('/'))) && m_pWindow->triggerMenu(path.split(QLatin1Char('/')));
            if (!mudbox::Kernel()->Interface()->TriggerMenuItem(path.left(slash), path.mid(slash + 1)))
                return fail(Malformed, QStringLiteral("there is no menu item %1").arg(quoted(path)));
            return true;
        });
    }
    if (key == QLatin1String("set")) {
        const QJsonObject s = v.toObject();
        // "value" may be of any JSON kind here. Its kind is checked against the widget's type only
        // when the action runs.
        if (!v.isObject() || !unknownKey(s, {QStringLiteral("widget"), QStringLiteral("value")}).isEmpty() ||
            !s.value(QStringLiteral("widget")).isString() || !s.contains(QStringLiteral("value")))
            return fail(Malformed, QStringLiteral("{\"widget\": name, \"value\": value} is expected"));
        const QString name = s.value(QStringLiteral("widget")).toString();
        const QJsonValue wanted = s.value(QStringLiteral("value"));
        return add([=]() {
            QWidget* w = findWidget(name, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window holds a widget %1").arg(quoted(name)));
            // A hidden or disabled widget is refused, and the message says which of the two
            // applies.
            if (!w->isVisible() || !w->isEnabled())
                return fail(Malformed, QStringLiteral("%1 cannot be edited: it is %2").arg(quoted(name), w->isVisible() ? QStringLiteral("disabled") : QStringLiteral("hidden")));
            auto wrong = [&](const char* kind) {
                return fail(Malformed, QStringLiteral("%1 takes %2, not %3").arg(quoted(name), QLatin1String(kind), describe(wanted)));
            };
            int whole = 0;
            // The widget's class is tested in this order, and the first match decides the kind of
            // value expected.
            if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                if (!readInt(wanted, &whole)) return wrong("a whole number");
                spin->setValue(whole);
                // setValue does not emit editingFinished, so it is emitted here as a finished edit
                // would.
                emit spin->editingFinished();
            } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
                // Any JSON number is accepted; QDoubleSpinBox::setValue clamps it to the box's
                // range.
                if (!wanted.isDouble()) return wrong("a number");
                dspin->setValue(wanted.toDouble());
                emit dspin->editingFinished();
            } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
                if (!readInt(wanted, &whole)) return wrong("a whole number");
                slider->setValue(whole);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (!wanted.isString()) return wrong("an item text");
                const int index = combo->findText(wanted.toString(), Qt::MatchExactly);
                if (index < 0) return fail(Malformed, QStringLiteral("%1 has no item %2").arg(quoted(name), describe(wanted)));
                combo->setCurrentIndex(index);
                // setCurrentIndex does not emit the activated signals, so both are emitted here
                // for slots that react to a chosen item.
                emit combo->activated(index);
                emit combo->textActivated(combo->itemText(index));
            } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
                if (!wanted.isBool()) return wrong("true or false");
                // click runs only when the state differs, so it toggles the button and fires its
                // click signals. When the state already matches, nothing happens.
                if (button->isChecked() != wanted.toBool()) button->click();
            } else if (auto* group = qobject_cast<QGroupBox*>(w); group && group->isCheckable()) {
                if (!wanted.isBool()) return wrong("true or false");
                group->setChecked(wanted.toBool());
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                if (!wanted.isString()) return wrong("a text");
                edit->setText(wanted.toString());
                emit edit->editingFinished();
            } else {
                return fail(Malformed, QStringLiteral("%1 (%2) takes no value").arg(quoted(name), QLatin1String(w->metaObject()->className())));
            }
            return true;
        });
    }
    if (key == QLatin1String("click")) {
        if (!v.isString()) return fail(Malformed, QStringLiteral("a widget name is expected"));
        const QString name = v.toString();
        return add([=]() {
            QWidget* w = findWidget(name, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window holds a widget %1").arg(quoted(name)));
            if (!w->isVisible()) return fail(Malformed, QStringLiteral("%1 cannot be clicked: it is hidden").arg(quoted(name)));
            clickWidget(w);  // a disabled widget ignores it, as it ignores the user
            return true;
        });
    }
    if (key == QLatin1String("close")) {
        if (!v.isString()) return fail(Malformed, QStringLiteral("a window title is expected"));
        const QString title = v.toString();
        return add([=]() {
            // close() sends the window a close event, which the window may ignore.
            QWidget* w = findWindow(title, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window is titled %1").arg(quoted(title)));
            w->close();
            return true;
        });
    }
    if (key == QLatin1String("undo") || key == QLatin1String("redo")) {
        int count = 0;
        // A count of 0 is valid and queues an action that undoes or redoes nothing.
        if (!readInt(v, &count) || count < 0) return fail(Malformed, QStringLiteral("a count is expected"));
        const bool undo = key == QLatin1String("undo");
        return add([=]() {
            // With the window, Edit > Undo and Redo: a curve being drawn loses its points first.
            auto* k = mudbox::Kernel();
            const int available = m_pWindow ? (undo ? m_pWindow->undoCount() : m_pWindow->redoCount())
                                            : (undo ? k->UndoCount() : k->RedoCount());
            // The whole count is checked against the history before any step is taken, so asking
            // for 3 with 2 available changes nothing.
            if (available < count)
                return fail(Malformed, QStringLiteral("the history holds only %1 to %2").arg(available).arg(undo ? QStringLiteral("undo") : QStringLiteral("redo")));
            for (int i = 0; i < count; ++i) {
                if (m_pWindow) undo ? m_pWindow->undo() : m_pWindow->redo();
                else undo ? k->Undo() : k->Redo();
            }
            // Only the kernel route redraws the viewport and refreshes the interface here; the
            // window route does no redraw in this action.
            if (!m_pWindow) {
                k->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
                k->Interface()->RefreshUI();
            }
            return true;
        });
    }
    if (key == QLatin1String("import")) {
        const QJsonObject i = v.toObject();
        if (!v.isObject() || !unknownKey(i, {QStringLiteral("file")}).isEmpty() || i.value(QStringLiteral("file")).toString().isEmpty())
            return fail(Malformed, QStringLiteral("{\"file\": path} is expected"));
        // The path is made absolute against m_sBaseDir when the step is read, so a relative "file"
        // is joined to that directory.
        const QString path = QDir(m_sBaseDir).absoluteFilePath(i.value(QStringLiteral("file")).toString());
        return add([=]() {
            // What File > Import does with the file chosen.
            if (!menuItemAvailable({QStringLiteral("File"), QStringLiteral("Import...")})) return false;
            QString error;
            if (!importObject(path, &error)) return fail(Malformed, error);
            return true;
        });
    }
    if (key == QLatin1String("export")) {
        const QJsonObject e = v.toObject();
        if (!v.isObject() || !unknownKey(e, {QStringLiteral("object"), QStringLiteral("file")}).isEmpty() ||
            !e.value(QStringLiteral("object")).isString() || e.value(QStringLiteral("file")).toString().isEmpty())
            return fail(Malformed, QStringLiteral("{\"object\": name, \"file\": path} is expected"));
        const QString name = e.value(QStringLiteral("object")).toString();
        const QString file = e.value(QStringLiteral("file")).toString();
        return add([=]() {
            mudbox::Geometry* g = nullptr;
            if (!resolve(name, &g)) return false;
            // Unlike the import path, this path goes through outPath when the action runs.
            const QString path = outPath(file);
            QString error;
            if (!exportMesh(*g, path, &error)) return fail(Malformed, error);
            return true;
        });
    }
    if (key == QLatin1String("render")) {
        const QJsonObject r = v.toObject();
        int width = 0, height = 0;
        // Width and height stay 0 when absent, and must be 1 to 8192 when given.
        if (!v.isObject() || !unknownKey(r, {QStringLiteral("file"), QStringLiteral("width"), QStringLiteral("height")}).isEmpty() ||
            r.value(QStringLiteral("file")).toString().isEmpty() ||
            (r.contains(QStringLiteral("width")) && (!readInt(r[QStringLiteral("width")], &width) || width < 1 || width > 8192)) ||
            (r.contains(QStringLiteral("height")) && (!readInt(r[QStringLiteral("height")], &height) || height < 1 || height > 8192)))
            return fail(Malformed, QStringLiteral("{\"file\": path, \"width\", \"height\"} is expected (sizes 1 to 8192)"));
        const QString file = r.value(QStringLiteral("file")).toString();
        return add([=]() {
            // A missing size follows the camera's aspect ratio; 640 wide by default.
            const float aspect = scene().ActiveCamera()->AspectRatio();
            int w = width, h = height;
            if (w == 0 && h == 0) w = 640;
            // A missing side follows the camera's aspect ratio. Height 480 at aspect 1.5 gives
            // lround(720) = 720 wide, and neither side given at aspect 4/3 gives 640 by 480. max
            // keeps each side at least 1.
            if (w == 0) w = std::max(1, static_cast<int>(std::lround(h * aspect)));
            if (h == 0) h = std::max(1, static_cast<int>(std::lround(w / aspect)));
            const QString path = outPath(file);
            // The picture is written as PNG whatever extension the file has.
            if (!renderScene(scene(), w, h).save(path, "PNG"))
                return fail(Malformed, QStringLiteral("cannot write the picture \"%1\"").arg(path));
            return true;
        });
    }
    if (key == QLatin1String("grab")) {
        const QJsonObject g = v.toObject();
        if (!v.isObject() || !unknownKey(g, {QStringLiteral("window"), QStringLiteral("file")}).isEmpty() ||
            !g.value(QStringLiteral("window")).isString() || g.value(QStringLiteral("file")).toString().isEmpty())
            return fail(Malformed, QStringLiteral("{\"window\": title, \"file\": path} is expected"));
        const QString title = g.value(QStringLiteral("window")).toString();
        const QString file = g.value(QStringLiteral("file")).toString();
        return add([=]() {
            QWidget* w = findWindow(title, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window is titled %1").arg(quoted(title)));
            const QString path = outPath(file);
            // grab paints the window and its child widgets into a pixmap, which is saved as PNG
            // like the render step's picture.
            if (!w->grab().save(path, "PNG")) return fail(Malformed, QStringLiteral("cannot write the picture \"%1\"").arg(path));
            return true;
        });
    }
    // Mouse, key and expect steps are parsed by their own methods, whose result is returned as it
    // is.
    if (key == QLatin1String("mouse")) return parseMouse(v);
    if (key == QLatin1String("key")) return parseKey(v);
    if (key == QLatin1String("expect")) return parseExpect(v);
    // Any other key is refused, so a misspelt step fails while the scenario is read, before any
    // action runs.
    return fail(Malformed, QStringLiteral("unknown step \"%1\"").arg(key));
}

}  // namespace hostapp
