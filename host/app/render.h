// A software picture of the scene through its camera.
#pragma once

#include <mudbox/mudbox.h>

#include <QImage>

namespace hostapp {

// Draws the scene's visible geometries through the scene's camera into a width x height
// image: a depth buffer, flat Lambert shading with the light at the camera, each object in
// its own pastel colour (faces seen from behind darker, selected faces tinted orange), the
// scene's mesh curves as lines, on a plain neutral background. The camera's view
// (-1..1 across and up) is stretched over the whole image.
QImage renderScene(const mudbox::Scene& scene, int width, int height);

}  // namespace hostapp
