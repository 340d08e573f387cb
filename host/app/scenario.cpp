#include "scenario.h"

#include "meshio.h"
#include "pluginloader.h"
#include "primitives.h"
#include "render.h"

#include <mudbox/mudbox.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostapp {

using mudbox::Vector;

namespace {

mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

// ---- JSON values ---------------------------------------------------------------------

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString describe(const QJsonValue& v) {
    if (v.isUndefined()) return QStringLiteral("nothing");
    if (v.isString()) return quoted(v.toString());
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 7);
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray()) parts << describe(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QJsonArray toJson(const Vector& v) { return QJsonArray{v.x, v.y, v.z}; }
QJsonArray toJson(const QSize& s) { return QJsonArray{s.width(), s.height()}; }
QJsonArray toJson(const QStringList& list) { return QJsonArray::fromStringList(list); }

// The first key of o that is not allowed, or an empty string.
QString unknownKey(const QJsonObject& o, const QStringList& allowed) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key())) return it.key();
    return QString();
}

bool readNumber(const QJsonValue& v, float* out) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return false;
    *out = static_cast<float>(v.toDouble());
    return true;
}

bool readInt(const QJsonValue& v, int* out) {
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) > 2e9) return false;
    *out = static_cast<int>(d);
    return true;
}

// [x, y, z]; with allowTwo also [x, y] (z = 0).
bool readVector(const QJsonValue& v, Vector* out, bool allowTwo = false) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || (a.size() != 3 && !(allowTwo && a.size() == 2))) return false;
    Vector r;
    for (int i = 0; i < a.size(); ++i)
        if (!readNumber(a[i], &r[i])) return false;
    *out = r;
    return true;
}

bool readSize(const QJsonValue& v, QSize* out) {
    const QJsonArray a = v.toArray();
    int w = 0, h = 0;
    if (!v.isArray() || a.size() != 2 || !readInt(a[0], &w) || !readInt(a[1], &h)) return false;
    *out = QSize(w, h);
    return true;
}

bool readNames(const QJsonValue& v, QStringList* out) {
    if (!v.isArray()) return false;
    QStringList names;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) return false;
        names << e.toString();
    }
    *out = names;
    return true;
}

bool near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
bool near(const Vector& a, const Vector& b, float tolerance) {
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}

QString text(const Vector& v) { return describe(toJson(v)); }

// ---- Scene look-ups ------------------------------------------------------------------

mudbox::MudboxCurve* findCurve(const QString& name) {
    for (unsigned int i = 0; i < scene().CurveCount(); ++i)
        if (scene().Curve(i)->Name() == name) return scene().Curve(i);
    return nullptr;
}

QWidget* findWindow(const QString& title, bool includeHidden) {
    for (QWidget* w : pluginWindows(includeHidden))
        if (w->windowTitle() == title) return w;
    return nullptr;
}

QWidget* findWidgetIn(const QList<QWidget*>& windows, const QString& name) {
    for (QWidget* w : windows) {
        if (w->objectName() == name) return w;
        if (QWidget* child = w->findChild<QWidget*>(name)) return child;
    }
    return nullptr;
}

// A widget of an open window first, then of a hidden one.
QWidget* findWidget(const QString& name, bool includeHidden) {
    if (QWidget* w = findWidgetIn(pluginWindows(false), name)) return w;
    return includeHidden ? findWidgetIn(pluginWindows(true), name) : nullptr;
}

// The closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vector closestOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    const Vector ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab | ap, d2 = ac | ap;
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vector bp = p - b;
    const float d3 = ab | bp, d4 = ac | bp;
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vector cp = p - c;
    const float d5 = ab | cp, d6 = ac | cp;
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The point of the geometry's surface closest to p and the normal of the face it lies on.
// False when the geometry has no faces or the point is farther than maxDistance.
bool closestSurfacePoint(const mudbox::Geometry& g, const Vector& p, float maxDistance, Vector* point, Vector* normal) {
    const mudbox::SubdivisionLevel* mesh = g.ActiveLevel();
    if (!mesh) return false;
    const std::vector<Vector> world = worldPositions(g);
    const unsigned int sides = mesh->SideCount();
    float best = std::numeric_limits<float>::infinity();
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        const Vector& a = world[mesh->FaceVertexIndex(f, 0)];
        for (unsigned int t = 1; t + 1 < sides; ++t) {
            const Vector& b = world[mesh->FaceVertexIndex(f, t)];
            const Vector& c = world[mesh->FaceVertexIndex(f, t + 1)];
            const Vector q = closestOnTriangle(p, a, b, c);
            const float d = (q - p).LengthSquare();
            if (d < best) {
                best = d;
                *point = q;
                *normal = faceNormal(*mesh, world, f);
            }
        }
    }
    return std::sqrt(best) <= maxDistance;
}

// A user's click: press and release at the widget's centre.
void clickWidget(QWidget* w) {
    QPointer<QWidget> guard(w);
    const QPoint pos = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (!guard) return;
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The value a widget shows: spin boxes and sliders their number, check boxes and other
// checkable buttons their state, combo boxes their current text, line edits and labels their
// text. Undefined for other widgets.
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

QString faceTypeName(const mudbox::Topology& mesh) {
    return mesh.Type() == mudbox::Topology::typeQuadric ? QStringLiteral("quads") : QStringLiteral("triangles");
}

QJsonArray dockAreaNames(Qt::DockWidgetAreas areas) {
    QJsonArray names;
    const std::pair<Qt::DockWidgetArea, const char*> all[] = {
        {Qt::LeftDockWidgetArea, "left"}, {Qt::RightDockWidgetArea, "right"},
        {Qt::TopDockWidgetArea, "top"}, {Qt::BottomDockWidgetArea, "bottom"}};
    for (const auto& a : all)
        if (areas & a.first) names << QString::fromLatin1(a.second);
    return names;
}

}  // namespace

// ---- Windows and report ------------------------------------------------------------------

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

QJsonObject sceneReport(const PluginLoader* plugin) {
    auto* kernel = mudbox::Kernel();
    mudbox::Interface* iface = kernel->Interface();
    QJsonObject report;

    if (plugin && plugin->plugin()) {
        const mudbox::Plugin* p = plugin->plugin();
        report[QStringLiteral("plugin")] = QJsonObject{
            {QStringLiteral("path"), plugin->path()}, {QStringLiteral("name"), p->Name()},
            {QStringLiteral("description"), p->Description()}, {QStringLiteral("author"), p->Author()},
            {QStringLiteral("url"), p->URL()}, {QStringLiteral("buildStamp"), p->BuildStamp()}};
    } else {
        report[QStringLiteral("plugin")] = QJsonValue(QJsonValue::Null);
    }

    QJsonArray items;
    for (const mudbox::Interface::MenuItem& item : iface->MenuItems())
        items << QJsonObject{{QStringLiteral("menu"), item.menu}, {QStringLiteral("subMenu"), item.subMenu},
                             {QStringLiteral("label"), item.label}, {QStringLiteral("order"), item.order}};
    report[QStringLiteral("menuItems")] = items;

    QJsonArray messages;
    for (const mudbox::Interface::Message& m : iface->MessageLog())
        messages << QJsonObject{{QStringLiteral("type"), m.type}, {QStringLiteral("title"), m.title},
                                {QStringLiteral("text"), m.text}};
    report[QStringLiteral("messages")] = messages;

    mudbox::Scene* s = kernel->Scene();
    QJsonArray objects;
    for (unsigned int i = 0; i < s->GeometryCount(); ++i) {
        const mudbox::Geometry* g = s->Geometry(i);
        const mudbox::Transformation* t = g->Transformation();
        bool selected = false;
        for (unsigned int k = 0; k < s->SelectedGeometryCount(); ++k) selected |= s->SelectedGeometry(k) == g;
        QJsonObject o{{QStringLiteral("name"), g->Name()},
                      {QStringLiteral("id"), g->ID()},
                      {QStringLiteral("visible"), g->IsVisible()},
                      {QStringLiteral("locked"), g->IsLocked()},
                      {QStringLiteral("active"), s->ActiveGeometry() == g},
                      {QStringLiteral("selected"), selected},
                      {QStringLiteral("position"), toJson(t->Position())},
                      {QStringLiteral("rotation"), toJson(t->Rotation())},
                      {QStringLiteral("scale"), toJson(t->Scale())},
                      {QStringLiteral("pivot"), toJson(t->Pivot())}};
        if (const mudbox::SubdivisionLevel* mesh = g->ActiveLevel()) {
            o[QStringLiteral("faceType")] = faceTypeName(*mesh);
            o[QStringLiteral("vertices")] = static_cast<int>(mesh->VertexCount());
            o[QStringLiteral("faces")] = static_cast<int>(mesh->FaceCount());
            o[QStringLiteral("selectedFaces")] = static_cast<int>(mesh->SelectedFaceCount());
            o[QStringLiteral("closed")] = isClosed(*mesh);
            const mudbox::AxisAlignedBoundingBox box = g->WorldBoundingBox();
            o[QStringLiteral("bounds")] = QJsonObject{{QStringLiteral("min"), toJson(box.m_vStart)},
                                                      {QStringLiteral("max"), toJson(box.m_vEnd)}};
        } else {
            o[QStringLiteral("faceType")] = QJsonValue(QJsonValue::Null);
            o[QStringLiteral("vertices")] = 0;
            o[QStringLiteral("faces")] = 0;
            o[QStringLiteral("closed")] = false;
            o[QStringLiteral("bounds")] = QJsonValue(QJsonValue::Null);
        }
        objects << o;
    }
    report[QStringLiteral("objects")] = objects;

    QJsonArray curves;
    for (unsigned int i = 0; i < s->CurveCount(); ++i) {
        const mudbox::MudboxCurve* c = s->Curve(i);
        bool selected = false;
        for (unsigned int k = 0; k < s->SelectedCurveCount(); ++k) selected |= s->SelectedCurve(k) == c;
        curves << QJsonObject{{QStringLiteral("name"), c->Name()},
                              {QStringLiteral("type"), c->CurveType() == 0 ? QStringLiteral("mesh") : QStringLiteral("view")},
                              {QStringLiteral("points"), static_cast<int>(c->PointCount())},
                              {QStringLiteral("closed"), c->IsClosed()},
                              {QStringLiteral("selected"), selected}};
    }
    report[QStringLiteral("curves")] = curves;

    QJsonArray windows;
    for (QWidget* w : pluginWindows(false)) {
        QJsonObject o{{QStringLiteral("title"), w->windowTitle()},
                      {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                      {QStringLiteral("objectName"), w->objectName()},
                      {QStringLiteral("size"), toJson(w->size())},
                      {QStringLiteral("minimumSize"), toJson(w->minimumSize())},
                      {QStringLiteral("visible"), w->isVisible()}};
        if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            o[QStringLiteral("floating")] = dock->isFloating();
            o[QStringLiteral("dockAreas")] = dockAreaNames(dock->allowedAreas());
        } else {
            o[QStringLiteral("floating")] = QJsonValue(QJsonValue::Null);
            o[QStringLiteral("dockAreas")] = QJsonArray();
        }
        windows << o;
    }
    report[QStringLiteral("windows")] = windows;

    report[QStringLiteral("undo")] = kernel->UndoCount();
    report[QStringLiteral("redo")] = kernel->RedoCount();
    return report;
}

// ---- The runner --------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(const QString& outDir) : m_sOutDir(outDir) {}

bool ScenarioRunner::fail(Result code, const QString& text) {
    m_eResult = code;
    m_sError = m_sWhere.isEmpty() ? text : m_sWhere + QStringLiteral(": ") + text;
    return false;
}

QString ScenarioRunner::outPath(const QString& file) const {
    return QDir(m_sOutDir).absoluteFilePath(file);
}

ScenarioRunner::Result ScenarioRunner::runFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_sWhere.clear();
        fail(Malformed, QStringLiteral("cannot read the scenario \"%1\": %2").arg(path, file.errorString()));
        return m_eResult;
    }
    return run(file.readAll(), QFileInfo(path).absolutePath());
}

ScenarioRunner::Result ScenarioRunner::run(const QByteArray& json, const QString& baseDir) {
    m_sBaseDir = baseDir;
    m_sWhere.clear();
    m_sError.clear();
    m_eResult = Passed;
    m_aActions.clear();
    m_iMessageMark = mudbox::Kernel()->Interface()->MessageLog().size();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(Malformed, QStringLiteral("the scenario is not valid JSON: %1 at offset %2")
                            .arg(parseError.errorString())
                            .arg(parseError.offset));
        return m_eResult;
    }
    if (!doc.isObject()) {
        fail(Malformed, QStringLiteral("a scenario is one JSON object"));
        return m_eResult;
    }
    if (!parseScenario(doc.object())) return m_eResult;
    m_sWhere.clear();
    if (!QDir().mkpath(m_sOutDir)) {
        fail(Malformed, QStringLiteral("cannot make the output folder \"%1\"").arg(m_sOutDir));
        return m_eResult;
    }

    for (const auto& action : m_aActions) {
        m_sWhere = action.first;
        if (!action.second()) return m_eResult;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_sWhere.clear();
    m_aActions.clear();
    return Passed;
}

bool ScenarioRunner::parseScenario(const QJsonObject& root) {
    const QString bad = unknownKey(root, {QStringLiteral("description"), QStringLiteral("camera"),
                                          QStringLiteral("objects"), QStringLiteral("steps")});
    if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));
    if (root.contains(QStringLiteral("camera"))) {
        m_sWhere = QStringLiteral("camera");
        if (!parseCamera(root.value(QStringLiteral("camera")))) return false;
    }
    const QJsonValue objects = root.value(QStringLiteral("objects"));
    if (!objects.isUndefined()) {
        m_sWhere = QStringLiteral("objects");
        if (!objects.isArray()) return fail(Malformed, QStringLiteral("a list of objects is expected"));
        const QJsonArray list = objects.toArray();
        for (int i = 0; i < list.size(); ++i) {
            m_sWhere = QStringLiteral("object %1").arg(i + 1);
            if (!parseObject(list[i])) return false;
        }
    }
    const QJsonValue steps = root.value(QStringLiteral("steps"));
    if (!steps.isUndefined()) {
        m_sWhere = QStringLiteral("steps");
        if (!steps.isArray()) return fail(Malformed, QStringLiteral("a list of steps is expected"));
        const QJsonArray list = steps.toArray();
        for (int i = 0; i < list.size(); ++i)
            if (!parseStep(list[i], i + 1)) return false;
    }
    return true;
}

bool ScenarioRunner::parseCamera(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    if (!value.isObject()) return fail(Malformed, QStringLiteral("an object is expected"));
    const QString bad = unknownKey(o, {QStringLiteral("position"), QStringLiteral("target"), QStringLiteral("up"),
                                       QStringLiteral("fov"), QStringLiteral("aspect"),
                                       QStringLiteral("orthographic"), QStringLiteral("height")});
    if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));

    const mudbox::Camera* camera = scene().ActiveCamera();
    Vector position = camera->Position(), target = camera->Position() + camera->ViewAxis(), up = camera->UpAxis();
    if (o.contains(QStringLiteral("position")) || o.contains(QStringLiteral("target")))
        target = Vector();  // a placed camera looks at the origin unless told otherwise
    const bool place = o.contains(QStringLiteral("position")) || o.contains(QStringLiteral("target")) ||
                       o.contains(QStringLiteral("up"));
    if (o.contains(QStringLiteral("position")) && !readVector(o[QStringLiteral("position")], &position))
        return fail(Malformed, QStringLiteral("\"position\" is [x, y, z]"));
    if (o.contains(QStringLiteral("target")) && !readVector(o[QStringLiteral("target")], &target))
        return fail(Malformed, QStringLiteral("\"target\" is [x, y, z]"));
    if (o.contains(QStringLiteral("up")) && !readVector(o[QStringLiteral("up")], &up))
        return fail(Malformed, QStringLiteral("\"up\" is [x, y, z]"));
    const Vector view = target - position;
    if (place && (view.Length() <= 0.0f || (view & up).Length() <= 1e-6f * view.Length() * up.Length()))
        return fail(Malformed, QStringLiteral("the camera's position, target and up give no view"));

    float fov = camera->FieldOfView(), aspect = camera->AspectRatio(), height = camera->OrthoHeight();
    if (o.contains(QStringLiteral("fov")) && (!readNumber(o[QStringLiteral("fov")], &fov) || fov <= 0.0f || fov >= 180.0f))
        return fail(Malformed, QStringLiteral("\"fov\" is an angle in degrees between 0 and 180"));
    if (o.contains(QStringLiteral("aspect")) && (!readNumber(o[QStringLiteral("aspect")], &aspect) || aspect <= 0.0f))
        return fail(Malformed, QStringLiteral("\"aspect\" is a positive number"));
    if (o.contains(QStringLiteral("height")) && (!readNumber(o[QStringLiteral("height")], &height) || height <= 0.0f))
        return fail(Malformed, QStringLiteral("\"height\" is a positive number"));
    const QJsonValue ortho = o.value(QStringLiteral("orthographic"));
    if (!ortho.isUndefined() && !ortho.isBool()) return fail(Malformed, QStringLiteral("\"orthographic\" is true or false"));
    const bool orthographic = ortho.isBool() ? ortho.toBool() : camera->IsOrthographic();

    m_aActions.emplace_back(m_sWhere, [=]() {
        mudbox::Camera* c = scene().ActiveCamera();
        if (place) c->LookAt(position, target, up);
        c->SetFieldOfView(fov);
        c->SetAspectRatio(aspect);
        c->SetOrthoHeight(height);
        c->SetOrthographic(orthographic);
        return true;
    });
    return true;
}

bool ScenarioRunner::parseObject(const QJsonValue& value) {
    if (!value.isObject()) return fail(Malformed, QStringLiteral("an object is expected"));
    const QJsonObject o = value.toObject();
    const QString name = o.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) return fail(Malformed, QStringLiteral("\"name\" is a non-empty text"));
    m_sWhere = QStringLiteral("%1 %2").arg(m_sWhere, quoted(name));

    QStringList allowed{QStringLiteral("name"), QStringLiteral("position"), QStringLiteral("rotation"),
                        QStringLiteral("scale"), QStringLiteral("visible"), QStringLiteral("locked")};
    const QString primitive = o.value(QStringLiteral("primitive")).toString();
    const bool fromFile = o.contains(QStringLiteral("file"));
    if (fromFile == o.contains(QStringLiteral("primitive")))
        return fail(Malformed, QStringLiteral("an object has either \"primitive\" or \"file\""));
    if (fromFile) {
        allowed << QStringLiteral("file");
        if (!o.value(QStringLiteral("file")).isString()) return fail(Malformed, QStringLiteral("\"file\" is a path"));
    } else {
        allowed << QStringLiteral("primitive") << QStringLiteral("quads");
        if (primitive == QLatin1String("cube")) allowed << QStringLiteral("size");
        else if (primitive == QLatin1String("sphere")) allowed << QStringLiteral("radius") << QStringLiteral("segments");
        else if (primitive == QLatin1String("torus"))
            allowed << QStringLiteral("radius") << QStringLiteral("tube") << QStringLiteral("segments");
        else if (primitive == QLatin1String("grid")) allowed << QStringLiteral("size") << QStringLiteral("divisions");
        else return fail(Malformed, QStringLiteral("unknown primitive %1").arg(describe(o.value(QStringLiteral("primitive")))));
    }
    const QString bad = unknownKey(o, allowed);
    if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));

    // Sizes: positive numbers; counts: whole numbers from a minimum.
    float size = 10.0f, radius = 5.0f, tube = 1.5f;
    int segments = primitive == QLatin1String("torus") ? 24 : 16, divisions = 4;
    for (auto [key, target] : {std::pair<const char*, float*>{"size", &size}, {"radius", &radius}, {"tube", &tube}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && (!readNumber(v, target) || *target <= 0.0f))
            return fail(Malformed, QStringLiteral("\"%1\" is a positive number").arg(QLatin1String(key)));
    }
    for (auto [key, target, minimum] : {std::tuple<const char*, int*, int>{"segments", &segments, 3}, {"divisions", &divisions, 1}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && (!readInt(v, target) || *target < minimum || *target > 1024))
            return fail(Malformed, QStringLiteral("\"%1\" is a whole number from %2 to 1024").arg(QLatin1String(key)).arg(minimum));
    }
    bool quads = true, visible = true, locked = false;
    for (auto [key, target] : {std::pair<const char*, bool*>{"quads", &quads}, {"visible", &visible}, {"locked", &locked}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isBool()) return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(key)));
        if (v.isBool()) *target = v.toBool();
    }
    Vector position, rotation, scale(1.0f, 1.0f, 1.0f);
    if (o.contains(QStringLiteral("position")) && !readVector(o[QStringLiteral("position")], &position))
        return fail(Malformed, QStringLiteral("\"position\" is [x, y, z]"));
    if (o.contains(QStringLiteral("rotation")) && !readVector(o[QStringLiteral("rotation")], &rotation))
        return fail(Malformed, QStringLiteral("\"rotation\" is [x, y, z] in degrees"));
    if (o.contains(QStringLiteral("scale"))) {
        const QJsonValue v = o[QStringLiteral("scale")];
        float uniform = 1.0f;
        if (readNumber(v, &uniform)) scale = Vector(uniform, uniform, uniform);
        else if (!readVector(v, &scale)) return fail(Malformed, QStringLiteral("\"scale\" is a number or [x, y, z]"));
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
            return fail(Malformed, QStringLiteral("\"scale\" is not zero along any axis"));
    }
    const QString file = fromFile ? QDir(m_sBaseDir).absoluteFilePath(o.value(QStringLiteral("file")).toString()) : QString();

    m_aActions.emplace_back(m_sWhere, [=]() {
        mudbox::Geometry* g = nullptr;
        if (fromFile) {
            QString error;
            g = importMesh(scene(), file, name, &error);
            if (!g) return fail(Malformed, error);
        } else {
            mudbox::Mesh* mesh = nullptr;
            if (primitive == QLatin1String("cube")) mesh = createCube(scene(), size, quads);
            else if (primitive == QLatin1String("sphere")) mesh = createSphere(scene(), radius, segments, quads);
            else if (primitive == QLatin1String("torus")) mesh = createTorus(scene(), radius, tube, segments, quads);
            else mesh = createGrid(scene(), size, divisions, quads);
            g = addObject(scene(), name, mesh);
        }
        g->Transformation()->SetPosition(position);
        g->Transformation()->SetRotation(rotation);
        g->Transformation()->SetScale(scale);
        g->SetVisible(visible);
        g->SetLocked(locked);
        return true;
    });
    return true;
}

bool ScenarioRunner::parseStep(const QJsonValue& value, int number) {
    m_sWhere = QStringLiteral("step %1").arg(number);
    const QJsonObject o = value.toObject();
    if (!value.isObject() || o.size() != 1) return fail(Malformed, QStringLiteral("a step is an object with one key"));
    const QString key = o.begin().key();
    const QJsonValue v = o.begin().value();
    m_sWhere = QStringLiteral("step %1 (%2)").arg(number).arg(key);
    auto add = [this](Action action) {
        m_aActions.emplace_back(m_sWhere, std::move(action));
        return true;
    };
    auto resolve = [this](const QString& name, mudbox::Geometry** out) {
        *out = findGeometry(scene(), name);
        return *out ? true : fail(Malformed, QStringLiteral("no object named %1").arg(quoted(name)));
    };

    if (key == QLatin1String("select")) {
        QStringList names;
        if (!readNames(v, &names)) return fail(Malformed, QStringLiteral("a list of object names is expected"));
        return add([=]() {
            std::vector<mudbox::Geometry*> list;
            for (const QString& name : names) {
                mudbox::Geometry* g = nullptr;
                if (!resolve(name, &g)) return false;
                list.push_back(g);
            }
            scene().SetSelectedGeometries(list);
            return true;
        });
    }
    if (key == QLatin1String("activate")) {
        if (!v.isString() && !v.isNull()) return fail(Malformed, QStringLiteral("an object name or null is expected"));
        const QString name = v.toString();
        return add([=]() {
            mudbox::Geometry* g = nullptr;
            if (!name.isNull() && !resolve(name, &g)) return false;
            scene().SetActiveGeometry(g);
            return true;
        });
    }
    if (key == QLatin1String("selectFaces")) {
        const QJsonObject s = v.toObject();
        const QString bad = unknownKey(s, {QStringLiteral("object"), QStringLiteral("faces"), QStringLiteral("box")});
        if (!v.isObject() || !bad.isEmpty() || !s.value(QStringLiteral("object")).isString() ||
            s.contains(QStringLiteral("faces")) == s.contains(QStringLiteral("box")))
            return fail(Malformed, QStringLiteral("{\"object\", \"faces\": [indices]} or {\"object\", \"box\": [[min], [max]]} is expected"));
        const QString name = s.value(QStringLiteral("object")).toString();
        std::vector<int> faces;
        mudbox::AxisAlignedBoundingBox box;
        const bool byBox = s.contains(QStringLiteral("box"));
        if (byBox) {
            const QJsonArray corners = s.value(QStringLiteral("box")).toArray();
            if (corners.size() != 2 || !readVector(corners[0], &box.m_vStart) || !readVector(corners[1], &box.m_vEnd))
                return fail(Malformed, QStringLiteral("\"box\" is [[min x, y, z], [max x, y, z]]"));
        } else {
            if (!s.value(QStringLiteral("faces")).isArray()) return fail(Malformed, QStringLiteral("\"faces\" is a list of face indices"));
            for (const QJsonValue& f : s.value(QStringLiteral("faces")).toArray()) {
                int index = -1;
                if (!readInt(f, &index) || index < 0) return fail(Malformed, QStringLiteral("\"faces\" is a list of face indices"));
                faces.push_back(index);
            }
        }
        return add([=]() {
            mudbox::Geometry* g = nullptr;
            if (!resolve(name, &g)) return false;
            mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
            if (!mesh) return fail(Malformed, QStringLiteral("%1 has no mesh").arg(quoted(name)));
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
                    for (unsigned int c = 0; c < mesh->SideCount() && all; ++c) all = inside(world[mesh->FaceVertexIndex(f, c)]);
                    if (all) mesh->SetFaceSelected(f, true);
                }
            } else {
                for (int f : faces) mesh->SetFaceSelected(static_cast<unsigned int>(f), true);
            }
            return true;
        });
    }
    if (key == QLatin1String("curve")) {
        const QJsonObject c = v.toObject();
        const QString type = c.value(QStringLiteral("type")).toString(QStringLiteral("mesh"));
        const bool onMesh = type == QLatin1String("mesh");
        if (!v.isObject() || (!onMesh && type != QLatin1String("view")))
            return fail(Malformed, QStringLiteral("{\"name\", \"type\": \"mesh\" or \"view\", \"points\", ...} is expected"));
        QStringList allowed{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("points"), QStringLiteral("closed")};
        if (onMesh) allowed << QStringLiteral("on") << QStringLiteral("maxDistance");
        const QString bad = unknownKey(c, allowed);
        if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));
        const QString name = c.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) return fail(Malformed, QStringLiteral("\"name\" is a non-empty text"));
        std::vector<Vector> points;
        for (const QJsonValue& p : c.value(QStringLiteral("points")).toArray()) {
            Vector point;
            if (!readVector(p, &point, !onMesh)) return fail(Malformed, QStringLiteral("\"points\" is a list of [x, y, z]%1").arg(onMesh ? QString() : QStringLiteral(" or [x, y]")));
            points.push_back(point);
        }
        if (points.empty()) return fail(Malformed, QStringLiteral("\"points\" is a non-empty list of points"));
        const QJsonValue closedValue = c.value(QStringLiteral("closed"));
        if (!closedValue.isUndefined() && !closedValue.isBool()) return fail(Malformed, QStringLiteral("\"closed\" is true or false"));
        const QJsonValue onValue = c.value(QStringLiteral("on"));
        if (!onValue.isUndefined() && !onValue.isString()) return fail(Malformed, QStringLiteral("\"on\" is an object name"));
        float maxDistance = -1.0f;
        if (c.contains(QStringLiteral("maxDistance")) && (!readNumber(c[QStringLiteral("maxDistance")], &maxDistance) || maxDistance < 0.0f))
            return fail(Malformed, QStringLiteral("\"maxDistance\" is a number not below 0"));
        const bool closed = closedValue.toBool(false);
        const QString on = onValue.toString();
        return add([=]() {
            if (findCurve(name)) return fail(Malformed, QStringLiteral("a curve named %1 exists already").arg(quoted(name)));
            mudbox::Geometry* g = nullptr;
            if (!on.isEmpty() && !resolve(on, &g)) return false;
            const float reach = maxDistance >= 0.0f ? maxDistance : (g ? 0.01f * g->WorldBoundingBox().Diagonal() : 0.0f);
            mudbox::MudboxCurve* curve = scene().CreateCurve(onMesh ? 0 : 1);
            curve->SetName(name);
            curve->SetClosed(closed);
            for (const Vector& p : points) {
                Vector position = p, normal;
                if (g && !closestSurfacePoint(*g, p, reach, &position, &normal)) {
                    position = p;
                    normal = Vector();
                }
                curve->AddPoint(position, normal);
            }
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
            return true;
        });
    }
    if (key == QLatin1String("menu")) {
        const QString path = v.toString();
        const int slash = path.indexOf(QLatin1Char('/'));
        if (!v.isString() || slash <= 0 || slash + 1 >= path.size())
            return fail(Malformed, QStringLiteral("\"Menu/Item\" is expected"));
        return add([=]() {
            if (!mudbox::Kernel()->Interface()->TriggerMenuItem(path.left(slash), path.mid(slash + 1)))
                return fail(Malformed, QStringLiteral("there is no menu item %1").arg(quoted(path)));
            return true;
        });
    }
    if (key == QLatin1String("set")) {
        const QJsonObject s = v.toObject();
        if (!v.isObject() || !unknownKey(s, {QStringLiteral("widget"), QStringLiteral("value")}).isEmpty() ||
            !s.value(QStringLiteral("widget")).isString() || !s.contains(QStringLiteral("value")))
            return fail(Malformed, QStringLiteral("{\"widget\": name, \"value\": value} is expected"));
        const QString name = s.value(QStringLiteral("widget")).toString();
        const QJsonValue wanted = s.value(QStringLiteral("value"));
        return add([=]() {
            QWidget* w = findWidget(name, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window holds a widget %1").arg(quoted(name)));
            if (!w->isVisible() || !w->isEnabled())
                return fail(Malformed, QStringLiteral("%1 cannot be edited: it is %2").arg(quoted(name), w->isVisible() ? QStringLiteral("disabled") : QStringLiteral("hidden")));
            auto wrong = [&](const char* kind) {
                return fail(Malformed, QStringLiteral("%1 takes %2, not %3").arg(quoted(name), QLatin1String(kind), describe(wanted)));
            };
            int whole = 0;
            if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                if (!readInt(wanted, &whole)) return wrong("a whole number");
                spin->setValue(whole);
                emit spin->editingFinished();
            } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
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
                emit combo->activated(index);
                emit combo->textActivated(combo->itemText(index));
            } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
                if (!wanted.isBool()) return wrong("true or false");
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
            QWidget* w = findWindow(title, false);
            if (!w) return fail(Malformed, QStringLiteral("no open window is titled %1").arg(quoted(title)));
            w->close();
            return true;
        });
    }
    if (key == QLatin1String("undo") || key == QLatin1String("redo")) {
        int count = 0;
        if (!readInt(v, &count) || count < 0) return fail(Malformed, QStringLiteral("a count is expected"));
        const bool undo = key == QLatin1String("undo");
        return add([=]() {
            auto* k = mudbox::Kernel();
            const int available = undo ? k->UndoCount() : k->RedoCount();
            if (available < count)
                return fail(Malformed, QStringLiteral("the history holds only %1 to %2").arg(available).arg(undo ? QStringLiteral("undo") : QStringLiteral("redo")));
            for (int i = 0; i < count; ++i) undo ? k->Undo() : k->Redo();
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
            const QString path = outPath(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QString error;
            if (!exportMesh(*g, path, &error)) return fail(Malformed, error);
            return true;
        });
    }
    if (key == QLatin1String("render")) {
        const QJsonObject r = v.toObject();
        int width = 0, height = 0;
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
            if (w == 0) w = std::max(1, static_cast<int>(std::lround(h * aspect)));
            if (h == 0) h = std::max(1, static_cast<int>(std::lround(w / aspect)));
            const QString path = outPath(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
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
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!w->grab().save(path, "PNG")) return fail(Malformed, QStringLiteral("cannot write the picture \"%1\"").arg(path));
            return true;
        });
    }
    if (key == QLatin1String("expect")) return parseExpect(v);
    return fail(Malformed, QStringLiteral("unknown step \"%1\"").arg(key));
}

bool ScenarioRunner::parseExpect(const QJsonValue& value) {
    if (!value.isObject()) return fail(Malformed, QStringLiteral("an object of expectations is expected"));
    const QJsonObject e = value.toObject();
    using Check = std::function<void(QStringList&)>;
    std::vector<Check> checks;
    auto differ = [](QStringList& out, const QString& what, const QJsonValue& expected, const QJsonValue& actual) {
        out << QStringLiteral("%1: expected %2, got %3").arg(what, describe(expected), describe(actual));
    };

    for (auto it = e.begin(); it != e.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("messages")) {
            QStringList expected;
            if (!readNames(v, &expected)) return fail(Malformed, QStringLiteral("\"messages\" is a list of texts"));
            checks.push_back([=](QStringList& out) {
                const QList<mudbox::Interface::Message>& log = mudbox::Kernel()->Interface()->MessageLog();
                QStringList shown;
                for (int i = m_iMessageMark; i < log.size(); ++i) shown << log[i].text;
                m_iMessageMark = log.size();
                if (shown != expected) differ(out, QStringLiteral("messages"), toJson(expected), toJson(shown));
            });
        } else if (key == QLatin1String("objects") || key == QLatin1String("selected")) {
            QStringList expected;
            if (!readNames(v, &expected)) return fail(Malformed, QStringLiteral("\"%1\" is a list of object names").arg(key));
            const bool selected = key == QLatin1String("selected");
            checks.push_back([=](QStringList& out) {
                QStringList names;
                const unsigned int count = selected ? scene().SelectedGeometryCount() : scene().GeometryCount();
                for (unsigned int i = 0; i < count; ++i)
                    names << (selected ? scene().SelectedGeometry(i) : scene().Geometry(i))->Name();
                if (names != expected) differ(out, key, toJson(expected), toJson(names));
            });
        } else if (key == QLatin1String("active")) {
            if (!v.isString() && !v.isNull()) return fail(Malformed, QStringLiteral("\"active\" is an object name or null"));
            checks.push_back([=](QStringList& out) {
                const mudbox::Geometry* g = scene().ActiveGeometry();
                const QJsonValue actual = g ? QJsonValue(g->Name()) : QJsonValue(QJsonValue::Null);
                if (actual != v) differ(out, QStringLiteral("active"), v, actual);
            });
        } else if (key == QLatin1String("undo") || key == QLatin1String("redo")) {
            int expected = 0;
            if (!readInt(v, &expected)) return fail(Malformed, QStringLiteral("\"%1\" is a count").arg(key));
            const bool undo = key == QLatin1String("undo");
            checks.push_back([=](QStringList& out) {
                const int actual = undo ? mudbox::Kernel()->UndoCount() : mudbox::Kernel()->RedoCount();
                if (actual != expected) differ(out, key + QStringLiteral(" count"), expected, actual);
            });
        } else if (key == QLatin1String("object")) {
            const QJsonObject o = v.toObject();
            const QString bad = unknownKey(o, {QStringLiteral("name"), QStringLiteral("visible"), QStringLiteral("locked"),
                                               QStringLiteral("vertices"), QStringLiteral("faces"), QStringLiteral("closed"),
                                               QStringLiteral("position"), QStringLiteral("pivot"), QStringLiteral("tolerance"),
                                               QStringLiteral("faceType"), QStringLiteral("bounds")});
            if (!v.isObject() || !o.value(QStringLiteral("name")).isString())
                return fail(Malformed, QStringLiteral("\"object\" is {\"name\", ...}"));
            if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\" in \"object\"").arg(bad));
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
                const QJsonArray b = o[QStringLiteral("bounds")].toArray();
                if (b.size() != 2 || !readVector(b[0], &bounds.m_vStart) || !readVector(b[1], &bounds.m_vEnd))
                    return fail(Malformed, QStringLiteral("\"bounds\" is [[min x, y, z], [max x, y, z]]"));
            }
            for (const char* flag : {"visible", "locked", "closed"})
                if (o.contains(QLatin1String(flag)) && !o.value(QLatin1String(flag)).isBool())
                    return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(flag)));
            int count = 0;
            for (const char* counted : {"vertices", "faces"})
                if (o.contains(QLatin1String(counted)) && !readInt(o.value(QLatin1String(counted)), &count))
                    return fail(Malformed, QStringLiteral("\"%1\" is a count").arg(QLatin1String(counted)));
            if (o.contains(QStringLiteral("faceType")) && o.value(QStringLiteral("faceType")) != QLatin1String("quads") &&
                o.value(QStringLiteral("faceType")) != QLatin1String("triangles"))
                return fail(Malformed, QStringLiteral("\"faceType\" is \"quads\" or \"triangles\""));
            const QString name = o.value(QStringLiteral("name")).toString();
            checks.push_back([=](QStringList& out) {
                const mudbox::Geometry* g = findGeometry(scene(), name);
                const QString what = QStringLiteral("object %1").arg(quoted(name));
                if (!g) {
                    out << QStringLiteral("%1: there is no such object").arg(what);
                    return;
                }
                const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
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
                compare("floating", dock ? QJsonValue(dock->isFloating()) : QJsonValue(QJsonValue::Null));
            });
        } else if (key == QLatin1String("widget")) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("name")).isString())
                return fail(Malformed, QStringLiteral("\"widget\" is {\"name\", ...}"));
            const QString bad = unknownKey(o, {QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("text"),
                                               QStringLiteral("enabled"), QStringLiteral("visible"), QStringLiteral("checked")});
            if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\" in \"widget\"").arg(bad));
            for (const char* flag : {"enabled", "visible", "checked"})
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
                    if (!expected.isUndefined() && !sameValue(expected, actual))
                        differ(out, what + QStringLiteral(" ") + QLatin1String(field), expected, actual);
                };
                compare("value", widgetValue(w));
                compare("text", widgetText(w));
                compare("enabled", w->isEnabled());
                compare("visible", w->isVisible());
                QJsonValue checked(QJsonValue::Undefined);
                if (auto* button = qobject_cast<QAbstractButton*>(w)) checked = button->isChecked();
                if (auto* group = qobject_cast<QGroupBox*>(w)) checked = group->isChecked();
                compare("checked", checked);
            });
        } else {
            return fail(Malformed, QStringLiteral("unknown expectation \"%1\"").arg(key));
        }
    }
    m_aActions.emplace_back(m_sWhere, [this, checks]() {
        QStringList differences;
        for (const Check& check : checks) check(differences);
        return differences.isEmpty() ? true : fail(ExpectationFailed, differences.join(QStringLiteral("; ")));
    });
    return true;
}

}  // namespace hostapp
