#include "hostwindow.h"

#include "meshio.h"
#include "render.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hostapp {

using mudbox::Vector;

namespace {

mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

mudbox::Geometry* geometryByID(int id) {
    for (unsigned int i = 0; i < scene().GeometryCount(); ++i)
        if (scene().Geometry(i)->ID() == id) return scene().Geometry(i);
    return nullptr;
}

void sceneChanged() {
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
}

}  // namespace

// ---- Viewport ------------------------------------------------------------------------------

Viewport::Viewport(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::ClickFocus);
}

void Viewport::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, renderScene(scene(), width(), height()));
}

void Viewport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() > 0) scene().ActiveCamera()->SetAspectRatio(static_cast<float>(width()) / height());
}

void Viewport::mousePressEvent(QMouseEvent* event) { m_lastPos = event->pos(); }

void Viewport::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint delta = event->pos() - m_lastPos;
    m_lastPos = event->pos();
    mudbox::Camera* camera = scene().ActiveCamera();
    // Turn the eye about the pivot: left-right about world Y, up-down about the side axis.
    const Vector offset = camera->Position() - m_vPivot;
    const Vector turned = mudbox::Matrix::Rotation(Vector(0.0f, -0.4f * delta.x(), 0.0f)).Transform(offset, 0.0f);
    const Vector side = camera->SideAxis();
    const float angle = -0.4f * delta.y() * 3.14159265f / 180.0f;
    // Rodrigues' rotation of the offset about the side axis.
    const Vector tilted = turned * std::cos(angle) + (side & turned) * std::sin(angle) + side * ((side | turned) * (1.0f - std::cos(angle)));
    if (std::fabs(tilted.Normalized() | Vector(0.0f, 1.0f, 0.0f)) < 0.995f) camera->LookAt(m_vPivot + tilted, m_vPivot, Vector(0.0f, 1.0f, 0.0f));
    else camera->LookAt(m_vPivot + turned, m_vPivot, Vector(0.0f, 1.0f, 0.0f));
    update();
}

void Viewport::wheelEvent(QWheelEvent* event) {
    mudbox::Camera* camera = scene().ActiveCamera();
    const float factor = std::pow(0.999f, static_cast<float>(event->angleDelta().y()));
    if (camera->IsOrthographic()) {
        camera->SetOrthoHeight(std::max(1e-3f, camera->OrthoHeight() * factor));
    } else {
        const Vector offset = (camera->Position() - m_vPivot) * factor;
        if (offset.Length() > 1e-3f) camera->LookAt(m_vPivot + offset, m_vPivot, camera->UpAxis());
    }
    update();
}

// ---- Main window ---------------------------------------------------------------------------

HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quorvex Host"));
    m_pViewport = new Viewport(this);
    setCentralWidget(m_pViewport);

    m_pObjects = new QTreeWidget(this);
    m_pObjects->setObjectName(QStringLiteral("objectList"));
    m_pObjects->setColumnCount(3);
    m_pObjects->setHeaderLabels({tr("Object"), tr("Visible"), tr("Locked")});
    m_pObjects->setRootIsDecorated(false);
    m_pObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pObjects->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* dock = new QDockWidget(tr("Objects"), this);
    dock->setObjectName(QStringLiteral("objectDock"));
    dock->setWidget(m_pObjects);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(m_pObjects, &QTreeWidget::itemSelectionChanged, this, &HostWindow::selectionChanged);
    connect(m_pObjects, &QTreeWidget::currentItemChanged, this, &HostWindow::currentChanged);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Import..."), this, &HostWindow::importFile, QKeySequence::Open);
    file->addAction(tr("&Export..."), this, &HostWindow::exportFile, QKeySequence::Save);
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence::Quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    m_pUndo = edit->addAction(tr("&Undo"), this, [] { if (mudbox::Kernel()->Undo()) sceneChanged(); }, QKeySequence::Undo);
    m_pRedo = edit->addAction(tr("&Redo"), this, [] { if (mudbox::Kernel()->Redo()) sceneChanged(); }, QKeySequence::Redo);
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
    iface->SetMessagePresenter([this](const mudbox::Interface::Message& m) {
        if (m.type == 3) QMessageBox::critical(this, m.title, m.text);
        else QMessageBox::information(this, m.title, m.text);
    });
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
}

void HostWindow::refresh() {
    m_bUpdating = true;
    m_pObjects->clear();
    const mudbox::Scene& s = scene();
    QTreeWidgetItem* current = nullptr;
    for (unsigned int i = 0; i < s.GeometryCount(); ++i) {
        const mudbox::Geometry* g = s.Geometry(i);
        auto* item = new QTreeWidgetItem(m_pObjects);
        item->setText(0, g->Name());
        item->setData(0, Qt::UserRole, g->ID());
        item->setCheckState(1, g->IsVisible() ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, g->IsLocked() ? Qt::Checked : Qt::Unchecked);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);  // the states are shown, not edited here
        if (!g->IsVisible()) item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        if (g == s.ActiveGeometry()) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            current = item;
        }
        for (unsigned int k = 0; k < s.SelectedGeometryCount(); ++k)
            if (s.SelectedGeometry(k) == g) item->setSelected(true);
    }
    if (current) m_pObjects->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    m_pUndo->setEnabled(mudbox::Kernel()->UndoCount() > 0);
    m_pRedo->setEnabled(mudbox::Kernel()->RedoCount() > 0);
    m_bUpdating = false;
    m_pViewport->update();
}

void HostWindow::selectionChanged() {
    if (m_bUpdating) return;
    std::vector<mudbox::Geometry*> selected;
    for (QTreeWidgetItem* item : m_pObjects->selectedItems())
        if (mudbox::Geometry* g = geometryByID(item->data(0, Qt::UserRole).toInt())) selected.push_back(g);
    // Keep the list's order, which is the scene's.
    std::sort(selected.begin(), selected.end(), [](const mudbox::Geometry* a, const mudbox::Geometry* b) {
        return scene().GeometryIndex(a) < scene().GeometryIndex(b);
    });
    scene().SetSelectedGeometries(selected);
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
    m_pViewport->update();
}

void HostWindow::importFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Mesh"), QString(), importFilter());
    if (path.isEmpty()) return;
    QString error;
    mudbox::Geometry* g = importMesh(scene(), path, QString(), &error);
    if (!g) {
        QMessageBox::warning(this, tr("Import Mesh"), error);
        return;
    }
    scene().SetActiveGeometry(g);
    scene().SetSelectedGeometries({g});
    sceneChanged();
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
