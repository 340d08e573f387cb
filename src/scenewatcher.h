// Tells a tool window at once when a geometry leaves the host's scene (an undo, a redo, a
// replacing action, any removal), so that the operands and targets the window remembers
// never name an object that is no longer there.
#pragma once

#include <mudbox/mudbox.h>

#include <functional>

// A host node that listens to the scene from its construction to its destruction and
// hands every geometry that leaves it to `left`. The window that owns it keeps it as long
// as its controls exist.
class SceneWatcher : public mudbox::Node {
public:
    explicit SceneWatcher(std::function<void(mudbox::Geometry*)> left);
    ~SceneWatcher() override;

    void OnNodeEvent(int event, mudbox::Node* sender) override;

private:
    std::function<void(mudbox::Geometry*)> m_fLeft;
};
