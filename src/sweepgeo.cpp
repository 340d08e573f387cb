/*
 * Defines SweepGeo on the shared operation frame; every member forwards to the single-result
 * helpers, which hold its record, commit, apply and revert.
 */
#include "sweepgeo.h"

#include "sceneoperation.h"

QUORVEX_OPERATION_FRAME(SweepGeo)

SweepGeo::SweepGeo() : execState(NeverExecuted), targetGeometry(nullptr) {}

SweepGeo::~SweepGeo() = default;

void SweepGeo::Serialize(mudbox::Stream& stream) { singleresult::serialize(*this, stream); }

void SweepGeo::addToScene(mudbox::Geometry* geometry) { singleresult::addToScene(*this, geometry); }

void SweepGeo::doIt() { singleresult::apply(targetGeometry); }

void SweepGeo::undoIt() { singleresult::revert(targetGeometry); }
