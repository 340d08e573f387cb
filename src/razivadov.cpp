#include "razivadov.h"

#include "dynageo.h"
#include "sceneoperation.h"
#include "toolwindow.h"
#include "ui_RaziVadovForm.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/util/NullInterrupter.h>

#include <QLabel>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

RaziVadov* RaziVadov::sRaziVadov = nullptr;

void showRaziVadov() { showWindow(RaziVadov::sRaziVadov); }

RaziVadov::RaziVadov(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags), ui(new Ui_RaziVadovForm), refObjectA(nullptr), refObjectB(nullptr) {
    buildToolWindow(this, ui, 25);

    connect(ui->btn_doviduvi, &QAbstractButton::clicked, this, &RaziVadov::doDoviDuvi);
    connect(ui->btn_zuvaroz, &QAbstractButton::clicked, this, &RaziVadov::doZuvaRoz);
    connect(ui->btn_add_obj_A, &QAbstractButton::clicked, this, &RaziVadov::addRefObjectA);
    connect(ui->btn_clear_obj_A, &QAbstractButton::clicked, this, &RaziVadov::clearRefObjectA);
    connect(ui->btn_add_obj_B, &QAbstractButton::clicked, this, &RaziVadov::addRefObjectB);
    connect(ui->btn_clear_obj_B, &QAbstractButton::clicked, this, &RaziVadov::clearRefObjectB);
    connect(ui->btn_bool_union, &QAbstractButton::clicked, this, [this] { doBoolean(BoolUnion); });
    connect(ui->btn_bool_difference, &QAbstractButton::clicked, this, [this] { doBoolean(BoolDifference); });
    connect(ui->btn_bool_intersection, &QAbstractButton::clicked, this, [this] { doBoolean(BoolIntersection); });

    sceneWatcher = std::make_unique<SceneWatcher>([this](mudbox::Geometry* left) {
        if (left == refObjectA) clearRefObjectA();
        if (left == refObjectB) clearRefObjectB();
    });

    // Registers the volume library's grid types; harmless when a later window calls it again.
    openvdb::initialize();
}

RaziVadov::~RaziVadov() {
    sceneWatcher.reset();
    refObjectA = nullptr;
    refObjectB = nullptr;
    sRaziVadov = nullptr;
    delete ui;
}

// ---------------------------------------------------------------------------------------
// Operand pickers

namespace {

const QString kNoOperand = QStringLiteral("Add an object");

// Takes the one selected scene object as an operand and shows its name; a wrong selection
// or an open object is refused with a message and the operand stays as it was.
void pickOperand(mudbox::Geometry*& operand, QLabel* label) {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    if (scene->SelectedGeometryCount() != 1) {
        showError(QStringLiteral("Please select 1 object."));
        return;
    }
    if (!isGeoClosed(*scene->SelectedGeometry(0))) {
        showError(QStringLiteral("Geometry must be closed to process."));
        return;
    }
    operand = scene->SelectedGeometry(0);
    label->setEnabled(true);
    label->setText(operand->Name(nullptr));
}

void clearOperand(mudbox::Geometry*& operand, QLabel* label) {
    label->setText(kNoOperand);
    label->setEnabled(false);
    operand = nullptr;
}

}  // namespace

void RaziVadov::addRefObjectA() { pickOperand(refObjectA, ui->lbl_obj_A_name); }
void RaziVadov::addRefObjectB() { pickOperand(refObjectB, ui->lbl_obj_B_name); }
void RaziVadov::clearRefObjectA() { clearOperand(refObjectA, ui->lbl_obj_A_name); }
void RaziVadov::clearRefObjectB() { clearOperand(refObjectB, ui->lbl_obj_B_name); }

// ---------------------------------------------------------------------------------------
// Between host meshes and level-set grids

namespace {

// The narrow band reaches this many voxels to either side of a surface.
constexpr float kHalfWidth = 3.0f;

}  // namespace

double RaziVadov::getVoxelSize(int level) {
    static const double sizes[] = {3.0, 2.0, 1.0, 0.5, 0.3, 0.15, 0.12, 0.1, 0.09};  // levels 2 to 10
    const int row = level - 2;
    return (row >= 0 && row <= 8) ? sizes[row] : 4.0;
}

namespace {

// A host mesh as the volume library reads it: its points already in the grid's index
// space, its faces read straight from the host's corner array.
template <unsigned Sides>
class IndexSpaceMesh {
public:
    IndexSpaceMesh(const openvdb::Vec3s* points, size_t pointCount, const unsigned int* corners, size_t faceCount)
        : m_points(points), m_pointCount(pointCount), m_corners(corners), m_faceCount(faceCount) {}

    size_t polygonCount() const { return m_faceCount; }
    size_t pointCount() const { return m_pointCount; }
    size_t vertexCount(size_t face) const {
        return Sides == 3 || m_corners[face * Sides + 3] == openvdb::util::INVALID_IDX ? 3 : 4;
    }
    void getIndexSpacePoint(size_t face, size_t corner, openvdb::Vec3d& position) const {
        const openvdb::Vec3s& p = m_points[m_corners[face * Sides + corner]];
        position = openvdb::Vec3d(p[0], p[1], p[2]);
    }

private:
    const openvdb::Vec3s* m_points;
    size_t m_pointCount;
    const unsigned int* m_corners;
    size_t m_faceCount;
};

}  // namespace

namespace {

// Makes the geometry's grid with the interrupter, once `holdsPoints` has agreed to the
// points' copy; null when it did not.
template <class HoldsPoints>
openvdb::FloatGrid::Ptr convert(const mudbox::Geometry& geometry, const openvdb::math::Transform& transform,
                                openvdb::util::NullInterrupter& interrupter, HoldsPoints holdsPoints) {
    // As the volume library's own mesh to level set call on the world points and faces
    // does it, without copying the faces: each world point is placed in the grid's index
    // space and kept in single precision. The points are written side by side on the
    // worker threads, as the volume calls themselves run, and their memory is left
    // unwritten until then.
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh || mesh->VertexCount() == 0) return openvdb::FloatGrid::create(kHalfWidth);
    const unsigned int vertexCount = mesh->VertexCount();
    if (!holdsPoints(vertexCount)) return nullptr;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    const std::unique_ptr<openvdb::Vec3s[]> points(new openvdb::Vec3s[vertexCount]);
    forEachBlock(vertexCount, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const mudbox::Vector p = toWorld(world, positions[i]);
            const openvdb::Vec3d index = transform.worldToIndex(openvdb::Vec3d(double(p.x), double(p.y), double(p.z)));
            points[i] = openvdb::Vec3s(float(index[0]), float(index[1]), float(index[2]));
        }
    });

    if (isQuadMesh(*mesh))
        return openvdb::tools::meshToVolume<openvdb::FloatGrid>(
            interrupter, IndexSpaceMesh<4>(points.get(), vertexCount, mesh->IndexArray(), mesh->FaceCount()),
            transform, kHalfWidth, kHalfWidth);
    return openvdb::tools::meshToVolume<openvdb::FloatGrid>(
        interrupter, IndexSpaceMesh<3>(points.get(), vertexCount, mesh->IndexArray(), mesh->FaceCount()), transform,
        kHalfWidth, kHalfWidth);
}

}  // namespace

openvdb::FloatGrid::Ptr RaziVadov::geoToGrid(const mudbox::Geometry& geometry,
                                             const openvdb::math::Transform& transform) {
    openvdb::util::NullInterrupter interrupter;
    return convert(geometry, transform, interrupter, [](size_t) { return true; });
}

openvdb::FloatGrid::Ptr RaziVadov::geoToGrid(const mudbox::Geometry& geometry,
                                             const openvdb::math::Transform& transform, VolumeMemoryGuard& guard) {
    openvdb::FloatGrid::Ptr grid = convert(geometry, transform, guard.startConversion(), [&](size_t vertexCount) {
        return guard.fits(VolumeMemoryGuard::pointsNeed(vertexCount));
    });
    // A conversion the guard stopped midway holds part of a grid: it goes at once.
    if (guard.refused()) grid.reset();
    return grid;
}

bool RaziVadov::combineGrids(openvdb::FloatGrid& a, openvdb::FloatGrid& b, BoolType type, VolumeMemoryGuard& guard) {
    if (!guard.fits(VolumeMemoryGuard::booleanNeed(a, b))) return false;
    switch (type) {
        case BoolUnion:
            openvdb::tools::csgUnion(a, b, true, false);
            break;
        case BoolDifference:
            openvdb::tools::csgDifference(a, b, true, false);
            break;
        default:
            openvdb::tools::csgIntersection(a, b, true, false);
            break;
    }
    return true;
}

bool RaziVadov::meshGrid(const openvdb::FloatGrid& grid, Surface& surface, VolumeMemoryGuard& guard) {
    if (!guard.fits(VolumeMemoryGuard::meshingNeed(grid))) return false;
    openvdb::tools::volumeToMesh(grid, surface.points, surface.quads, 0.0);
    return guard.fits(VolumeMemoryGuard::hostMeshNeed(surface.points.size(), surface.quads.size()));
}

mudbox::Geometry* RaziVadov::gridToGeo(const openvdb::FloatGrid& grid, QString name, mudbox::Vector& centre) {
    Surface surface;
    openvdb::tools::volumeToMesh(grid, surface.points, surface.quads, 0.0);
    return surfaceToGeo(surface, name, centre);
}

mudbox::Geometry* RaziVadov::surfaceToGeo(Surface& surface, QString name, mudbox::Vector& centre) {
    const std::vector<openvdb::Vec3s>& points = surface.points;
    const std::vector<openvdb::Vec4I>& quads = surface.quads;
    if (points.size() < 3) return nullptr;

    const auto pointCount = static_cast<unsigned int>(points.size());
    const auto quadCount = static_cast<unsigned int>(quads.size());
    mudbox::Mesh* mesh = createMesh(mudbox::Topology::typeQuadric, pointCount, quadCount);

    // The mean of the surface points; the mesh is centred on it. The sums are kept in
    // double precision: in single precision they drift over millions of points far from
    // the origin, and the mean would land units away from the surface's middle.
    double sumX = 0.0, sumY = 0.0, sumZ = 0.0;
    for (const openvdb::Vec3s& p : points) {
        sumX += p.x();
        sumY += p.y();
        sumZ += p.z();
    }
    const auto count = static_cast<double>(pointCount);
    centre = mudbox::Vector(float(sumX / count), float(sumY / count), float(sumZ / count));

    mudbox::Vector* positions = mesh->PositionArray();
    forEachBlock(pointCount, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            positions[i] = mudbox::Vector(points[i].x() - centre.x, points[i].y() - centre.y, points[i].z() - centre.z);
    });

    // The volume library winds its quads the other way round from the host.
    unsigned int* corners = mesh->IndexArray();
    forEachBlock(quadCount, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const openvdb::Vec4I& q = quads[f];
            unsigned int* c = corners + 4 * f;
            c[0] = q[3];
            c[1] = q[2];
            c[2] = q[1];
            c[3] = q[0];
        }
    });
    // The library's lists go before the host finishes its mesh.
    std::vector<openvdb::Vec3s>().swap(surface.points);
    std::vector<openvdb::Vec4I>().swap(surface.quads);

    finishMesh(mesh);
    return placeInNewGeometry(mesh, name);
}

// ---------------------------------------------------------------------------------------
// The action prologue

RaziVadov::ActionSettings RaziVadov::readActionSettings() {
    return ActionSettings{getVoxelSize(ui->spin_density->value()), ui->chk_replace->isChecked()};
}

QString RaziVadov::resultName(const mudbox::Geometry& source, const QString& suffix, bool replace) {
    QString name = source.Name(nullptr);
    if (!replace && !name.contains(suffix, Qt::CaseSensitive)) name += suffix;
    return name;
}

openvdb::math::Transform::Ptr RaziVadov::createGridTransform(double voxelSize) {
    return openvdb::math::Transform::createLinearTransform(voxelSize);
}

bool RaziVadov::hasFinitePositions(const mudbox::Geometry& geometry) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return true;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    return !anyIndex(mesh->VertexCount(), [&](size_t i) { return !toWorld(world, positions[i]).IsFinite(); });
}

bool RaziVadov::checkVolumeSources(std::initializer_list<const mudbox::Geometry*> sources) {
    for (const mudbox::Geometry* source : sources)
        if (!isGeoClosed(*source)) {
            showError(QStringLiteral("Geometry must be closed to process."));
            return false;
        }
    // Positions that are not numbers would be dropped silently by the volume library.
    for (const mudbox::Geometry* source : sources)
        if (!hasFinitePositions(*source)) {
            showError(QStringLiteral("Geometry must have finite vertex positions to process."));
            return false;
        }
    return true;
}

// ---------------------------------------------------------------------------------------
// The checks of the volume work

namespace {

// The volume library is given the points in the grid's index units and gives the surface
// back in world units, both as single floats, and the host keeps single-float positions.
// Neighbouring floats may lie at most this part of a voxel apart. Measured against the
// same objects at the origin: up to an eighth of a voxel, remeshed balls 24 and 48 voxels
// across kept their volume within 0.25% and cubes of 12 to 24 voxels within 1.4%, closed
// and without crossing faces; from a quarter to a half of a voxel their volumes strayed by
// up to 4%; from one voxel on, vertices fell onto one another and balls came back flat.
constexpr double kFloatSpacingInVoxels = 0.125;

// The distance from the origin at which neighbouring single floats come to lie more than
// the largest spacing apart, in world units and in index units alike. Floats from 2^e up
// to 2^(e+1) lie 2^(e-23) apart, so a spacing of at most s holds below 2^(ilogb(s) + 24).
// (The index coordinates then stay below 2^21, far within the library's range: past 2^30
// its sums of two coordinates overflow.)
double farthestCoordinate(double voxelSize) {
    const auto holdsBelow = [](double spacing) { return std::ldexp(1.0, std::ilogb(spacing) + 24); };
    return std::min(holdsBelow(kFloatSpacingInVoxels * voxelSize), voxelSize * holdsBelow(kFloatSpacingInVoxels));
}

}  // namespace

bool RaziVadov::fitsFloatPrecision(const mudbox::Geometry& geometry, double voxelSize) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return true;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    // The band reaches its half width past the surface, and one more voxel rounds outward.
    const double room = (kHalfWidth + 1.0) * voxelSize;
    const double limit = farthestCoordinate(voxelSize);
    return !anyIndex(mesh->VertexCount(), [&](size_t i) {
        const mudbox::Vector p = toWorld(world, positions[i]);
        for (const float coordinate : {p.x, p.y, p.z})
            if (!(std::fabs(double(coordinate)) + room < limit)) return true;  // not a number fails too
        return false;
    });
}

namespace {

// The area of the largest triangle of the geometry's faces in world space (a quad counts as
// its two triangles from its first corner), in square world units.
double largestTriangleArea(const mudbox::Geometry& geometry) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return 0.0;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    const unsigned int* corners = mesh->IndexArray();
    const unsigned int perFace = cornersPerFace(*mesh), vertexCount = mesh->VertexCount();
    std::atomic<double> largest(0.0);
    forEachBlock(mesh->FaceCount(), [&](size_t begin, size_t end) {
        double area = 0.0;
        for (size_t f = begin; f < end; ++f) {
            const unsigned int* c = corners + f * perFace;
            mudbox::Vector p[4];
            bool valid = true;
            for (unsigned int k = 0; k < perFace; ++k) {
                valid = valid && c[k] < vertexCount;
                if (valid) p[k] = toWorld(world, positions[c[k]]);
            }
            if (!valid) continue;
            for (unsigned int t = 1; t + 1 < perFace; ++t) {
                const mudbox::Vector n = (p[t] - p[0]) & (p[t + 1] - p[0]);
                area = std::max(area, 0.5 * std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z));
            }
        }
        double seen = largest.load(std::memory_order_relaxed);
        while (area > seen && !largest.compare_exchange_weak(seen, area, std::memory_order_relaxed)) {
        }
    });
    return largest.load();
}

}  // namespace

bool RaziVadov::checkVolumeWork(const std::vector<const mudbox::Geometry*>& sources, double voxelSize) {
    for (const mudbox::Geometry* source : sources)
        if (!fitsFloatPrecision(*source, voxelSize)) {
            showError(QStringLiteral("Geometry lies too far from the origin to process at this density."));
            return false;
        }
    // The least the work takes: the sources are converted one at a time, and no guard would
    // let a conversion start that cannot fit.
    double least = 0.0;
    for (const mudbox::Geometry* source : sources) {
        const mudbox::Mesh* mesh = source->ActiveLevel();
        least = std::max(least, VolumeMemoryGuard::leastConversionNeed(
                                    mesh ? mesh->VertexCount() : 0,
                                    largestTriangleArea(*source) / (voxelSize * voxelSize)));
    }
    if (least > VolumeMemoryGuard::availableMemory()) {
        showError(QStringLiteral("Not enough memory to process at this density."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// DoviDuvi and VuviVodu

void RaziVadov::doDoviDuvi() {
    const ActionSettings settings = readActionSettings();

    mudbox::Geometry* source = mudbox::Kernel()->Scene()->ActiveGeometry();
    if (!source) {
        showError(QStringLiteral("Please select 1 object to DoviDuvi."));
        return;
    }
    if (!checkVolumeSources({source})) return;

    if (!checkVolumeWork({source}, settings.voxelSize)) return;

    const QString name = resultName(*source, QStringLiteral("-doviduvi"), settings.replace);
    const openvdb::math::Transform::Ptr transform = createGridTransform(settings.voxelSize);

    mudbox::Vector centre(0.0f, 0.0f, 0.0f);
    mudbox::Geometry* result = nullptr;
    const bool done = runVolumeWork([&](VolumeMemoryGuard& guard) {
        Surface surface;
        {
            const openvdb::FloatGrid::Ptr grid = geoToGrid(*source, *transform, guard);
            if (!grid || !meshGrid(*grid, surface, guard)) return;
        }
        result = surfaceToGeo(surface, name, centre);
    });
    if (!done) return;

    // A volume without surface gives no geometry; the operation refuses it with its message.
    DynaGeo operation;
    operation.addToScene(result, centre, source, settings.replace);
}

void RaziVadov::doBoolean(BoolType type) {
    const ActionSettings settings = readActionSettings();

    // Operands are in the scene: the window drops one as soon as it leaves.
    mudbox::Geometry* a = refObjectA;
    mudbox::Geometry* b = refObjectB;
    if (!a || !b) {
        showError(QStringLiteral("Please add 2 objects to boolean."));
        return;
    }
    if (a == b) {
        showError(QStringLiteral("Please add 2 different objects."));
        return;
    }
    if (!checkVolumeSources({a, b})) return;

    if (!checkVolumeWork({a, b}, settings.voxelSize)) return;

    const QString name = resultName(*a, QStringLiteral("-boolean"), settings.replace);
    const openvdb::math::Transform::Ptr transform = createGridTransform(settings.voxelSize);

    mudbox::Vector centre(0.0f, 0.0f, 0.0f);
    mudbox::Geometry* result = nullptr;
    const bool done = runVolumeWork([&](VolumeMemoryGuard& guard) {
        Surface surface;
        {
            const openvdb::FloatGrid::Ptr gridA = geoToGrid(*a, *transform, guard);
            if (!gridA) return;
            const openvdb::FloatGrid::Ptr gridB = geoToGrid(*b, *transform, guard);
            if (!gridB || !combineGrids(*gridA, *gridB, type, guard) || !meshGrid(*gridA, surface, guard)) return;
        }
        result = surfaceToGeo(surface, name, centre);
    });
    if (!done) return;
    if (!result) {
        showError(QStringLiteral("Your action didn't produce a mesh."));
        return;
    }

    DynaGeo operation;
    operation.addToScene(result, centre, a, b, settings.replace);
    clearRefObjectA();
    clearRefObjectB();
    mudbox::Kernel()->Interface()->RefreshUI();
}
