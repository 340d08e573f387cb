// The report of a scenario run or of the host's state: what the plug-in registered, what it
// said, and what the scene and the windows hold.
#pragma once

#include <QJsonObject>

namespace mudbox {
class Topology;
}

namespace hostapp {

class PluginLoader;

// The report of a run: the plug-in record (when given), the menu items, the message log,
// every geometry of the scene, every open plug-in window, the undo and redo counts.
QJsonObject sceneReport(const PluginLoader* plugin = nullptr);

// "quads" or "triangles".
QString faceTypeName(const mudbox::Topology& mesh);

}  // namespace hostapp
