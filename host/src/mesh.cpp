// Meshes, transformations and geometries.
#include <mudbox/kernel.h>
#include <mudbox/mesh.h>
#include <mudbox/scene.h>

#include <algorithm>
#include <cmath>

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

}  // namespace

void Topology::RecalculateAdjacency(bool, bool) {
    const unsigned int sides = SideCount();
    const unsigned int vertexCount = VertexCount();
    std::fill(m_aAdjacency.begin(), m_aAdjacency.end(), -1);

    // Every directed side a -> b, grouped by its start vertex a (counting sort), each
    // group in face order. A side's partner is then found in the short group of its end
    // vertex: linear time, and much kinder to the cache than hashing every edge.
    const auto usable = [&](unsigned int f) {
        return faceInRange(&m_aIndices[static_cast<size_t>(f) * sides], sides, vertexCount);
    };
    std::vector<unsigned int> groupStart(static_cast<size_t>(vertexCount) + 1, 0);
    for (unsigned int f = 0; f < m_iFaceCount; ++f) {
        if (!usable(f)) continue;
        const unsigned int* corners = &m_aIndices[static_cast<size_t>(f) * sides];
        for (unsigned int s = 0; s < sides; ++s)
            if (corners[s] != corners[(s + 1) % sides]) ++groupStart[corners[s] + 1];
    }
    for (unsigned int v = 0; v < vertexCount; ++v) groupStart[v + 1] += groupStart[v];

    struct OutgoingSide {
        unsigned int end;
        int face;
    };
    std::vector<OutgoingSide> outgoing(groupStart[vertexCount]);
    std::vector<unsigned int> next(groupStart.begin(), groupStart.end() - 1);
    for (unsigned int f = 0; f < m_iFaceCount; ++f) {
        if (!usable(f)) continue;
        const unsigned int* corners = &m_aIndices[static_cast<size_t>(f) * sides];
        for (unsigned int s = 0; s < sides; ++s) {
            const unsigned int a = corners[s], b = corners[(s + 1) % sides];
            if (a != b) outgoing[next[a]++] = {b, static_cast<int>(f)};
        }
    }

    // Side a -> b meets the first face, in face order, that runs b -> a.
    for (unsigned int f = 0; f < m_iFaceCount; ++f) {
        if (!usable(f)) continue;
        const size_t first = static_cast<size_t>(f) * sides;
        const unsigned int* corners = &m_aIndices[first];
        for (unsigned int s = 0; s < sides; ++s) {
            const unsigned int a = corners[s], b = corners[(s + 1) % sides];
            if (a == b) continue;
            for (unsigned int k = groupStart[b]; k < groupStart[b + 1]; ++k) {
                if (outgoing[k].end != a) continue;
                // A face folded onto itself (a repeated corner) is no neighbour of its own.
                if (outgoing[k].face != static_cast<int>(f)) m_aAdjacency[first + s] = outgoing[k].face;
                break;
            }
        }
    }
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
    std::vector<Vector> sums(vertexCount);
    for (unsigned int f = 0; f < m_iFaceCount; ++f) {
        const unsigned int* c = &m_aIndices[static_cast<size_t>(f) * sides];
        if (!faceInRange(c, sides, vertexCount)) continue;
        // Twice the area, along the face's normal (the diagonals' cross product for a quad).
        const Vector n = sides == 4
                             ? (m_aPositions[c[2]] - m_aPositions[c[0]]) & (m_aPositions[c[3]] - m_aPositions[c[1]])
                             : (m_aPositions[c[1]] - m_aPositions[c[0]]) & (m_aPositions[c[2]] - m_aPositions[c[0]]);
        if (!n.IsFinite()) continue;
        for (unsigned int k = 0; k < sides; ++k) sums[c[k]] += n;
    }
    for (unsigned int v = 0; v < vertexCount; ++v) {
        const Vector n = sums[v].Normalized();
        m_aNormals[v] = PackedNormal{packComponent(n.x), packComponent(n.y), packComponent(n.z)};
    }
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
