#include "render.h"

#include "objectcolours.h"
#include "primitives.h"

#include <QColor>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace hostapp {

using mudbox::Vector;

namespace {

const QColor kBackground(64, 66, 70);
const QColor kSelectedFace(255, 140, 0);
// Selected objects are drawn in a light blue, the active one in a deep blue, each keeping a
// little of the object's own colour: far from every own colour, from each other and from the
// selected faces' orange (tests/test_hostapp_render.cpp measures them in pictures).
const QColor kSelectedObjectTint(80, 150, 255);
const QColor kActiveTint(30, 80, 255);
constexpr double kSelectedWeight = 0.7, kActiveWeight = 0.85;
const QColor kCurve(250, 230, 120);
const QColor kSelectedCurve(255, 140, 30);

// Where the camera puts world points in the picture. Pixels are square: the picture shows
// the camera's vertical extent, and across as much as its width over height allows.
class Projector {
public:
    Projector(const mudbox::Camera& camera, int width, int height)
        : m_camera(camera), m_width(width), m_height(height), m_ortho(camera.IsOrthographic()) {}

    // Depth along the line of sight from the camera.
    float depth(const Vector& p) const { return (p - m_camera.Position()) | m_camera.ViewAxis(); }
    // Whether the point can be projected at all (in front of a perspective camera).
    bool inFront(const Vector& p) const { return m_ortho || depth(p) > kNear; }
    // Picture coordinates (pixels, y down) and, as z, a closeness that grows towards the
    // camera and is linear across the picture.
    Vector project(const Vector& p) const {
        const Vector s = m_camera.WorldToScreen(p);
        const QPointF at = picturePoint(s.x * m_camera.AspectRatio(), s.y);
        return {static_cast<float>(at.x()), static_cast<float>(at.y()), m_ortho ? -depth(p) : 1.0f / depth(p)};
    }
    // The picture point of a point of the view: y from -1 (bottom) to 1 (top), x in the same
    // units from the middle (a view curve's own coordinates).
    QPointF picturePoint(double x, double y) const { return {0.5 * m_width + x * 0.5 * m_height, (1.0 - y) * 0.5 * m_height}; }
    // The direction from the point towards the light at the camera.
    Vector toLight(const Vector& p) const {
        return m_ortho ? -m_camera.ViewAxis() : (m_camera.Position() - p).Normalized();
    }

private:
    static constexpr float kNear = 1e-3f;
    const mudbox::Camera& m_camera;
    int m_width, m_height;
    bool m_ortho;
};

// A triangle filled into the picture where it is closer than what is there.
void fillTriangle(QImage& image, std::vector<float>& depth, const Vector& a, const Vector& b, const Vector& c, QRgb colour) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-12f)) return;
    const int w = image.width(), h = image.height();
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    auto edge = [](const Vector& p, const Vector& q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    for (int y = y0; y <= y1; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float wa = edge(b, c, px, py) / area, wb = edge(c, a, px, py) / area, wc = edge(a, b, px, py) / area;
            if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
            const float z = wa * a.z + wb * b.z + wc * c.z;
            float& stored = depth[static_cast<size_t>(y) * w + x];
            if (z <= stored) continue;
            stored = z;
            row[x] = colour;
        }
    }
}

// An object's colour: its own (objectcolours.h), or the selection's blue, light for a
// selected object and deep for the active one.
QColor objectColour(const mudbox::Scene& scene, const mudbox::Geometry& g, bool selected, bool active) {
    const QColor base = ownColour(scene, g);
    if (!selected && !active) return base;
    const double weight = active ? kActiveWeight : kSelectedWeight;
    const QColor& tint = active ? kActiveTint : kSelectedObjectTint;
    auto mix = [weight](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * weight)); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

// A face's colour under the light at the camera: darker as it turns away, darker still seen
// from behind. A selected face is orange whatever its object's colour, and never darker than
// a dark orange (light 0.65), so it stays plainly orange under any light.
QRgb shade(const QColor& base, float facing, bool selected) {
    const float turn = std::fabs(facing);
    float light;
    if (selected) light = 0.65f + (facing < 0.0f ? 0.2f : 0.35f) * turn;
    else light = (0.25f + 0.75f * turn) * (facing < 0.0f ? 0.45f : 1.0f);
    const QColor& c = selected ? kSelectedFace : base;
    return qRgb(static_cast<int>(c.red() * light), static_cast<int>(c.green() * light), static_cast<int>(c.blue() * light));
}

void drawGeometry(QImage& image, std::vector<float>& depth, const Projector& view, const mudbox::Geometry& g, const QColor& colour) {
    const mudbox::SubdivisionLevel* mesh = g.ActiveLevel();
    const std::vector<Vector> world = worldPositions(g);
    const unsigned int sides = mesh->SideCount();
    std::vector<Vector> projected(world.size());
    std::vector<char> usable(world.size());
    for (size_t v = 0; v < world.size(); ++v) {
        usable[v] = world[v].IsFinite() && view.inFront(world[v]);
        if (usable[v]) projected[v] = view.project(world[v]);
    }
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        unsigned int id[4] = {0, 0, 0, 0};
        bool ok = true;
        for (unsigned int c = 0; c < sides; ++c) {
            id[c] = mesh->FaceVertexIndex(f, c);
            ok = ok && id[c] < world.size() && usable[id[c]];
        }
        if (!ok) continue;
        const Vector normal = faceNormal(*mesh, world, f);
        Vector centre;
        for (unsigned int c = 0; c < sides; ++c) centre += world[id[c]];
        centre = centre / static_cast<float>(sides);
        const QRgb rgb = shade(colour, normal | view.toLight(centre), mesh->IsFaceSelected(f));
        for (unsigned int t = 1; t + 1 < sides; ++t)
            fillTriangle(image, depth, projected[id[0]], projected[id[t]], projected[id[t + 1]], rgb);
    }
}

void drawCurves(QImage& image, const mudbox::Scene& scene, const Projector& view) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (unsigned int i = 0; i < scene.CurveCount(); ++i) {
        const mudbox::MudboxCurve& curve = *scene.Curve(i);
        bool selected = false;
        for (unsigned int k = 0; k < scene.SelectedCurveCount(); ++k) selected |= scene.SelectedCurve(k) == &curve;
        painter.setPen(QPen(selected ? kSelectedCurve : kCurve, 2.0));
        const unsigned int n = curve.PointCount();
        const unsigned int segments = curve.IsClosed() ? n : (n ? n - 1 : 0);
        auto place = [&](unsigned int k, QPointF* out) {
            const Vector p = curve.PointPosition(k % n);
            if (curve.CurveType() == 1) {  // drawn in the view
                *out = view.picturePoint(p.x, p.y);
                return true;
            }
            if (!p.IsFinite() || !view.inFront(p)) return false;
            const Vector s = view.project(p);
            *out = QPointF(s.x, s.y);
            return true;
        };
        for (unsigned int k = 0; k < segments; ++k) {
            QPointF a, b;
            if (place(k, &a) && place(k + 1, &b)) painter.drawLine(a, b);
        }
        if (n == 1) {
            QPointF a;
            if (place(0, &a)) painter.drawEllipse(a, 2.0, 2.0);
        }
    }
}

}  // namespace

QImage renderScene(const mudbox::Scene& scene, int width, int height) {
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(kBackground);
    const mudbox::Camera* camera = scene.ActiveCamera();
    if (!camera) return image;
    const Projector view(*camera, image.width(), image.height());
    std::vector<float> depth(static_cast<size_t>(image.width()) * image.height(), -std::numeric_limits<float>::infinity());
    std::unordered_set<const mudbox::Geometry*> selected;
    for (unsigned int i = 0; i < scene.SelectedGeometryCount(); ++i) selected.insert(scene.SelectedGeometry(i));
    noteNewObjects(scene);
    for (unsigned int i = 0; i < scene.GeometryCount(); ++i) {
        const mudbox::Geometry* g = scene.Geometry(i);
        if (g->IsVisible() && g->ActiveLevel())
            drawGeometry(image, depth, view, *g, objectColour(scene, *g, selected.count(g) != 0, g == scene.ActiveGeometry()));
    }
    drawCurves(image, scene, view);
    return image;
}

}  // namespace hostapp
