// Checks on the meshes the tools leave behind: what they enclose, whether they are closed
// and consistently wound, and whether every position is a number. Where a mesh stands in
// the world comes from hostapp::worldPositions, and adjacency-based closedness from
// hostapp::isClosed (primitives.h).
#pragma once

#include <mudbox/mudbox.h>

#include <utility>
#include <vector>

// The signed volume the faces enclose with their corners at positions[vertex index]:
// positive when the faces run counter-clockwise seen from outside (quads split along their
// first diagonal).
double signedVolume(const mudbox::Topology& mesh, const std::vector<mudbox::Vector>& positions);
// The same, with the mesh's own vertex positions.
double signedVolume(const mudbox::Mesh& mesh);
// The same, over the geometry's active level placed in the world.
double worldSignedVolume(const mudbox::Geometry& geometry);

// Every directed edge of the mesh occurs once and has its reverse: the surface is closed
// and all its faces are wound the same way. A side between two equal corners (a quad
// holding a triangle repeats one) is no edge.
bool isClosedAndConsistent(const mudbox::Mesh& mesh);

// Every vertex position is a finite number.
bool allFinite(const mudbox::Mesh& mesh);

// The pairs of faces (lower index first) that share no vertex and yet cut through each
// other, each quad split along its first diagonal: empty for a surface that does not
// intersect itself. Faces that only touch, or lie in one plane, do not count.
std::vector<std::pair<unsigned int, unsigned int>> crossingFaces(const mudbox::Mesh& mesh);
