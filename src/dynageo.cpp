#include "dynageo.h"

#include "sceneoperation.h"

QUORVEX_OPERATION_FRAME(DynaGeo)

DynaGeo::DynaGeo()
    : execState(NeverExecuted),
      replaceSources(false),
      targetGeometry(nullptr),
      sourceGeometryA(nullptr),
      sourceGeometryB(nullptr),
      targetCenter(0.0f, 0.0f, 0.0f),
      sourceCenterA(0.0f, 0.0f, 0.0f),
      sourceCenterB(0.0f, 0.0f, 0.0f) {}

DynaGeo::~DynaGeo() = default;

void DynaGeo::Serialize(mudbox::Stream& stream) {
    record::transferGeometry(stream, targetGeometry);
    record::transfer(stream, targetCenter);
    record::transferGeometry(stream, sourceGeometryA);
    record::transfer(stream, sourceCenterA);
    record::transferGeometry(stream, sourceGeometryB);
    record::transfer(stream, sourceCenterB);
    record::transfer(stream, replaceSources);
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
    if (sourceB) sourceCenterB = sourceB->Transformation()->Position();
    replaceSources = replace;
    sourceGeometryA = sourceA;
    sourceGeometryB = sourceB;
    commitOperation(this);
}

void DynaGeo::addToScene(mudbox::Geometry* target, mudbox::Vector centre, mudbox::Geometry* source, bool replace) {
    addToScene(target, centre, source, nullptr, replace);
}

void DynaGeo::doIt() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    for (mudbox::Geometry* source : {sourceGeometryA, sourceGeometryB}) {
        if (!source) continue;
        if (replaceSources) {
            scene->RemoveGeometry(source);
        } else {
            source->SetVisible(false);
            source->SetLocked(true);
        }
    }
    if (!targetGeometry) return;
    scene->AddGeometry(targetGeometry, 0);
    targetGeometry->Transformation()->SetPosition(targetCenter);
    scene->SetActiveGeometry(targetGeometry);
}

void DynaGeo::undoIt() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    if (targetGeometry) scene->RemoveGeometry(targetGeometry);
    const std::pair<mudbox::Geometry*, mudbox::Vector> sources[] = {{sourceGeometryA, sourceCenterA},
                                                                     {sourceGeometryB, sourceCenterB}};
    for (const auto& [source, position] : sources) {
        if (!source) continue;
        if (replaceSources) {
            scene->AddGeometry(source, 0);
            source->Transformation()->SetPosition(position);
        } else {
            source->SetVisible(true);
            source->SetLocked(false);
        }
    }
    if (sourceGeometryA) scene->SetActiveGeometry(sourceGeometryA);
}
