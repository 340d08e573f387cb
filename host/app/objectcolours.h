// Each object's own colour in the host's pictures: one of five in turn, given as the object
// first enters the scene and kept by its node for the object's whole life. An undone and
// redone step brings the same node back (the kernel's records refer to nodes by ID), so the
// object comes back in its own colour, and the nodes other steps make (meshes, curves,
// operations) take nothing from the turn.
#pragma once

#include <mudbox/mudbox.h>

#include <QColor>

namespace hostapp {

// Gives every object of the scene that has no colour yet the colour after the last one
// given, in the scene's order. The window calls it on every refresh and a scenario run after
// every step, so objects take their colours in the order they enter; a picture of the
// scene calls it too.
void noteNewObjects(const mudbox::Scene& scene);

// The object's own colour; an object without one yet takes the colour after the last one
// given. A new scene (a new kernel) starts again from the first colour.
QColor ownColour(const mudbox::Scene& scene, const mudbox::Geometry& geometry);

}  // namespace hostapp
