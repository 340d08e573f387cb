#include "alignedgeo.h"

#include "sceneoperation.h"

#include <unordered_map>
#include <vector>

QUORVEX_OPERATION_FRAME(AlignedGeo)

AlignedGeo::AlignedGeo()
    : execState(NeverExecuted),
      geometryIds("AlignedGeo::geometryIds"),
      previousPositions("AlignedGeo::previousPositions"),
      targetPosition(0.0f, 0.0f, 0.0f),
      alignType(AlignXYZ) {}

AlignedGeo::~AlignedGeo() {
    geometryIds.Clear(true);
    previousPositions.Clear(true);
}

namespace {

// The scene's geometries by node ID, each ID's geometries in scene order: the same
// matches as scanning the scene for every ID, in one pass.
std::unordered_map<int, std::vector<mudbox::Geometry*>> geometriesById() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    const unsigned int count = scene->GeometryCount();
    std::unordered_map<int, std::vector<mudbox::Geometry*>> byId;
    byId.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        mudbox::Geometry* geometry = scene->Geometry(i);
        byId[geometry->ID()].push_back(geometry);
    }
    return byId;
}

mudbox::Vector alignedPosition(const mudbox::Vector& p, const mudbox::Vector& t, AlignType type) {
    switch (type) {
    case AlignX: return mudbox::Vector(t.x, p.y, p.z);
    case AlignY: return mudbox::Vector(p.x, t.y, p.z);
    case AlignZ: return mudbox::Vector(p.x, p.y, t.z);
    default: return t;
    }
}

}  // namespace

template <class Visit>
void AlignedGeo::forEachRecordedGeometry(Visit visit) const {
    if (geometryIds.IsEmpty() || mudbox::Kernel()->Scene()->GeometryCount() == 0) return;
    const auto byId = geometriesById();
    for (unsigned int k = 0; k < geometryIds.ItemCount(); ++k) {
        const auto found = byId.find(geometryIds[k]);
        if (found == byId.end()) continue;  // left the scene: skipped
        for (mudbox::Geometry* geometry : found->second) visit(k, geometry);
    }
}

void AlignedGeo::alignToTarget(mudbox::Store<int> ids, mudbox::Vector target, AlignType type) {
    alignType = type;
    // Record one position per ID. An ID that no scene geometry carries is dropped, so
    // entry k of the positions always belongs to ID k.
    const auto byId = geometriesById();
    mudbox::Store<int> kept("AlignedGeo::geometryIds");
    for (unsigned int k = 0; k < ids.ItemCount(); ++k) {
        const auto found = byId.find(ids[k]);
        if (found == byId.end()) continue;
        if (!previousPositions.Add(found->second.front()->Transformation()->Position())) continue;
        if (!kept.Add(ids[k])) previousPositions.SetItemCount(previousPositions.ItemCount() - 1);
    }
    ids.Clear(true);
    geometryIds = std::move(kept);
    if (geometryIds.IsEmpty()) {
        showError(QStringLiteral("A selected geometry must be provided."));
        return;
    }
    targetPosition = target;
    commitOperation(this);
}

void AlignedGeo::doIt() {
    forEachRecordedGeometry([this](unsigned int k, mudbox::Geometry* geometry) {
        if (k >= previousPositions.ItemCount()) return;
        geometry->Transformation()->SetPosition(alignedPosition(previousPositions[k], targetPosition, alignType));
    });
}

void AlignedGeo::undoIt() {
    forEachRecordedGeometry([this](unsigned int k, mudbox::Geometry* geometry) {
        if (k >= previousPositions.ItemCount()) return;
        geometry->Transformation()->SetPosition(previousPositions[k]);
    });
}

void AlignedGeo::Serialize(mudbox::Stream& stream) {
    record::transferStore(stream, geometryIds);
    record::transferStore(stream, previousPositions);
    record::transfer(stream, targetPosition.x);
    record::transfer(stream, targetPosition.y);
    record::transfer(stream, targetPosition.z);
    // The axes travel with the record, so a copy made from it moves the same coordinates.
    record::transfer(stream, alignType);
    record::transfer(stream, execState);
}
