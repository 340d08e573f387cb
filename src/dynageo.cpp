/*
 * Puts a computed geometry into the scene as one undoable operation. addToScene checks for a
 * target and a first source, records where each source stands, and commits. doIt records each
 * source's shown and locked state, then either removes the source or hides and locks it, and adds
 * the target at targetCenter as the active geometry. undoIt removes the target and restores each
 * source from those records. sourceSlots lets both loops handle the optional second source the
 * same way as the first.
 */
#include "dynageo.h"

#include "sceneoperation.h"

#include <array>

QUORVEX_OPERATION_FRAME(DynaGeo)

DynaGeo::DynaGeo()
    : execState(NeverExecuted),
      replaceSources(false),
      targetGeometry(nullptr),
      sourceGeometryA(nullptr),
      sourceGeometryB(nullptr),
      targetCenter(0.0f, 0.0f, 0.0f),
      sourceCenterA(0.0f, 0.0f, 0.0f),
      sourceCenterB(0.0f, 0.0f, 0.0f),
      sourceVisibleA(true),
      sourceLockedA(false),
      sourceVisibleB(true),
      sourceLockedB(false) {}

DynaGeo::~DynaGeo() = default;

// Fields go through the stream in this fixed order, so inserting one anywhere else shifts every
// field after it.
void DynaGeo::Serialize(mudbox::Stream& stream) {
    record::transferGeometry(stream, targetGeometry);
    record::transfer(stream, targetCenter);
    record::transferGeometry(stream, sourceGeometryA);
    record::transfer(stream, sourceCenterA);
    record::transferGeometry(stream, sourceGeometryB);
    record::transfer(stream, sourceCenterB);
    record::transfer(stream, replaceSources);
    // The sources' states follow the older fields; the state stays last.
    record::transfer(stream, sourceVisibleA);
    record::transfer(stream, sourceLockedA);
    record::transfer(stream, sourceVisibleB);
    record::transfer(stream, sourceLockedB);
    record::transfer(stream, execState);
}

void DynaGeo::addToScene(mudbox::Geometry* target, mudbox::Vector centre, mudbox::Geometry* sourceA,
                         mudbox::Geometry* sourceB, bool replace) {
    if (!target) {
        showError(QStringLiteral("A target geometry must be provided."));
        return;
    }
    if (!sourceA) {
        showError(QStringLiteral("A source geometry must be provided."));
        return;
    }
    targetGeometry = target;
    execState = NeverExecuted;
    targetCenter = centre;
    // The sources' own positions, taken while they are untouched: undoing a replace puts
    // each back exactly where it stood.
    sourceCenterA = sourceA->Transformation()->Position();
    // Without a second source, sourceCenterB keeps its old value; it goes unused because both
    // loops skip a null geometry.
    if (sourceB) sourceCenterB = sourceB->Transformation()->Position();
    replaceSources = replace;
    sourceGeometryA = sourceA;
    sourceGeometryB = sourceB;
    commitOperation(this);
}

void DynaGeo::addToScene(mudbox::Geometry* target, mudbox::Vector centre, mudbox::Geometry* source, bool replace) {
    // The single-source form passes a null second source, which doIt and undoIt skip.
    addToScene(target, centre, source, nullptr, replace);
}

namespace {

// A source with the fields that keep its state across an apply and an undo.
struct SourceSlot {
    mudbox::Geometry* geometry;
    mudbox::Vector& centre;
    bool& visible;
    bool& locked;
};

// The slots hold references into op, so writes through them land in its fields; the geometry
// pointer is copied at each call.
std::array<SourceSlot, 2> sourceSlots(DynaGeo& op) {
    return {{{op.sourceGeometryA, op.sourceCenterA, op.sourceVisibleA, op.sourceLockedA},
             {op.sourceGeometryB, op.sourceCenterB, op.sourceVisibleB, op.sourceLockedB}}};
}

}  // namespace

void DynaGeo::doIt() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    for (const SourceSlot& source : sourceSlots(*this)) {
        if (!source.geometry) continue;
        // Taken as the source is now, so undo leaves it as the user had it (hidden or locked
        // before, or by the first part of a split).
        source.visible = source.geometry->IsVisible();
        source.locked = source.geometry->IsLocked();
        if (replaceSources) {
            scene->RemoveGeometry(source.geometry);
        } else {
            source.geometry->SetVisible(false);
            source.geometry->SetLocked(true);
        }
    }
    // A null target returns here after the sources have already been removed or hidden.
    if (!targetGeometry) return;
    scene->AddGeometry(targetGeometry, 0);
    targetGeometry->Transformation()->SetPosition(targetCenter);
    scene->SetActiveGeometry(targetGeometry);
}

void DynaGeo::undoIt() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    // The target leaves the scene before any replaced source is added back.
    if (targetGeometry) scene->RemoveGeometry(targetGeometry);
    for (const SourceSlot& source : sourceSlots(*this)) {
        if (!source.geometry) continue;
        if (replaceSources) {
            scene->AddGeometry(source.geometry, 0);
            source.geometry->Transformation()->SetPosition(source.centre);
        }
        // This runs in both modes, so a replaced source also gets back its recorded shown and
        // locked state.
        source.geometry->SetVisible(source.visible);
        source.geometry->SetLocked(source.locked);
    }
    // Only the first source becomes active again, even when a second one was restored.
    if (sourceGeometryA) scene->SetActiveGeometry(sourceGeometryA);
}
