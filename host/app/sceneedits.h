// The changes the host program itself makes to the scene, each an undoable operation in the
// kernel's history like the plug-in's: a new object from the Create menu, a curve drawn in
// the viewport, a curve deleted from the curve list.
#pragma once

#include "primitives.h"

#include <mudbox/mudbox.h>

#include <QString>

#include <vector>

namespace hostapp {

// `base` when no object (or curve) of the scene has that name, otherwise the base followed
// by the first free number from 2 ("Cube", "Cube2", "Cube3", ...).
QString freeObjectName(const mudbox::Scene& scene, const QString& base);
QString freeCurveName(const mudbox::Scene& scene, const QString& base);

// Makes the primitive with its defaults, centred at the origin, names it after its kind and
// adds it through an undoable operation; it becomes the active and the only selected object.
mudbox::Geometry* createObject(Primitive::Kind kind);

// A new curve of the type (0 on a mesh, 1 in the view) with these points (positions and
// their surface normals), added through an undoable operation as the only selected curve.
mudbox::MudboxCurve* addCurve(int type, const QString& name, const std::vector<mudbox::Vector>& positions,
                              const std::vector<mudbox::Vector>& normals, bool closed);
// Takes the curve out of the scene through an undoable operation; false when it is not listed.
bool deleteCurve(mudbox::MudboxCurve* curve);

// Adds a geometry (made active and the only selected one) or takes it out again; undo
// restores the active object and the selection of before.
class ObjectEdit : public mudbox::Operation {
public:
    static mudbox::ClassDesc s_cClass;
    static mudbox::Node* CreateInstances(unsigned int count);
    const mudbox::ClassDesc* RuntimeClass() const override { return &s_cClass; }
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::Geometry* geometry = nullptr;
    mudbox::Geometry* previousActive = nullptr;
    std::vector<mudbox::Geometry*> previousSelection;
    bool applied = false;
};

// Puts a curve into the scene's list (as the only selected curve) or takes it out; the
// other direction undoes it.
class CurveEdit : public mudbox::Operation {
public:
    static mudbox::ClassDesc s_cClass;
    static mudbox::Node* CreateInstances(unsigned int count);
    const mudbox::ClassDesc* RuntimeClass() const override { return &s_cClass; }
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::MudboxCurve* curve = nullptr;
    bool adds = true;          // false: the edit deletes the curve
    int index = -1;            // its place in the list while it is there
    bool applied = false;
};

}  // namespace hostapp
