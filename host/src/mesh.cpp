// Meshes, transformations and geometries.
#include <mudbox/kernel.h>
#include <mudbox/mesh.h>
#include <mudbox/scene.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

namespace mudbox {

// ---------------------------------------------------------------------------------------
// Topology

ClassDesc Topology::s_cTopologyClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Topology"),
                                     QStringLiteral("Topology"), nullptr);

// Any type other than typeQuadric is kept as typeTriangular.
Topology::Topology(FaceType type) : m_eType(type == typeQuadric ? typeQuadric : typeTriangular) {}
Topology::~Topology() = default;
const ClassDesc* Topology::RuntimeClass() const { return &s_cTopologyClass; }
const ClassDesc* Topology::StaticClass() { return &s_cTopologyClass; }

namespace {

// Compares raw bytes, so a value counts as zero only when its representation is all zero bits; -1,
// for example, does not.
template <class T>
bool allZeroBytes(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    return std::all_of(bytes, bytes + sizeof(T), [](unsigned char byte) { return byte == 0; });
}

// Sizes a mesh array, every new element `value`. Memory fresh from the system holds zeros
// already, and is left untouched when zero is the value; otherwise the new elements are
// written in blocks over the worker threads, which then take the page faults of a large
// array between them.
template <class T>
void resizeArray(MeshArray<T>& array, size_t count, const T& value) {
    // Comparing data() before and after the resize tells whether the array moved to new storage.
    // Growth within existing capacity keeps the same pointer, and those bytes may hold old values,
    // so they are filled even when the value is zero.
    const size_t old = array.size();
    const T* before = array.data();
    array.resize(count);  // new elements as the memory holds them
    if (count <= old || (array.data() != before && allZeroBytes(value))) return;
    constexpr size_t kBlock = 65536;
    // Each task fills its own range, at most kBlock elements long, between old and count.
    tbb::parallel_for(tbb::blocked_range<size_t>(old, count, kBlock), [&](const tbb::blocked_range<size_t>& r) {
        std::fill(array.begin() + r.begin(), array.begin() + r.end(), value);
    });
}

}  // namespace

// The three per-vertex arrays are kept the same length: new vertices sit at the origin, with a
// zero packed normal, and are unselected.
void Topology::SetVertexCount(unsigned int count) {
    resizeArray(m_aPositions, count, Vector(0.0f, 0.0f, 0.0f));
    resizeArray(m_aNormals, count, PackedNormal{});
    resizeArray(m_aVertexSelected, count, static_cast<unsigned char>(0));
}

// The index and adjacency arrays hold one entry per corner, so 10 quads give 40 of each. New
// adjacency entries are -1, meaning no neighbour.
void Topology::SetFaceCount(unsigned int count) {
    const size_t corners = static_cast<size_t>(count) * SideCount();
    m_iFaceCount = count;
    resizeArray(m_aIndices, corners, 0u);
    resizeArray(m_aAdjacency, corners, -1);
    resizeArray(m_aFaceSelected, count, static_cast<unsigned char>(0));
}

// A face or side out of range reads as -1, the same as an open side. Otherwise the entry sits at
// face * SideCount + side.
int Topology::QuadAdjacency(unsigned int face, unsigned int side) const {
    if (face >= m_iFaceCount || side >= SideCount()) return -1;
    return m_aAdjacency[static_cast<size_t>(face) * SideCount() + side];
}

// Both face types share the one adjacency array and its bounds checks.
int Topology::TriangleAdjacency(unsigned int face, unsigned int side) const { return QuadAdjacency(face, side); }

// Components are stored scaled by 32767: 32767 reads back as 1.0, and -16384 as about -0.5.
Vector Topology::VertexNormalVector(unsigned int vertex) const {
    const PackedNormal& n = m_aNormals[vertex];
    return Vector(n.x, n.y, n.z) / 32767.0f;
}

// Selecting a face also marks each of its corner vertices that is in range; deselecting changes
// only the face's own flag. A face out of range is ignored.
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

// The argument is unused. Extend skips non-finite positions, and a mesh with no vertices gives the
// empty box.
AxisAlignedBoundingBox Topology::BoundingBox(int) const {
    AxisAlignedBoundingBox box;
    for (const Vector& p : m_aPositions) box.Extend(p);
    return box;
}

// Valid means every index names an existing vertex and every position is finite; an empty mesh
// passes.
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

// Scale, then rotate, then translate, in row-vector order. With scale 2 and position (1, 0, 0),
// the local point (1, 0, 0) goes to (2, 0, 0) and then to (3, 0, 0).
Matrix Transformation::LocalToWorldMatrix() const {
    return Matrix::Scaling(m_vScale) * Matrix::Rotation(m_vRotation) * Matrix::Translation(m_vPosition);
}

// With w = 1 a point is moved by the translation; with w = 0 a direction is turned without it.
Vector Transformation::LocalToWorld(const Vector& p, float w) const { return LocalToWorldMatrix().Transform(p, w); }

// ---------------------------------------------------------------------------------------
// Geometry

ClassDesc Geometry::s_cGeometryClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Geometry"),
                                     QStringLiteral("Geometry"), &Geometry::CreateInstances);

// The geometry creates and owns its transformation, which the destructor deletes.
Geometry::Geometry() : m_pTransformation(new class Transformation) { m_pTransformation->Initialize(); }

Geometry::~Geometry() {
    // The levels belong to the scene and may be gone already: only the transformation is ours.
    delete m_pTransformation;
}

const ClassDesc* Geometry::RuntimeClass() const { return &s_cGeometryClass; }
const ClassDesc* Geometry::StaticClass() { return &s_cGeometryClass; }

// A count of 0 makes one geometry. The scene adopts every instance, and only the first is
// returned; the others are reachable through the scene. With no kernel or no scene, nothing is
// made and null is returned.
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

// The int argument is unused. A null level, or one already listed, changes nothing. The erase
// relies on a level's m_pGeometry listing it, which this method keeps true by setting both sides
// together.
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

// Null clears the active level but keeps the list. A non-null level is added before it becomes
// active, so an active level set here is one of m_aLevels.
void Geometry::SetActiveLevel(SubdivisionLevel* level) {
    if (level) AddLevel(level);
    m_pActiveLevel = level;
}

// Without an active level the box is empty. Otherwise the level's local box is taken through the
// transformation's local-to-world matrix, corner by corner.
AxisAlignedBoundingBox Geometry::WorldBoundingBox() const {
    if (!m_pActiveLevel) return AxisAlignedBoundingBox();
    AxisAlignedBoundingBox box = m_pActiveLevel->BoundingBox();
    box.Transform(m_pTransformation->LocalToWorldMatrix());
    return box;
}

}  // namespace mudbox
