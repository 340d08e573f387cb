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
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <QLabel>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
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

namespace {

// The tree of a level-set grid: leaves of 2^3 voxels a side under internal nodes of 2^7 and
// of 2^12 voxels a side, each allocated whole as soon as any of its voxels is in the band.
// (What the lower internal nodes take goes with the leaves under them.)
constexpr int kLeafLog2 = 3;
constexpr int kUpperLog2 = 12;
// A face whose band's box holds at most this many leaves has them counted one by one; a
// larger face (many voxels across) by its area, so that no face costs more than this.
constexpr std::int64_t kLeavesCountedPerFace = 64;

// A leaf's coordinates (its voxels' index coordinates shifted down by kLeafLog2) packed
// into one number, 21 bits each: within the float precision checked before, leaves lie
// within 2^18 of the origin.
using LeafKey = std::uint64_t;
constexpr std::int64_t kKeyOffset = std::int64_t(1) << 20;
constexpr std::uint64_t kKeyField = (std::uint64_t(1) << 21) - 1;

std::int64_t floorShift(std::int64_t value, int shift) {
    return value >= 0 ? value >> shift : -((-value - 1) >> shift) - 1;
}

LeafKey leafKey(std::int64_t x, std::int64_t y, std::int64_t z) {
    const auto field = [](std::int64_t v) {
        return std::uint64_t(std::clamp<std::int64_t>(v + kKeyOffset, 0, std::int64_t(kKeyField)));
    };
    return field(x) << 42 | field(y) << 21 | field(z);
}

// The number of distinct nodes of 2^shift leaves a side that hold the leaves (sorted).
size_t distinctNodes(const std::vector<LeafKey>& leaves, int shift) {
    std::vector<LeafKey> nodes;
    nodes.reserve(leaves.size());
    for (const LeafKey key : leaves) {
        const auto coordinate = [&](int at) {
            return floorShift(std::int64_t((key >> at) & kKeyField) - kKeyOffset, shift);
        };
        const LeafKey node = leafKey(coordinate(42), coordinate(21), coordinate(0));
        if (nodes.empty() || nodes.back() != node) nodes.push_back(node);
    }
    tbb::parallel_sort(nodes.begin(), nodes.end());
    return size_t(std::unique(nodes.begin(), nodes.end()) - nodes.begin());
}

// What one block of faces reaches: the leaves it counts one by one (each kept once unless
// it was pushed out of a small cache of the latest), and the sums of the rest.
struct BlockExtent {
    std::vector<LeafKey> leaves;
    double quads = 0.0, quadsWithin = 0.0, leavesByArea = 0.0, upperByArea = 0.0;
    LeafKey latest[256];

    BlockExtent() { std::fill(std::begin(latest), std::end(latest), ~LeafKey(0)); }
    void add(LeafKey key) {
        LeafKey& slot = latest[(key * 0x9E3779B97F4A7C15ull) >> 56];
        if (slot == key) return;
        slot = key;
        leaves.push_back(key);
    }
    // One triangle, its corners in the grid's index space (voxel centres on whole numbers);
    // returns the quads it adds.
    double addTriangle(const openvdb::Vec3d& a, const openvdb::Vec3d& b, const openvdb::Vec3d& c);
};

double BlockExtent::addTriangle(const openvdb::Vec3d& a, const openvdb::Vec3d& b, const openvdb::Vec3d& c) {
    const double band = kHalfWidth;
    const openvdb::Vec3d normal = (b - a).cross(c - a);
    const double length = normal.length();
    const double spread = std::fabs(normal[0]) + std::fabs(normal[1]) + std::fabs(normal[2]);
    // A flat piece of area A and unit normal n crosses A |nx| of the grid's edges along x
    // (in voxel units), and so on for y and z; the mesher makes one quad for every edge
    // crossed.
    const double triangleQuads = 0.5 * spread;
    quads += triangleQuads;

    // The voxels whose centres lie within the band's half width of the triangle's box, and
    // the leaves that hold them.
    std::int64_t voxelFirst[3], voxelLast[3], first[3], last[3];
    std::int64_t count = 1;
    for (int k = 0; k < 3; ++k) {
        voxelFirst[k] = std::int64_t(std::ceil(std::min({a[k], b[k], c[k]}) - band));
        voxelLast[k] = std::int64_t(std::floor(std::max({a[k], b[k], c[k]}) + band));
        first[k] = floorShift(voxelFirst[k], kLeafLog2);
        last[k] = floorShift(voxelLast[k], kLeafLog2);
        count *= last[k] - first[k] + 1;
    }
    if (count <= kLeavesCountedPerFace) {
        // Each leaf of the box whose voxels (those in the box) come within the half width of
        // the triangle's plane; a triangle without area reaches all of them.
        std::int64_t at[3];
        for (at[0] = first[0]; at[0] <= last[0]; ++at[0])
            for (at[1] = first[1]; at[1] <= last[1]; ++at[1])
                for (at[2] = first[2]; at[2] <= last[2]; ++at[2]) {
                    if (length > 0.0) {
                        double distance = 0.0, reach = 0.0;
                        for (int k = 0; k < 3; ++k) {
                            const std::int64_t leafFirst = at[k] * (std::int64_t(1) << kLeafLog2);
                            const double low = double(std::max(leafFirst, voxelFirst[k]));
                            const double high =
                                double(std::min(leafFirst + (std::int64_t(1) << kLeafLog2) - 1, voxelLast[k]));
                            distance += normal[k] * (0.5 * (low + high) - a[k]);
                            reach += std::fabs(normal[k]) * 0.5 * (high - low);
                        }
                        if (std::fabs(distance) >= reach + band * length) continue;
                    }
                    add(leafKey(at[0], at[1], at[2]));
                }
        return triangleQuads;
    }
    // A large face: the band is a slab 2 half widths thick over its area, and a node of edge
    // e (in voxels, its voxel centres e - 1 apart) is reached when its centre lies within
    // (e - 1) / 2 (|nx| + |ny| + |nz|) + the half width of the plane; over the face's area
    // that is a number of nodes in proportion to the area, per node volume e³. That is the
    // mean over the plane's offsets against the nodes; one voxel more to either side covers
    // the offsets that reach one layer of nodes more, and the band around the face's sides.
    const double area = 0.5 * length, unitSpread = spread / length;
    const auto nodesOver = [&](int log2) {
        const double edge = double(std::int64_t(1) << log2);
        return area * 2.0 * (0.5 * (edge - 1.0) * unitSpread + band + 1.0) / (edge * edge * edge);
    };
    leavesByArea += nodesOver(kLeafLog2);
    upperByArea += nodesOver(kUpperLog2);
    // Its corners' leaves tie it to the nodes the neighbouring faces reach.
    for (const openvdb::Vec3d* corner : {&a, &b, &c})
        add(leafKey(floorShift(std::int64_t(std::floor((*corner)[0])), kLeafLog2),
                    floorShift(std::int64_t(std::floor((*corner)[1])), kLeafLog2),
                    floorShift(std::int64_t(std::floor((*corner)[2])), kLeafLog2)));
    return triangleQuads;
}

}  // namespace

namespace {

// Where separate parts of one mesh overlap, the volume keeps only their outer surface: the
// faces of a part that lie inside another part leave no surface. This is the share of the
// mesh's surface (counted as its quads are) on such faces. Parts are the pieces of the mesh
// joined by shared corners; a point lies inside another part when rays from it along +x
// and along -x each cross that part's faces an odd number of times. Measured at 2048 points
// spread over the surface in proportion to its quads, in a fixed pattern (every run gives
// the same share): within about 2 % of the surface.
constexpr int kHiddenSamples = 2048;

// Which side of the line through a and b, in the y-z plane, the point (py, pz) lies on (the
// sign of the result); a point on the line counts as moved by an infinitesimal along y,
// then along z, forward for `nudge` 1 and back for -1. The two faces beside a side see it
// in opposite directions and so give opposite signs: a ray through a shared side crosses
// exactly one of them.
double sideOf(const mudbox::Vector& a, const mudbox::Vector& b, double py, double pz, double nudge) {
    const bool reversed = b.y < a.y || (b.y == a.y && b.z < a.z);
    const mudbox::Vector& from = reversed ? b : a;
    const mudbox::Vector& to = reversed ? a : b;
    const double dy = double(to.y) - double(from.y), dz = double(to.z) - double(from.z);
    double side = dy * (pz - double(from.z)) - dz * (py - double(from.y));
    if (side == 0.0) side = nudge * (dz != 0.0 ? -dz : dy);
    return reversed ? -side : side;
}

double hiddenSurface(const mudbox::Mesh& mesh, const mudbox::Matrix& world) {
    const unsigned int vertexCount = mesh.VertexCount();
    const unsigned int perFace = cornersPerFace(mesh);
    const unsigned int* corners = mesh.IndexArray();
    const size_t faceCount = mesh.FaceCount();
    const auto valid = [&](size_t f) {
        for (unsigned int c = 0; c < perFace; ++c)
            if (corners[f * perFace + c] >= vertexCount) return false;
        return true;
    };

    // The parts, each named by the least of its vertices: the faces join their corners on
    // the worker threads, every root linked to a lesser one, so that no links run in a
    // circle. A mesh of one part hides nothing.
    const std::unique_ptr<std::atomic<unsigned int>[]> parent(new std::atomic<unsigned int>[vertexCount]);
    forEachBlock(vertexCount, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) parent[v].store(unsigned(v), std::memory_order_relaxed);
    });
    const auto root = [&](unsigned int v) {
        for (;;) {
            unsigned int up = parent[v].load(std::memory_order_relaxed);
            if (up == v) return v;
            const unsigned int above = parent[up].load(std::memory_order_relaxed);
            if (above != up) parent[v].compare_exchange_weak(up, above, std::memory_order_relaxed);
            v = above;
        }
    };
    const auto join = [&](unsigned int a, unsigned int b) {
        for (;;) {
            a = root(a), b = root(b);
            if (a == b) return;
            if (a < b) std::swap(a, b);
            unsigned int expected = a;
            if (parent[a].compare_exchange_strong(expected, b, std::memory_order_relaxed)) return;
        }
    };
    forEachBlock(faceCount, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f)
            if (valid(f))
                for (unsigned int c = 1; c < perFace; ++c) join(corners[f * perFace], corners[f * perFace + c]);
    });
    constexpr unsigned int kNoPart = ~0u;
    std::vector<unsigned int> partOf(faceCount, kNoPart);
    size_t firstFace = 0;
    while (firstFace < faceCount && !valid(firstFace)) ++firstFace;
    if (firstFace == faceCount) return 0.0;
    const unsigned int firstPart = root(corners[firstFace * perFace]);
    std::atomic<bool> severalParts(false);
    forEachBlock(faceCount, [&](size_t begin, size_t end) {
        bool other = false;
        for (size_t f = begin; f < end; ++f)
            if (valid(f)) {
                partOf[f] = root(corners[f * perFace]);
                other = other || partOf[f] != firstPart;
            }
        if (other) severalParts.store(true, std::memory_order_relaxed);
    });
    if (!severalParts) return 0.0;

    // Each face's quads, summed in order, and the bounds of the y-z plane the faces cover.
    const mudbox::Vector* positions = mesh.PositionArray();
    const auto cornersOf = [&](size_t f, mudbox::Vector (&p)[4]) {
        for (unsigned int c = 0; c < perFace; ++c) p[c] = toWorld(world, positions[corners[f * perFace + c]]);
    };
    const auto triangleQuads = [](const mudbox::Vector& a, const mudbox::Vector& b, const mudbox::Vector& c) {
        const mudbox::Vector n = (b - a) & (c - a);
        return 0.5 * (std::fabs(double(n.x)) + std::fabs(double(n.y)) + std::fabs(double(n.z)));
    };
    std::vector<double> upTo(faceCount + 1, 0.0);
    std::vector<std::array<double, 4>> faceBounds(faceCount);
    double lowY = std::numeric_limits<double>::infinity(), highY = -lowY, lowZ = lowY, highZ = -lowY;
    for (size_t f = 0; f < faceCount; ++f) {
        double quads = 0.0;
        if (partOf[f] != kNoPart) {
            mudbox::Vector p[4];
            cornersOf(f, p);
            // The bounds of its corners in the y-z plane: lowest y, highest y, lowest z, highest z.
            std::array<double, 4>& bounds = faceBounds[f];
            bounds = {p[0].y, p[0].y, p[0].z, p[0].z};
            for (unsigned int c = 1; c < perFace; ++c) {
                bounds[0] = std::min(bounds[0], double(p[c].y)), bounds[1] = std::max(bounds[1], double(p[c].y));
                bounds[2] = std::min(bounds[2], double(p[c].z)), bounds[3] = std::max(bounds[3], double(p[c].z));
            }
            lowY = std::min(lowY, bounds[0]), highY = std::max(highY, bounds[1]);
            lowZ = std::min(lowZ, bounds[2]), highZ = std::max(highZ, bounds[3]);
            quads = triangleQuads(p[0], p[1], p[2]) + (perFace == 4 ? triangleQuads(p[0], p[2], p[3]) : 0.0);
        }
        upTo[f + 1] = upTo[f] + quads;
    }
    const double total = upTo[faceCount];
    if (!(total > 0.0) || !std::isfinite(total)) return 0.0;

    // The faces by the cells of a grid over the y-z plane that their bounds cover: counted,
    // then placed. The grid is coarsened until the faces take a few entries each on the
    // whole, however large they are.
    int cells = int(std::clamp(std::sqrt(double(faceCount)), 1.0, 512.0));
    double cellY = 0.0, cellZ = 0.0;
    const auto cellAt = [&](double value, double low, double size) {
        return std::clamp(int(std::floor((value - low) / size)), 0, cells - 1);
    };
    const auto cellBounds = [&](size_t f, int (&range)[4]) {
        const std::array<double, 4>& bounds = faceBounds[f];
        range[0] = cellAt(bounds[0], lowY, cellY), range[1] = cellAt(bounds[1], lowY, cellY);
        range[2] = cellAt(bounds[2], lowZ, cellZ), range[3] = cellAt(bounds[3], lowZ, cellZ);
    };
    for (;; cells = std::max(1, cells / 2)) {
        cellY = std::max((highY - lowY) / cells, 1e-30), cellZ = std::max((highZ - lowZ) / cells, 1e-30);
        double entries = 0.0;
        for (size_t f = 0; f < faceCount; ++f)
            if (partOf[f] != kNoPart) {
                int range[4];
                cellBounds(f, range);
                entries += double(range[1] - range[0] + 1) * double(range[3] - range[2] + 1);
            }
        if (cells == 1 || entries <= 8.0 * double(faceCount)) break;
    }
    const auto forEachCell = [&](size_t f, auto visit) {
        int range[4];
        cellBounds(f, range);
        for (int y = range[0]; y <= range[1]; ++y)
            for (int z = range[2]; z <= range[3]; ++z) visit(size_t(y) * cells + z);
    };
    std::vector<size_t> start(size_t(cells) * cells + 1, 0);
    for (size_t f = 0; f < faceCount; ++f)
        if (partOf[f] != kNoPart) forEachCell(f, [&](size_t cell) { ++start[cell + 1]; });
    for (size_t c = 0; c + 1 < start.size(); ++c) start[c + 1] += start[c];
    std::vector<unsigned int> cellFaces(start.back());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (size_t f = 0; f < faceCount; ++f)
            if (partOf[f] != kNoPart) forEachCell(f, [&](size_t cell) { cellFaces[next[cell]++] = unsigned(f); });
    }

    // The samples' points, along the surface; for each, the parts whose faces the rays
    // cross an odd number of times (bit 1 forward, bit 2 back).
    std::vector<char> odd(vertexCount, 0);
    std::vector<unsigned int> crossed;
    size_t hidden = 0;
    size_t face = 0;
    for (int k = 0; k < kHiddenSamples; ++k) {
        const double at = (k + 0.5) / kHiddenSamples * total;
        while (face + 1 < faceCount && upTo[face + 1] <= at) ++face;
        // A point of the face: its triangle by its share of the face's quads, within it by
        // a low-discrepancy pattern.
        mudbox::Vector p[4];
        cornersOf(face, p);
        const bool second = perFace == 4 && at - upTo[face] > triangleQuads(p[0], p[1], p[2]);
        const mudbox::Vector& a = p[0];
        const mudbox::Vector& b = second ? p[2] : p[1];
        const mudbox::Vector& c = second ? p[3] : p[2];
        double u = std::fmod(0.7548776662466927 * (k + 1), 1.0), v = std::fmod(0.5698402909980532 * (k + 1), 1.0);
        if (u + v > 1.0) u = 1.0 - u, v = 1.0 - v;
        const auto along = [&](float pa, float pb, float pc) {
            return double(pa) + u * (double(pb) - double(pa)) + v * (double(pc) - double(pa));
        };
        const double px = along(a.x, b.x, c.x), py = along(a.y, b.y, c.y), pz = along(a.z, b.z, c.z);

        // Two rays, along +x from the point nudged forward and along -x from it nudged back:
        // a point strictly inside a part is inside for both, while one on a part's boundary
        // (a face lying on another part's face, which stays surface) is not.
        const size_t cell = size_t(cellAt(py, lowY, cellY)) * cells + cellAt(pz, lowZ, cellZ);
        for (size_t i = start[cell]; i < start[cell + 1]; ++i) {
            const size_t f = cellFaces[i];
            if (partOf[f] == partOf[face]) continue;
            mudbox::Vector q[4];
            cornersOf(f, q);
            for (unsigned int t = 1; t + 1 < perFace; ++t) {
                const mudbox::Vector &q0 = q[0], &q1 = q[t], &q2 = q[t + 1];
                // A face seen edge-on from along x is passed by the rays.
                if ((double(q1.y) - q0.y) * (double(q2.z) - q0.z) == (double(q1.z) - q0.z) * (double(q2.y) - q0.y))
                    continue;
                for (const double direction : {1.0, -1.0}) {
                    const double e0 = sideOf(q1, q2, py, pz, direction), e1 = sideOf(q2, q0, py, pz, direction),
                                 e2 = sideOf(q0, q1, py, pz, direction);
                    if (!((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0))) continue;
                    const double x = (e0 * q0.x + e1 * q1.x + e2 * q2.x) / (e0 + e1 + e2);
                    if (direction * (x - px) <= 0.0) continue;
                    if (!odd[partOf[f]]) crossed.push_back(partOf[f]);
                    odd[partOf[f]] ^= direction > 0.0 ? 1 : 2;
                }
            }
        }
        bool inside = false;
        for (const unsigned int part : crossed) inside = inside || odd[part] == 3, odd[part] = 0;
        crossed.clear();
        hidden += inside;
    }
    return double(hidden) / kHiddenSamples;
}

}  // namespace

RaziVadov::SurfaceExtent RaziVadov::measureSurface(const mudbox::Geometry& geometry, double voxelSize,
                                                   const mudbox::Geometry* other) {
    SurfaceExtent extent;
    const mudbox::Mesh* mesh = geometry.ActiveLevel();
    if (!mesh || mesh->FaceCount() == 0) return extent;
    const mudbox::Matrix world = geometry.Transformation()->LocalToWorldMatrix();
    const double scale = 1.0 / voxelSize;
    // Block by block, each block's sums and leaves kept apart and then taken in order, so
    // that the result is the same whatever the number of threads.
    std::vector<BlockExtent> blocks((mesh->FaceCount() + kBlockSize - 1) / kBlockSize);
    // The other surface's box in the grid's index space, widened by its band and a voxel;
    // empty (no point within it) when there is none.
    openvdb::Vec3d boxMin(1.0), boxMax(-1.0);
    if (other) {
        const mudbox::AxisAlignedBoundingBox box = other->WorldBoundingBox();
        if (!box.IsEmpty())
            for (int k = 0; k < 3; ++k) {
                boxMin[k] = double(box.m_vStart[k]) * scale - kHalfWidth - 1.0;
                boxMax[k] = double(box.m_vEnd[k]) * scale + kHalfWidth + 1.0;
            }
    }
    forEachBlock(mesh->FaceCount(), [&](size_t begin, size_t end) {
        BlockExtent& block = blocks[begin / kBlockSize];
        forEachWorldTriangle(
            *mesh, world, begin, end, [&](const mudbox::Vector& a, const mudbox::Vector& b, const mudbox::Vector& c) {
                const auto index = [&](const mudbox::Vector& p) {
                    return openvdb::Vec3d(p.x * scale, p.y * scale, p.z * scale);
                };
                const openvdb::Vec3d ia = index(a), ib = index(b), ic = index(c);
                const double quads = block.addTriangle(ia, ib, ic);
                const openvdb::Vec3d middle = (ia + ib + ic) / 3.0;
                if (boxMin[0] <= middle[0] && middle[0] <= boxMax[0] && boxMin[1] <= middle[1] &&
                    middle[1] <= boxMax[1] && boxMin[2] <= middle[2] && middle[2] <= boxMax[2])
                    block.quadsWithin += quads;
            });
    });
    std::vector<LeafKey> leaves;
    size_t keys = 0;
    for (const BlockExtent& block : blocks) keys += block.leaves.size();
    leaves.reserve(keys);
    for (BlockExtent& block : blocks) {
        extent.quads += block.quads;
        extent.quadsWithin += block.quadsWithin;
        extent.leaves += block.leavesByArea;
        extent.upperNodes += block.upperByArea;
        leaves.insert(leaves.end(), block.leaves.begin(), block.leaves.end());
        std::vector<LeafKey>().swap(block.leaves);
    }
    tbb::parallel_sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    extent.leaves += double(leaves.size());
    extent.upperNodes += double(distinctNodes(leaves, kUpperLog2 - kLeafLog2));
    extent.leafKeys = std::move(leaves);
    extent.hidden = hiddenSurface(*mesh, world);
    return extent;
}

double RaziVadov::sharedLeaves(const SurfaceExtent& extent, const SurfaceExtent& other) {
    const std::vector<LeafKey>& mine = extent.leafKeys;
    const std::vector<LeafKey>& theirs = other.leafKeys;
    if (mine.empty()) return 0.0;
    size_t shared = 0;
    for (auto i = mine.begin(), j = theirs.begin(); i != mine.end() && j != theirs.end();) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            ++shared, ++i, ++j;
    }
    return double(shared) / double(mine.size());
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

bool RaziVadov::checkVolumeWork(const VolumeWork& work, double voxelSize) {
    for (const VolumeSource& source : work.sources)
        if (!fitsFloatPrecision(*source.geometry, voxelSize)) {
            showError(QStringLiteral("Geometry lies too far from the origin to process at this density."));
            return false;
        }
    if (estimateWork(work, voxelSize) > availableMemory()) {
        showError(QStringLiteral("Not enough memory to process at this density."));
        return false;
    }
    return true;
}

// The memory model of the volume work, fitted to the peak growth of the resident size that
// bench/bench_razivadov_memory.cpp measures (a child process per action, from just before
// the click to the high-water mark, Release build, on 1, 4 and 8 worker threads): DoviDuvi,
// the three Booleans with operands overlapping, almost coincident and one a tenth of the
// other, and ZuvaRoz's cut and split by a wide cutter, a thin one and one joined with its
// mirror images, of smooth shapes, shapes of a few large faces, a finely divided sphere, a
// shape far from the origin and swarms of thousands of separate parts smaller than a block
// of voxels; and of meshes read from files, of shapes not among those (thin plates and
// walls side by side, lattices of crossing rods, overlapping parts, long thin tubes, chains
// of separate links, a noisy terrain). Parts:
// - One that does not grow with the surfaces: the action's own scratch memory, and every
//   worker thread's, which keeps what it frees for itself; and the points of the source
//   being converted.
// - One for the blocks of the grids' trees that the narrow bands reach (measureSurface):
//   each leaf holds its voxels' distances whole, beside the volume library's structures of
//   the same shape (the closest-polygon index while a mesh becomes a volume, the mesher's
//   masks and tables, the internal nodes above the leaves), however little surface passes
//   through it; each upper internal node holds its table of child pointers in every worker
//   thread's scratch trees. A conversion holds several such trees at once: the largest of
//   the sources' conversions counts whole, and each source's grid weights add the grids and copies held beside it, apart for the
//   leaves that the other source's band reaches too (where a Boolean merges the two).
// - One in proportion to the new surfaces, counted in the sources' surface quads, less
//   those of faces inside the source's own other parts (which the volume fills over): the
//   mesher's points and quads and the new host mesh with its adjacency and normals. How
//   much of each source becomes new surface is the source's mesh weight: apart for the
//   quads within the other surface's box, and of those for the ones in leaves that both
//   bands reach, where the two surfaces run together and the result keeps about one of
//   them. With more threads, more of what is freed stays with the thread that freed it.
namespace {

constexpr double kMegabyte = 1048576.0;
// A leaf in one conversion; an upper internal node in each worker thread's scratch trees.
constexpr double kBytesPerLeaf = 6675.0;
constexpr double kBytesPerUpperNodeAndThread = 95920.0;
// A surface quad of mesh weight 1 on one thread, and what each further thread adds to it.
constexpr double kBytesPerQuad = 159.2;
constexpr double kBytesPerQuadAndThread = 15.33;

// The threads the volume library's loops run on.
int workerThreads() {
    return std::max(1, std::min(tbb::this_task_arena::max_concurrency(),
                                int(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism))));
}

}  // namespace

double RaziVadov::estimateWork(const VolumeWork& work, double voxelSize) {
    const double threads = workerThreads();
    double bytes = (work.fixedMegabytes + threads * work.megabytesPerThread) * kMegabyte;
    // The points of the source being converted, one at a time.
    unsigned int points = 0;
    for (const VolumeSource& source : work.sources)
        if (const mudbox::Mesh* mesh = source.geometry->ActiveLevel()) points = std::max(points, mesh->VertexCount());
    bytes += double(points) * sizeof(openvdb::Vec3s);

    std::vector<SurfaceExtent> extents;
    extents.reserve(work.sources.size());
    for (const VolumeSource& source : work.sources)
        extents.push_back(measureSurface(*source.geometry, voxelSize, source.other));
    const auto extentOf = [&](const mudbox::Geometry* geometry) -> const SurfaceExtent* {
        for (size_t i = 0; i < work.sources.size(); ++i)
            if (work.sources[i].geometry == geometry) return &extents[i];
        return nullptr;
    };

    const double bytesPerQuad = kBytesPerQuad + kBytesPerQuadAndThread * (threads - 1.0);
    double largestConversion = 0.0;
    for (size_t i = 0; i < work.sources.size(); ++i) {
        const VolumeSource& source = work.sources[i];
        const SurfaceExtent& extent = extents[i];
        const SurfaceExtent* other = extentOf(source.other);
        const double shared = other ? sharedLeaves(extent, *other) : 0.0;
        const double conversion = kBytesPerLeaf * extent.leaves;
        largestConversion = std::max(largestConversion, conversion);
        bytes += (source.gridWeight * (1.0 - shared) + source.gridWeightShared * shared) * conversion +
                 kBytesPerUpperNodeAndThread * threads * extent.upperNodes;
        const double quadsShared = std::min(shared * extent.quads, extent.quadsWithin);
        bytes += bytesPerQuad * (1.0 - extent.hidden) *
                 (source.meshWeight * (extent.quads - extent.quadsWithin) +
                  source.meshWeightWithin * (extent.quadsWithin - quadsShared) + source.meshWeightShared * quadsShared);
    }
    return bytes + largestConversion;
}

// The one conversion, and the new mesh of the whole surface.
RaziVadov::VolumeWork RaziVadov::doviDuviWork(const mudbox::Geometry& source) {
    return {12.88, 6.73, {{&source, 0.0, 1.0}}};
}

// A's grid held while B's is made, or the other way round, A's grid taking the result,
// and the new mesh: of most of both surfaces for a union (about one where they run
// together, little of what lies inside the other), of about half of them for a difference
// (A's outside B and B's inside A), of the parts where they meet for an intersection.
RaziVadov::VolumeWork RaziVadov::booleanWork(const mudbox::Geometry& a, const mudbox::Geometry& b, BoolType type) {
    struct Weights {
        double fixedMegabytes, megabytesPerThread, grid, gridShared, mesh, meshWithin, meshShared;
    };
    const Weights w = type == BoolUnion        ? Weights{12.81, 7.27, 0.106, 0.675, 1.158, 0.104, 0.691}
                      : type == BoolDifference ? Weights{15.76, 7.29, 0.255, 0.075, 0.509, 0.0, 0.486}
                                               : Weights{10.92, 6.73, 0.076, 0.163, 0.057, 0.465, 0.342};
    return {w.fixedMegabytes,
            w.megabytesPerThread,
            {{&a, w.grid, w.mesh, w.meshWithin, &b, w.gridShared, w.meshShared},
             {&b, w.grid, w.mesh, w.meshWithin, &a, w.gridShared, w.meshShared}}};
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
