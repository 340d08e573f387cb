// The Object Align window: moves the selected (or active) objects onto a target's
// position or the origin along X, Y, Z or all three axes.
#pragma once

#include "alignedgeo.h"
#include "scenewatcher.h"

#include <mudbox/mudbox.h>

#include <QDockWidget>

#include <memory>

class Ui_ObjectAlignForm;

class ObjectAlign : public QDockWidget {
    Q_OBJECT

public:
    ObjectAlign(QWidget* parent, Qt::WindowFlags flags);
    ~ObjectAlign() override;

    static ObjectAlign* sObjectAlign;

    // Takes the one selected object as the target.
    void addRefObject();
    // Forgets the target.
    void clearRefObject();
    // Moves the selected objects (the active one when nothing is selected) onto the
    // target's current position along the given axes.
    void alignToTarget(AlignType type);
    // The same, onto the origin; the target plays no part.
    void alignToOrigin(AlignType type);

    Ui_ObjectAlignForm* ui;
    mudbox::Geometry* refObject;  // the alignment target (not owned); null when none is chosen
    // Forgets the target as soon as its geometry leaves the scene.
    std::unique_ptr<SceneWatcher> sceneWatcher;

private:
    // Collects the objects to move and commits one AlignedGeo onto the given position.
    void alignSelection(const mudbox::Vector& target, AlignType type);
};

// Shows the ObjectAlign window, building it when there is none.
void showObjectAlign();
