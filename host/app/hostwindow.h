// The interactive main window of the stand-in host: the plug-in's menus, File > Import and
// Export, Edit > Undo/Redo and Delete Curve, the Create menu of primitives, the viewport's
// modes (Tools menu, toolbar, status bar), and the lists of the scene's objects (whose
// Visible and Locked boxes toggle undoably) and curves.
#pragma once

#include "viewport.h"

#include <mudbox/mudbox.h>

#include <QMainWindow>

class QAction;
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
    // Brings the object and curve lists and the Undo/Redo actions up to date.
    void refresh();

    // Chooses the menu item at the path of texts ("Create", "Sphere"; shortcut marks left
    // out) as a user would; false when there is no such enabled item.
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
    void updateHistory();
    void curveSelectionChanged();
    void deleteSelectedCurve();
    void showMode(int mode);

    const mudbox::Plugin* m_pPlugin = nullptr;
    Viewport* m_pViewport;
    QTreeWidget* m_pObjects;
    QTreeWidget* m_pCurves;
    QLabel* m_pModeLabel;
    QAction* m_pUndo;
    QAction* m_pRedo;
    QAction* m_pDeleteCurve;
    QActionGroup* m_pModes;
    QAction* m_pPluginMenusEnd;
    QList<QAction*> m_aPluginMenus;
    bool m_bUpdating = false;
};

}  // namespace hostapp
