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

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>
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

    // Registers the volume library's grid types; harmless when a later window calls it again.
    openvdb::initialize();
}

RaziVadov::~RaziVadov() {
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

openvdb::FloatGrid::Ptr RaziVadov::geoToGrid(const mudbox::Geometry& geometry,
                                             const openvdb::math::Transform& transform) {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    const bool quadMesh = mesh && isQuadMesh(*mesh);
    if (mesh) {
        const unsigned int vertexCount = mesh->VertexCount();
        const unsigned int faceCount = mesh->FaceCount();
        const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();

        points.reserve(vertexCount);
        const mudbox::Vector* positions = mesh->PositionArray();
        for (unsigned int i = 0; i < vertexCount; ++i) {
            const mudbox::Vector p = toWorld(world, positions[i]);
            points.emplace_back(p.x, p.y, p.z);
        }

        const unsigned int* corners = mesh->IndexArray();
        if (quadMesh) {
            quads.reserve(faceCount);
            for (unsigned int f = 0; f < faceCount; ++f, corners += 4)
                quads.emplace_back(corners[0], corners[1], corners[2], corners[3]);
        } else {
            triangles.reserve(faceCount);
            for (unsigned int f = 0; f < faceCount; ++f, corners += 3)
                triangles.emplace_back(corners[0], corners[1], corners[2]);
        }
    }

    openvdb::util::NullInterrupter interrupter;
    if (quadMesh)
        return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(interrupter, transform, points, quads, kHalfWidth);
    return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(interrupter, transform, points, triangles, kHalfWidth);
}

mudbox::Geometry* RaziVadov::gridToGeo(const openvdb::FloatGrid& grid, QString name, mudbox::Vector& centre) {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, points, quads, 0.0);
    if (points.size() < 3) return nullptr;

    const auto pointCount = static_cast<unsigned int>(points.size());
    const auto quadCount = static_cast<unsigned int>(quads.size());
    mudbox::Mesh* mesh = createMesh(mudbox::Topology::typeQuadric, pointCount, quadCount);

    // The mean of the surface points, summed in point order; the mesh is centred on it.
    float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
    for (const openvdb::Vec3s& p : points) {
        sumX += p.x();
        sumY += p.y();
        sumZ += p.z();
    }
    const auto count = static_cast<float>(pointCount);
    centre = mudbox::Vector(sumX / count, sumY / count, sumZ / count);

    mudbox::Vector* positions = mesh->PositionArray();
    for (unsigned int i = 0; i < pointCount; ++i)
        positions[i] = mudbox::Vector(points[i].x() - centre.x, points[i].y() - centre.y, points[i].z() - centre.z);

    // The volume library winds its quads the other way round from the host.
    unsigned int* corners = mesh->IndexArray();
    for (const openvdb::Vec4I& q : quads) {
        corners[0] = q[3];
        corners[1] = q[2];
        corners[2] = q[1];
        corners[3] = q[0];
        corners += 4;
    }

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
    for (unsigned int i = 0; i < mesh->VertexCount(); ++i)
        if (!toWorld(world, positions[i]).IsFinite()) return false;
    return true;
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
// The size of the volume work

namespace {

// Index coordinates stay within half the 32-bit range, so that the volume library's sums
// and differences of two coordinates (box sizes, loop bounds stepped by whole nodes) cannot
// overflow; past that it loops without end.
constexpr double kIndexLimit = 1073741824.0;  // 2^30

// A budget set by tests in place of the process's own; negative: none.
double sMemoryBudget = -1.0;

// Calls visit(a, b, c) with the world positions of every triangle of the geometry's
// current level, a quad giving two.
template <class Visit>
void forEachWorldTriangle(const mudbox::Geometry& geometry, Visit visit) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    const unsigned int* corners = mesh->IndexArray();
    const unsigned int perFace = cornersPerFace(*mesh);
    const unsigned int vertexCount = mesh->VertexCount();
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f, corners += perFace) {
        mudbox::Vector p[4];
        bool valid = true;
        for (unsigned int c = 0; c < perFace; ++c) {
            valid = valid && corners[c] < vertexCount;
            if (valid) p[c] = toWorld(world, positions[corners[c]]);
        }
        if (!valid) continue;
        visit(p[0], p[1], p[2]);
        if (perFace == 4) visit(p[0], p[2], p[3]);
    }
}

// A number read from a line "Key: value ..." of a file under /proc; negative when there is
// no such line.
double procValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::strtod(line.c_str() + key.size() + 1, nullptr);
    return -1.0;
}

}  // namespace

double RaziVadov::estimateBandVoxels(const mudbox::Geometry& geometry, double voxelSize) {
    double area = 0.0;
    forEachWorldTriangle(geometry, [&](const mudbox::Vector& a, const mudbox::Vector& b, const mudbox::Vector& c) {
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        area += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    });
    return area / (voxelSize * voxelSize) * (2.0 * kHalfWidth);
}

bool RaziVadov::fitsIndexRange(const mudbox::Geometry& geometry, double voxelSize) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return true;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const mudbox::Vector* positions = mesh->PositionArray();
    // The band reaches its half width past the surface, and one more voxel rounds outward.
    const double room = kHalfWidth + 1.0;
    for (unsigned int i = 0; i < mesh->VertexCount(); ++i) {
        const mudbox::Vector p = toWorld(world, positions[i]);
        for (const float coordinate : {p.x, p.y, p.z}) {
            const double index = std::fabs(double(coordinate) / voxelSize) + room;
            if (!(index < kIndexLimit)) return false;  // not a number fails too
        }
    }
    return true;
}

double RaziVadov::availableMemory() {
    if (sMemoryBudget >= 0.0) return sMemoryBudget;
    double available = std::numeric_limits<double>::infinity();
    const double machine = procValue("/proc/meminfo", "MemAvailable");
    if (machine >= 0.0) available = machine * 1024.0;
    // Under an address-space limit, what the process has mapped already is not there to take.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const double mapped = std::max(0.0, procValue("/proc/self/status", "VmSize") * 1024.0);
        available = std::min(available, std::max(0.0, double(limit.rlim_cur) - mapped));
    }
    return available;
}

void RaziVadov::setMemoryBudget(double bytes) { sMemoryBudget = bytes; }

bool RaziVadov::checkVolumeWork(const std::vector<VolumeSource>& sources, double voxelSize) {
    for (const VolumeSource& source : sources)
        if (!fitsIndexRange(*source.geometry, voxelSize)) {
            showError(QStringLiteral("Geometry lies too far from the origin to process at this density."));
            return false;
        }
    double voxels = 0.0;
    for (const VolumeSource& source : sources) voxels += source.grids * estimateBandVoxels(*source.geometry, voxelSize);
    if (voxels * kBytesPerBandVoxel > availableMemory()) {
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

    if (!checkVolumeWork({{source, 1}}, settings.voxelSize)) return;

    const QString name = resultName(*source, QStringLiteral("-doviduvi"), settings.replace);
    const openvdb::math::Transform::Ptr transform = createGridTransform(settings.voxelSize);

    mudbox::Vector centre(0.0f, 0.0f, 0.0f);
    mudbox::Geometry* result = nullptr;
    const bool done = runVolumeWork([&] {
        const openvdb::FloatGrid::Ptr grid = geoToGrid(*source, *transform);
        result = gridToGeo(*grid, name, centre);
    });
    if (!done) return;

    // A volume without surface gives no geometry; the operation refuses it with its message.
    DynaGeo operation;
    operation.addToScene(result, centre, source, settings.replace);
}

void RaziVadov::doBoolean(BoolType type) {
    const ActionSettings settings = readActionSettings();

    // An operand that has left the scene since it was picked counts as not chosen.
    if (refObjectA && !mudbox::Kernel()->Scene()->Contains(refObjectA)) clearRefObjectA();
    if (refObjectB && !mudbox::Kernel()->Scene()->Contains(refObjectB)) clearRefObjectB();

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

    if (!checkVolumeWork({{a, 1}, {b, 1}}, settings.voxelSize)) return;

    const QString name = resultName(*a, QStringLiteral("-boolean"), settings.replace);
    const openvdb::math::Transform::Ptr transform = createGridTransform(settings.voxelSize);

    mudbox::Vector centre(0.0f, 0.0f, 0.0f);
    mudbox::Geometry* result = nullptr;
    const bool done = runVolumeWork([&] {
        const openvdb::FloatGrid::Ptr gridA = geoToGrid(*a, *transform);
        const openvdb::FloatGrid::Ptr gridB = geoToGrid(*b, *transform);
        switch (type) {
            case BoolUnion:
                openvdb::tools::csgUnion(*gridA, *gridB, true, false);
                break;
            case BoolDifference:
                openvdb::tools::csgDifference(*gridA, *gridB, true, false);
                break;
            default:
                openvdb::tools::csgIntersection(*gridA, *gridB, true, false);
                break;
        }
        result = gridToGeo(*gridA, name, centre);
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
