/*
 * Wraps an undoable scene step: saving, adding a geometry, doing and undoing are each passed to
 * the singleresult helpers, which share targetGeometry as the geometry that doIt applies and
 * undoIt reverts.
 */
#include "extractedgeo.h"

#include "sceneoperation.h"

QUORVEX_OPERATION_FRAME(ExtractedGeo)

ExtractedGeo::ExtractedGeo() : execState(NeverExecuted), targetGeometry(nullptr) {}

ExtractedGeo::~ExtractedGeo() = default;

void ExtractedGeo::Serialize(mudbox::Stream& stream) { singleresult::serialize(*this, stream); }

void ExtractedGeo::addToScene(mudbox::Geometry* geometry) { singleresult::addToScene(*this, geometry); }

void ExtractedGeo::doIt() { singleresult::apply(targetGeometry); }

void ExtractedGeo::undoIt() { singleresult::revert(targetGeometry); }
