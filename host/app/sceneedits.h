// The changes the host program itself makes to the scene, each an undoable operation in the
// kernel's history like the plug-in's: a new object from the Create menu or a mesh file, an
// object moved, shown or hidden, locked or unlocked, a curve drawn in the viewport, a curve
// deleted from the curve list. The kernel gives back the object order, the active object and
// the selection around each undone or redone step.
#pragma once

#include "primitives.h"

#include <mudbox/mudbox.h>

#include <QString>

#include <algorithm>
#include <vector>

namespace hostapp {

// `base` when no object (or curve) of the scene has that name, otherwise the base followed
// by the first free number from 2 ("Cube", "Cube2", "Cube3", ...).
QString freeObjectName(const mudbox::Scene& scene, const QString& base);
QString freeCurveName(const mudbox::Scene& scene, const QString& base);

// Makes the primitive with its defaults, centred at the origin, names it after its kind and
// adds it through an undoable operation; it becomes the active and the only selected object.
mudbox::Geometry* createObject(Primitive::Kind kind);
// Reads the mesh file (importMesh) into a new object named after the file's base name, or
// that name and the first free number when it is taken, and adds it as createObject does.
// Null with `error` when the file is refused; the scene stays as it was.
mudbox::Geometry* importObject(const QString& path, QString* error = nullptr);

// Moves the object to the position (making it the active and the only selected object, as
// part of the same step), shows or hides it, locks or unlocks it, each through an undoable
// operation; false (and nothing done) when the object is not in the scene or is in that state
// already, and for a move, when it is locked.
bool moveObject(mudbox::Geometry* geometry, const mudbox::Vector& position);
bool setObjectVisible(mudbox::Geometry* geometry, bool visible);
bool setObjectLocked(mudbox::Geometry* geometry, bool locked);

// A new curve of the type (0 on a mesh, 1 in the view) with these points (positions and
// their surface normals), added through an undoable operation as the only selected curve.
mudbox::MudboxCurve* addCurve(int type, const QString& name, const std::vector<mudbox::Vector>& positions,
                              const std::vector<mudbox::Vector>& normals, bool closed);
// Takes the curve out of the scene through an undoable operation; false when it is not listed.
bool deleteCurve(mudbox::MudboxCurve* curve);

// What every host edit shares: its class descriptor (named "Host" and the class's name,
// defined beside its code), a factory that makes and initialises one or an array, and its
// run-time class.
template <class Edit>
class HostEdit : public mudbox::Operation {
public:
    static mudbox::ClassDesc s_cClass;
    static mudbox::Node* CreateInstances(unsigned int count) {
        Edit* edit = count <= 1 ? new Edit : new Edit[count];
        for (unsigned int i = 0; i < std::max(1u, count); ++i) edit[i].Initialize();
        return edit;
    }
    const mudbox::ClassDesc* RuntimeClass() const override { return &s_cClass; }
};

// Adds a geometry (made active and the only selected one) or takes it out again.
class ObjectEdit : public HostEdit<ObjectEdit> {
public:
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::Geometry* geometry = nullptr;
    bool applied = false;
};

// Moves a geometry from one position to another and makes it the active and only selected
// object; the other direction puts it back (the kernel gives back the selection).
class MoveEdit : public HostEdit<MoveEdit> {
public:
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::Geometry* geometry = nullptr;
    mudbox::Vector from, to;
    bool applied = false;
};

// Sets a geometry's visible or locked state; undoing sets the other value again.
class StateEdit : public HostEdit<StateEdit> {
public:
    enum State { Visible = 0, Locked = 1 };
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::Geometry* geometry = nullptr;
    int state = Visible;
    bool value = true;  // the state's value once applied
    bool applied = false;
};

// Puts a curve into the scene's list (as the only selected curve) or takes it out; the
// other direction undoes it.
class CurveEdit : public HostEdit<CurveEdit> {
public:
    void Serialize(mudbox::Stream& stream) override;
    bool ExecuteAndInvert() override;

    mudbox::MudboxCurve* curve = nullptr;
    bool adds = true;          // false: the edit deletes the curve
    int index = -1;            // its place in the list while it is there
    bool applied = false;
};

// The class descriptors, defined in sceneedits.cpp.
template <> mudbox::ClassDesc HostEdit<ObjectEdit>::s_cClass;
template <> mudbox::ClassDesc HostEdit<MoveEdit>::s_cClass;
template <> mudbox::ClassDesc HostEdit<StateEdit>::s_cClass;
template <> mudbox::ClassDesc HostEdit<CurveEdit>::s_cClass;

}  // namespace hostapp
