/*
 * Maps pixels to view coordinates and back, turns a view point into a camera ray, and tests that
 * ray against the fan triangles of every visible geometry's active level to find the nearest face.
 * viewPoint feeds viewRay, whose ray then goes to pick or onViewPlane; facesInRect goes the other
 * way, projecting face centres with the camera and comparing them in view units. Both pick and
 * facesInRect work on the world positions worldPositions gives and pass over any corner index
 * beyond them.
 */
#include "picking.h"

#include "primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostapp {

using mudbox::Vector;

QPointF viewPoint(const QPointF& pixel, const QSize& size) {
    // Half the height is the unit, and a zero height counts as one pixel. On 800 by 600, pixel (0,
    // 0) gives (-1.333, 1) and pixel (400, 600) gives (0, -1).
    const double half = 0.5 * std::max(1, size.height());
    return {(pixel.x() - 0.5 * size.width()) / half, 1.0 - pixel.y() / half};
}

QPointF pixelPoint(const QPointF& view, const QSize& size) {
    const double half = 0.5 * std::max(1, size.height());
    return {0.5 * size.width() + view.x() * half, (1.0 - view.y()) * half};
}

Ray viewRay(const mudbox::Camera& camera, const QPointF& view) {
    // ScreenToWorld takes x across -1..1 of the camera's width.
    const float x = static_cast<float>(view.x()) / camera.AspectRatio(), y = static_cast<float>(view.y());
    // Orthographic rays all run along the view axis from the point at screen depth 0; perspective
    // rays start at the eye and pass through the point at depth 1.
    if (camera.IsOrthographic()) return {camera.ScreenToWorld(Vector(x, y, 0.0f)), camera.ViewAxis()};
    return {camera.Position(), (camera.ScreenToWorld(Vector(x, y, 1.0f)) - camera.Position()).Normalized()};
}

Vector onViewPlane(const mudbox::Camera& camera, const Ray& ray, const Vector& through) {
    const Vector view = camera.ViewAxis();
    const float along = ray.direction | view;
    // A direction almost perpendicular to the view axis (`|` is the dot product) never reaches the
    // plane.
    if (std::fabs(along) < 1e-6f) return through;
    // The distance from the origin to the plane along the view axis, divided by the direction's
    // share of that axis, is how far along the ray the plane lies.
    return ray.origin + ray.direction * (((through - ray.origin) | view) / along);
}

namespace {

// The distance along the ray to triangle abc (either side), or a negative number when the
// ray misses it (Moeller and Trumbore).
float rayTriangle(const Ray& ray, const Vector& a, const Vector& b, const Vector& c) {
    const Vector e1 = b - a, e2 = c - a;
    const Vector p = ray.direction & e2;
    const float det = e1 | p;
    // A near-zero determinant means the ray runs in the triangle's plane or the triangle has no
    // area. Its sign is not tested, so back faces are met too.
    if (std::fabs(det) < 1e-12f) return -1.0f;
    const float inv = 1.0f / det;
    const Vector t = ray.origin - a;
    const float u = (t | p) * inv;
    // u and v are the crossing's barycentric coordinates; below 0, or with u above 1 or u + v
    // above 1, it lies off the triangle.
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const Vector q = t & e1;
    const float v = (ray.direction | q) * inv;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    return (e2 | q) * inv;
}

}  // namespace

bool pick(const mudbox::Scene& scene, const Ray& ray, Hit* hit, const mudbox::Geometry* only) {
    float best = std::numeric_limits<float>::infinity();
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i) {
        mudbox::Geometry* g = scene.Geometry(i);
        const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
        if (!mesh || !g->IsVisible() || (only && g != only)) continue;
        const std::vector<Vector> world = worldPositions(*g);
        const unsigned int sides = mesh->SideCount();
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
            // Each face is split into a fan from corner 0: a four-sided face gives triangles (0,
            // 1, 2) and (0, 2, 3).
            for (unsigned int t = 1; t + 1 < sides; ++t) {
                const unsigned int ia = mesh->FaceVertexIndex(f, 0), ib = mesh->FaceVertexIndex(f, t), ic = mesh->FaceVertexIndex(f, t + 1);
                if (ia >= world.size() || ib >= world.size() || ic >= world.size()) continue;
                const float d = rayTriangle(ray, world[ia], world[ib], world[ic]);
                // Only crossings in front of the origin count, and only a nearer one replaces what
                // hit holds; hit is left untouched when nothing is met.
                if (d > 0.0f && d < best) {
                    best = d;
                    hit->geometry = g;
                    hit->face = f;
                    hit->distance = d;
                    hit->point = ray.origin + ray.direction * d;
                    hit->normal = faceNormal(*mesh, world, f);
                }
            }
        }
    }
    // best stays infinite unless some triangle was met.
    return std::isfinite(best);
}

std::vector<unsigned int> facesInRect(const mudbox::Geometry& geometry, const mudbox::Camera& camera, const QRectF& view) {
    std::vector<unsigned int> faces;
    const mudbox::SubdivisionLevel* mesh = geometry.ActiveLevel();
    if (!mesh) return faces;
    const std::vector<Vector> world = worldPositions(geometry);
    const unsigned int sides = mesh->SideCount();
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        Vector centre;
        bool valid = true;
        for (unsigned int c = 0; c < sides && valid; ++c) {
            const unsigned int v = mesh->FaceVertexIndex(f, c);
            valid = v < world.size();
            if (valid) centre += world[v];
        }
        if (!valid) continue;
        centre = centre / static_cast<float>(sides);
        // An orthographic camera looks the same way from everywhere, so the direction to the eye
        // is the reversed view axis for every face.
        const Vector toEye = camera.IsOrthographic() ? -camera.ViewAxis() : camera.Position() - centre;
        if ((faceNormal(*mesh, world, f) | toEye) <= 0.0f) continue;  // turned away
        const Vector s = camera.WorldToScreen(centre);
        if (!camera.IsOrthographic() && s.z <= 0.0f) continue;  // behind the eye
        // Multiplying by the aspect ratio undoes viewRay's division, bringing screen x back into
        // view units.
        if (view.contains(QPointF(s.x * camera.AspectRatio(), s.y))) faces.push_back(f);
    }
    return faces;
}

}  // namespace hostapp
