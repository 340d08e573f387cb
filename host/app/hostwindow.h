// The interactive main window of the stand-in host: the plug-in's menus, Edit > Undo/Redo,
// mesh import and export, the list of scene objects and a viewport.
#pragma once

#include <mudbox/mudbox.h>

#include <QMainWindow>
#include <QWidget>

class QAction;
class QTreeWidget;

namespace hostapp {

// Draws the scene through its camera (render.h) and repaints on request. Dragging with
// the left button turns the camera about the point it looks at; the wheel moves it closer
// or farther.
class Viewport : public QWidget {
    Q_OBJECT
public:
    explicit Viewport(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {800, 600}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPoint m_lastPos;
    mudbox::Vector m_vPivot;
};

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Becomes the kernel's main window and its interface's listener; the kernel must exist.
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    // The loaded plug-in, shown in the title and in Help > About Plug-in.
    void setPluginInfo(const mudbox::Plugin* plugin);

    // Rebuilds the plug-in menus from the interface's items (ordered by their numbers).
    void rebuildMenus();
    // Brings the object list and the Undo/Redo actions up to date.
    void refresh();

    QTreeWidget* objectList() const { return m_pObjects; }
    Viewport* viewport() const { return m_pViewport; }

private:
    void importFile();
    void exportFile();
    void selectionChanged();
    void currentChanged();

    const mudbox::Plugin* m_pPlugin = nullptr;
    Viewport* m_pViewport;
    QTreeWidget* m_pObjects;
    QAction* m_pUndo;
    QAction* m_pRedo;
    QAction* m_pPluginMenusEnd;
    QList<QAction*> m_aPluginMenus;
    bool m_bUpdating = false;
};

}  // namespace hostapp
