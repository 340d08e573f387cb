/*
 * Implements the viewport widget: it paints the rendered scene, then overlays the curve being
 * drawn and the face selection box, and routes left-button input through the current mode. A press
 * records the position, a move past a small threshold turns the press into a drag (orbiting or
 * moving the grabbed object), and the release acts according to the mode. Press and drag flags,
 * the grabbed object with its start position and saved arrangement, and the drawn points with
 * their normals are shared across these handlers. The points and normals vectors always grow and
 * shrink together.
 */
#include "viewport.h"

#include "picking.h"
#include "render.h"
#include "sceneedits.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hostapp {

using mudbox::Vector;

namespace {

// Dereferences the kernel's scene, so it needs a kernel to exist whenever the widget handles an
// event.
mudbox::Scene& scene() { return *mudbox::Kernel()->Scene(); }

// Redraws the kernel's viewport and refreshes the interface, so listeners pick up selection and
// active-object changes.
void sceneChanged() {
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
}

// The view point under the middle of a pixel.
QPointF viewAt(const QPoint& pixel, const QSize& size) { return viewPoint(QPointF(pixel) + QPointF(0.5, 0.5), size); }

// A press that moves less than this many pixels is a click.
constexpr int kDragThreshold = 4;

const QColor kDrawnCurve(120, 220, 255);

}  // namespace

// An empty geometry list reports either an empty scene or a scene with only curves. Two selected
// objects A and B, with A active, read "Selected: A, B; A is active."
QString selectionStatus(const mudbox::Scene& scene) {
    if (scene.GeometryCount() == 0)
        return scene.CurveCount() == 0 ? Viewport::tr("The scene is empty.") : Viewport::tr("No objects in the scene.");
    const unsigned int count = scene.SelectedGeometryCount();
    QString text;
    if (count == 0) {
        text = Viewport::tr("Nothing selected");
    } else if (count <= 3) {
        QStringList names;
        for (unsigned int i = 0; i < count; ++i) names << scene.SelectedGeometry(i)->Name();
        text = Viewport::tr("Selected: %1").arg(names.join(QStringLiteral(", ")));
    } else {
        text = Viewport::tr("Selected: %1 objects").arg(count);
    }
    if (const mudbox::Geometry* active = scene.ActiveGeometry()) text += Viewport::tr("; %1 is active").arg(active->Name());
    return text + QLatin1Char('.');
}

QString curveAddedStatus(const QString& name) { return Viewport::tr("%1 added.").arg(name); }

// Without an active level, the text reads 0 of 0 faces.
QString faceSelectionStatus(const mudbox::Geometry& geometry) {
    const mudbox::SubdivisionLevel* mesh = geometry.ActiveLevel();
    return Viewport::tr("%1 of %2 faces of %3 selected.")
        .arg(mesh ? mesh->SelectedFaceCount() : 0)
        .arg(mesh ? mesh->FaceCount() : 0)
        .arg(geometry.Name());
}

Viewport::Viewport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewport"));
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::StrongFocus);
}

QString Viewport::modeName(Mode mode) {
    switch (mode) {
    case Orbit: return tr("Orbit");
    case SelectObjects: return tr("Select Objects");
    case SelectFaces: return tr("Select Faces");
    case DrawMeshCurve: return tr("Draw Mesh Curve");
    case DrawViewCurve: return tr("Draw View Curve");
    case MoveObjects: return tr("Move Objects");
    }
    return QString();
}

void Viewport::setMode(Mode mode) {
    // Drops the curve before switching, because paintEvent reads the points as world positions in
    // Draw Mesh Curve and as view points otherwise. dropGrab puts any grabbed object back at its
    // start.
    if (!m_aPoints.empty()) dropCurve(tr("The curve being drawn was dropped."));
    dropGrab();
    m_eMode = mode;
    // Clears the press, so a release that arrives after the switch does nothing.
    m_bPressed = m_bDragging = false;
    emit modeChanged(mode);
    emit status(modeHint(mode));
    update();
}

QString Viewport::modeHint(Mode mode) {
    switch (mode) {
    case Orbit: return tr("Drag to turn the view; the wheel zooms.");
    case SelectObjects: return tr("Click an object to select it; Shift adds.");
    case SelectFaces: return tr("Click or drag a box over the active object; Shift adds, Ctrl removes.");
    case DrawMeshCurve: return tr("Click on a mesh to add points; Enter ends, C closes, Esc drops.");
    case DrawViewCurve: return tr("Click to add points; Enter ends the closed curve, Esc drops.");
    case MoveObjects: return tr("Drag an object to move it across the view.");
    }
    return QString();
}

void Viewport::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, renderScene(scene(), width(), height()));
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_aPoints.empty()) {
        // The curve being drawn, with its points marked.
        const mudbox::Camera& camera = *scene().ActiveCamera();
        QPolygonF line;
        for (const Vector& p : m_aPoints) {
            QPointF view(p.x, p.y);
            // Mesh curve points are world positions projected to the screen. x is scaled by the
            // aspect ratio to match view coordinates, which view curve points already use.
            if (m_eMode == DrawMeshCurve) {
                const Vector s = camera.WorldToScreen(p);
                view = QPointF(s.x * camera.AspectRatio(), s.y);
            }
            line << pixelPoint(view, size());
        }
        painter.setPen(QPen(kDrawnCurve, 2.0, Qt::DashLine));
        // A view curve always ends closed, so once it has an area it is shown as a polygon.
        if (m_eMode == DrawViewCurve && line.size() > 2) painter.drawPolygon(line);
        else painter.drawPolyline(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDrawnCurve);
        for (const QPointF& p : line) painter.drawEllipse(p, 3.0, 3.0);
    }
    if (m_bDragging && m_eMode == SelectFaces) {
        painter.setPen(QPen(Qt::white, 1.0, Qt::DashLine));
        painter.setBrush(QColor(255, 255, 255, 30));
        // Normalized because the drag may run up or left of the press.
        painter.drawRect(QRect(m_pressPos, m_lastPos).normalized());
    }
}

void Viewport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The guard skips the aspect ratio when the height is 0, which would divide by zero.
    if (height() > 0) scene().ActiveCamera()->SetAspectRatio(static_cast<float>(width()) / height());
}

void Viewport::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressPos = m_lastPos = event->pos();
    m_bPressed = true;
    m_bDragging = false;
    // Grabbing on the press saves the arrangement and picks the object before any movement.
    if (m_eMode == MoveObjects) grabObjectAt(event->pos());
}

void Viewport::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bPressed || !(event->buttons() & Qt::LeftButton)) return;
    // A press at (10,10) that moves to (12,11) has a Manhattan length of 3, below 4, so it stays a
    // click. Once dragging starts, the threshold is no longer checked.
    if (!m_bDragging && (event->pos() - m_pressPos).manhattanLength() < kDragThreshold) return;
    m_bDragging = true;
    // Uses the delta since the last event, so each move adds its own turn.
    if (m_eMode == Orbit) orbit(event->pos() - m_lastPos);
    if (m_pGrabbed) {
        // The live move only sets the position and redraws, with no history; the undoable step is
        // made on release.
        m_pGrabbed->Transformation()->SetPosition(dragPosition(event->pos()));
        mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    m_lastPos = event->pos();
    update();
}

void Viewport::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bPressed) return;
    m_bPressed = false;
    // Captured before the reset, because the switch below needs to know whether this release ended
    // a drag.
    const bool dragged = m_bDragging;
    m_bDragging = false;
    m_lastPos = event->pos();
    switch (m_eMode) {
    case Orbit: break;
    case SelectObjects:
        if (!dragged) selectObjectAt(event->pos(), event->modifiers());
        break;
    case SelectFaces:
        // A click becomes a 1x1 rectangle at the release point and is picked with a ray; a drag
        // uses the whole box.
        selectFaces(dragged ? QRect(m_pressPos, event->pos()).normalized() : QRect(event->pos(), QSize(1, 1)), !dragged,
                    event->modifiers());
        break;
    case DrawMeshCurve:
    case DrawViewCurve:
        if (!dragged) addCurvePoint(event->pos());
        break;
    case MoveObjects:
        if (mudbox::Geometry* g = m_pGrabbed) {
            const Vector to = dragPosition(event->pos());
            // dropGrab returns the object to its grab position, so the step below starts from
            // there. A press without a drag leaves the object unmoved and keeps the pick's
            // selection.
            dropGrab();
            // The whole drag is one step: from where it was grabbed to where it is let go. The
            // press's pick belongs to it, so the step starts from the selection of before the
            // press, and undoing it gives that back.
            if (dragged) {
                // The arrangement made by the pick is saved so that it can be restored if the move
                // fails.
                const mudbox::Scene::Arrangement picked = scene().CurrentArrangement();
                scene().Restore(m_grabArrangement);
                if (moveObject(g, to)) emit status(tr("%1 moved.").arg(g->Name()));
                else scene().Restore(picked);
            }
        }
        break;
    }
    update();
}

void Viewport::grabObjectAt(const QPoint& pos) {
    Hit hit;
    if (!pick(scene(), viewRay(*scene().ActiveCamera(), viewAt(pos, size())), &hit)) {
        emit status(tr("Start the drag on an object to move it."));
        return;
    }
    // Saved before the pick changes the active object and selection.
    m_grabArrangement = scene().CurrentArrangement();
    scene().SetActiveGeometry(hit.geometry);
    scene().SetSelectedGeometries({hit.geometry});
    sceneChanged();
    // A locked object is still selected and made active, but m_pGrabbed stays null, so drags do
    // not move it.
    if (hit.geometry->IsLocked()) {
        emit status(tr("%1 is locked: it does not move.").arg(hit.geometry->Name()));
        return;
    }
    m_pGrabbed = hit.geometry;
    m_vGrabPoint = hit.point;
    m_vGrabStart = hit.geometry->Transformation()->Position();
    emit status(selectionStatus(scene()));
}

Vector Viewport::dragPosition(const QPoint& pos) const {
    const mudbox::Camera& camera = *scene().ActiveCamera();
    // The cursor ray meets the view-parallel plane through the grabbed point, and that offset is
    // added to the start. A grab point of (1,0,0), a start of (0,0,0) and a meeting point of
    // (3,1,0) give (2,1,0).
    return m_vGrabStart + (onViewPlane(camera, viewRay(camera, viewAt(pos, size())), m_vGrabPoint) - m_vGrabPoint);
}

void Viewport::dropGrab() {
    if (!m_pGrabbed) return;
    m_pGrabbed->Transformation()->SetPosition(m_vGrabStart);
    m_pGrabbed = nullptr;
}

void Viewport::orbit(const QPoint& delta) {
    mudbox::Camera* camera = scene().ActiveCamera();
    // Turn the eye about the pivot: left-right about world Y, up-down about the side axis.
    const Vector offset = camera->Position() - m_vPivot;
    const Vector turned = mudbox::Matrix::Rotation(Vector(0.0f, -0.4f * delta.x(), 0.0f)).Transform(offset, 0.0f);
    const Vector side = camera->SideAxis();
    // The vertical turn is 0.4 degrees per pixel, converted to radians.
    const float angle = -0.4f * delta.y() * 3.14159265f / 180.0f;
    // Rodrigues' rotation of the offset about the side axis.
    const Vector tilted = turned * std::cos(angle) + (side & turned) * std::sin(angle) + side * ((side | turned) * (1.0f - std::cos(angle)));
    // Within about 5.7 degrees of straight up or down (|cos| >= 0.995), the tilt is dropped and
    // only the horizontal turn is kept, so a Y-up look-at stays well defined.
    if (std::fabs(tilted.Normalized() | Vector(0.0f, 1.0f, 0.0f)) < 0.995f) camera->LookAt(m_vPivot + tilted, m_vPivot, Vector(0.0f, 1.0f, 0.0f));
    else camera->LookAt(m_vPivot + turned, m_vPivot, Vector(0.0f, 1.0f, 0.0f));
}

void Viewport::wheelEvent(QWheelEvent* event) {
    mudbox::Camera* camera = scene().ActiveCamera();
    // A notch of 120 gives a factor of 0.999^120, about 0.887, moving closer; negative deltas move
    // away.
    const float factor = std::pow(0.999f, static_cast<float>(event->angleDelta().y()));
    if (camera->IsOrthographic()) {
        camera->SetOrthoHeight(std::max(1e-3f, camera->OrthoHeight() * factor));
    } else {
        const Vector offset = (camera->Position() - m_vPivot) * factor;
        // The zoom is refused if it would bring the eye within 1e-3 of the pivot.
        if (offset.Length() > 1e-3f) camera->LookAt(m_vPivot + offset, m_vPivot, camera->UpAxis());
    }
    update();
}

void Viewport::keyPressEvent(QKeyEvent* event) {
    // Keys are taken only in the two draw modes; every other key goes to QWidget.
    const bool drawing = m_eMode == DrawMeshCurve || m_eMode == DrawViewCurve;
    if (!drawing) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    // Enter closes a view curve and leaves a mesh curve open.
    case Qt::Key_Enter: finishCurve(m_eMode == DrawViewCurve); break;
    case Qt::Key_C: finishCurve(true); break;
    case Qt::Key_Escape: dropCurve(tr("The curve was dropped.")); break;
    default: QWidget::keyPressEvent(event); return;
    }
    update();
}

void Viewport::selectObjectAt(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    Hit hit;
    const bool found = pick(scene(), viewRay(*scene().ActiveCamera(), viewAt(pos, size())), &hit);
    std::vector<mudbox::Geometry*> selection;
    // Shift keeps the current selection. A plain click that misses clears the selection.
    if (modifiers & Qt::ShiftModifier)
        for (unsigned int i = 0; i < scene().SelectedGeometryCount(); ++i) selection.push_back(scene().SelectedGeometry(i));
    if (found) {
        selection.push_back(hit.geometry);
        scene().SetActiveGeometry(hit.geometry);
    }
    scene().SetSelectedGeometries(selection);
    sceneChanged();
    emit status(selectionStatus(scene()));
}

void Viewport::selectFaces(const QRect& rect, bool click, Qt::KeyboardModifiers modifiers) {
    mudbox::Geometry* g = scene().ActiveGeometry();
    mudbox::SubdivisionLevel* mesh = g ? g->ActiveLevel() : nullptr;
    if (!mesh) {
        emit status(tr("Make an object active first (Select Objects)."));
        return;
    }
    if (!g->IsVisible()) {
        emit status(tr("%1 is hidden: show it in the Scene panel first.").arg(g->Name()));
        return;
    }
    const mudbox::Camera& camera = *scene().ActiveCamera();
    std::vector<unsigned int> faces;
    if (click) {
        Hit hit;
        // The pick is limited to the active geometry g.
        if (pick(scene(), viewRay(camera, viewAt(rect.topLeft(), size())), &hit, g)) faces.push_back(hit.face);
    } else {
        // QRect's bottomRight is inclusive, so +1 reaches the far edge of the last pixel. A rect
        // from (10,10) to (12,12) spans view edges 10 to 13.
        const QPointF a = viewPoint(QPointF(rect.topLeft()), size()), b = viewPoint(QPointF(rect.bottomRight() + QPoint(1, 1)), size());
        faces = facesInRect(*g, camera, QRectF(a, b).normalized());
    }
    const bool remove = modifiers & Qt::ControlModifier;
    // A plain click or box replaces the selection, Shift adds to it, and Ctrl removes from it
    // (Ctrl wins over Shift).
    if (!remove && !(modifiers & Qt::ShiftModifier)) mesh->ClearSelection();
    for (unsigned int f : faces) mesh->SetFaceSelected(f, !remove);
    sceneChanged();
    emit status(faceSelectionStatus(*g));
}

void Viewport::addCurvePoint(const QPoint& pos) {
    const QPointF view = viewAt(pos, size());
    if (m_eMode == DrawViewCurve) {
        m_aPoints.emplace_back(static_cast<float>(view.x()), static_cast<float>(view.y()), 0.0f);
        // A default normal keeps m_aNormals the same length as m_aPoints.
        m_aNormals.emplace_back();
    } else {
        Hit hit;
        if (!pick(scene(), viewRay(*scene().ActiveCamera(), view), &hit)) {
            emit status(tr("A mesh curve's points lie on a mesh: click on an object."));
            return;
        }
        m_aPoints.push_back(hit.point);
        m_aNormals.push_back(hit.normal);
    }
    // Only the first point starts the drawing and emits the signal.
    if (m_aPoints.size() == 1) emit drawingChanged(true);
    emit status(drawingStatus());
}

QString Viewport::drawingStatus() const {
    const QString keys = tr("Enter ends, C closes, Esc drops.");
    return m_aPoints.size() == 1 ? tr("1 point; %1").arg(keys) : tr("%1 points; %2").arg(m_aPoints.size()).arg(keys);
}

bool Viewport::takeBackPoint() {
    if (m_aPoints.empty()) return false;
    m_aPoints.pop_back();
    m_aNormals.pop_back();
    if (m_aPoints.empty()) {
        emit drawingChanged(false);
        emit status(modeHint(m_eMode));
    } else {
        emit status(drawingStatus());
    }
    update();
    return true;
}

void Viewport::finishCurve(bool close) {
    if (m_aPoints.empty()) return;
    // A closed curve needs an area, an open one a length.
    const size_t needed = close ? 3 : 2;
    if (m_aPoints.size() < needed) {
        emit status(close ? tr("A closed curve needs at least 3 points.") : tr("An open curve needs at least 2 points."));
        return;
    }
    const bool onMesh = m_eMode == DrawMeshCurve;
    const QString name = freeCurveName(scene(), onMesh ? QStringLiteral("MeshCurve") : QStringLiteral("ViewCurve"));
    // The drawing is over before the curve enters the scene's history.
    std::vector<Vector> points, normals;
    // The swap leaves both members empty, so drawing() is already false while addCurve runs.
    points.swap(m_aPoints);
    normals.swap(m_aNormals);
    emit drawingChanged(false);
    addCurve(onMesh ? 0 : 1, name, points, normals, close);
    emit status(curveAddedStatus(name));
}

void Viewport::dropCurve(const QString& why) {
    // Captured before clearing, so the signal is emitted only when a drawing really ends.
    const bool wasDrawing = drawing();
    m_aPoints.clear();
    m_aNormals.clear();
    if (wasDrawing) emit drawingChanged(false);
    emit status(why);
}

}  // namespace hostapp
