// Mesh files: import into the scene and export of one object, as Wavefront OBJ, Stanford PLY
// and STL (meshformats.h reads and writes them).
#pragma once

#include <mudbox/mudbox.h>

#include <QString>

namespace hostapp {

// Reads the mesh file at `path` (OBJ, PLY or STL, by its extension; a leading UTF-8
// byte-order mark is skipped) into a new geometry named `name` (the file's base name when
// empty), added to the scene. OBJ and PLY keep the file's own vertices, in file order, and
// its faces with their own corners: two vertices at one position stay two. STL, which holds
// each triangle's corners apart, has the corners at identical positions made one vertex.
// The mesh is all quads when every face of the file is a quad, all triangles when every
// face is a triangle, otherwise every face is cut into a fan of triangles from its first
// corner. A file that is missing, unreadable, empty, damaged in any way (a coordinate that
// is not a finite number, a corner index out of range or zero, fewer values than it
// declares, ...) or holds no faces is refused: null is returned, `error` names the file and
// the fault (with its line or element where one applies), and the scene is left as it was.
mudbox::Geometry* importMesh(mudbox::Scene& scene, const QString& path, const QString& name = QString(),
                             QString* error = nullptr);

// Writes the world-space mesh of the geometry's active level to `path`, in the format of the
// file's extension: every vertex once in the mesh's order, every face with its own corners.
// OBJ carries the vertex normals (the host's, turned into world space); STL holds triangles,
// each with its own facet normal. False with `error` when the geometry has no mesh, the
// extension names no format or the file cannot be written.
bool exportMesh(const mudbox::Geometry& geometry, const QString& path, QString* error = nullptr);

// File dialog filters: the readable and the writable mesh formats.
QString importFilter();
QString exportFilter();

// The path to export to once a file type was chosen among exportFilter()'s: a path without
// an extension gets the chosen type's; one with an extension is kept as it is.
QString exportPath(const QString& path, const QString& chosenFilter);

}  // namespace hostapp
