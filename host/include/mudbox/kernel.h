// The kernel: the interface, the scene, the viewport and the undo history.
#pragma once

#include <mudbox/math.h>
#include <mudbox/node.h>
#include <mudbox/scene.h>
#include <mudbox/stream.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace mudbox {

// The user interface as the plug-in sees it: the menus it adds, the main window that
// parents its windows, message boxes and interface refreshes. Every message box is
// appended to the message log; a program with a screen installs a presenter to show it
// as well. Headless runs never block.
class Interface {
public:
    using Callback = void (*)();

    struct MenuItem {
        QString menu, subMenu, label, helpID;
        Callback callback;
        int order;
        bool checkable;
        int flags;
    };
    struct Message {
        int type;
        QString title, text;
    };

    Interface();
    ~Interface();

    // Adds an item to the named menu; the host calls the callback when it is chosen.
    // Items of one menu are listed by their order numbers (equal numbers: in the order added).
    bool AddCallbackMenuItem(const QString& menu, const QString& subMenu, const QString& label,
                             Callback callback, const QString& helpID = QString(), int order = -1,
                             bool checkable = false, int flags = 0);
    // The items of every menu, each menu's items sorted by order number.
    QList<MenuItem> MenuItems() const;
    // Chooses the item "Menu/Label" as the user would; false when there is none.
    bool TriggerMenuItem(const QString& menu, const QString& label);

    // The window that parents every plug-in window. Without one set by the program, the
    // interface makes a plain hidden widget on first use (and deletes it with itself).
    QWidget* MainWindow();
    void SetMainWindow(QWidget* window);

    // Shows a message (type 3: an error) and logs it; returns 0.
    int MessageBox(int type, const QString& title, const QString& text, int buttons = 0, int defaultButton = 0);
    const QList<Message>& MessageLog() const { return m_aMessages; }
    void ClearMessageLog() { m_aMessages.clear(); }
    void SetMessagePresenter(std::function<void(const Message&)> presenter) { m_fPresenter = std::move(presenter); }

    // Brings the host's interface up to date (the program's listener is told).
    void RefreshUI();
    int RefreshCount() const { return m_iRefreshCount; }
    void SetRefreshListener(std::function<void()> listener) { m_fRefresh = std::move(listener); }
    void SetMenuListener(std::function<void()> listener) { m_fMenu = std::move(listener); }

private:
    friend class Kernel;
    // Deletes the main window the interface made (and the plug-in windows it parents).
    void DestroyOwnMainWindow();

    QList<MenuItem> m_aItems;
    QList<Message> m_aMessages;
    QWidget* m_pMainWindow = nullptr;
    QWidget* m_pOwnMainWindow = nullptr;
    std::function<void(const Message&)> m_fPresenter;
    std::function<void()> m_fRefresh, m_fMenu;
    int m_iRefreshCount = 0;
};

class ViewPort {
public:
    // Redraws the view with the scene's current state (the program's listener paints).
    void Redraw(int type = 0, float a = 0.0f, float b = 0.0f, float c = 0.0f, float d = 0.0f);
    int RedrawCount() const { return m_iRedrawCount; }
    void SetRedrawListener(std::function<void()> listener) { m_fRedraw = std::move(listener); }

private:
    int m_iRedrawCount = 0;
    std::function<void()> m_fRedraw;
};

// The kernel. Constructing one makes it the process's kernel (reached through
// mudbox::Kernel()); destroying it deletes the main window it made, the undo history and
// everything the scene owns.
class Kernel {
public:
    Kernel();
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    class Interface* Interface() { return m_pInterface.get(); }
    class Scene* Scene() { return m_pScene.get(); }
    class ViewPort* ViewPort() { return m_pViewPort.get(); }

    // Executes the operation once through ExecuteAndInvert, then keeps a copy of it for
    // undo and redo: a new instance made by the operation's class descriptor, filled from
    // the operation's record through an in-memory stream. The caller keeps (and usually
    // destroys) its own object. A new operation clears the redo history. The flags are
    // accepted for the host's interface.
    void DoOperation(Operation* op, bool flag1 = false, bool flag2 = false);
    // Reverts the last operation / re-applies the last reverted one; false when there is none.
    // Each then gives the scene back its object order, active object and selection as they
    // were before the operation (undo) or after it (redo).
    bool Undo();
    bool Redo();
    int UndoCount() const { return static_cast<int>(m_aUndo.size()); }
    int RedoCount() const { return static_cast<int>(m_aRedo.size()); }
    // The class names of the kept operations, oldest first.
    QStringList UndoNames() const;
    void ClearHistory();

private:
    std::unique_ptr<class Interface> m_pInterface;
    std::unique_ptr<class ViewPort> m_pViewPort;
    std::unique_ptr<class Scene> m_pScene;
    // A kept operation with the scene's arrangement before and after it.
    struct Step {
        std::unique_ptr<Operation> op;
        Scene::Arrangement before, after;
    };
    std::vector<Step> m_aUndo, m_aRedo;
};

}  // namespace mudbox

// The process's kernel; null while there is none.
extern mudbox::Kernel* _g_pKernel__DO_NOT_USE_THIS_DIRECTLY_;

namespace mudbox {
inline class Kernel* Kernel() { return _g_pKernel__DO_NOT_USE_THIS_DIRECTLY_; }
}  // namespace mudbox
