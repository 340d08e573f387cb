/*
 * Apply and revert of the single-result operations; each skips a null geometry.
 */
#include "sceneoperation.h"

#include "meshutils.h"

// Vectors are recorded by their raw bytes, so the record's layout depends on this size.
static_assert(sizeof(mudbox::Vector) == 12, "a vector is recorded as three 4-byte floats");

void singleresult::apply(mudbox::Geometry* geometry) {
    // A record read back without its geometry has nothing to add.
    if (!geometry) return;
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    scene->AddGeometry(geometry, 0);
    geometry->Transformation()->SetPivot(getWorldSpaceCenter(*geometry));
    scene->SetActiveGeometry(geometry);
}

void singleresult::revert(mudbox::Geometry* geometry) {
    if (!geometry) return;
    mudbox::Kernel()->Scene()->RemoveGeometry(geometry);
}
