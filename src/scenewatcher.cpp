/*
 * Keeps the watcher registered with the scene for its whole lifetime and hands each removed
 * geometry to the stored callback.
 */
#include "scenewatcher.h"

#include <utility>

SceneWatcher::SceneWatcher(std::function<void(mudbox::Geometry*)> left) : m_fLeft(std::move(left)) {
    Initialize();
    mudbox::Kernel()->Scene()->AddListener(this);
}

SceneWatcher::~SceneWatcher() {
    // Skips unregistering when either the kernel or its scene is null.
    if (auto* kernel = mudbox::Kernel())
        if (mudbox::Scene* scene = kernel->Scene()) scene->RemoveListener(this);
}

void SceneWatcher::OnNodeEvent(int event, mudbox::Node* sender) {
    if (event != mudbox::Scene::GeometryRemoved) return;
    if (auto* geometry = mudbox::node_cast<mudbox::Geometry>(sender)) m_fLeft(geometry);
}
