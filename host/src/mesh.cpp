// Meshes, transformations and geometries.
#include <mudbox/kernel.h>
#include <mudbox/mesh.h>
#include <mudbox/scene.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace mudbox {

// ---------------------------------------------------------------------------------------
// Topology

ClassDesc Topology::s_cTopologyClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Topology"),
                                     QStringLiteral("Topology"), nullptr);

Topology::Topology(FaceType type) : m_eType(type == typeQuadric ? typeQuadric : typeTriangular) {}
Topology::~Topology() = default;
const ClassDesc* Topology::RuntimeClass() const { return &s_cTopologyClass; }
const ClassDesc* Topology::StaticClass() { return &s_cTopologyClass; }

void Topology::SetVertexCount(unsigned int count) {
    m_aPositions.resize(count);
    m_aNormals.resize(count);
    m_aVertexSelected.resize(count, 0);
}

void Topology::SetFaceCount(unsigned int count) {
    const size_t corners = static_cast<size_t>(count) * SideCount();
    m_iFaceCount = count;
    m_aIndices.resize(corners, 0u);
    m_aAdjacency.resize(corners, -1);
    m_aFaceSelected.resize(count, 0);
}

namespace {

// A face whose corner indices all name existing vertices; any other face is left out of
// adjacency and normals.
bool faceInRange(const unsigned int* corners, unsigned int sides, unsigned int vertexCount) {
    for (unsigned int c = 0; c < sides; ++c)
        if (corners[c] >= vertexCount) return false;
    return true;
}

// Below this many items a loop runs on the calling thread: handing it to the workers
// would cost more than it saves.
constexpr size_t kParallelGrain = 4096;

// Calls body(begin, end) over blocks of [0, count): spread over the worker threads when
// there is more than one block's work, else once on the calling thread. Every block
// computes its own items only, so the result never depends on the number of threads.
template <class Body>
void forEachBlock(size_t count, size_t grain, const Body& body) {
    if (count <= grain) {
        if (count > 0) body(size_t(0), count);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, grain),
                      [&](const tbb::blocked_range<size_t>& r) { body(r.begin(), r.end()); });
}

// Working arrays of the finishing, kept by each thread that finishes meshes from one mesh
// to the next: a new mesh then finds them grown already, where fresh memory from the
// system would cost a page fault every 4 KiB.
struct FinishingArrays {
    std::vector<unsigned int> first, counts, slots;
    std::vector<Vector> areas;
};

FinishingArrays& finishingArrays() {
    thread_local FinishingArrays arrays;
    return arrays;
}

// The corners of the faces in range, listed by vertex: slots[first[v]] to
// slots[first[v + 1] - 1] are the corners at vertex v as face * sides + corner, in face
// order, then corner order. Built in the calling thread's working arrays.
struct CornersByVertex {
    std::vector<unsigned int>& first;
    std::vector<unsigned int>& slots;

    CornersByVertex(const unsigned int* indices, unsigned int faceCount, unsigned int sides, unsigned int vertexCount);
};

CornersByVertex::CornersByVertex(const unsigned int* indices, unsigned int faceCount, unsigned int sides,
                                 unsigned int vertexCount)
    : first(finishingArrays().first), slots(finishingArrays().slots) {
    // A counting sort. The faces are cut into runs, at most one per worker and each with
    // its own counts, so that every run places its corners after those of the runs before
    // it: each vertex's list comes out in face order however many runs there are. The
    // counts cost a vertex array per run, so runs are only cut where the corners
    // outnumber the vertices enough to pay for them.
    const size_t corners = size_t(faceCount) * sides;
    const size_t workers = std::min<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()),
                                            tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
    const size_t byWork = corners / (4 * kParallelGrain), byMemory = 4 * corners / std::max(1u, vertexCount);
    const size_t runs = std::max<size_t>(1, std::min({workers, byWork, byMemory}));
    const size_t facesPerRun = (faceCount + runs - 1) / runs;
    first.assign(size_t(vertexCount) + 1, 0);
    std::vector<unsigned int>& counts = finishingArrays().counts;
    counts.assign(runs * vertexCount, 0);
    const auto forEachCorner = [&](size_t run, auto&& visit) {
        const size_t end = std::min<size_t>(faceCount, (run + 1) * facesPerRun);
        for (size_t f = run * facesPerRun; f < end; ++f) {
            const unsigned int* c = indices + f * sides;
            if (!faceInRange(c, sides, vertexCount)) continue;
            for (unsigned int k = 0; k < sides; ++k) visit(c[k], static_cast<unsigned int>(f * sides + k));
        }
    };
    const auto forEachRun = [&](auto&& body) {
        if (runs == 1)
            body(size_t(0));
        else
            tbb::parallel_for(size_t(0), runs, body);
    };

    forEachRun([&](size_t run) {
        unsigned int* count = counts.data() + run * vertexCount;
        forEachCorner(run, [&](unsigned int v, unsigned int) { ++count[v]; });
    });
    // Each run's counts become where its corners start within the vertex's list; first
    // gathers the lists' lengths, then (serially) where each list starts.
    forEachBlock(vertexCount, kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t run = 0; run < runs; ++run) {
            unsigned int* count = counts.data() + run * vertexCount;
            for (size_t v = begin; v < end; ++v) {
                const unsigned int n = count[v];
                count[v] = first[v + 1];
                first[v + 1] += n;
            }
        }
    });
    for (size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
    slots.resize(first[vertexCount]);
    forEachRun([&](size_t run) {
        unsigned int* next = counts.data() + run * vertexCount;
        forEachCorner(run, [&](unsigned int v, unsigned int slot) { slots[first[v] + next[v]++] = slot; });
    });
}

// One side seen from its lower vertex m: the other vertex, whether the side leaves m
// (m -> other) or enters it (other -> m), its face and its place in the adjacency array.
struct SideAtVertex {
    unsigned int other;
    bool leaves;
    int face;
    unsigned int side;
};

// Calls visit(side) for every side a -> b, a != b, whose lower vertex is m: the side
// leaving each corner at m towards a higher vertex, and the side entering it from one.
template <class Visit>
void forEachSideAt(size_t m, const CornersByVertex& corners, const unsigned int* indices, unsigned int sides,
                   const Visit& visit) {
    for (size_t i = corners.first[m]; i < corners.first[m + 1]; ++i) {
        const unsigned int slot = corners.slots[i];
        const unsigned int k = slot % sides, faceStart = slot - k, before = (k + sides - 1) % sides;
        const int face = static_cast<int>(slot / sides);
        const unsigned int next = indices[faceStart + (k + 1) % sides], previous = indices[faceStart + before];
        if (next > m) visit(SideAtVertex{next, true, face, slot});
        if (previous > m) visit(SideAtVertex{previous, false, face, faceStart + before});
    }
}

constexpr int kNoFace = std::numeric_limits<int>::max();

// A side meets the first face, in face order, that holds it the other way round, unless
// that face is its own.
int neighbourOf(const SideAtVertex& side, int firstOtherWay) {
    return firstOtherWay == kNoFace || firstOtherWay == side.face ? -1 : firstOtherWay;
}

// The first faces, by direction, of the sides between one lower vertex and each of its
// higher neighbours, looked up by the neighbour's index: no search, and a fan's rim,
// numbered in order, is read in order. Grown to the vertex count when first needed, and
// left as it was found after each vertex, so that it is filled once per thread.
class FirstFacesByNeighbour {
public:
    void prepare(size_t vertexCount) {
        if (m_faces.size() < vertexCount) m_faces.resize(vertexCount, {kNoFace, kNoFace});
    }
    void add(const SideAtVertex& side) {
        int& first = m_faces[side.other][side.leaves];
        first = std::min(first, side.face);
    }
    // The first face holding the side the other way round, or kNoFace.
    int firstOtherWay(const SideAtVertex& side) const { return m_faces[side.other][!side.leaves]; }
    void remove(const SideAtVertex& side) { m_faces[side.other] = {kNoFace, kNoFace}; }

private:
    std::vector<std::array<int, 2>> m_faces;  // [0] the first face entering the lower vertex, [1] leaving it
};

}  // namespace

void Topology::RecalculateAdjacency(bool, bool) {
    const unsigned int sides = SideCount();
    const unsigned int vertexCount = VertexCount();
    std::fill(m_aAdjacency.begin(), m_aAdjacency.end(), -1);

    // Every side a -> b with a != b is settled at its lower vertex, among the sides there,
    // found through the corners at that vertex: linear time whatever the vertex's valence.
    // Each vertex is settled apart from the others, so the vertices are shared out over
    // the workers. Few sides meet at most vertices and they are compared directly; the
    // many sides of a fan's centre go through a table indexed by their other vertex.
    const unsigned int* indices = m_aIndices.data();
    const CornersByVertex corners(indices, m_iFaceCount, sides, vertexCount);
    constexpr size_t kFewCorners = 16;
    forEachBlock(vertexCount, kParallelGrain / 4, [&](size_t begin, size_t end) {
        // Kept by each worker, like the working arrays.
        thread_local FirstFacesByNeighbour many;
        for (size_t m = begin; m < end; ++m) {
            const size_t cornerCount = corners.first[m + 1] - corners.first[m];
            if (cornerCount <= kFewCorners) {
                SideAtVertex few[2 * kFewCorners];
                size_t count = 0;
                forEachSideAt(m, corners, indices, sides, [&](const SideAtVertex& side) { few[count++] = side; });
                for (size_t i = 0; i < count; ++i) {
                    int first = kNoFace;
                    for (size_t j = 0; j < count; ++j)
                        if (few[j].other == few[i].other && few[j].leaves != few[i].leaves)
                            first = std::min(first, few[j].face);
                    m_aAdjacency[few[i].side] = neighbourOf(few[i], first);
                }
                continue;
            }
            many.prepare(vertexCount);
            forEachSideAt(m, corners, indices, sides, [&](const SideAtVertex& side) { many.add(side); });
            forEachSideAt(m, corners, indices, sides, [&](const SideAtVertex& side) {
                m_aAdjacency[side.side] = neighbourOf(side, many.firstOtherWay(side));
            });
            forEachSideAt(m, corners, indices, sides, [&](const SideAtVertex& side) { many.remove(side); });
        }
    });
}

int Topology::QuadAdjacency(unsigned int face, unsigned int side) const {
    if (face >= m_iFaceCount || side >= SideCount()) return -1;
    return m_aAdjacency[static_cast<size_t>(face) * SideCount() + side];
}

int Topology::TriangleAdjacency(unsigned int face, unsigned int side) const { return QuadAdjacency(face, side); }

namespace {

int16_t packComponent(float value) {
    if (!std::isfinite(value)) return 0;
    const float scaled = std::round(value * 32767.0f);
    return static_cast<int16_t>(std::max(-32767.0f, std::min(32767.0f, scaled)));
}

}  // namespace

void Topology::RecalculateNormals(int) {
    const unsigned int sides = SideCount();
    const unsigned int vertexCount = VertexCount();
    const unsigned int* indices = m_aIndices.data();
    const Vector* positions = m_aPositions.data();

    // Twice each face's area, along its normal (the diagonals' cross product for a quad).
    std::vector<Vector>& areas = finishingArrays().areas;
    areas.resize(m_iFaceCount);
    forEachBlock(m_iFaceCount, kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const unsigned int* c = indices + f * sides;
            if (!faceInRange(c, sides, vertexCount)) continue;
            areas[f] = sides == 4 ? (positions[c[2]] - positions[c[0]]) & (positions[c[3]] - positions[c[1]])
                                  : (positions[c[1]] - positions[c[0]]) & (positions[c[2]] - positions[c[0]]);
        }
    });
    // Each vertex sums its faces' areas in face order, as one pass over the faces would:
    // the same sums to the last bit however the vertices are shared out.
    const CornersByVertex corners(indices, m_iFaceCount, sides, vertexCount);
    forEachBlock(vertexCount, kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            Vector sum;
            for (size_t i = corners.first[v]; i < corners.first[v + 1]; ++i) {
                const Vector& area = areas[corners.slots[i] / sides];
                if (area.IsFinite()) sum += area;
            }
            const Vector n = sum.Normalized();
            m_aNormals[v] = PackedNormal{packComponent(n.x), packComponent(n.y), packComponent(n.z)};
        }
    });
}

Vector Topology::VertexNormalVector(unsigned int vertex) const {
    const PackedNormal& n = m_aNormals[vertex];
    return Vector(n.x, n.y, n.z) / 32767.0f;
}

void Topology::SetFaceSelected(unsigned int face, bool selected) {
    if (face >= m_iFaceCount) return;
    m_aFaceSelected[face] = selected ? 1 : 0;
    if (!selected) return;
    const unsigned int sides = SideCount();
    for (unsigned int k = 0; k < sides; ++k) {
        const unsigned int v = m_aIndices[static_cast<size_t>(face) * sides + k];
        if (v < VertexCount()) m_aVertexSelected[v] = 1;
    }
}

void Topology::SetVertexSelected(unsigned int vertex, bool selected) {
    if (vertex < VertexCount()) m_aVertexSelected[vertex] = selected ? 1 : 0;
}

unsigned int Topology::SelectedFaceCount() const {
    return static_cast<unsigned int>(std::count_if(m_aFaceSelected.begin(), m_aFaceSelected.end(),
                                                   [](unsigned char flag) { return flag != 0; }));
}

void Topology::ClearSelection() {
    std::fill(m_aFaceSelected.begin(), m_aFaceSelected.end(), 0);
    std::fill(m_aVertexSelected.begin(), m_aVertexSelected.end(), 0);
}

AxisAlignedBoundingBox Topology::BoundingBox(int) const {
    AxisAlignedBoundingBox box;
    for (const Vector& p : m_aPositions) box.Extend(p);
    return box;
}

bool Topology::IsValid() const {
    const unsigned int vertexCount = VertexCount();
    for (unsigned int index : m_aIndices)
        if (index >= vertexCount) return false;
    for (const Vector& p : m_aPositions)
        if (!p.IsFinite()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Mesh, SubdivisionLevel

ClassDesc Mesh::s_cMeshClass(&Topology::s_cTopologyClass, &Topology::s_cTopologyClass, QStringLiteral("Mesh"),
                             QStringLiteral("Mesh"), nullptr);
Mesh::~Mesh() = default;
const ClassDesc* Mesh::RuntimeClass() const { return &s_cMeshClass; }
const ClassDesc* Mesh::StaticClass() { return &s_cMeshClass; }

ClassDesc SubdivisionLevel::s_cSubdivisionLevelClass(&Mesh::s_cMeshClass, &Mesh::s_cMeshClass,
                                                     QStringLiteral("SubdivisionLevel"),
                                                     QStringLiteral("SubdivisionLevel"), nullptr);
SubdivisionLevel::~SubdivisionLevel() = default;
const ClassDesc* SubdivisionLevel::RuntimeClass() const { return &s_cSubdivisionLevelClass; }
const ClassDesc* SubdivisionLevel::StaticClass() { return &s_cSubdivisionLevelClass; }

// ---------------------------------------------------------------------------------------
// Transformation

ClassDesc Transformation::s_cTransformationClass(&Node::s_cNodeClass, &Node::s_cNodeClass,
                                                 QStringLiteral("Transformation"),
                                                 QStringLiteral("Transformation"), nullptr);
Transformation::Transformation() = default;
Transformation::~Transformation() = default;
const ClassDesc* Transformation::RuntimeClass() const { return &s_cTransformationClass; }
const ClassDesc* Transformation::StaticClass() { return &s_cTransformationClass; }

Matrix Transformation::LocalToWorldMatrix() const {
    return Matrix::Scaling(m_vScale) * Matrix::Rotation(m_vRotation) * Matrix::Translation(m_vPosition);
}

Vector Transformation::LocalToWorld(const Vector& p, float w) const { return LocalToWorldMatrix().Transform(p, w); }

// ---------------------------------------------------------------------------------------
// Geometry

ClassDesc Geometry::s_cGeometryClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Geometry"),
                                     QStringLiteral("Geometry"), &Geometry::CreateInstances);

Geometry::Geometry() : m_pTransformation(new class Transformation) { m_pTransformation->Initialize(); }

Geometry::~Geometry() {
    // The levels belong to the scene and may be gone already: only the transformation is ours.
    delete m_pTransformation;
}

const ClassDesc* Geometry::RuntimeClass() const { return &s_cGeometryClass; }
const ClassDesc* Geometry::StaticClass() { return &s_cGeometryClass; }

Node* Geometry::CreateInstances(unsigned int count) {
    class Kernel* kernel = Kernel();
    class Scene* scene = kernel ? kernel->Scene() : nullptr;
    if (!scene) return nullptr;  // the scene keeps every geometry: without one there is no owner
    if (count == 0) count = 1;
    Node* first = nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        auto* g = new Geometry;
        scene->Adopt(g);
        g->Initialize();
        if (!first) first = g;
    }
    return first;
}

void Geometry::AddLevel(SubdivisionLevel* level, int) {
    if (!level || std::find(m_aLevels.begin(), m_aLevels.end(), level) != m_aLevels.end()) return;
    if (level->m_pGeometry && level->m_pGeometry != this) {  // a level belongs to one geometry
        class Geometry* previous = level->m_pGeometry;
        previous->m_aLevels.erase(std::find(previous->m_aLevels.begin(), previous->m_aLevels.end(), level));
        if (previous->m_pActiveLevel == level) previous->m_pActiveLevel = nullptr;
    }
    level->m_pGeometry = this;
    m_aLevels.push_back(level);
}

void Geometry::SetActiveLevel(SubdivisionLevel* level) {
    if (level) AddLevel(level);
    m_pActiveLevel = level;
}

AxisAlignedBoundingBox Geometry::WorldBoundingBox() const {
    if (!m_pActiveLevel) return AxisAlignedBoundingBox();
    AxisAlignedBoundingBox box = m_pActiveLevel->BoundingBox();
    box.Transform(m_pTransformation->LocalToWorldMatrix());
    return box;
}

}  // namespace mudbox
