// Meshes, transformations and geometries (scene objects).
#pragma once

#include <mudbox/math.h>
#include <mudbox/node.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace mudbox {

// A vertex normal as the host keeps it: three signed 16-bit integers, the unit normal's
// components scaled by 32767.
struct PackedNormal {
    int16_t x = 0, y = 0, z = 0;
};

// The allocator of a mesh's arrays. Fresh memory comes zeroed from the system (calloc)
// and a new element made without a value is left as the memory holds it, so that sizing
// a large mesh does not write its arrays on the calling thread: their pages are first
// touched where the arrays are first written, side by side on the worker threads. The
// element types are ones whose value-initialised value is all zero bytes.
template <class T>
struct MeshArrayAllocator {
    using value_type = T;
    MeshArrayAllocator() = default;
    template <class U>
    MeshArrayAllocator(const MeshArrayAllocator<U>&) {}
    T* allocate(size_t count) {
        if (void* memory = std::calloc(count, sizeof(T))) return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, size_t) { std::free(memory); }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const MeshArrayAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const MeshArrayAllocator<U>&) const { return false; }
};
template <class T>
using MeshArray = std::vector<T, MeshArrayAllocator<T>>;

// Faces and vertices of a mesh. A mesh is all quads (type 1) or all triangles (type 0).
class Topology : public Node {
public:
    enum FaceType { typeTriangular = 0, typeQuadric = 1 };

    ~Topology() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cTopologyClass;

    FaceType Type() const { return m_eType; }
    unsigned int SideCount() const { return m_eType == typeQuadric ? 4u : 3u; }
    unsigned int VertexCount() const { return static_cast<unsigned int>(m_aPositions.size()); }
    unsigned int FaceCount() const { return m_iFaceCount; }

    // Sizes the arrays. Existing entries are kept, new ones are zero. Adjacency, normals
    // and selection are sized along; they are valid again after the finishing calls.
    void SetVertexCount(unsigned int count);
    void SetFaceCount(unsigned int count);

    // Positions and corner indices, writable in place once the counts are set.
    Vector& VertexPosition(unsigned int vertex) { return m_aPositions[vertex]; }
    const Vector& VertexPosition(unsigned int vertex) const { return m_aPositions[vertex]; }
    unsigned int& FaceVertexIndex(unsigned int face, unsigned int corner) {
        return m_aIndices[face * SideCount() + corner];
    }
    unsigned int FaceVertexIndex(unsigned int face, unsigned int corner) const {
        return m_aIndices[face * SideCount() + corner];
    }
    // The whole arrays: VertexCount() positions, FaceCount() * SideCount() corner indices.
    Vector* PositionArray() { return m_aPositions.data(); }
    const Vector* PositionArray() const { return m_aPositions.data(); }
    unsigned int* IndexArray() { return m_aIndices.data(); }
    const unsigned int* IndexArray() const { return m_aIndices.data(); }

    // Finds the neighbour across every side: a side from a to b meets the first face, in
    // face order, other than its own, that holds the side from b to a; whether a side is
    // open depends neither on the order of the faces nor on where a face's corners start.
    // A side without such a partner (an open border, a neighbour wound the other way, a
    // side with both corners equal) stays open, and so does every side of a face with a
    // corner out of range, which is nobody's neighbour. Linear time whatever the valence;
    // large meshes are shared out over the worker threads, with the same result.
    // The arguments are accepted for the host's interface and change nothing here.
    void RecalculateAdjacency(bool faces = true, bool vertices = true);
    // The face across side `side` of `face`, or -1 for an open side (or before the
    // adjacency was calculated).
    int QuadAdjacency(unsigned int face, unsigned int side) const;
    int TriangleAdjacency(unsigned int face, unsigned int side) const;

    // Area-weighted unit vertex normals of the faces around each vertex, packed into
    // 16-bit integers; a vertex without faces (or with a degenerate fan) gets (0, 0, 0).
    // Each vertex sums its faces in face order, so the result is the same to the last bit
    // however many worker threads share the work.
    void RecalculateNormals(int flags = 0);
    const PackedNormal& VertexNormal(unsigned int vertex) const { return m_aNormals[vertex]; }
    // The normal unpacked to floats (each component / 32767).
    Vector VertexNormalVector(unsigned int vertex) const;

    // Selection flags. Selecting a face also flags its corner vertices, as the host's
    // face selection does; deselecting a face leaves the vertex flags alone.
    bool IsFaceSelected(unsigned int face) const { return m_aFaceSelected[face] != 0; }
    void SetFaceSelected(unsigned int face, bool selected = true);
    bool IsVertexSelected(unsigned int vertex) const { return m_aVertexSelected[vertex] != 0; }
    void SetVertexSelected(unsigned int vertex, bool selected = true);
    unsigned int SelectedFaceCount() const;
    void ClearSelection();

    // The box of the positions in the mesh's own coordinates; the argument is accepted
    // for the host's interface.
    AxisAlignedBoundingBox BoundingBox(int flags = 0) const;

    // True when every corner index is below the vertex count and every position is finite.
    bool IsValid() const;

protected:
    explicit Topology(FaceType type);

private:
    FaceType m_eType;
    unsigned int m_iFaceCount = 0;
    MeshArray<Vector> m_aPositions;
    MeshArray<unsigned int> m_aIndices;
    MeshArray<int> m_aAdjacency;  // SideCount() per face
    MeshArray<PackedNormal> m_aNormals;
    MeshArray<unsigned char> m_aFaceSelected;
    MeshArray<unsigned char> m_aVertexSelected;
};

class Mesh : public Topology {
public:
    ~Mesh() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cMeshClass;

protected:
    explicit Mesh(FaceType type) : Topology(type) {}
};

// One level of a geometry. Every mesh the scene creates is one, so a finished mesh can
// be handed to Geometry::AddLevel.
class SubdivisionLevel : public Mesh {
public:
    explicit SubdivisionLevel(FaceType type) : Mesh(type) {}
    ~SubdivisionLevel() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cSubdivisionLevelClass;

    class Geometry* Geometry() const { return m_pGeometry; }

private:
    friend class Geometry;
    class Geometry* m_pGeometry = nullptr;
};

// Position, rotation (degrees about X, then Y, then Z), scale and pivot of a geometry.
// The local-to-world matrix is scale, then rotation, then translation by the position.
// The pivot is only recorded (it is where the host's manipulators sit): setting it
// moves nothing.
class Transformation : public Node {
public:
    Transformation();
    ~Transformation() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cTransformationClass;

    Vector Position() const { return m_vPosition; }
    void SetPosition(const Vector& p) { m_vPosition = p; }
    Vector Rotation() const { return m_vRotation; }
    void SetRotation(const Vector& degrees) { m_vRotation = degrees; }
    Vector Scale() const { return m_vScale; }
    void SetScale(const Vector& s) { m_vScale = s; }
    Vector Pivot() const { return m_vPivot; }
    void SetPivot(const Vector& p) { m_vPivot = p; }

    // Acts on row vectors: world = x*row0 + y*row1 + z*row2 + row3.
    Matrix LocalToWorldMatrix() const;
    Matrix WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    // The point (w = 1) or direction (w = 0) in world space.
    Vector LocalToWorld(const Vector& p, float w = 1.0f) const;

private:
    Vector m_vPosition, m_vRotation, m_vScale{1.0f, 1.0f, 1.0f}, m_vPivot;
};

// An object of the scene: named, with a transformation and mesh levels.
class Geometry : public Node {
public:
    Geometry();
    ~Geometry() override;
    const ClassDesc* RuntimeClass() const override;
    static const ClassDesc* StaticClass();
    static ClassDesc s_cGeometryClass;

    // count new empty geometries (one for 0); the first is returned. The scene keeps them
    // until the host shuts down, in the scene or not.
    static Node* CreateInstances(unsigned int count = 1);

    SubdivisionLevel* ActiveLevel() const { return m_pActiveLevel; }
    unsigned int LevelCount() const { return static_cast<unsigned int>(m_aLevels.size()); }
    SubdivisionLevel* Level(unsigned int i) const { return m_aLevels[i]; }
    // Makes the level part of the geometry (the scene keeps owning the mesh).
    void AddLevel(SubdivisionLevel* level, int flags = 0);
    void SetActiveLevel(SubdivisionLevel* level);

    class Transformation* Transformation() const { return m_pTransformation; }

    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }

    // The box of the active level in world space (empty without a level).
    AxisAlignedBoundingBox WorldBoundingBox() const;

private:
    std::vector<SubdivisionLevel*> m_aLevels;
    SubdivisionLevel* m_pActiveLevel = nullptr;
    class Transformation* m_pTransformation;
    bool m_bVisible = true;
    bool m_bLocked = false;
};

}  // namespace mudbox
