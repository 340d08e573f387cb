#include "razivadov.h"

#include "dynageo.h"
#include "sceneoperation.h"
#include "toolwindow.h"
#include "ui_RaziVadovForm.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <openvdb/util/NullInterrupter.h>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <QLabel>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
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

openvdb::FloatGrid::Ptr RaziVadov::geoToGrid(const mudbox::Geometry& geometry,
                                             const openvdb::math::Transform& transform) {
    // As the volume library's own mesh to level set call on the world points and faces
    // does it, without copying the faces: each world point is placed in the grid's index
    // space and kept in single precision. The points are written side by side on the
    // worker threads, as the volume calls themselves run, and their memory is left
    // unwritten until then.
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh || mesh->VertexCount() == 0) return openvdb::FloatGrid::create(kHalfWidth);
    const unsigned int vertexCount = mesh->VertexCount();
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

    openvdb::util::NullInterrupter interrupter;
    if (isQuadMesh(*mesh))
        return openvdb::tools::meshToVolume<openvdb::FloatGrid>(
            interrupter, IndexSpaceMesh<4>(points.get(), vertexCount, mesh->IndexArray(), mesh->FaceCount()),
            transform, kHalfWidth, kHalfWidth);
    return openvdb::tools::meshToVolume<openvdb::FloatGrid>(
        interrupter, IndexSpaceMesh<3>(points.get(), vertexCount, mesh->IndexArray(), mesh->FaceCount()), transform,
        kHalfWidth, kHalfWidth);
}

mudbox::Geometry* RaziVadov::gridToGeo(const openvdb::FloatGrid& grid, QString name, mudbox::Vector& centre) {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, points, quads, 0.0);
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
// The size of the volume work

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

// A budget set by tests in place of the process's own; negative: none.
double sMemoryBudget = -1.0;

// Calls visit(a, b, c) with the world positions of every triangle of faces begin to
// end - 1 of the mesh, placed by `world`, a quad giving two.
template <class Visit>
void forEachWorldTriangle(const mudbox::Mesh& mesh, const mudbox::Matrix& world, size_t begin, size_t end,
                          Visit visit) {
    const mudbox::Vector* positions = mesh.PositionArray();
    const unsigned int perFace = cornersPerFace(mesh);
    const unsigned int* corners = mesh.IndexArray() + begin * perFace;
    const unsigned int vertexCount = mesh.VertexCount();
    for (size_t f = begin; f < end; ++f, corners += perFace) {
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

double RaziVadov::estimateSurfaceQuads(const mudbox::Geometry& geometry, double voxelSize) {
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh) return 0.0;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    // A flat piece of surface of area A and unit normal n crosses A |nx| / h² of the grid's
    // edges along x (h the voxel size), and so on for y and z; the mesher makes one quad
    // for every edge crossed. Over the triangles: half the sum of the absolute components
    // of their edges' cross products. Summed block by block and the blocks in order, so
    // that the estimate is the same whatever the number of threads.
    std::vector<double> blockAreas((mesh->FaceCount() + kBlockSize - 1) / kBlockSize, 0.0);
    forEachBlock(mesh->FaceCount(), [&](size_t begin, size_t end) {
        double area = 0.0;
        forEachWorldTriangle(*mesh, world, begin, end,
                             [&](const mudbox::Vector& a, const mudbox::Vector& b, const mudbox::Vector& c) {
                                 const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
                                 const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
                                 area += 0.5 * (std::fabs(uy * vz - uz * vy) + std::fabs(uz * vx - ux * vz) +
                                                std::fabs(ux * vy - uy * vx));
                             });
        blockAreas[begin / kBlockSize] = area;
    });
    double area = 0.0;
    for (const double blockArea : blockAreas) area += blockArea;
    return area / (voxelSize * voxelSize);
}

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
        if (!fitsFloatPrecision(*source.geometry, voxelSize)) {
            showError(QStringLiteral("Geometry lies too far from the origin to process at this density."));
            return false;
        }
    if (estimateWork(sources, voxelSize) > availableMemory()) {
        showError(QStringLiteral("Not enough memory to process at this density."));
        return false;
    }
    return true;
}

// The memory model of the volume work, fitted to the peak growth of the resident size that
// bench/bench_razivadov_memory.cpp measures (a child process per action, from just before
// the click to the high-water mark, Release build, on 1 to 8 worker threads), so that the
// estimate lies between that growth and 1.5 times it for DoviDuvi, the three Booleans, and
// ZuvaRoz's cut and split of spheres and cubes 10, 25 and 50 units across at densities 5
// and 10. Two parts:
// - One that does not grow with the surfaces: every worker thread that turns a mesh into
//   a volume keeps scratch trees of its own (each with a few of the large top nodes, which
//   cover 4096 voxels a side), more with every source it converts, and keeps what it frees
//   for itself.
// - One in proportion to the surfaces, counted in surface quads (estimateSurfaceQuads):
//   the grids, the volume library's structures around them (the closest-polygon index
//   while a mesh becomes a volume, the mesher's tables) and the new host mesh with its
//   adjacency and normals. How much of each source an action holds at its peak is the
//   source's weight (the *Work functions). With more threads, more of what is freed stays
//   with the thread that freed it, so a quad costs more.
namespace {

constexpr double kMegabyte = 1048576.0;
constexpr double kFixedBytes = 14.0 * kMegabyte;
constexpr double kBytesPerThread = 4.375 * kMegabyte;
constexpr double kBytesPerThreadAndSource = 1.375 * kMegabyte;
// A surface quad of weight 1 on one thread, and what each further thread adds to it.
constexpr double kBytesPerQuad = 325.0;
constexpr double kBytesPerQuadAndThread = 8.0;

// The threads the volume library's loops run on.
int workerThreads() {
    return std::max(1, std::min(tbb::this_task_arena::max_concurrency(),
                                int(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism))));
}

}  // namespace

double RaziVadov::estimateWork(const std::vector<VolumeSource>& sources, double voxelSize) {
    const double threads = workerThreads();
    double quads = 0.0;
    for (const VolumeSource& source : sources) quads += source.weight * estimateSurfaceQuads(*source.geometry, voxelSize);
    return kFixedBytes + threads * (kBytesPerThread + kBytesPerThreadAndSource * double(sources.size())) +
           quads * (kBytesPerQuad + kBytesPerQuadAndThread * (threads - 1.0));
}

// The grid, and the new mesh of the whole surface.
std::vector<RaziVadov::VolumeSource> RaziVadov::doviDuviWork(const mudbox::Geometry& source) {
    return {{&source, 1.0}};
}

// Both grids, A's taking the result, and the new mesh: of both surfaces for a union, of
// less of them for a difference, of least for an intersection.
std::vector<RaziVadov::VolumeSource> RaziVadov::booleanWork(const mudbox::Geometry& a, const mudbox::Geometry& b,
                                                           BoolType type) {
    const double weight = type == BoolUnion ? 0.72 : type == BoolDifference ? 0.64 : 0.5;
    return {{&a, weight}, {&b, weight}};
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

    if (!checkVolumeWork(doviDuviWork(*source), settings.voxelSize)) return;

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

    if (!checkVolumeWork(booleanWork(*a, *b, type), settings.voxelSize)) return;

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
