// The mesh file formats of the host program, each read and written by our own strict code
// (objformat.cpp, plyformat.cpp, stlformat.cpp), so that a file keeps exactly the vertices
// and faces it holds: nothing is joined, dropped or reordered on the way in or out.
#pragma once

#include <mudbox/math.h>

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace hostapp {

// What a mesh file holds: the vertices in file order and the faces as lists of corner
// indices (0-based) into them.
struct MeshFileData {
    std::vector<mudbox::Vector> positions;
    // Vertex normals (one per position) that a format may carry on export; empty for none.
    std::vector<mudbox::Vector> normals;
    std::vector<unsigned int> corners;  // every face's corners, face after face
    std::vector<size_t> faceStarts;     // where each face's corners start, then the end

    size_t faceCount() const { return faceStarts.empty() ? 0 : faceStarts.size() - 1; }
    size_t cornerCount(size_t face) const { return faceStarts[face + 1] - faceStarts[face]; }
    const unsigned int* face(size_t face) const { return corners.data() + faceStarts[face]; }
    void addFace(const unsigned int* first, size_t count) {
        if (faceStarts.empty()) faceStarts.push_back(0);
        corners.insert(corners.end(), first, first + count);
        faceStarts.push_back(corners.size());
    }
};

// Readers: true with `data` filled, or false with `fault` naming what is wrong and where
// (the line or the element), as a sentence. Every reader refuses a coordinate that is not a
// finite number, a face with fewer than three corners or a corner that names no vertex.
// Holding no faces at all is for the caller to refuse.
//
// Wavefront OBJ: "v" (x y z, optionally w or a colour), "f" with 1-based or negative
// (relative) indices, texture and normal references checked and not kept; groups, objects,
// materials, smoothing, texture coordinates, normals, lines, points and free-form geometry
// are passed over. Anything else is refused. A line ending in a backslash goes on in the next.
bool readObj(std::string_view bytes, MeshFileData* data, QString* fault);
// Stanford PLY, text or binary (either byte order): the "vertex" element's x, y, z and the
// "face" element's vertex_indices (or vertex_index) list; other properties and elements are
// read past.
bool readPly(std::string_view bytes, MeshFileData* data, QString* fault);
// STL: text when it starts with "solid" (after white space, in any case) and reads as text,
// otherwise binary, read by its triangle count. Its triangles, with corners at
// bit-identical positions (-0 and 0 alike) made one vertex, since STL has no shared vertices.
bool readStl(std::string_view bytes, MeshFileData* data, QString* fault);

// Writers: the file's bytes. Every vertex once in order, every face with its own corners.
// OBJ carries the vertex normals when `data.normals` has them; text PLY holds positions and
// faces; text STL holds triangles (quads and larger faces split from their first corner),
// each with its own facet normal.
std::string writeObj(const MeshFileData& data, const QString& name);
std::string writePly(const MeshFileData& data, const QString& name);
std::string writeStl(const MeshFileData& data, const QString& name);

}  // namespace hostapp
