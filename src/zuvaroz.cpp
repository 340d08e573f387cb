// ZuvaRoz: cuts the active object with a prism swept from a view curve along the line of
// sight, optionally joined with its mirror images, or splits the object into the parts
// outside and inside that prism. Also the prism itself (the cutter) and the mirroring.
#include "razivadov.h"

#include "dynageo.h"
#include "earcut.h"
#include "sceneoperation.h"
#include "ui_RaziVadovForm.h"

#include <openvdb/tools/Composite.h>

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

using mudbox::Vector;

namespace {

// The box of the object in world space: its current level's box turned by its
// local-to-world matrix. Its centre and its largest extent place the cutter and the
// mirror planes. An object without vertices has no box; it counts as a point at the
// origin, so nothing that is not a number reaches the cutter or the volume library.
struct WorldBox {
    Vector centre;
    float size;
};

WorldBox objectWorldBox(const mudbox::Geometry& object) {
    const mudbox::Matrix world = object.Transformation()->LocalToWorldMatrix();
    mudbox::AxisAlignedBoundingBox box;
    if (const mudbox::Mesh* mesh = object.ActiveLevel()) box = mesh->BoundingBox(0);
    box.Transform(world);
    if (box.IsEmpty()) return {Vector(), 0.0f};
    const Vector extent = box.m_vEnd - box.m_vStart;
    return {(box.m_vStart + box.m_vEnd) * 0.5f, std::max({extent.x, extent.y, extent.z})};
}

// A temporary geometry of the action: in the scene while it lives, out of it again when
// it goes, on every path. The host keeps owning the geometry and its mesh.
class TemporaryGeometry {
public:
    explicit TemporaryGeometry(mudbox::Geometry* geometry) : m_pGeometry(geometry) {
        mudbox::Kernel()->Scene()->AddGeometry(m_pGeometry, 0);
    }
    ~TemporaryGeometry() { mudbox::Kernel()->Scene()->RemoveGeometry(m_pGeometry); }
    TemporaryGeometry(const TemporaryGeometry&) = delete;
    TemporaryGeometry& operator=(const TemporaryGeometry&) = delete;

    const mudbox::Geometry& geometry() const { return *m_pGeometry; }

private:
    mudbox::Geometry* m_pGeometry;
};

// The mirror images joined into the cutter for the text of the mirror setting.
std::vector<MirrorDirection> mirrorImages(const QString& text) {
    if (text == QLatin1String("X")) return {MirrorX};
    if (text == QLatin1String("Y")) return {MirrorY};
    if (text == QLatin1String("XY")) return {MirrorX, MirrorY, MirrorXY};
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The cutter

CurveTriangulation RaziVadov::triangulateViewCurve(QList<Vector> points) {
    CurveTriangulation result;
    for (const Vector& p : points) result.points.Add(p);

    // One ring of the points in the plane of the view, as the host's array holds them, so
    // every index that comes back refers to a point of the result.
    mapbox::Polygon polygon(1);
    mapbox::Ring& ring = polygon[0];
    ring.reserve(result.points.ItemCount());
    for (const Vector& p : result.points) ring.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});

    const std::vector<uint32_t> indices = mapbox::earcut<uint32_t>(polygon);
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const FaceCornerInfo triangle{{static_cast<int>(indices[k]), static_cast<int>(indices[k + 1]),
                                       static_cast<int>(indices[k + 2]), 0}};
        result.triangles.Add(triangle);
    }
    return result;
}

mudbox::Mesh* RaziVadov::curveToMesh(QList<Vector> points, const mudbox::Geometry& object) {
    const mudbox::Camera* camera = mudbox::Kernel()->Scene()->ActiveCamera();
    const Vector view = camera->ViewAxis();

    // Two depths on either side of the object along the line of sight, whatever the outline.
    const WorldBox box = objectWorldBox(object);
    float depthA = camera->WorldToScreen(box.centre + view * box.size).z;
    float depthB = camera->WorldToScreen(box.centre - view * box.size).z;
    // A perspective view takes a depth behind the eye through the eye to the other side, so
    // a cap there would turn the prism into a double cone cutting what lies behind the
    // camera. Both caps stay a little in front of the eye instead: the prism then cuts only
    // what the camera sees. An orthographic view has no such point and keeps its depths.
    if (!camera->IsOrthographic()) {
        const float nearest = 0.001f * box.size;
        depthB = std::max(depthB, nearest);
        depthA = std::max(depthA, 2.0f * nearest);
    }

    const CurveTriangulation outline = triangulateViewCurve(points);
    const unsigned int n = outline.points.ItemCount();
    const unsigned int m = outline.triangles.ItemCount();

    mudbox::Mesh* mesh = createMesh(mudbox::Topology::typeTriangular, 2 * n, 2 * m + 2 * n);

    // The outline at the first depth (vertices 0 to n-1), then at the second (n to 2n-1).
    const float depths[2] = {depthA, depthB};
    for (unsigned int ring = 0; ring < 2; ++ring)
        for (unsigned int i = 0; i < n; ++i) {
            const Vector& p = outline.points[i];
            mesh->VertexPosition(ring * n + i) =
                camera->ScreenToWorld(Vector(p.x / camera->AspectRatio(), p.y, depths[ring]));
        }

    unsigned int face = 0;
    auto addFace = [&](unsigned int a, unsigned int b, unsigned int c) {
        mesh->FaceVertexIndex(face, 0) = a;
        mesh->FaceVertexIndex(face, 1) = b;
        mesh->FaceVertexIndex(face, 2) = c;
        ++face;
    };
    // The caps: the outline's triangles on the first ring, turned round on the second.
    for (const FaceCornerInfo& t : outline.triangles)
        addFace(static_cast<unsigned int>(t.corner[0]), static_cast<unsigned int>(t.corner[1]),
                static_cast<unsigned int>(t.corner[2]));
    for (const FaceCornerInfo& t : outline.triangles)
        addFace(static_cast<unsigned int>(t.corner[0]) + n, static_cast<unsigned int>(t.corner[2]) + n,
                static_cast<unsigned int>(t.corner[1]) + n);
    // The walls: two triangles between each pair of neighbouring points, the last pair
    // closing the outline from its last point back to its first.
    if (n > 0) {
        for (unsigned int i = 0; i + 1 < n; ++i) {
            addFace(i, i + 1, n + i);
            addFace(i + 1, n + i + 1, n + i);
        }
        addFace(n - 1, 0, 2 * n - 1);
        addFace(0, n, 2 * n - 1);
    }

    finishMesh(mesh);
    return mesh;
}

// ---------------------------------------------------------------------------------------
// Mirroring

Vector RaziVadov::mirrorPoint(Vector point, Vector centre, Vector normalX, Vector normalY,
                              MirrorDirection direction) {
    const Vector toCentre = centre - point;
    const float dX = toCentre.x * normalX.x + toCentre.y * normalX.y + toCentre.z * normalX.z;
    const float dY = toCentre.x * normalY.x + toCentre.y * normalY.y + toCentre.z * normalY.z;
    switch (direction) {
        case MirrorX:
            return point + normalX * (2.0f * dX);
        case MirrorY:
            return point + normalY * (2.0f * dY);
        case MirrorXY:
            return (point + normalX * (2.0f * dX)) + normalY * (2.0f * dY);
    }
    return point;
}

mudbox::Mesh* RaziVadov::mirrorMesh(const mudbox::Mesh& mesh, const mudbox::Camera& camera, Vector centre,
                                    MirrorDirection direction) {
    const unsigned int vertexCount = mesh.VertexCount();
    const unsigned int faceCount = mesh.FaceCount();
    mudbox::Mesh* mirrored = createMesh(mudbox::Topology::typeTriangular, vertexCount, faceCount);
    for (unsigned int i = 0; i < vertexCount; ++i)
        mirrored->VertexPosition(i) =
            mirrorPoint(mesh.VertexPosition(i), centre, camera.SideAxis(), camera.UpAxis(), direction);
    // The corners keep their order: the image is not wound the other way round.
    for (unsigned int f = 0; f < faceCount; ++f)
        for (unsigned int c = 0; c < 3; ++c) mirrored->FaceVertexIndex(f, c) = mesh.FaceVertexIndex(f, c);
    finishMesh(mirrored);
    return mirrored;
}

// ---------------------------------------------------------------------------------------
// The action

void RaziVadov::doZuvaRoz() {
    // The four settings, read once before any check.
    const ActionSettings settings = readActionSettings();
    const std::vector<MirrorDirection> mirrors = mirrorImages(ui->cbo_zuvaroz_mirror->currentText());
    const bool split = ui->chk_zuvaroz_split->isChecked();

    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    mudbox::Geometry* object = scene->ActiveGeometry();
    if (!object) {
        showError(QStringLiteral("Please select 1 object to ZuvaRoz."));
        return;
    }
    if (!checkVolumeSources({object})) return;

    const mudbox::MudboxCurve* curve = getSelectedCurve(1);
    if (!curve) {
        showError(QStringLiteral("Please select 1 view curve."));
        return;
    }
    QList<Vector> points;
    for (unsigned int i = 0; i < curve->PointCount(); ++i) points.append(curve->PointPosition(i));
    // An outline without area (fewer than three distinct points, all on one line, or a
    // position that is not a number) cuts nothing.
    if (triangulateViewCurve(points).triangles.IsEmpty()) {
        showError(QStringLiteral("The view curve must enclose an area."));
        return;
    }

    // The cutter and its mirror images through the planes through the centre of the object's
    // box, each in a geometry of its own that enters the scene only while it is sampled.
    mudbox::Mesh* cutterMesh = curveToMesh(points, *object);
    const Vector boxCentre = objectWorldBox(*object).centre;
    const mudbox::Camera* camera = scene->ActiveCamera();
    mudbox::Geometry* cutter = placeInNewGeometry(cutterMesh);
    std::vector<mudbox::Geometry*> images;
    for (const MirrorDirection direction : mirrors)
        images.push_back(placeInNewGeometry(mirrorMesh(*cutterMesh, *camera, boxCentre, direction)));

    std::vector<const mudbox::Geometry*> sources = {object, cutter};
    sources.insert(sources.end(), images.begin(), images.end());
    if (!checkVolumeWork(sources, settings.voxelSize)) return;

    const QString name = resultName(*object, QStringLiteral("-zuvaroz"), settings.replace);
    const openvdb::math::Transform::Ptr transform = createGridTransform(settings.voxelSize);

    mudbox::Geometry* result = nullptr;
    mudbox::Geometry* partB = nullptr;
    Vector centre(0.0f, 0.0f, 0.0f);
    Vector centreB(0.0f, 0.0f, 0.0f);
    bool produced = false;
    const bool done = runVolumeWork([&](VolumeMemoryGuard& guard) {
        // The surfaces of the cut (or of part A) and of part B: the host meshes are made of
        // them only once all the volume work is done, so that a refusal leaves none behind.
        Surface surface, surfaceB;
        {
            // The cutter, joined in the volume with its mirror images. The temporaries leave
            // the scene as their scopes end.
            openvdb::FloatGrid::Ptr cutterGrid;
            {
                const TemporaryGeometry inScene(cutter);
                cutterGrid = geoToGrid(inScene.geometry(), *transform, guard);
                if (!cutterGrid) return;
                for (mudbox::Geometry* image : images) {
                    const TemporaryGeometry imageInScene(image);
                    const openvdb::FloatGrid::Ptr imageGrid = geoToGrid(imageInScene.geometry(), *transform, guard);
                    if (!imageGrid || !combineGrids(*cutterGrid, *imageGrid, BoolUnion, guard)) return;
                }
            }
            openvdb::FloatGrid::Ptr objectGrid = geoToGrid(*object, *transform, guard);
            if (!objectGrid) return;

            // Both copies are taken before the difference, which empties the cutter grid.
            openvdb::FloatGrid::Ptr objectCopy, cutterCopy;
            if (split) {
                if (!guard.fits(VolumeMemoryGuard::copyNeed(*objectGrid) + VolumeMemoryGuard::copyNeed(*cutterGrid)))
                    return;
                objectCopy = objectGrid->deepCopy();
                cutterCopy = cutterGrid->deepCopy();
            }
            if (!combineGrids(*objectGrid, *cutterGrid, BoolDifference, guard) ||
                !meshGrid(*objectGrid, surface, guard))
                return;
            // A split goes on to part B only when part A has a surface.
            if (split && surface.points.size() >= 3) {
                objectGrid.reset();
                cutterGrid.reset();
                if (!combineGrids(*objectCopy, *cutterCopy, BoolIntersection, guard) ||
                    !meshGrid(*objectCopy, surfaceB, guard) ||
                    !guard.fits(VolumeMemoryGuard::hostMeshNeed(surface.points.size(), surface.quads.size()) +
                                VolumeMemoryGuard::hostMeshNeed(surfaceB.points.size(), surfaceB.quads.size())))
                    return;
            }
        }
        // Without a surface, no part of a split is made.
        if (split && surfaceB.points.size() < 3) return;
        result = surfaceToGeo(surface, split ? name + QStringLiteral("_splitA") : name, centre);
        if (split) partB = surfaceToGeo(surfaceB, name + QStringLiteral("_splitB"), centreB);
        produced = split ? partB != nullptr : result != nullptr;
    });
    // Whatever happened, the temporaries have left the scene with their scopes.
    if (!done) return;
    if (!produced) {
        showError(QStringLiteral("Your action didn't produce a mesh."));
        return;
    }

    if (!split) {
        DynaGeo operation;
        operation.addToScene(result, centre, object, settings.replace);
        return;
    }
    // Two operations, one after the other: the first only hides the object, the second
    // takes it out of the way as the settings say and leaves part B active.
    DynaGeo operationA;
    operationA.addToScene(result, centre, object, false);
    DynaGeo operationB;
    operationB.addToScene(partB, centreB, object, settings.replace);
}
