#include "meshextract.h"

#include "extractedgeo.h"
#include "meshutils.h"
#include "sceneoperation.h"
#include "toolwindow.h"
#include "ui_MeshExtractForm.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using mudbox::Vector;

MeshExtract* MeshExtract::sMeshExtract = nullptr;

void showMeshExtract() { showWindow(MeshExtract::sMeshExtract); }

MeshExtract::MeshExtract(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags), ui(new Ui_MeshExtractForm) {
    buildToolWindow(this, ui, 18);
    connect(ui->btn_extract, &QAbstractButton::clicked, this, &MeshExtract::extractMesh);
}

MeshExtract::~MeshExtract() {
    sMeshExtract = nullptr;
    delete ui;
}

void MeshExtract::extractMesh() {
    const float thickness = static_cast<float>(ui->dspin_thickness->value());
    mudbox::Mesh* surface = duplicateSelectedFaces();
    if (!surface) return;
    // The copy stays with the host as it was made: the shell is a mesh of its own.
    mudbox::Mesh* shell = thickenMesh(surface, thickness);
    mudbox::Geometry* geometry = placeInNewGeometry(shell, QStringLiteral("ExtractedMesh"));
    ExtractedGeo operation;
    operation.addToScene(geometry);
}

namespace {

// A set of directed edges (start, end) of one mesh, in a flat hash table sized once for
// the edges it will hold.
class DirectedEdgeSet {
public:
    explicit DirectedEdgeSet(size_t count) {
        size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        m_mask = capacity - 1;
        m_keys.assign(capacity, kEmpty);
    }

    void insert(unsigned int start, unsigned int end) {
        const uint64_t key = keyOf(start, end);
        size_t slot = slotOf(key);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == key) return;
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = key;
    }

    bool contains(unsigned int start, unsigned int end) const {
        const uint64_t key = keyOf(start, end);
        for (size_t slot = slotOf(key);; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key) return true;
            if (m_keys[slot] == kEmpty) return false;
        }
    }

private:
    // No mesh holds the vertex index 0xffffffff, so no edge has this key.
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    static uint64_t keyOf(unsigned int start, unsigned int end) { return (uint64_t(start) << 32) | end; }
    size_t slotOf(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask; }

    size_t m_mask;
    std::vector<uint64_t> m_keys;
};

// The distinct vertices among the face's corners, in the order they first appear; returns
// their number.
unsigned int distinctCorners(const unsigned int* corners, unsigned int sides, unsigned int* distinct) {
    unsigned int count = 0;
    for (unsigned int c = 0; c < sides; ++c)
        if (std::find(distinct, distinct + count, corners[c]) == distinct + count) distinct[count++] = corners[c];
    return count;
}

// Whether the face encloses an area, its corners as they stand: the cross product of its
// diagonals for a quad, of two sides for a triangle, is not zero. The products are taken in
// double precision, where a face with area gives zero only if that area is far below what
// float coordinates can show. A face that goes out along a slit and back (a, b, a, c), or
// lies on one line, has none; a triangle held as a quad has its own. A corner that is not a
// finite number counts as area, so that its face is kept and refused as invalid.
bool hasArea(const Vector* corners, unsigned int sides) {
    for (unsigned int c = 0; c < sides; ++c)
        if (!corners[c].IsFinite()) return true;
    const auto difference = [](const Vector& to, const Vector& from) {
        return std::array<double, 3>{double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z};
    };
    const std::array<double, 3> u = sides == 4 ? difference(corners[2], corners[0]) : difference(corners[1], corners[0]);
    const std::array<double, 3> v = sides == 4 ? difference(corners[3], corners[1]) : difference(corners[2], corners[0]);
    return !(u[1] * v[2] - u[2] * v[1] == 0.0 && u[2] * v[0] - u[0] * v[2] == 0.0 && u[0] * v[1] - u[1] * v[0] == 0.0);
}

// Which sides of which faces lie on an open border, one flag per side in face order.
// Quads follow the host's adjacency (a side between two equal corners, as a quad holding a
// triangle has, is no border); a triangle's edge from p to q is open when no face of the
// mesh, this one included, runs from q to p.
std::vector<unsigned char> openSides(const mudbox::Mesh& mesh) {
    const unsigned int faceCount = mesh.FaceCount();
    const unsigned int sides = cornersPerFace(mesh);
    std::vector<unsigned char> open(size_t(faceCount) * sides, 0);
    if (isQuadMesh(mesh)) {
        for (unsigned int f = 0; f < faceCount; ++f)
            for (unsigned int s = 0; s < 4; ++s) open[size_t(f) * 4 + s] = isOpenSide(mesh, f, s);
        return open;
    }
    DirectedEdgeSet edges(open.size());
    for (unsigned int f = 0; f < faceCount; ++f)
        for (unsigned int s = 0; s < 3; ++s) edges.insert(mesh.FaceVertexIndex(f, s), mesh.FaceVertexIndex(f, (s + 1) % 3));
    for (unsigned int f = 0; f < faceCount; ++f)
        for (unsigned int s = 0; s < 3; ++s)
            open[size_t(f) * 3 + s] = !edges.contains(mesh.FaceVertexIndex(f, (s + 1) % 3), mesh.FaceVertexIndex(f, s));
    return open;
}

}  // namespace

mudbox::Mesh* MeshExtract::duplicateSelectedFaces() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    const int geometryCount = static_cast<int>(scene->GeometryCount());
    if (geometryCount <= 0) {
        showError(QStringLiteral("There are no objects in the scene."));
        return nullptr;
    }

    // The geometries whose current level holds selected faces, by ascending scene index.
    std::vector<const mudbox::Geometry*> sources;
    bool quadsSeen = false, trianglesSeen = false;
    for (int i = 0; i < geometryCount; ++i) {
        const mudbox::Geometry* geometry = scene->Geometry(static_cast<unsigned int>(i));
        const mudbox::Mesh* level = geometry->ActiveLevel();
        if (!level || level->SelectedFaceCount() == 0) continue;
        sources.push_back(geometry);
        (isQuadMesh(*level) ? quadsSeen : trianglesSeen) = true;
    }
    if (sources.empty()) {
        showError(QStringLiteral("Please select some faces to extract."));
        return nullptr;
    }
    if (quadsSeen && trianglesSeen) {
        showError(QStringLiteral("Selection must be all quads or all triangles."));
        return nullptr;
    }
    const mudbox::Topology::FaceType type = quadsSeen ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular;
    const unsigned int sides = quadsSeen ? 4u : 3u;

    // Vertex pass: the flagged vertices of each source in turn, by ascending index, are
    // numbered in the order taken, each with its world position. newIndex holds each source
    // vertex's number, -1 while it is not taken.
    std::vector<Vector> positions;
    std::vector<std::vector<int>> newIndex(sources.size());
    const auto worldPosition = [&sources](unsigned int s, unsigned int vertex) {
        const mudbox::Geometry* geometry = sources[s];
        return geometry->Transformation()->LocalToWorld(geometry->ActiveLevel()->VertexPosition(vertex), 1.0f);
    };
    for (unsigned int s = 0; s < sources.size(); ++s) {
        const mudbox::Mesh& level = *sources[s]->ActiveLevel();
        const unsigned int vertexCount = level.VertexCount();
        newIndex[s].assign(vertexCount, -1);
        for (unsigned int k = 0; k < vertexCount; ++k) {
            if (!level.IsVertexSelected(k)) continue;
            newIndex[s][k] = static_cast<int>(positions.size());
            positions.push_back(worldPosition(s, k));
        }
    }

    // Face pass: the selected faces of each source in turn, their corners renumbered, the
    // winding kept. A face without area is left out. A face with area of three distinct
    // corners in a quad mesh is a triangle held as a quad, written in the order its corners
    // first appear with the last one repeated, so that its only side without length is the
    // last but one. A corner whose vertex carries no selection flag takes that vertex as
    // well, after all flagged ones, so that the copy refers only to vertices it holds.
    std::vector<unsigned int> corners;
    bool valid = true;
    for (unsigned int s = 0; s < sources.size() && valid; ++s) {
        const mudbox::Mesh& level = *sources[s]->ActiveLevel();
        const unsigned int faceCount = level.FaceCount();
        const unsigned int vertexCount = level.VertexCount();
        for (unsigned int f = 0; f < faceCount && valid; ++f) {
            if (!level.IsFaceSelected(f)) continue;
            unsigned int face[4];
            for (unsigned int c = 0; c < sides; ++c) {
                face[c] = level.FaceVertexIndex(f, c);
                valid = valid && face[c] < vertexCount;
            }
            if (!valid) continue;
            Vector points[4];
            for (unsigned int c = 0; c < sides; ++c) {
                const int index = newIndex[s][face[c]];
                points[c] = index < 0 ? worldPosition(s, face[c]) : positions[static_cast<size_t>(index)];
            }
            if (!hasArea(points, sides)) continue;
            unsigned int distinct[4];
            const unsigned int count = distinctCorners(face, sides, distinct);
            for (unsigned int c = 0; c < sides; ++c) {
                const unsigned int vertex = distinct[std::min(c, count - 1)];
                int& index = newIndex[s][vertex];
                if (index < 0) {
                    index = static_cast<int>(positions.size());
                    positions.push_back(worldPosition(s, vertex));
                }
                corners.push_back(static_cast<unsigned int>(index));
            }
        }
    }
    if (valid && corners.empty()) {
        showError(QStringLiteral("Please select some faces to extract."));
        return nullptr;
    }
    for (const Vector& position : positions) valid = valid && position.IsFinite();
    if (!valid) {
        showError(QStringLiteral("The selected faces have invalid vertices."));
        return nullptr;
    }

    const unsigned int faceCount = static_cast<unsigned int>(corners.size() / sides);
    mudbox::Mesh* mesh = createMesh(type, static_cast<unsigned int>(positions.size()), faceCount);
    for (unsigned int i = 0; i < positions.size(); ++i) mesh->VertexPosition(i) = positions[i];
    for (unsigned int f = 0; f < faceCount; ++f)
        for (unsigned int c = 0; c < sides; ++c) mesh->FaceVertexIndex(f, c) = corners[size_t(f) * sides + c];
    finishMesh(mesh);
    return mesh;
}

mudbox::Mesh* MeshExtract::thickenMesh(mudbox::Mesh* mesh, float thickness) {
    const mudbox::Mesh& input = *mesh;
    const unsigned int vertexCount = input.VertexCount();
    const unsigned int faceCount = input.FaceCount();
    const unsigned int sides = cornersPerFace(input);
    const bool quads = isQuadMesh(input);

    const std::vector<unsigned char> open = openSides(input);
    size_t openCount = 0;
    for (unsigned char o : open) openCount += o;
    // A quad wall closes one open side; a side of a triangle takes two triangles.
    const size_t wallCount = quads ? openCount : 2 * openCount;

    mudbox::Mesh* shell = createMesh(input.Type(), 2 * vertexCount, static_cast<unsigned int>(2 * size_t(faceCount) + wallCount));

    // The offset copy, moved along the decoded 16-bit normals, then the base copy in place.
    const float unpack = 3.0518509e-05f;
    for (unsigned int i = 0; i < vertexCount; ++i) {
        const Vector& p = input.VertexPosition(i);
        const mudbox::PackedNormal& n = input.VertexNormal(i);
        shell->VertexPosition(i) = Vector(p.x + (static_cast<float>(n.x) * unpack) * thickness,
                                          p.y + (static_cast<float>(n.y) * unpack) * thickness,
                                          p.z + (static_cast<float>(n.z) * unpack) * thickness);
        shell->VertexPosition(vertexCount + i) = p;
    }

    // The offset faces as they are, then the base faces reversed with their first corner kept.
    const unsigned int base = vertexCount;
    for (unsigned int f = 0; f < faceCount; ++f) {
        shell->FaceVertexIndex(f, 0) = input.FaceVertexIndex(f, 0);
        shell->FaceVertexIndex(faceCount + f, 0) = base + input.FaceVertexIndex(f, 0);
        for (unsigned int c = 1; c < sides; ++c) {
            shell->FaceVertexIndex(f, c) = input.FaceVertexIndex(f, c);
            shell->FaceVertexIndex(faceCount + f, c) = base + input.FaceVertexIndex(f, sides - c);
        }
    }

    // The walls along every open side, face by face and side by side. Each runs along its
    // side against the face's direction and along the base copy against the reversed base
    // face, so the shell is wound consistently.
    unsigned int next = 2 * faceCount;
    for (unsigned int f = 0; f < faceCount; ++f) {
        for (unsigned int s = 0; s < sides; ++s) {
            if (!open[size_t(f) * sides + s]) continue;
            const unsigned int p = input.FaceVertexIndex(f, s);
            const unsigned int q = input.FaceVertexIndex(f, (s + 1) % sides);
            if (quads) {
                const unsigned int wall[4] = {q, p, base + p, base + q};
                for (unsigned int c = 0; c < 4; ++c) shell->FaceVertexIndex(next, c) = wall[c];
                ++next;
            } else {
                const unsigned int walls[2][3] = {{q, p, base + q}, {p, base + p, base + q}};
                for (const auto& wall : walls) {
                    for (unsigned int c = 0; c < 3; ++c) shell->FaceVertexIndex(next, c) = wall[c];
                    ++next;
                }
            }
        }
    }

    finishMesh(shell);
    return shell;
}
