// The operation through which Object Align moves objects: it records where each object
// stands, then moves the objects onto the target along the chosen axes (doIt) or puts
// them back (undoIt). Objects are found again by node ID each time, so one that has left
// the scene is simply skipped.
#pragma once

#include "sceneoperation.h"

#include <mudbox/mudbox.h>

// The axes set to the target's coordinates.
enum AlignType : int { AlignX = 0, AlignY = 1, AlignZ = 2, AlignXYZ = 3 };

class AlignedGeo : public mudbox::Operation {
public:
    AlignedGeo();
    ~AlignedGeo() override;

    QUORVEX_OPERATION_DECLARATIONS

public:
    // Takes over the ID list, records the objects' positions and commits; shows a message
    // instead when the list is empty.
    void alignToTarget(mudbox::Store<int> ids, mudbox::Vector target, AlignType type);

    void doIt();
    void undoIt();

    int execState;
    mudbox::Store<int> geometryIds;
    mudbox::Store<mudbox::Vector> previousPositions;
    mudbox::Vector targetPosition;
    AlignType alignType;

private:
    // Calls visit(k, geometry) for every scene geometry carrying ID k, for each k in list order.
    template <class Visit>
    void forEachRecordedGeometry(Visit visit) const;
};
