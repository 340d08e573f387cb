#include "objectcolours.h"

#include <unordered_map>

namespace hostapp {

namespace {

// Warm and green pastels, none of them blue or orange, so that neither a selected object's
// blue nor a selected face's orange is ever taken for an object's own colour. Measured in
// CIELAB (tests/test_hostapp_render.cpp): none has a blue or violet hue, each is at least
// 45 from the selected faces' orange and 20 from any of them selected or active.
const QColor kOwnColours[] = {{130, 200, 130}, {235, 150, 200}, {225, 212, 140}, {235, 170, 140}, {195, 230, 120}};
constexpr int kOwnColourCount = sizeof kOwnColours / sizeof kOwnColours[0];

// The colours given in one scene, by the objects' node IDs (unique for the process's life).
struct Given {
    int scene = 0;
    int next = 0;
    std::unordered_map<int, int> colour;
};

Given& given(const mudbox::Scene& scene) {
    static Given g;
    if (g.scene != scene.ID()) g = Given{scene.ID(), 0, {}};
    return g;
}

}  // namespace

void noteNewObjects(const mudbox::Scene& scene) {
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i) ownColour(scene, *scene.Geometry(i));
}

QColor ownColour(const mudbox::Scene& scene, const mudbox::Geometry& geometry) {
    Given& g = given(scene);
    const auto entry = g.colour.emplace(geometry.ID(), g.next);
    if (entry.second) g.next = (g.next + 1) % kOwnColourCount;
    return kOwnColours[entry.first->second];
}

}  // namespace hostapp
