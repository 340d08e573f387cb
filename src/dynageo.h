// The operation through which every RaziVadov result enters the scene: it adds the new
// geometry at the centre of its surface and takes the sources out of the way (out of the
// scene, or hidden and locked); undo reverses both.
#pragma once

#include "sceneoperation.h"

#include <mudbox/mudbox.h>

class DynaGeo : public mudbox::Operation {
public:
    DynaGeo();
    ~DynaGeo() override;

    QUORVEX_OPERATION_DECLARATIONS

public:
    // Fills the operation and commits it; shows a message instead when the target or the
    // first source is missing.
    void addToScene(mudbox::Geometry* target, mudbox::Vector centre, mudbox::Geometry* sourceA,
                    mudbox::Geometry* sourceB, bool replace);
    void addToScene(mudbox::Geometry* target, mudbox::Vector centre, mudbox::Geometry* source, bool replace);

    void doIt();
    void undoIt();

    int execState;
    bool replaceSources;
    mudbox::Geometry* targetGeometry;
    mudbox::Geometry* sourceGeometryA;
    mudbox::Geometry* sourceGeometryB;
    mudbox::Vector targetCenter;
    // Where each source stood (its transformation's position) when the operation was
    // filled; a replaced source goes back there on undo.
    mudbox::Vector sourceCenterA;
    mudbox::Vector sourceCenterB;
    // Whether each source was shown and locked when the operation last applied; undo puts
    // them back so. Before the first apply: shown and unlocked.
    bool sourceVisibleA;
    bool sourceLockedA;
    bool sourceVisibleB;
    bool sourceLockedB;
};
