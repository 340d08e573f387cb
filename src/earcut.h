// Polygon triangulation by ear clipping, with earcut's contract.
//
// Quorvex turns hand-drawn outlines into meshes with this. The input is
// whatever a user's stroke produced, so the triangulator has to cope with
// either winding, collinear runs, repeated points, an explicit closing point
// and outlines that cross themselves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mapbox {

using Point = std::array<double, 2>;  // {x, y}
using Ring = std::vector<Point>;      // open or explicitly closed loop
using Polygon = std::vector<Ring>;    // ring 0 is the outline

// Triangulates ring 0 of `polygon` and returns a flat list of indices into
// that ring, three per triangle.
//
// Only the outline is used: any further rings (holes) are ignored by this
// unit, so a polygon with holes comes out as its filled outline.
//
// Winding of the output: for a simple ring, every triangle is
// counter-clockwise in a y-up frame, i.e. its signed area
// (x1-x0)*(y2-y0) - (y1-y0)*(x2-x0) is positive, whatever the winding of the
// input ring. (In a y-down screen frame the same triangles appear
// clockwise.) A ring that crosses itself may also give clockwise triangles.
//
// Guarantees:
//  * Simple outlines, including ones with collinear runs, repeated points or
//    a closing point equal to the first, are covered exactly: the triangles
//    do not overlap and their areas add up to the outline's area. Collinear
//    and repeated points may be left out of the triangles, and a point that
//    clipping leaves on a straight line may be dropped after serving as a
//    corner, so it can lie inside another triangle's edge: the triangles need
//    not meet edge to edge.
//  * Self-intersecting outlines (figure eight, bow-tie) produce a best-effort
//    result that may overlap or leave gaps, but the call always returns, and
//    every index is within ring 0. The effort spent untangling is bounded in
//    proportion to the outline's size, so a badly tangled scribble may be
//    left partly untriangulated rather than take long.
//  * The result is empty when ring 0 has fewer than three distinct points,
//    when all its points are collinear, or when any coordinate is NaN or
//    infinite.
//
// Cost: rings above 80 points keep a z-order index, so an ear test looks only
// at the vertices inside the ear's bounding box, and each cut drops the
// vertices it leaves on a straight line, so teeth side by side (combs,
// zigzags) are clipped one after another in close to linear time. That
// bounds each test, not the whole: where the ring leaves long thin ears whose
// boxes hold much of it (random star-shaped rings) the time grows about
// quadratically with the ring's size, and smooth outlines too grow faster
// than linearly. bench/bench_earcut.cpp times five kinds of outline of 1k,
// 10k and 100k points.
//
// Only N = uint32_t is instantiated (in earcut.cpp).
template <typename N = uint32_t>
std::vector<N> earcut(const Polygon& polygon);

extern template std::vector<uint32_t> earcut<uint32_t>(const Polygon& polygon);

}  // namespace mapbox
