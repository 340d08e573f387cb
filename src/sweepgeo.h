// The operation through which a swept tube of Curve Sweep enters the scene: applying adds the
// geometry, puts its pivot at the centre of its vertices and makes it active; reverting
// takes it out of the scene again.
#pragma once

#include "sceneoperation.h"

#include <mudbox/mudbox.h>

class SweepGeo : public mudbox::Operation {
public:
    SweepGeo();
    ~SweepGeo() override;

    QUORVEX_OPERATION_DECLARATIONS

public:
    // Fills the operation and commits it; shows a message instead when the geometry is missing.
    void addToScene(mudbox::Geometry* geometry);

    void doIt();
    void undoIt();

    int execState;
    mudbox::Geometry* targetGeometry;
};
