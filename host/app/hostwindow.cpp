#include "hostwindow.h"

#include "meshio.h"
#include "objectcolours.h"
#include "sceneedits.h"

#include <QAction>
#include <QActionGroup>
#include <QChildEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace hostapp {

using mudbox::Vector;

namespace {

mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

mudbox::Geometry* geometryByID(int id) { return mudbox::node_cast<mudbox::Geometry>(mudbox::Node::ByID(id)); }
mudbox::MudboxCurve* curveByID(int id) { return mudbox::node_cast<mudbox::MudboxCurve>(mudbox::Node::ByID(id)); }

// A menu or action text as a user reads it: without its shortcut marks.
QString plainText(const QString& text) { return QString(text).remove(QLatin1Char('&')); }

void sceneChanged() {
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
}

}  // namespace

// ---- Main window ---------------------------------------------------------------------------

HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quorvex Host"));
    m_pViewport = new Viewport(this);
    setCentralWidget(m_pViewport);
    // A first view from above and to the side: the default objects fill about a third of it.
    scene().ActiveCamera()->LookAt(Vector(28.0f, 22.0f, 34.0f), Vector(), Vector(0.0f, 1.0f, 0.0f));

    auto* lists = new QWidget(this);
    auto* layout = new QVBoxLayout(lists);
    layout->setContentsMargins(2, 2, 2, 2);
    // A flat list with a stretching name column.
    const auto makeList = [lists](const QString& name, const QStringList& headers,
                                  QAbstractItemView::SelectionMode selection) {
        auto* list = new QTreeWidget(lists);
        list->setObjectName(name);
        list->setColumnCount(headers.size());
        list->setHeaderLabels(headers);
        list->setRootIsDecorated(false);
        list->setSelectionMode(selection);
        // The name takes the room the narrow columns leave; a tooltip shows what is cut off.
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < headers.size(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        return list;
    };
    m_pObjects = makeList(QStringLiteral("objectList"), {tr("Object"), tr("Visible"), tr("Locked")},
                          QAbstractItemView::ExtendedSelection);
    m_pCurves = makeList(QStringLiteral("curveList"), {tr("Curve"), tr("Kind"), tr("Points")},
                         QAbstractItemView::SingleSelection);
    // Room for a name two tools deep beside the boxes, without a horizontal scroll.
    const QHeaderView* header = m_pObjects->header();
    m_pObjects->setMinimumWidth(m_pObjects->fontMetrics().horizontalAdvance(QStringLiteral("ExtractedMesh-zuvaroz_splitA")) +
                                16 + header->sectionSizeHint(1) + header->sectionSizeHint(2) + 2 * m_pObjects->frameWidth() +
                                m_pObjects->verticalScrollBar()->sizeHint().width());
    auto* deleteCurve = new QPushButton(tr("Delete Curve"), lists);
    deleteCurve->setObjectName(QStringLiteral("deleteCurveButton"));
    layout->addWidget(m_pObjects, 3);
    layout->addWidget(m_pCurves, 2);
    layout->addWidget(deleteCurve);
    m_pSceneDock = new QDockWidget(tr("Scene"), this);
    m_pSceneDock->setObjectName(QStringLiteral("objectDock"));
    m_pSceneDock->setWidget(lists);
    m_pSceneDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, m_pSceneDock);
    connect(m_pObjects, &QTreeWidget::itemSelectionChanged, this, &HostWindow::selectionChanged);
    connect(m_pObjects, &QTreeWidget::currentItemChanged, this, &HostWindow::currentChanged);
    connect(m_pObjects, &QTreeWidget::itemChanged, this, &HostWindow::stateToggled);
    connect(m_pCurves, &QTreeWidget::itemSelectionChanged, this, &HostWindow::curveSelectionChanged);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    m_pImport = file->addAction(tr("&Import..."), this, &HostWindow::importFile, QKeySequence::Open);
    file->addAction(tr("&Export..."), this, &HostWindow::exportFile, QKeySequence::Save);
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence::Quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    m_pUndo = edit->addAction(tr("&Undo"), this, &HostWindow::undo);
    m_pUndo->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    m_pRedo = edit->addAction(tr("&Redo"), this, &HostWindow::redo);
    m_pRedo->setShortcuts({QKeySequence(Qt::CTRL + Qt::Key_Y), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z)});
    edit->addSeparator();
    m_pDeleteCurve = edit->addAction(tr("&Delete Curve"), this, &HostWindow::deleteSelectedCurve);
    connect(deleteCurve, &QPushButton::clicked, m_pDeleteCurve, &QAction::trigger);
    connect(m_pDeleteCurve, &QAction::changed, deleteCurve, [this, deleteCurve] { deleteCurve->setEnabled(m_pDeleteCurve->isEnabled()); });

    m_pCreate = menuBar()->addMenu(tr("&Create"));
    for (Primitive::Kind kind : {Primitive::Cube, Primitive::Sphere, Primitive::Torus, Primitive::Grid})
        m_pCreate->addAction(Primitive::kindName(kind), this, [kind] { createObject(kind); });

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    QToolBar* toolbar = addToolBar(tr("Tools"));
    toolbar->setObjectName(QStringLiteral("toolBar"));
    toolbar->setMovable(false);
    m_pModes = new QActionGroup(this);
    for (int mode = Viewport::Orbit; mode <= Viewport::MoveObjects; ++mode) {
        QAction* action = tools->addAction(Viewport::modeName(static_cast<Viewport::Mode>(mode)));
        action->setCheckable(true);
        action->setChecked(mode == Viewport::Orbit);
        action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_1 + mode));
        action->setData(mode);
        action->setStatusTip(Viewport::modeHint(static_cast<Viewport::Mode>(mode)));
        m_pModes->addAction(action);
        toolbar->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { m_pViewport->setMode(static_cast<Viewport::Mode>(mode)); });
    }
    // The scene's text is a widget of the status bar, not a temporary message: Qt shows the
    // status tips of menu items and tool buttons as temporary messages, which hide it while
    // they last and give it back when the pointer leaves (an empty tip clears only the tip).
    m_pSceneStatus = new QLabel(this);
    m_pSceneStatus->setObjectName(QStringLiteral("sceneStatus"));
    m_pSceneStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_pSceneStatus, 1);
    m_pModeLabel = new QLabel(this);
    m_pModeLabel->setObjectName(QStringLiteral("modeLabel"));
    statusBar()->addPermanentWidget(m_pModeLabel);
    connect(m_pViewport, &Viewport::modeChanged, this, &HostWindow::showMode);
    connect(m_pViewport, &Viewport::status, this, &HostWindow::showStatus);
    connect(m_pViewport, &Viewport::drawingChanged, this, &HostWindow::drawingChanged);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    showMode(Viewport::Orbit);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    m_pPluginMenusEnd = help->menuAction();
    help->addAction(tr("About Plug-in"), this, [this] {
        if (!m_pPlugin) return;
        QMessageBox::about(this, tr("About Plug-in"),
                           QStringLiteral("%1\n%2\n%3\n%4\nBuilt %5")
                               .arg(m_pPlugin->Name(), m_pPlugin->Description(), m_pPlugin->Author(),
                                    m_pPlugin->URL(), m_pPlugin->BuildStamp()));
    });

    mudbox::Interface* iface = mudbox::Kernel()->Interface();
    iface->SetMainWindow(this);
    iface->SetMenuListener([this] { rebuildMenus(); });
    iface->SetRefreshListener([this] { refresh(); });
    showMessages(true);
    mudbox::Kernel()->ViewPort()->SetRedrawListener([this] { m_pViewport->update(); });
    rebuildMenus();
    refresh();
}

HostWindow::~HostWindow() {
    // The plug-in's windows are children of this one and go with it; the kernel stays.
    if (auto* kernel = mudbox::Kernel()) {
        mudbox::Interface* iface = kernel->Interface();
        iface->SetMenuListener(nullptr);
        iface->SetRefreshListener(nullptr);
        iface->SetMessagePresenter(nullptr);
        kernel->ViewPort()->SetRedrawListener(nullptr);
    }
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (child->isWindow()) delete child;
    if (auto* kernel = mudbox::Kernel(); kernel && kernel->Interface()->MainWindow() == this)
        kernel->Interface()->SetMainWindow(nullptr);
}

void HostWindow::childEvent(QChildEvent* event) {
    QMainWindow::childEvent(event);
    // A dock widget this window's layout does not know has no dock area: Qt then cannot dock
    // it by a drag or a double click, and asks for the tab position of "no area" each time
    // it is dragged and let go while floating, which it reports as a warning. The plug-in's
    // tool windows are made that way (a child of the main window, made floating), so each
    // is entered in the first area it may dock in, right before left, and keeps its state
    // and its place on the screen.
    auto* dock = event->type() == QEvent::ChildPolished ? qobject_cast<QDockWidget*>(event->child()) : nullptr;
    if (!dock || dockWidgetArea(dock) != Qt::NoDockWidgetArea) return;
    Qt::DockWidgetArea area = Qt::RightDockWidgetArea;
    for (Qt::DockWidgetArea a : {Qt::RightDockWidgetArea, Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea})
        if (dock->isAreaAllowed(a)) {
            area = a;
            break;
        }
    const bool floating = dock->isFloating();
    const QRect geometry = dock->geometry();
    addDockWidget(area, dock);
    if (floating) {
        dock->setFloating(true);
        dock->setGeometry(geometry);
    }
}

void HostWindow::showMessages(bool show) {
    mudbox::Interface* iface = mudbox::Kernel()->Interface();
    if (!show) {
        iface->SetMessagePresenter(nullptr);
        return;
    }
    iface->SetMessagePresenter([this](const mudbox::Interface::Message& m) {
        if (m.type == 3) QMessageBox::critical(this, m.title, m.text);
        else QMessageBox::information(this, m.title, m.text);
    });
}

void HostWindow::setPluginInfo(const mudbox::Plugin* plugin) {
    m_pPlugin = plugin;
    if (plugin) setWindowTitle(QStringLiteral("Quorvex Host - %1 (%2)").arg(plugin->Name(), plugin->Description()));
}

void HostWindow::rebuildMenus() {
    for (QAction* action : m_aPluginMenus) {
        menuBar()->removeAction(action);
        delete action->menu();
    }
    m_aPluginMenus.clear();
    QMap<QString, QMenu*> menus;
    for (const mudbox::Interface::MenuItem& item : mudbox::Kernel()->Interface()->MenuItems()) {
        QMenu*& menu = menus[item.menu];
        if (!menu) {
            menu = new QMenu(item.menu, this);
            menuBar()->insertMenu(m_pPluginMenusEnd, menu);
            m_aPluginMenus << menu->menuAction();
        }
        QMenu* target = menu;
        if (!item.subMenu.isEmpty()) {
            target = nullptr;
            for (QAction* a : menu->actions())
                if (a->menu() && a->text() == item.subMenu) target = a->menu();
            if (!target) target = menu->addMenu(item.subMenu);
        }
        const QString menuName = item.menu, label = item.label;
        QAction* action = target->addAction(label, [menuName, label] {
            mudbox::Kernel()->Interface()->TriggerMenuItem(menuName, label);
        });
        action->setCheckable(item.checkable);
    }
    updateActions();
}

void HostWindow::refresh() {
    m_bUpdating = true;
    const bool drawing = m_pViewport->drawing();
    m_pObjects->clear();
    const mudbox::Scene& s = scene();
    // Every change of the scene refreshes the window: a new object takes its colour as it enters.
    noteNewObjects(s);
    std::unordered_set<const mudbox::Geometry*> selected;
    for (unsigned int k = 0; k < s.SelectedGeometryCount(); ++k) selected.insert(s.SelectedGeometry(k));
    QTreeWidgetItem* current = nullptr;
    for (unsigned int i = 0; i < s.GeometryCount(); ++i) {
        const mudbox::Geometry* g = s.Geometry(i);
        auto* item = new QTreeWidgetItem(m_pObjects);
        item->setText(0, g->Name());
        item->setToolTip(0, g->Name());
        item->setData(0, Qt::UserRole, g->ID());
        item->setCheckState(1, g->IsVisible() ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, g->IsLocked() ? Qt::Checked : Qt::Unchecked);
        // The boxes are steps of the history, which holds still while a curve is drawn.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | (drawing ? Qt::NoItemFlags : Qt::ItemIsUserCheckable));
        if (!g->IsVisible()) item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        if (g == s.ActiveGeometry()) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            current = item;
        }
        if (selected.count(g)) item->setSelected(true);
    }
    if (current) m_pObjects->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);

    m_pCurves->clear();
    for (unsigned int i = 0; i < s.CurveCount(); ++i) {
        const mudbox::MudboxCurve* c = s.Curve(i);
        auto* item = new QTreeWidgetItem(m_pCurves);
        item->setText(0, c->Name());
        item->setText(1, (c->CurveType() == 0 ? tr("mesh") : tr("view")) + (c->IsClosed() ? tr(", closed") : QString()));
        item->setText(2, QString::number(c->PointCount()));
        item->setData(0, Qt::UserRole, c->ID());
        for (unsigned int k = 0; k < s.SelectedCurveCount(); ++k)
            if (s.SelectedCurve(k) == c) item->setSelected(true);
    }
    updateActions();
    // An operation refreshes the interface while it executes, before the kernel files it in
    // its history: look again once it is done.
    QTimer::singleShot(0, this, &HostWindow::updateActions);
    m_bUpdating = false;
    showSceneStatus();
    m_pViewport->update();
}

void HostWindow::showStatus(const QString& text) { m_pSceneStatus->setText(text); }

QString HostWindow::statusText() const {
    const QString tip = statusBar()->currentMessage();
    return tip.isEmpty() ? m_pSceneStatus->text() : tip;
}

void HostWindow::showSceneStatus() {
    showStatus(m_pViewport->drawing() ? m_pViewport->drawingStatus() : selectionStatus(scene()));
}

bool HostWindow::undo() {
    if (m_pViewport->takeBackPoint()) return true;
    if (!mudbox::Kernel()->Undo()) return false;
    sceneChanged();
    return true;
}

bool HostWindow::redo() {
    if (m_pViewport->drawing() || !mudbox::Kernel()->Redo()) return false;
    sceneChanged();
    return true;
}

int HostWindow::undoCount() const { return m_pViewport->drawnPointCount() + mudbox::Kernel()->UndoCount(); }

int HostWindow::redoCount() const { return m_pViewport->drawing() ? 0 : mudbox::Kernel()->RedoCount(); }

void HostWindow::selectionChanged() {
    if (m_bUpdating) return;
    std::vector<mudbox::Geometry*> selected;
    for (QTreeWidgetItem* item : m_pObjects->selectedItems())
        if (mudbox::Geometry* g = geometryByID(item->data(0, Qt::UserRole).toInt())) selected.push_back(g);
    // Keep the list's order, which is the scene's.
    std::unordered_map<const mudbox::Geometry*, unsigned int> order;
    for (unsigned int i = 0; i < scene().GeometryCount(); ++i) order[scene().Geometry(i)] = i;
    std::sort(selected.begin(), selected.end(), [&order](const mudbox::Geometry* a, const mudbox::Geometry* b) {
        return order[a] < order[b];
    });
    scene().SetSelectedGeometries(selected);
    showSceneStatus();
    m_pViewport->update();
}

void HostWindow::currentChanged() {
    if (m_bUpdating) return;
    QTreeWidgetItem* item = m_pObjects->currentItem();
    scene().SetActiveGeometry(item ? geometryByID(item->data(0, Qt::UserRole).toInt()) : nullptr);
    for (int i = 0; i < m_pObjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = m_pObjects->topLevelItem(i);
        QFont font = other->font(0);
        font.setBold(other == item);
        other->setFont(0, font);
    }
    showSceneStatus();
    m_pViewport->update();
}

void HostWindow::stateToggled(QTreeWidgetItem* item, int column) {
    if (m_bUpdating || (column != 1 && column != 2)) return;
    const int id = item->data(0, Qt::UserRole).toInt();
    const bool checked = item->checkState(column) == Qt::Checked;
    // The edit refreshes the list, which deletes this item: carry it out once the item's
    // own change is over.
    QTimer::singleShot(0, this, [this, id, column, checked] {
        mudbox::Geometry* g = geometryByID(id);
        const bool changed = column == 1 ? setObjectVisible(g, checked) : setObjectLocked(g, checked);
        if (!changed) refresh();
    });
}

void HostWindow::updateActions() {
    const bool drawing = m_pViewport->drawing();
    m_pUndo->setEnabled(undoCount() > 0);
    m_pRedo->setEnabled(redoCount() > 0);
    m_pDeleteCurve->setEnabled(!drawing && scene().SelectedCurveCount() > 0);
    m_pImport->setEnabled(!drawing);
    m_pCreate->menuAction()->setEnabled(!drawing);
    for (QAction* menu : m_aPluginMenus) menu->setEnabled(!drawing);
}

void HostWindow::drawingChanged(bool drawing) {
    // The plug-in's windows (docks made children of this window) keep their title bars, so
    // they can still be moved and closed; their forms wait until the curve is done.
    if (drawing) {
        for (QDockWidget* dock : findChildren<QDockWidget*>()) {
            QWidget* form = dock->widget();
            if (dock == m_pSceneDock || !form || !form->isEnabled()) continue;
            form->setEnabled(false);
            m_aHeldWindows << form;
        }
    } else {
        for (const QPointer<QWidget>& form : m_aHeldWindows)
            if (form) form->setEnabled(true);
        m_aHeldWindows.clear();
    }
    refresh();
}

void HostWindow::curveSelectionChanged() {
    if (m_bUpdating) return;
    std::vector<mudbox::MudboxCurve*> selected;
    for (QTreeWidgetItem* item : m_pCurves->selectedItems())
        if (mudbox::MudboxCurve* c = curveByID(item->data(0, Qt::UserRole).toInt())) selected.push_back(c);
    scene().SetSelectedCurves(selected);
    updateActions();
    m_pViewport->update();
}

void HostWindow::deleteSelectedCurve() {
    if (scene().SelectedCurveCount() == 0) return;
    if (auto* curve = mudbox::node_cast<mudbox::MudboxCurve>(scene().SelectedCurve(0))) deleteCurve(curve);
}

void HostWindow::showMode(int mode) {
    for (QAction* action : m_pModes->actions())
        if (action->data().toInt() == mode) action->setChecked(true);
    m_pModeLabel->setText(tr("Mode: %1").arg(Viewport::modeName(static_cast<Viewport::Mode>(mode))));
}

QAction* HostWindow::findMenuItem(const QStringList& path, MenuItemState* state) {
    *state = NoSuchItem;
    if (path.size() < 2) return nullptr;
    // As a menu opens: the items as they are now.
    updateActions();
    // Every menu of that title (the host's and the plug-in's may share one), then down the
    // path; an enabled item wins over a disabled one of the same path.
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu() || plainText(top->text()) != path.first()) continue;
        bool enabled = top->isEnabled();
        QMenu* menu = top->menu();
        for (int i = 1; menu && i < path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && plainText(a->text()) == path[i]) found = a;
            if (!found) break;
            enabled = enabled && found->isEnabled();
            if (i + 1 == path.size()) {
                if (found->menu()) break;
                if (enabled) {
                    *state = Enabled;
                    return found;
                }
                *state = Disabled;
            }
            menu = found->menu();
        }
    }
    return nullptr;
}

HostWindow::MenuItemState HostWindow::menuItemState(const QStringList& path) {
    MenuItemState state = NoSuchItem;
    findMenuItem(path, &state);
    return state;
}

bool HostWindow::triggerMenu(const QStringList& path) {
    MenuItemState state = NoSuchItem;
    QAction* item = findMenuItem(path, &state);
    if (item) item->trigger();
    return item != nullptr;
}

void HostWindow::importFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Mesh"), QString(), importFilter());
    if (path.isEmpty()) return;
    QString error;
    if (!importObject(path, &error)) QMessageBox::warning(this, tr("Import Mesh"), error);
}

void HostWindow::exportFile() {
    mudbox::Geometry* g = scene().ActiveGeometry();
    if (!g && scene().SelectedGeometryCount() > 0) g = scene().SelectedGeometry(0);
    if (!g) {
        QMessageBox::information(this, tr("Export Mesh"), tr("Choose the object to export in the object list first."));
        return;
    }
    // A name typed without an extension takes the chosen file type's.
    QString chosenType;
    const QString path = exportPath(
        QFileDialog::getSaveFileName(this, tr("Export Mesh"), g->Name() + QStringLiteral(".obj"), exportFilter(), &chosenType),
        chosenType);
    if (path.isEmpty()) return;
    QString error;
    if (!exportMesh(*g, path, &error)) QMessageBox::warning(this, tr("Export Mesh"), error);
}

}  // namespace hostapp
