// What lies under a point of the viewport: the view's coordinates of a pixel, the ray
// through it, the nearest face it meets, and the faces inside a dragged rectangle. The
// viewport draws as renderScene does: pixels are square, the view's height runs from -1
// (bottom) to 1 (top), and across in the same units from the middle.
#pragma once

#include <mudbox/mudbox.h>

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <vector>

namespace hostapp {

// The view point of a pixel of a picture of this size: (x, y) with y from -1 to 1 upwards
// and x in the same units from the middle, which is how a view curve's points are given.
QPointF viewPoint(const QPointF& pixel, const QSize& size);
// The pixel position of a view point: the inverse of viewPoint.
QPointF pixelPoint(const QPointF& view, const QSize& size);

struct Ray {
    mudbox::Vector origin, direction;  // direction: unit length
};
// The line of sight through a view point of the camera.
Ray viewRay(const mudbox::Camera& camera, const QPointF& view);

// Where the ray meets the plane through `through` parallel to the camera's view plane: the
// point under the cursor at the depth of `through`. `through` itself when the ray runs along
// that plane.
mudbox::Vector onViewPlane(const mudbox::Camera& camera, const Ray& ray, const mudbox::Vector& through);

struct Hit {
    mudbox::Geometry* geometry = nullptr;
    unsigned int face = 0;
    mudbox::Vector point, normal;  // in world space; normal of the face, unit length
    float distance = 0.0f;         // along the ray
};
// The nearest face of the scene's visible geometries (only `only`, when given) that the
// ray meets; false when it meets none.
bool pick(const mudbox::Scene& scene, const Ray& ray, Hit* hit, const mudbox::Geometry* only = nullptr);

// The faces of the geometry whose centres the camera shows inside the rectangle of view
// coordinates and which face the camera.
std::vector<unsigned int> facesInRect(const mudbox::Geometry& geometry, const mudbox::Camera& camera, const QRectF& view);

}  // namespace hostapp
