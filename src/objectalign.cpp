/*
 * Runs a dock window that moves the selected geometry, or the active geometry when nothing is
 * selected, onto a chosen target's position or onto the origin, along one axis or all three. Each
 * axis button is bound through a lambda that captures its AlignType. The target and origin paths
 * both end in alignSelection, which gathers the IDs and hands them to one AlignedGeo before
 * redrawing. The target pointer is not owned, and a scene watcher clears it when its geometry
 * leaves the scene.
 */
#include "objectalign.h"

#include "sceneoperation.h"
#include "toolwindow.h"
#include "ui_ObjectAlignForm.h"

#include <QPushButton>

// The single window instance, set back to null by the destructor.
ObjectAlign* ObjectAlign::sObjectAlign = nullptr;

void showObjectAlign() { showWindow(ObjectAlign::sObjectAlign); }

ObjectAlign::ObjectAlign(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags), ui(new Ui_ObjectAlignForm), refObject(nullptr) {
    buildToolWindow(this, ui, 20);

    connect(ui->btn_add_align_target, &QAbstractButton::clicked, this, &ObjectAlign::addRefObject);
    connect(ui->btn_clear_align_target, &QAbstractButton::clicked, this, &ObjectAlign::clearRefObject);
    const struct {
        QPushButton* button;
        AlignType type;
    } targetButtons[] = {{ui->btn_align_target_X, AlignX},
                         {ui->btn_align_target_Y, AlignY},
                         {ui->btn_align_target_Z, AlignZ},
                         {ui->btn_align_target_XYZ, AlignXYZ}},
      originButtons[] = {{ui->btn_align_origin_X, AlignX},
                         {ui->btn_align_origin_Y, AlignY},
                         {ui->btn_align_origin_Z, AlignZ},
                         {ui->btn_align_origin_XYZ, AlignXYZ}};
    for (const auto& entry : targetButtons) {
        const AlignType type = entry.type;
        connect(entry.button, &QAbstractButton::clicked, this, [this, type] { alignToTarget(type); });
    }
    for (const auto& entry : originButtons) {
        const AlignType type = entry.type;
        connect(entry.button, &QAbstractButton::clicked, this, [this, type] { alignToOrigin(type); });
    }
    // Matches by pointer only, so any other geometry leaving the scene leaves the target as it is.
    sceneWatcher = std::make_unique<SceneWatcher>([this](mudbox::Geometry* left) {
        if (left == refObject) clearRefObject();
    });
}

ObjectAlign::~ObjectAlign() {
    // The watcher goes first so its callback cannot reach clearRefObject and the ui once teardown
    // has begun.
    sceneWatcher.reset();
    refObject = nullptr;
    sObjectAlign = nullptr;
    delete ui;
}

void ObjectAlign::addRefObject() {
    mudbox::Scene* scene = mudbox::Kernel()->Scene();
    // Zero or several selected objects are refused, and any earlier target stays.
    if (scene->SelectedGeometryCount() != 1) {
        showError(QStringLiteral("Please select 1 object."));
        return;
    }
    refObject = scene->SelectedGeometry(0);
    ui->lbl_align_target_name->setEnabled(true);
    ui->lbl_align_target_name->setText(refObject->Name(nullptr));
}

void ObjectAlign::clearRefObject() {
    ui->lbl_align_target_name->setText(QStringLiteral("Add an alignment target"));
    ui->lbl_align_target_name->setEnabled(false);
    refObject = nullptr;
}

void ObjectAlign::alignToTarget(AlignType type) {
    // The target is in the scene: the window forgets it as soon as it leaves.
    if (!refObject) {
        showError(QStringLiteral("Please add an alignment target."));
        return;
    }
    // The position is read at click time, so a target moved after it was added is still followed.
    alignSelection(refObject->Transformation()->Position(), type);
}

void ObjectAlign::alignToOrigin(AlignType type) { alignSelection(mudbox::Vector(0.0f, 0.0f, 0.0f), type); }

void ObjectAlign::alignSelection(const mudbox::Vector& target, AlignType type) {
    auto* kernel = mudbox::Kernel();
    mudbox::Scene* scene = kernel->Scene();

    // The selected objects in selection order, or the active object alone when nothing
    // is selected. An ID the host array refuses to hold is left out.
    mudbox::Store<int> ids("ObjectAlign::ids");
    const unsigned int selected = scene->SelectedGeometryCount();
    if (selected > 0) {
        // IDs are added in selection order.
        for (unsigned int i = 0; i < selected; ++i) ids.Add(scene->SelectedGeometry(i)->ID());
    } else {
        mudbox::Geometry* active = scene->ActiveGeometry();
        if (!active) {
            showError(QStringLiteral("Please select an object to align."));
            return;
        }
        ids.Add(active->ID());
    }

    {
        // The inner scope ends op's life before the viewport redraw and UI refresh.
        AlignedGeo op;
        op.alignToTarget(std::move(ids), target, type);
    }
    kernel->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    kernel->Interface()->RefreshUI();
}
