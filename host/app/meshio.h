// Mesh files through assimp: import into the scene and export of one object.
#pragma once

#include <mudbox/mudbox.h>

#include <QString>

namespace hostapp {

// Reads the mesh file at `path` (OBJ, PLY, STL and the other formats assimp reads) into a new
// geometry named `name` (the file's base name when empty), added to the scene. All meshes of
// the file become one mesh; vertices at identical positions are welded, so a closed surface
// comes out closed. The mesh is all quads when every face of the file is a quad, otherwise
// all triangles. A file that is missing, unreadable, malformed, holds no faces, holds a
// coordinate that is not a finite number or a corner index out of range is refused: null is
// returned, `error` names the file and the fault, and the scene is left as it was.
mudbox::Geometry* importMesh(mudbox::Scene& scene, const QString& path, const QString& name = QString(),
                             QString* error = nullptr);

// Writes the world-space mesh of the geometry's active level to `path`; the format follows
// the file's extension. False with `error` when the geometry has no mesh, the extension names
// no format or the file cannot be written.
bool exportMesh(const mudbox::Geometry& geometry, const QString& path, QString* error = nullptr);

// File dialog filters: the readable and the writable mesh formats.
QString importFilter();
QString exportFilter();

}  // namespace hostapp
