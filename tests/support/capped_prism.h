// A closed prism of quads whose two caps are triangles held as quads, a corner repeated, as
// files write them (`f 1 3 2 2`, `f 4 5 6 6`): it stands on the triangle (0, 0, 0),
// (8, 0, 0), (0, 0, 6), ten high, wound outward, and encloses 240.
#pragma once

#include <mudbox/mudbox.h>

#include <vector>

namespace capped_prism {

inline const std::vector<mudbox::Vector> kPositions = {{0, 0, 0}, {0, 0, 6}, {8, 0, 0}, {0, 10, 0}, {0, 10, 6}, {8, 10, 0}};
// The three side quads.
inline const std::vector<unsigned int> kSides = {0, 1, 4, 3, 1, 2, 5, 4, 2, 0, 3, 5};
// The bottom and top caps, (a, b, c, c).
inline const std::vector<unsigned int> kCaps = {0, 2, 1, 1, 3, 4, 5, 5};
constexpr double kVolume = 240.0;

// The side quads followed by the given caps.
inline std::vector<unsigned int> withCaps(const std::vector<unsigned int>& caps) {
    std::vector<unsigned int> quads = kSides;
    quads.insert(quads.end(), caps.begin(), caps.end());
    return quads;
}

}  // namespace capped_prism
