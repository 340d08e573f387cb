// The interactive main window of the stand-in host: the plug-in's menus, File > Import and
// Export, Edit > Undo/Redo and Delete Curve, the Create menu of primitives, the viewport's
// modes (Tools menu, toolbar, status bar), and the lists of the scene's objects (whose
// Visible and Locked boxes toggle undoably) and curves. While a curve is being drawn the
// scene and its history hold still: Undo takes back the curve's points, and what would
// change the scene (Create, Import, Redo, Delete Curve, the Visible and Locked boxes, the
// plug-in's menus and windows) is disabled until the curve is ended or dropped.
#pragma once

#include "viewport.h"

#include <mudbox/mudbox.h>

#include <QMainWindow>
#include <QPointer>

class QAction;
class QDockWidget;
class QMenu;
class QActionGroup;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace hostapp {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Becomes the kernel's main window and its interface's listener; the kernel must exist.
    // Places the camera to look at the origin from above and to the side.
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    // Whether the interface's messages (the plug-in's refusals) are shown in message boxes
    // as well as logged; they are when the window is made. A scenario run only logs them,
    // as a run without the window does, so that no box waits for a click.
    void showMessages(bool show);

    // The loaded plug-in, shown in the title and in Help > About Plug-in.
    void setPluginInfo(const mudbox::Plugin* plugin);

    // Rebuilds the plug-in menus from the interface's items (ordered by their numbers).
    void rebuildMenus();
    // Brings the object and curve lists, the enabled items and the status bar up to date:
    // the status bar tells the selection as it is now (selectionStatus), or the points of
    // the curve being drawn.
    void refresh();

    // The status bar's own text, what it tells of the scene (the selection, the drawing's
    // points and keys, what an action of the viewport did): it stays until the next change.
    // A menu item's or tool button's status tip shows over it only while the pointer is on
    // the item, and an empty tip takes nothing away.
    void showStatus(const QString& text);
    // What the status bar shows now: a status tip while one shows, otherwise its own text.
    QString statusText() const;

    // Edit > Undo and Redo. While a curve is being drawn Undo takes back its last point
    // (ending the drawing when none is left) and Redo does nothing, the scene's history
    // untouched; otherwise they undo and redo the scene's last step. False when there was
    // nothing to do.
    bool undo();
    bool redo();
    // How many times undo() and redo() can act in a row now.
    int undoCount() const;
    int redoCount() const;

    enum MenuItemState { NoSuchItem, Disabled, Enabled };
    // The menu item at the path of texts ("Create", "Sphere"; shortcut marks left out), as
    // a user finds it: Disabled when the item or a menu on its way is disabled.
    MenuItemState menuItemState(const QStringList& path);
    // Chooses the menu item as a user would; false when there is no such item or it is
    // disabled.
    bool triggerMenu(const QStringList& path);

    QTreeWidget* objectList() const { return m_pObjects; }
    QTreeWidget* curveList() const { return m_pCurves; }
    Viewport* viewport() const { return m_pViewport; }

protected:
    // Takes a dock widget made as a child of this window (a plug-in's tool window) into the
    // window's dock areas when it is first polished, floating or docked as it is.
    void childEvent(QChildEvent* event) override;

private:
    void importFile();
    void exportFile();
    void selectionChanged();
    void currentChanged();
    // A Visible or Locked box of the object list was clicked.
    void stateToggled(QTreeWidgetItem* item, int column);
    // Enables the items that can act now: Undo and Redo after the history, Delete Curve when
    // a curve is selected, and while a curve is being drawn none of those that would change
    // the scene (Create, Import, Redo, Delete Curve, the plug-in's menus).
    void updateActions();
    // A curve's drawing began or ended: the plug-in's windows are held still while it lasts.
    void drawingChanged(bool drawing);
    QAction* findMenuItem(const QStringList& path, MenuItemState* state);
    void curveSelectionChanged();
    void deleteSelectedCurve();
    void showMode(int mode);
    // The selection, or while a curve is being drawn its points and keys.
    void showSceneStatus();

    const mudbox::Plugin* m_pPlugin = nullptr;
    Viewport* m_pViewport;
    QTreeWidget* m_pObjects;
    QTreeWidget* m_pCurves;
    QLabel* m_pModeLabel;
    QLabel* m_pSceneStatus;
    QDockWidget* m_pSceneDock;
    QAction* m_pImport;
    QAction* m_pUndo;
    QAction* m_pRedo;
    QAction* m_pDeleteCurve;
    QMenu* m_pCreate;
    // The contents of the plug-in's windows disabled while a curve is being drawn.
    QList<QPointer<QWidget>> m_aHeldWindows;
    QActionGroup* m_pModes;
    QAction* m_pPluginMenusEnd;
    QList<QAction*> m_aPluginMenus;
    bool m_bUpdating = false;
};

}  // namespace hostapp
