#include "sceneedits.h"

#include <algorithm>
#include <functional>

namespace hostapp {

namespace {

mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

QString freeName(const QString& base, const std::function<bool(const QString&)>& taken) {
    if (!taken(base)) return base;
    for (int n = 2;; ++n)
        if (!taken(base + QString::number(n))) return base + QString::number(n);
}

void sceneChanged() {
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
}

template <class Edit>
mudbox::Node* createEdits(unsigned int count) {
    Edit* edit = count <= 1 ? new Edit : new Edit[count];
    for (unsigned int i = 0; i < std::max(1u, count); ++i) edit[i].Initialize();
    return edit;
}

void transferFlag(mudbox::Stream& stream, bool& flag) {
    unsigned char byte = flag ? 1 : 0;
    if (stream.IsStoring()) {
        stream.Write(&byte, 1);
    } else {
        stream.Read(&byte, 1);
        flag = byte != 0;
    }
}

void transferInt(mudbox::Stream& stream, int& value) {
    if (stream.IsStoring()) stream.Write(&value, sizeof value);
    else stream.Read(&value, sizeof value);
}

template <class T>
void transferNode(mudbox::Stream& stream, T*& node) {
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

mudbox::Geometry* createObject(Primitive::Kind kind) {
    Primitive shape;
    shape.kind = kind;
    ObjectEdit edit;
    edit.previousActive = scene().ActiveGeometry();
    for (unsigned int i = 0; i < scene().SelectedGeometryCount(); ++i) edit.previousSelection.push_back(scene().SelectedGeometry(i));
    edit.geometry = addObject(scene(), freeObjectName(scene(), Primitive::kindName(kind)), createPrimitive(scene(), shape));
    if (!edit.geometry) return nullptr;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return edit.geometry;
}

mudbox::MudboxCurve* addCurve(int type, const QString& name, const std::vector<mudbox::Vector>& positions,
                              const std::vector<mudbox::Vector>& normals, bool closed) {
    mudbox::MudboxCurve* curve = scene().CreateCurve(type);
    curve->SetName(name);
    curve->SetClosed(closed);
    for (size_t i = 0; i < positions.size(); ++i) curve->AddPoint(positions[i], i < normals.size() ? normals[i] : mudbox::Vector());
    CurveEdit edit;
    edit.curve = curve;
    edit.index = scene().RemoveCurve(curve);
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return curve;
}

bool deleteCurve(mudbox::MudboxCurve* curve) {
    CurveEdit edit;
    edit.curve = curve;
    edit.adds = false;
    bool listed = false;
    for (unsigned int i = 0; i < scene().CurveCount() && !listed; ++i) listed = scene().Curve(i) == curve;
    if (!listed) return false;
    mudbox::Kernel()->DoOperation(&edit, false, false);
    return true;
}

// ---- ObjectEdit ----------------------------------------------------------------------------

mudbox::ClassDesc ObjectEdit::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                       QStringLiteral("HostObjectEdit"), QStringLiteral("HostObjectEdit"),
                                       &ObjectEdit::CreateInstances);

mudbox::Node* ObjectEdit::CreateInstances(unsigned int count) { return createEdits<ObjectEdit>(count); }

void ObjectEdit::Serialize(mudbox::Stream& stream) {
    transferNode(stream, geometry);
    transferNode(stream, previousActive);
    int count = static_cast<int>(previousSelection.size());
    transferInt(stream, count);
    if (!stream.IsStoring()) previousSelection.assign(static_cast<size_t>(std::max(0, count)), nullptr);
    for (mudbox::Geometry*& g : previousSelection) transferNode(stream, g);
    transferFlag(stream, applied);
}

bool ObjectEdit::ExecuteAndInvert() {
    if (!geometry) return false;
    if (!applied) {
        scene().AddGeometry(geometry, 0);
        scene().SetActiveGeometry(geometry);
        scene().SetSelectedGeometries({geometry});
    } else {
        scene().RemoveGeometry(geometry);
        scene().SetActiveGeometry(previousActive);
        scene().SetSelectedGeometries(previousSelection);
    }
    applied = !applied;
    sceneChanged();
    return true;
}

// ---- CurveEdit -----------------------------------------------------------------------------

mudbox::ClassDesc CurveEdit::s_cClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(),
                                      QStringLiteral("HostCurveEdit"), QStringLiteral("HostCurveEdit"),
                                      &CurveEdit::CreateInstances);

mudbox::Node* CurveEdit::CreateInstances(unsigned int count) { return createEdits<CurveEdit>(count); }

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
        index = scene().RemoveCurve(curve);
    }
    applied = !applied;
    sceneChanged();
    return true;
}

}  // namespace hostapp
