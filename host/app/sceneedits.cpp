/*
 * Makes the host's scene changes undoable by running each through the kernel's DoOperation as one
 * of four edit classes. Each edit toggles: ExecuteAndInvert applies its change while `applied` is
 * false and reverts it while true, flipping the flag, so one call serves do, undo and redo.
 * Serialize writes or reads every field in one fixed order, shared by storing and loading. The
 * public helpers check the request first and return false without a history entry when nothing
 * would change; new objects and curves are made in the scene, then taken out again so that the
 * edit's first run adds them.
 */
#include "sceneedits.h"

#include "meshio.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace hostapp {

namespace {

mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

// Tries the base, then base2, base3 and so on until `taken` says no: with "Cube" and "Cube2" taken
// it returns "Cube3".
QString freeName(const QString& base, const std::function<bool(const QString&)>& taken) {
    if (!taken(base)) return base;
    for (int n = 2;; ++n)
        if (!taken(base + QString::number(n))) return base + QString::number(n);
}

// Called by every edit after it changes the scene, so the viewport and interface show each do,
// undo and redo.
void sceneChanged() {
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
}

void transferFlag(mudbox::Stream& stream, bool& flag) {
    // Stored as a single byte of 0 or 1; on reading, any nonzero byte counts as true.
    unsigned char byte = flag ? 1 : 0;
    if (stream.IsStoring()) {
        stream.Write(&byte, 1);
    } else {
        stream.Read(&byte, 1);
        flag = byte != 0;
    }
}

void transferInt(mudbox::Stream& stream, int& value) {
    // The int's raw bytes, so storing and loading use the same size and the same field order.
    if (stream.IsStoring()) stream.Write(&value, sizeof value);
    else stream.Read(&value, sizeof value);
}

void transferVector(mudbox::Stream& stream, mudbox::Vector& value) {
    if (stream.IsStoring()) stream.Write(&value, sizeof value);
    else stream.Read(&value, sizeof value);
}

template <class T>
void transferNode(mudbox::Stream& stream, T*& node) {
    // The node is written as a reference, not by value, and cast back to T when it is read.
    if (stream.IsStoring()) stream.WriteNodeReference(node);
    else node = mudbox::node_cast<T>(stream.ReadNodeReference());
}

}  // namespace

QString freeObjectName(const mudbox::Scene& s, const QString& base) {
    return freeName(base, [&s](const QString& name) { return findGeometry(s, name) != nullptr; });
}

QString freeCurveName(const mudbox::Scene& s, const QString& base) {
    return freeName(base, [&s](const QString& name) {
        for (unsigned int i = 0; i < s.CurveCount(); ++i)
            if (s.Curve(i)->Name() == name) return true;
        return false;
    });
}

// A geometry just made and appended to the scene, taken out again and entered through an
// undoable operation (as the active and only selected object).
mudbox::Geometry* enterObject(mudbox::Geometry* geometry) {
    // A null geometry passes through, so a refused import returns null without any history entry.
    if (!geometry) return nullptr;
    // Taking it out again lets the edit's first run, with `applied` false, add it back as the
    // active and selected object within the undoable step.
    scene().RemoveGeometry(geometry);
    ObjectEdit edit;
    edit.geometry = geometry;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return geometry;
}

mudbox::Geometry* createObject(Primitive::Kind kind) {
    Primitive shape;
    shape.kind = kind;
    return enterObject(addObject(scene(), freeObjectName(scene(), Primitive::kindName(kind)), createPrimitive(scene(), shape)));
}

mudbox::Geometry* importObject(const QString& path, QString* error) {
    // completeBaseName keeps everything before the last dot: "head.v2.obj" names the object
    // "head.v2".
    return enterObject(importMesh(scene(), path, freeObjectName(scene(), QFileInfo(path).completeBaseName()), error));
}

bool moveObject(mudbox::Geometry* geometry, const mudbox::Vector& position) {
    if (!geometry || !scene().Contains(geometry) || geometry->IsLocked()) return false;
    MoveEdit edit;
    edit.geometry = geometry;
    edit.from = geometry->Transformation()->Position();
    edit.to = position;
    // Moving an object to where it already is records nothing and returns false.
    if (edit.from == edit.to) return false;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return true;
}

namespace {

bool setState(mudbox::Geometry* geometry, StateEdit::State state, bool value) {
    if (!geometry || !scene().Contains(geometry)) return false;
    // Asking for the state the object already has records nothing and returns false.
    if ((state == StateEdit::Visible ? geometry->IsVisible() : geometry->IsLocked()) == value) return false;
    StateEdit edit;
    edit.geometry = geometry;
    edit.state = state;
    edit.value = value;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return true;
}

}  // namespace

bool setObjectVisible(mudbox::Geometry* geometry, bool visible) { return setState(geometry, StateEdit::Visible, visible); }
bool setObjectLocked(mudbox::Geometry* geometry, bool locked) { return setState(geometry, StateEdit::Locked, locked); }

mudbox::MudboxCurve* addCurve(int type, const QString& name, const std::vector<mudbox::Vector>& positions,
                              const std::vector<mudbox::Vector>& normals, bool closed) {
    mudbox::MudboxCurve* curve = scene().CreateCurve(type);
    curve->SetName(name);
    curve->SetClosed(closed);
    // A point without a matching normal gets a default-constructed Vector.
    for (size_t i = 0; i < positions.size(); ++i) curve->AddPoint(positions[i], i < normals.size() ? normals[i] : mudbox::Vector());
    CurveEdit edit;
    edit.curve = curve;
    // The curve is made in the scene's list and then taken out, keeping its index, so the edit's
    // first run puts it back at that place.
    edit.index = scene().RemoveCurve(curve);
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return curve;
}

bool deleteCurve(mudbox::MudboxCurve* curve) {
    CurveEdit edit;
    edit.curve = curve;
    // With `adds` false and `applied` false, the first run takes the curve out and records the
    // index it held.
    edit.adds = false;
    bool listed = false;
    for (unsigned int i = 0; i < scene().CurveCount() && !listed; ++i) listed = scene().Curve(i) == curve;
    if (!listed) return false;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return true;
}

// ---- ObjectEdit ----------------------------------------------------------------------------

template <>
mudbox::ClassDesc HostEdit<ObjectEdit>::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                          QStringLiteral("HostObjectEdit"), QStringLiteral("HostObjectEdit"), &ObjectEdit::CreateInstances);

void ObjectEdit::Serialize(mudbox::Stream& stream) {
    transferNode(stream, geometry);
    transferFlag(stream, applied);
}

bool ObjectEdit::ExecuteAndInvert() {
    if (!geometry) return false;
    if (!applied) {
        // Forward run: add, make active and select only this object; reverse run: remove it again.
        scene().AddGeometry(geometry, 0);
        scene().SetActiveGeometry(geometry);
        scene().SetSelectedGeometries({geometry});
    } else {
        scene().RemoveGeometry(geometry);
    }
    applied = !applied;
    sceneChanged();
    return true;
}

// ---- MoveEdit ------------------------------------------------------------------------------

template <>
mudbox::ClassDesc HostEdit<MoveEdit>::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                          QStringLiteral("HostMoveEdit"), QStringLiteral("HostMoveEdit"), &MoveEdit::CreateInstances);

void MoveEdit::Serialize(mudbox::Stream& stream) {
    transferNode(stream, geometry);
    transferVector(stream, from);
    transferVector(stream, to);
    transferFlag(stream, applied);
}

bool MoveEdit::ExecuteAndInvert() {
    if (!geometry) return false;
    // Forward runs set `to` and reverse runs set `from`; the selection is set only forward, the
    // kernel giving it back on undo.
    geometry->Transformation()->SetPosition(applied ? from : to);
    if (!applied) {
        scene().SetActiveGeometry(geometry);
        scene().SetSelectedGeometries({geometry});
    }
    applied = !applied;
    sceneChanged();
    return true;
}

// ---- StateEdit -----------------------------------------------------------------------------

template <>
mudbox::ClassDesc HostEdit<StateEdit>::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                          QStringLiteral("HostStateEdit"), QStringLiteral("HostStateEdit"), &StateEdit::CreateInstances);

void StateEdit::Serialize(mudbox::Stream& stream) {
    transferNode(stream, geometry);
    transferInt(stream, state);
    transferFlag(stream, value);
    transferFlag(stream, applied);
}

bool StateEdit::ExecuteAndInvert() {
    if (!geometry) return false;
    // Applying sets `value` and undoing sets its opposite: hiding (value false) makes the object
    // invisible, and its undo makes it visible again.
    const bool now = applied ? !value : value;
    if (state == Locked) geometry->SetLocked(now);
    else geometry->SetVisible(now);
    applied = !applied;
    sceneChanged();
    return true;
}

// ---- CurveEdit -----------------------------------------------------------------------------

template <>
mudbox::ClassDesc HostEdit<CurveEdit>::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                          QStringLiteral("HostCurveEdit"), QStringLiteral("HostCurveEdit"), &CurveEdit::CreateInstances);

void CurveEdit::Serialize(mudbox::Stream& stream) {
    transferNode(stream, curve);
    transferFlag(stream, adds);
    transferInt(stream, index);
    transferFlag(stream, applied);
}

bool CurveEdit::ExecuteAndInvert() {
    if (!curve) return false;
    // Applying an addition, or undoing a deletion, puts the curve (back) in its place.
    if (adds != applied) {
        scene().AddCurve(curve, index);
        if (adds) scene().SetSelectedCurves({curve});
    } else {
        // RemoveCurve gives back the place the curve held, kept so the reverse run inserts it
        // there again.
        index = scene().RemoveCurve(curve);
    }
    applied = !applied;
    sceneChanged();
    return true;
}

}  // namespace hostapp
