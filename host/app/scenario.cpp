// Reading a scenario: the whole file is checked first and turned into actions (camera,
// objects, steps), then the actions run in order.
#include "scenario.h"

#include "hostwindow.h"
#include "meshio.h"
#include "objectcolours.h"
#include "primitives.h"
#include "scenariojson.h"

#include <mudbox/mudbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <tuple>

namespace hostapp {

using mudbox::Vector;

namespace {

// Dereferences the kernel's scene pointer without a check, so it may only be called while a kernel
// exists. Every action calls it again when it runs instead of keeping a scene from parse time.
mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

}  // namespace

// Only stores the folder. run makes it, and only after the whole scenario has passed its checks,
// so a malformed scenario leaves no folder behind.
ScenarioRunner::ScenarioRunner(const QString& outDir) : m_sOutDir(outDir) {}

// With a window, its message display is switched off so the plug-in's messages go to the log and
// no box waits for a click. A null window leaves the runner windowless.
void ScenarioRunner::setWindow(HostWindow* window) {
    m_pWindow = window;
    if (window) window->showMessages(false);
}

// Records the code and the text, prefixed with the current m_sWhere when it is set, and returns
// false so callers can write "return fail(...)". For example, where "camera" and text "\"fov\" is
// ..." give "camera: \"fov\" is ...". The last call wins, and nothing here resets m_eResult.
bool ScenarioRunner::fail(Result code, const QString& text) {
    m_eResult = code;
    m_sError = m_sWhere.isEmpty() ? text : m_sWhere + QStringLiteral(": ") + text;
    return false;
}

// QDir::absoluteFilePath keeps an absolute name as given and puts a relative one under the output
// folder, e.g. "pics/a.png" becomes "<out>/pics/a.png". The file's parent folder is made here, and
// the mkpath result is not checked.
QString ScenarioRunner::outPath(const QString& file) const {
    const QString path = QDir(m_sOutDir).absoluteFilePath(file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

// m_sWhere is cleared so that an unreadable file's error carries no prefix left from an earlier
// run. Mesh paths in the scenario are resolved against the scenario's own folder.
ScenarioRunner::Result ScenarioRunner::runFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_sWhere.clear();
        fail(Malformed, QStringLiteral("cannot read the scenario \"%1\": %2").arg(path, file.errorString()));
        return m_eResult;
    }
    return run(file.readAll(), QFileInfo(path).absolutePath());
}

// Resets all per-run state first, so one runner can run several scenarios in turn.
ScenarioRunner::Result ScenarioRunner::run(const QByteArray& json, const QString& baseDir) {
    m_sBaseDir = baseDir;
    m_sWhere.clear();
    m_sError.clear();
    m_eResult = Passed;
    m_aActions.clear();
    m_viewportSize = QSize();
    // The log size at the start marks where this run's messages begin, so a "messages" expectation
    // ignores anything logged before the scenario.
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
    // parseScenario has already reported the error with its m_sWhere prefix.
    if (!parseScenario(doc.object())) return m_eResult;
    // Cleared so that an output-folder failure is not blamed on the last part that was parsed.
    m_sWhere.clear();
    if (!QDir().mkpath(m_sOutDir)) {
        fail(Malformed, QStringLiteral("cannot make the output folder \"%1\"").arg(m_sOutDir));
        return m_eResult;
    }

    // Run phase: each action runs under its own "where", and an action that returns false has
    // already called fail, so its result is returned as it is.
    for (const auto& action : m_aActions) {
        m_sWhere = action.first;
        if (!action.second()) return m_eResult;
        // Objects take their colours in the order they enter, also when no picture is made.
        if (mudbox::Kernel()) noteNewObjects(*mudbox::Kernel()->Scene());
        // Pending events are handled and deferred deletions flushed after each action, so windows
        // are up to date and deleted widgets are gone before the next step looks at them.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_sWhere.clear();
    // Drops the closures, and with them their copies of the parsed values, after a passing run.
    m_aActions.clear();
    return Passed;
}

// Parts are parsed in a fixed order whatever their order in the file. "viewport" comes first
// because parseCamera reads m_viewportSize, and the actions queue up as camera, then objects, then
// steps. "description" is accepted but never read.
bool ScenarioRunner::parseScenario(const QJsonObject& root) {
    const QString bad = unknownKey(root, {QStringLiteral("description"), QStringLiteral("viewport"), QStringLiteral("camera"),
                                          QStringLiteral("objects"), QStringLiteral("steps")});
    if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));
    if (root.contains(QStringLiteral("viewport"))) {
        m_sWhere = QStringLiteral("viewport");
        if (!parseViewport(root.value(QStringLiteral("viewport")))) return false;
    }
    if (root.contains(QStringLiteral("camera"))) {
        m_sWhere = QStringLiteral("camera");
        if (!parseCamera(root.value(QStringLiteral("camera")))) return false;
    }
    const QJsonValue objects = root.value(QStringLiteral("objects"));
    if (!objects.isUndefined()) {
        m_sWhere = QStringLiteral("objects");
        if (!objects.isArray()) return fail(Malformed, QStringLiteral("a list of objects is expected"));
        const QJsonArray list = objects.toArray();
        // Objects and steps are numbered from 1 in error texts, e.g. "object 3".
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
    // toObject on a non-object gives an empty object; the isObject check on the next line rejects
    // that case.
    const QJsonObject o = value.toObject();
    if (!value.isObject()) return fail(Malformed, QStringLiteral("an object is expected"));
    const QString bad = unknownKey(o, {QStringLiteral("position"), QStringLiteral("target"), QStringLiteral("up"),
                                       QStringLiteral("fov"), QStringLiteral("aspect"),
                                       QStringLiteral("orthographic"), QStringLiteral("height")});
    if (!bad.isEmpty()) return fail(Malformed, QStringLiteral("unknown key \"%1\"").arg(bad));

    // The starting values come from the active camera as it is at parse time, before any action
    // runs. Keys the scenario leaves out keep those values.
    const mudbox::Camera* camera = scene().ActiveCamera();
    // By default the target is one view axis ahead of the position, so an unplaced camera keeps
    // its direction.
    Vector position = camera->Position(), target = camera->Position() + camera->ViewAxis(), up = camera->UpAxis();
    // For example, {"position": [0, 0, 50]} alone looks from (0, 0, 50) at the origin, not along
    // the old view axis.
    if (o.contains(QStringLiteral("position")) || o.contains(QStringLiteral("target")))
        target = Vector();  // a placed camera looks at the origin unless told otherwise
    // Only a placed camera gets LookAt; otherwise only lens and projection are set.
    const bool place = o.contains(QStringLiteral("position")) || o.contains(QStringLiteral("target")) ||
                       o.contains(QStringLiteral("up"));
    if (o.contains(QStringLiteral("position")) && !readVector(o[QStringLiteral("position")], &position))
        return fail(Malformed, QStringLiteral("\"position\" is [x, y, z]"));
    if (o.contains(QStringLiteral("target")) && !readVector(o[QStringLiteral("target")], &target))
        return fail(Malformed, QStringLiteral("\"target\" is [x, y, z]"));
    if (o.contains(QStringLiteral("up")) && !readVector(o[QStringLiteral("up")], &up))
        return fail(Malformed, QStringLiteral("\"up\" is [x, y, z]"));
    const Vector view = target - position;
    // Vector & is the cross product here. Its length relative to |view|·|up| is the sine of their
    // angle, so an up along the view is rejected. For example, position [0,0,10] with the default
    // origin target and up [0,0,1] gives a cross product of zero.
    if (place && (view.Length() <= 0.0f || (view & up).Length() <= 1e-6f * view.Length() * up.Length()))
        return fail(Malformed, QStringLiteral("the camera's position, target and up give no view"));

    float fov = camera->FieldOfView(), aspect = camera->AspectRatio(), height = camera->OrthoHeight();
    // The angle must lie strictly inside (0, 180); 0 and 180 themselves are rejected.
    if (o.contains(QStringLiteral("fov")) && (!readNumber(o[QStringLiteral("fov")], &fov) || fov <= 0.0f || fov >= 180.0f))
        return fail(Malformed, QStringLiteral("\"fov\" is an angle in degrees between 0 and 180"));
    if (o.contains(QStringLiteral("aspect")) && (!readNumber(o[QStringLiteral("aspect")], &aspect) || aspect <= 0.0f))
        return fail(Malformed, QStringLiteral("\"aspect\" is a positive number"));
    if (o.contains(QStringLiteral("aspect")) && m_viewportSize.isValid())
        return fail(Malformed, QStringLiteral("the viewport gives the camera's aspect: leave \"aspect\" out"));
    // A fixed viewport overrides the camera's aspect, e.g. an 800 x 600 viewport gives 1.3333.
    if (m_viewportSize.isValid()) aspect = static_cast<float>(m_viewportSize.width()) / m_viewportSize.height();
    if (o.contains(QStringLiteral("height")) && (!readNumber(o[QStringLiteral("height")], &height) || height <= 0.0f))
        return fail(Malformed, QStringLiteral("\"height\" is a positive number"));
    const QJsonValue ortho = o.value(QStringLiteral("orthographic"));
    if (!ortho.isUndefined() && !ortho.isBool()) return fail(Malformed, QStringLiteral("\"orthographic\" is true or false"));
    // Without the key, the camera keeps its current projection.
    const bool orthographic = ortho.isBool() ? ortho.toBool() : camera->IsOrthographic();

    // The closure captures copies of all the checked values and applies every one of them when it
    // runs, looking up the active camera at that moment.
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
    // A missing or non-text "name" gives an empty string, which the next check rejects.
    const QJsonObject o = value.toObject();
    const QString name = o.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) return fail(Malformed, QStringLiteral("\"name\" is a non-empty text"));
    // The object's name is added to its label, so later errors and its action's failures read
    // "object N <quoted name>: ...".
    m_sWhere = QStringLiteral("%1 %2").arg(m_sWhere, quoted(name));

    QStringList allowed{QStringLiteral("name"), QStringLiteral("position"), QStringLiteral("rotation"),
                        QStringLiteral("scale"), QStringLiteral("visible"), QStringLiteral("locked")};
    const QString primitive = o.value(QStringLiteral("primitive")).toString();
    const bool fromFile = o.contains(QStringLiteral("file"));
    // Equal flags mean both keys or neither, and either case is rejected.
    if (fromFile == o.contains(QStringLiteral("primitive")))
        return fail(Malformed, QStringLiteral("an object has either \"primitive\" or \"file\""));
    if (fromFile) {
        allowed << QStringLiteral("file");
        if (!o.value(QStringLiteral("file")).isString()) return fail(Malformed, QStringLiteral("\"file\" is a path"));
    } else {
        // The allowed keys depend on the primitive, so a cube with "radius" fails as an unknown
        // key. "quads" is allowed for every primitive.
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
    Primitive shape;
    // The kind defaults to Cube. For a file object the shape is never used.
    shape.kind = primitive == QLatin1String("sphere") ? Primitive::Sphere
                 : primitive == QLatin1String("torus") ? Primitive::Torus
                 : primitive == QLatin1String("grid")  ? Primitive::Grid
                                                       : Primitive::Cube;
    // Only keys that are present override the Primitive defaults. For file objects these keys have
    // already been rejected as unknown, so nothing is read.
    for (auto [key, target] : {std::pair<const char*, float*>{"size", &shape.size}, {"radius", &shape.radius}, {"tube", &shape.tube}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && (!readNumber(v, target) || *target <= 0.0f))
            return fail(Malformed, QStringLiteral("\"%1\" is a positive number").arg(QLatin1String(key)));
    }
    // Segments run from 3 and divisions from 1, both up to 1024. For example, "segments": 2 fails
    // with "from 3 to 1024".
    for (auto [key, target, minimum] : {std::tuple<const char*, int*, int>{"segments", &shape.segments, 3}, {"divisions", &shape.divisions, 1}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && (!readInt(v, target) || *target < minimum || *target > 1024))
            return fail(Malformed, QStringLiteral("\"%1\" is a whole number from %2 to 1024").arg(QLatin1String(key)).arg(minimum));
    }
    bool visible = true, locked = false;
    for (auto [key, target] : {std::pair<const char*, bool*>{"quads", &shape.quads}, {"visible", &visible}, {"locked", &locked}}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isBool()) return fail(Malformed, QStringLiteral("\"%1\" is true or false").arg(QLatin1String(key)));
        if (v.isBool()) *target = v.toBool();
    }
    // The defaults are the origin, no rotation and unit scale.
    Vector position, rotation, scale(1.0f, 1.0f, 1.0f);
    if (o.contains(QStringLiteral("position")) && !readVector(o[QStringLiteral("position")], &position))
        return fail(Malformed, QStringLiteral("\"position\" is [x, y, z]"));
    if (o.contains(QStringLiteral("rotation")) && !readVector(o[QStringLiteral("rotation")], &rotation))
        return fail(Malformed, QStringLiteral("\"rotation\" is [x, y, z] in degrees"));
    if (o.contains(QStringLiteral("scale"))) {
        const QJsonValue v = o[QStringLiteral("scale")];
        float uniform = 1.0f;
        // A single number scales evenly, e.g. 2 gives (2, 2, 2). A zero on any axis is rejected,
        // while negative factors pass.
        if (readNumber(v, &uniform)) scale = Vector(uniform, uniform, uniform);
        else if (!readVector(v, &scale)) return fail(Malformed, QStringLiteral("\"scale\" is a number or [x, y, z]"));
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
            return fail(Malformed, QStringLiteral("\"scale\" is not zero along any axis"));
    }
    // The path is resolved against the scenario's folder at parse time, and absolute paths stay as
    // given.
    const QString file = fromFile ? QDir(m_sBaseDir).absoluteFilePath(o.value(QStringLiteral("file")).toString()) : QString();

    // When it runs, the action makes the geometry, then sets its transform, visibility and lock.
    // An import that fails ends the run as Malformed with the importer's own error text.
    m_aActions.emplace_back(m_sWhere, [=]() {
        mudbox::Geometry* g = nullptr;
        if (fromFile) {
            QString error;
            g = importMesh(scene(), file, name, &error);
            if (!g) return fail(Malformed, error);
        } else {
            g = addObject(scene(), name, createPrimitive(scene(), shape));
        }
        g->Transformation()->SetPosition(position);
        g->Transformation()->SetRotation(rotation);
        g->Transformation()->SetScale(scale);
        g->SetVisible(visible);
        g->SetLocked(locked);
        showChange();
        return true;
    });
    return true;
}

}  // namespace hostapp
