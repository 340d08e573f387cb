// A software picture of the scene through its camera.
#pragma once

#include <mudbox/mudbox.h>

#include <QImage>

namespace hostapp {

// Draws the scene's visible geometries through the scene's camera into a width x height
// image: a depth buffer, flat Lambert shading with the light at the camera, each object in
// its own pastel colour kept for its life (objectcolours.h; selected objects a light blue,
// the active one a deep blue; faces seen from behind darker; selected faces orange, never
// dark), the
// scene's curves as lines (closed ones closed), on a plain neutral background. Pixels are
// square: the picture shows the camera's vertical extent, and its horizontal extent follows
// the picture's width over height, so a sphere is round in a picture of any size.
QImage renderScene(const mudbox::Scene& scene, int width, int height);

}  // namespace hostapp
