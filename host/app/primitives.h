// Primitive meshes and scene objects of the stand-in host.
//
// Every primitive is centred on the origin. The closed ones (cube, sphere, torus) are wound
// outward: seen from outside, each face's corners run counter-clockwise. The grid is an open
// square in the XZ plane facing +Y. A mesh is all quads or all triangles.
#pragma once

#include <mudbox/mudbox.h>

#include <QString>

#include <vector>

namespace hostapp {

// A new mesh built with the host's sequence: CreateMesh, SetVertexCount, SetFaceCount,
// positions and corner indices written, RecalculateAdjacency(true, true),
// RecalculateNormals(0). `corners` holds SideCount() indices per face.
mudbox::Mesh* createMesh(mudbox::Scene& scene, mudbox::Topology::FaceType type,
                         const std::vector<mudbox::Vector>& positions,
                         const std::vector<unsigned int>& corners);

// A cube of edge length `size`: 6 quads, or 12 triangles.
mudbox::Mesh* createCube(mudbox::Scene& scene, float size, bool quads);
// A sphere with `segments` divisions around its equator. Quads: a subdivided cube projected
// onto the sphere (each cube face cut into ceil(segments / 4) squared quads). Triangles: a
// UV sphere with one vertex per pole and segments / 2 bands.
mudbox::Mesh* createSphere(mudbox::Scene& scene, float radius, int segments, bool quads);
// A torus around the Y axis: `radius` from the centre to the tube's centre line, `tube` the
// tube's radius, `segments` divisions around the ring and segments / 2 around the tube.
mudbox::Mesh* createTorus(mudbox::Scene& scene, float radius, float tube, int segments, bool quads);
// An open square of edge `size` in the XZ plane facing +Y, `divisions` quads along each side
// (each quad split in two for triangles).
mudbox::Mesh* createGrid(mudbox::Scene& scene, float size, int divisions, bool quads);

// A primitive as scenarios and the Create menu make it, with their defaults.
struct Primitive {
    enum Kind { Cube, Sphere, Torus, Grid };
    Kind kind = Cube;
    float size = 10.0f;    // cube edge, grid side
    float radius = 5.0f;   // sphere; torus from its centre to the tube's centre line
    float tube = 1.5f;     // torus
    int segments = 0;      // sphere and torus; 0: 16 for a sphere, 24 for a torus
    int divisions = 4;     // grid
    bool quads = true;

    // "Cube", "Sphere", "Torus", "Grid".
    static QString kindName(Kind kind);
};
mudbox::Mesh* createPrimitive(mudbox::Scene& scene, const Primitive& primitive);

// A new geometry (Geometry::CreateInstances) named `name`, holding `mesh` as its added and
// active level, appended to the scene. Null when the mesh is not one of the scene's levels.
mudbox::Geometry* addObject(mudbox::Scene& scene, const QString& name, mudbox::Mesh* mesh);

// True when every side of every face has a neighbour (after RecalculateAdjacency); a side
// between two equal corners, as a quad holding a triangle has one, is no side.
bool isClosed(const mudbox::Topology& mesh);
// The positions of the geometry's active level in world space (empty without a level).
std::vector<mudbox::Vector> worldPositions(const mudbox::Geometry& geometry);
// The unit normal of a face whose corners are at positions[corner index]: for a quad, across
// its diagonals, so both of its triangles agree; zero for a degenerate face.
mudbox::Vector faceNormal(const mudbox::Topology& mesh, const std::vector<mudbox::Vector>& positions, unsigned int face);
// The geometry of that name in the scene, or null.
mudbox::Geometry* findGeometry(const mudbox::Scene& scene, const QString& name);

}  // namespace hostapp
