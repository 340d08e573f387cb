// The kernel, the interface and the viewport.
#include <mudbox/kernel.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>

class mudbox::Kernel* _g_pKernel__DO_NOT_USE_THIS_DIRECTLY_ = nullptr;

namespace mudbox {

// ---------------------------------------------------------------------------------------
// Interface

Interface::Interface() = default;

Interface::~Interface() { DestroyOwnMainWindow(); }

void Interface::DestroyOwnMainWindow() {
    QWidget* window = m_pOwnMainWindow;
    m_pOwnMainWindow = nullptr;
    delete window;
}

bool Interface::AddCallbackMenuItem(const QString& menu, const QString& subMenu, const QString& label,
                                    Callback callback, const QString& helpID, int order, bool checkable,
                                    int flags) {
    m_aItems.append(MenuItem{menu, subMenu, label, helpID, callback, order, checkable, flags});
    if (m_fMenu) m_fMenu();
    return true;
}

QList<Interface::MenuItem> Interface::MenuItems() const {
    // Menus in the order they first appear; within a menu by order number, a negative
    // number (no order given) after the numbered items, equal numbers as added.
    QStringList menus;
    for (const MenuItem& item : m_aItems)
        if (!menus.contains(item.menu)) menus << item.menu;
    QList<MenuItem> result;
    for (const QString& menu : menus) {
        QList<MenuItem> items;
        for (const MenuItem& item : m_aItems)
            if (item.menu == menu) items << item;
        std::stable_sort(items.begin(), items.end(), [](const MenuItem& a, const MenuItem& b) {
            const bool aLast = a.order < 0, bLast = b.order < 0;
            if (aLast != bLast) return bLast;
            return !aLast && a.order < b.order;
        });
        result << items;
    }
    return result;
}

bool Interface::TriggerMenuItem(const QString& menu, const QString& label) {
    for (const MenuItem& item : m_aItems) {
        if (item.menu != menu || item.label != label) continue;
        const Callback callback = item.callback;  // the callback may add items
        if (callback) callback();
        return true;
    }
    return false;
}

QWidget* Interface::MainWindow() {
    if (m_pMainWindow) return m_pMainWindow;
    if (!m_pOwnMainWindow && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_pOwnMainWindow = new QWidget;
        m_pOwnMainWindow->setObjectName(QStringLiteral("mudboxMainWindow"));
        m_pOwnMainWindow->setWindowTitle(QStringLiteral("Mudbox"));
    }
    return m_pOwnMainWindow;
}

void Interface::SetMainWindow(QWidget* window) { m_pMainWindow = window; }

int Interface::MessageBox(int type, const QString& title, const QString& text, int, int) {
    m_aMessages.append(Message{type, title, text});
    if (m_fPresenter) m_fPresenter(m_aMessages.last());
    return 0;
}

void Interface::RefreshUI() {
    ++m_iRefreshCount;
    if (m_fRefresh) m_fRefresh();
}

// ---------------------------------------------------------------------------------------
// ViewPort

void ViewPort::Redraw(int, float, float, float, float) {
    ++m_iRedrawCount;
    if (m_fRedraw) m_fRedraw();
}

// ---------------------------------------------------------------------------------------
// Kernel

Kernel::Kernel()
    : m_pInterface(new class Interface), m_pViewPort(new class ViewPort), m_pScene(new class Scene) {
    m_pScene->Initialize();
    _g_pKernel__DO_NOT_USE_THIS_DIRECTLY_ = this;
}

Kernel::~Kernel() {
    // Plug-in windows (children of the main window) go first, while everything they
    // might know of still exists; then the history, which may point into the scene;
    // then the scene with everything it owns.
    m_pInterface->DestroyOwnMainWindow();
    ClearHistory();
    m_pScene.reset();
    m_pViewPort.reset();
    m_pInterface.reset();
    if (_g_pKernel__DO_NOT_USE_THIS_DIRECTLY_ == this) _g_pKernel__DO_NOT_USE_THIS_DIRECTLY_ = nullptr;
}

void Kernel::DoOperation(Operation* op, bool, bool) {
    if (!op) return;
    Step step;
    step.before = m_pScene->CurrentArrangement();
    op->ExecuteAndInvert();

    // Keep a copy for undo and redo: a new instance of the operation's class, filled from
    // the operation's own record. A class without a factory cannot be copied, so its
    // change is not undoable; the redo history is dropped all the same, as the scene
    // it would be redone on has changed.
    m_aRedo.clear();
    const ClassDesc* cls = op->RuntimeClass();
    Node* instance = cls ? cls->CreateInstances(1) : nullptr;
    std::unique_ptr<Operation> copy(node_cast<Operation>(instance));
    if (!copy) {
        delete instance;
        return;
    }
    Stream record(Stream::modeStore);
    op->Serialize(record);
    record.BeginLoading();
    copy->Serialize(record);
    step.op = std::move(copy);
    step.after = m_pScene->CurrentArrangement();
    m_aUndo.push_back(std::move(step));
}

bool Kernel::Undo() {
    if (m_aUndo.empty()) return false;
    Step step = std::move(m_aUndo.back());
    m_aUndo.pop_back();
    step.op->ExecuteAndInvert();
    // An operation puts back what it removed at the end of the list, and may leave another
    // object active: the scene's arrangement of before the step is given back.
    m_pScene->Restore(step.before);
    m_aRedo.push_back(std::move(step));
    return true;
}

bool Kernel::Redo() {
    if (m_aRedo.empty()) return false;
    Step step = std::move(m_aRedo.back());
    m_aRedo.pop_back();
    step.op->ExecuteAndInvert();
    m_pScene->Restore(step.after);
    m_aUndo.push_back(std::move(step));
    return true;
}

QStringList Kernel::UndoNames() const {
    QStringList names;
    for (const Step& step : m_aUndo) names << (step.op->RuntimeClass() ? step.op->RuntimeClass()->Name() : QString());
    return names;
}

void Kernel::ClearHistory() {
    m_aUndo.clear();
    m_aRedo.clear();
}

}  // namespace mudbox
