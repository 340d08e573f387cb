// The viewport of the host's main window: draws the scene through its camera (render.h)
// and lets the mouse work on it in one mode at a time.
//
// Orbit: dragging turns the camera about the point it looks at. Select Objects: a click
// makes the object under it active and the only selected one (Shift adds it). Select Faces:
// a click or a dragged box selects faces of the active object (Shift adds, Ctrl removes).
// Draw Mesh Curve: each click on a mesh adds a point with that face's normal. Draw View
// Curve: each click adds a point of the view. While a curve is drawn, Enter ends it (a view
// curve ends closed), C closes it, Esc drops it, and Undo (HostWindow) takes back its last
// point. Move Objects: a drag that starts on an
// object makes it the active and only selected object and moves it parallel to the view
// plane, the point grabbed staying under the cursor; releasing it makes the move, with that
// pick, one undoable step (a locked object does not move). In every mode the wheel moves the
// camera closer or farther.
#pragma once

#include <mudbox/mudbox.h>

#include <QPoint>
#include <QWidget>

#include <vector>

namespace hostapp {

// The status bar's text for the scene as it is: the selected objects (names up to three) and
// the active one, or that the scene is empty or has no objects.
QString selectionStatus(const mudbox::Scene& scene);
// The status bar's text after faces of the geometry were chosen: how many of its faces are
// selected.
QString faceSelectionStatus(const mudbox::Geometry& geometry);
// The status bar's text after a curve was added: "Path added."
QString curveAddedStatus(const QString& name);

class Viewport : public QWidget {
    Q_OBJECT
public:
    enum Mode { Orbit, SelectObjects, SelectFaces, DrawMeshCurve, DrawViewCurve, MoveObjects };

    explicit Viewport(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {800, 600}; }

    Mode mode() const { return m_eMode; }
    // Changing the mode drops a curve being drawn.
    void setMode(Mode mode);
    // "Orbit", "Select Objects", "Select Faces", "Draw Mesh Curve", "Draw View Curve",
    // "Move Objects".
    static QString modeName(Mode mode);
    // What the mode does with the mouse: the status bar's text when it is chosen, and the
    // status tip of its menu item and tool button.
    static QString modeHint(Mode mode);

    // The points of the curve being drawn (none when no curve is drawn).
    int drawnPointCount() const { return static_cast<int>(m_aPoints.size()); }
    // Whether a curve is being drawn: it has a point and is neither ended nor dropped.
    bool drawing() const { return !m_aPoints.empty(); }
    // The status bar's text while a curve is being drawn: its points and the keys that end it.
    QString drawingStatus() const;
    // Takes back the last point of the curve being drawn; the drawing ends, adding nothing,
    // when no point is left. False when no curve is being drawn.
    bool takeBackPoint();

signals:
    void modeChanged(int mode);
    // What the last click or key did, or what the mode expects next.
    void status(const QString& text);
    // A curve's drawing began or ended (drawing() changed).
    void drawingChanged(bool drawing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void orbit(const QPoint& delta);
    void selectObjectAt(const QPoint& pos, Qt::KeyboardModifiers modifiers);
    void grabObjectAt(const QPoint& pos);
    // Where the grabbed object stands with its grabbed point under the pixel.
    mudbox::Vector dragPosition(const QPoint& pos) const;
    // Puts the object being dragged back where the drag found it.
    void dropGrab();
    void selectFaces(const QRect& rect, bool click, Qt::KeyboardModifiers modifiers);
    void addCurvePoint(const QPoint& pos);
    void finishCurve(bool close);
    void dropCurve(const QString& why);

    Mode m_eMode = Orbit;
    QPoint m_lastPos, m_pressPos;
    bool m_bPressed = false;
    bool m_bDragging = false;
    mudbox::Vector m_vPivot;
    // The object being moved: the point grabbed (world) and its position when grabbed.
    mudbox::Geometry* m_pGrabbed = nullptr;
    mudbox::Vector m_vGrabPoint, m_vGrabStart;
    // The scene's selection and active object before the press picked the grabbed object.
    mudbox::Scene::Arrangement m_grabArrangement;
    // The curve being drawn: positions (world, or view for a view curve) and normals.
    std::vector<mudbox::Vector> m_aPoints, m_aNormals;
};

}  // namespace hostapp
