#include "curvesweep.h"

#include "meshutils.h"
#include "sceneoperation.h"
#include "sweepgeo.h"
#include "toolwindow.h"
#include "ui_CurveSweepForm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using mudbox::Store;
using mudbox::Vector;

CurveSweep* CurveSweep::sCurveSweep = nullptr;

void showCurveSweep() { showWindow(CurveSweep::sCurveSweep); }

namespace {

// pi / 180 in single precision.
const float kDegreesToRadians = 0.017453292f;

// The smallest factor a taper stop can hold. A smooth profile between stops of very
// different factors overshoots; it is held at this floor so that no ring turns inside out.
const float kSmallestTaperFactor = 0.1f;

// The widgets of one of the nine taper stop rows.
struct TaperRow {
    QCheckBox* on;
    QLabel* label;
    QSpinBox* position;
    QDoubleSpinBox* factor;
};

#define QUORVEX_TAPER_ROW(N)                                                                       \
    TaperRow {                                                                                     \
        ui.chk_taper_stops_stop_##N##_on, ui.lbl_taper_stops_stop_##N,                             \
            ui.spin_taper_stops_stop_##N##_position, ui.dspin_taper_stops_stop_##N##_factor        \
    }

// Row 1 to 9.
TaperRow taperRow(const Ui_CurveSweepForm& ui, int row) {
    const TaperRow rows[9] = {QUORVEX_TAPER_ROW(1), QUORVEX_TAPER_ROW(2), QUORVEX_TAPER_ROW(3),
                              QUORVEX_TAPER_ROW(4), QUORVEX_TAPER_ROW(5), QUORVEX_TAPER_ROW(6),
                              QUORVEX_TAPER_ROW(7), QUORVEX_TAPER_ROW(8), QUORVEX_TAPER_ROW(9)};
    return rows[row - 1];
}

#undef QUORVEX_TAPER_ROW

// The number of equal steps of "Even" for a curve of the given length: the length over the
// spacing 100 / density (the length itself when it is the shorter), truncated, and at
// least 1. A quotient within a few float roundings of a whole number counts as that number:
// a 10-unit curve measured as 9.999999 at a spacing of 2 takes 5 steps, not 4.
int evenSteps(float length, int density) {
    const float spacing = std::min(100.0f / static_cast<float>(density), length);
    const float quotient = length / spacing;
    const float whole = std::round(quotient);
    const int steps = std::fabs(quotient - whole) <= 4.0f * FLT_EPSILON * whole ? static_cast<int>(whole)
                                                                                 : static_cast<int>(quotient);
    return std::max(steps, 1);
}

SweepPoint makeSample(const Vector& position, const Vector& normal, float distance) {
    return SweepPoint{position, normal, 0.0f, distance};
}

// The component of the surface normal across the curve: (d x n) x d.
Vector acrossCurve(const Vector& direction, const Vector& normal) {
    return getCrossProduct(getCrossProduct(direction, normal), direction);
}

bool isFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The direction of the tube at sample k: toward the next sample, at the last one from the
// sample before. Where that span has no length (a curve folding back onto itself can put
// two samples in one place), the span on the other side serves.
Vector ringDirection(const Store<SweepPoint>& samples, unsigned int k) {
    const unsigned int last = samples.ItemCount() - 1;
    const Vector forward = k < last ? (samples[k + 1].position - samples[k].position).Normalized() : Vector();
    const Vector backward = k > 0 ? (samples[k].position - samples[k - 1].position).Normalized() : Vector();
    const Vector& primary = k < last ? forward : backward;
    return primary != Vector() ? primary : (k < last ? backward : forward);
}

void addQuad(Store<FaceCornerInfo>& faces, int a, int b, int c, int d) { faces.Add(FaceCornerInfo{{a, b, c, d}}); }

// Closes one end of an open tube whose ring starts at vertex firstVertex: divisions - 1
// passes each move every vertex of the ring straight toward the centre by step, joined to
// the ring before by quads; the innermost ring is then closed by one quad (four sides) or
// by a fan of quads around the centre, two ring edges per quad. The start cap faces back
// along the curve, the end cap forward. False when the host refuses the memory of a ring list.
bool addCap(Store<Vector>& vertices, Store<FaceCornerInfo>& faces, int firstVertex, const Vector& centre,
            float step, int sides, int divisions, bool endCap) {
    Store<int> ring("CapRing");
    Store<int> next("CapRingNext");
    if (!ring.Reserve(sides) || !next.Reserve(sides)) return false;
    for (int e = 0; e < sides; ++e) ring.Add(firstVertex + e);

    for (int pass = 1; pass < divisions; ++pass) {
        next.Clear();
        for (int e = 0; e < sides; ++e) {
            const Vector v = vertices[ring[e]];
            const Vector toCentre = (centre - v).Normalized();
            next.Add(static_cast<int>(vertices.ItemCount()));
            vertices.Add(v + toCentre * step);
        }
        for (int e = 0; e < sides; ++e) {
            const int e1 = (e + 1) % sides;
            if (endCap)
                addQuad(faces, ring[e], ring[e1], next[e1], next[e]);
            else
                addQuad(faces, ring[e], next[e], next[e1], ring[e1]);
        }
        ring.Swap(next);
    }

    if (sides == 4) {
        if (endCap)
            addQuad(faces, ring[0], ring[1], ring[2], ring[3]);
        else
            addQuad(faces, ring[0], ring[3], ring[2], ring[1]);
        return true;
    }
    const int c = static_cast<int>(vertices.ItemCount());
    vertices.Add(centre);
    for (int i = 0; i < sides / 2; ++i) {
        const int a = ring[2 * i], b = ring[2 * i + 1], d = ring[(2 * i + 2) % sides];
        if (endCap)
            addQuad(faces, c, a, b, d);
        else
            addQuad(faces, c, d, b, a);
    }
    return true;
}

}  // namespace

CurveSweep::CurveSweep(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags), ui(new Ui_CurveSweepForm) {
    buildToolWindow(this, ui, 20);

    connect(ui->btn_sweep, &QAbstractButton::clicked, this, &CurveSweep::sweepCurve);
    connect(ui->spin_sides, &QAbstractSpinBox::editingFinished, this, &CurveSweep::forceEvenSides);
    connect(ui->cbo_div_dist_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CurveSweep::toggleDivType);
    connect(ui->tbtn_taper_header, &ToggleButton::toggleChanged, this, &CurveSweep::toggleTaperGroup);
    connect(ui->sldr_div_density, &QAbstractSlider::valueChanged, this, &CurveSweep::setDensityLabel);
    connect(ui->chk_taper_stops_stop_1_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_1);
    connect(ui->chk_taper_stops_stop_2_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_2);
    connect(ui->chk_taper_stops_stop_3_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_3);
    connect(ui->chk_taper_stops_stop_4_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_4);
    connect(ui->chk_taper_stops_stop_5_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_5);
    connect(ui->chk_taper_stops_stop_6_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_6);
    connect(ui->chk_taper_stops_stop_7_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_7);
    connect(ui->chk_taper_stops_stop_8_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_8);
    connect(ui->chk_taper_stops_stop_9_on, &QAbstractButton::toggled, this, &CurveSweep::toggleTaperStop_9);
}

CurveSweep::~CurveSweep() {
    sCurveSweep = nullptr;
    delete ui;
}

// ---- Handlers

void CurveSweep::toggleDivType() {
    const bool even = ui->cbo_div_dist_type->currentIndex() == 0;
    ui->lbl_div_density->setEnabled(even);
    ui->sldr_div_density->setEnabled(even);
    ui->lbl_div_density_value->setEnabled(even);
}

void CurveSweep::forceEvenSides() {
    const int sides = ui->spin_sides->value();
    if (sides <= 3 || sides % 2 != 0) ui->spin_sides->setValue(std::max(sides - 1, 4));
}

void CurveSweep::toggleTaperStop(int row) {
    const TaperRow widgets = taperRow(*ui, row);
    const bool on = widgets.on->isChecked();
    widgets.label->setEnabled(on);
    widgets.position->setEnabled(on);
    widgets.factor->setEnabled(on);
}

void CurveSweep::toggleTaperStop_1() { toggleTaperStop(1); }
void CurveSweep::toggleTaperStop_2() { toggleTaperStop(2); }
void CurveSweep::toggleTaperStop_3() { toggleTaperStop(3); }
void CurveSweep::toggleTaperStop_4() { toggleTaperStop(4); }
void CurveSweep::toggleTaperStop_5() { toggleTaperStop(5); }
void CurveSweep::toggleTaperStop_6() { toggleTaperStop(6); }
void CurveSweep::toggleTaperStop_7() { toggleTaperStop(7); }
void CurveSweep::toggleTaperStop_8() { toggleTaperStop(8); }
void CurveSweep::toggleTaperStop_9() { toggleTaperStop(9); }

void CurveSweep::toggleTaperGroup() { ui->grp_taper->setVisible(ui->tbtn_taper_header->isToggleOn()); }

void CurveSweep::setDensityLabel() { ui->lbl_div_density_value->setText(QString::number(ui->sldr_div_density->value())); }

// ---- Sampling

Store<SweepPoint> CurveSweep::getSweepPoints(const mudbox::MudboxCurve* curve) {
    // The curve's own points, each with its surface normal and the length of curve up to it;
    // a closed curve repeats its first point at the end. A point in the place of the one
    // before adds neither length nor direction and is passed over. The running length is
    // summed in double, so that a long curve of many points is measured as closely as its
    // float chords allow, not with an error that grows with every point.
    Store<SweepPoint> raw("SweepPointsRaw");
    double walkedLength = 0.0;
    auto addRaw = [&raw, &walkedLength](const Vector& position, const Vector& normal) {
        if (raw.IsEmpty()) {
            raw.Add(makeSample(position, normal, 0.0f));
            return;
        }
        const SweepPoint last = raw.Last();
        if ((position - last.position).Normalized() == Vector()) return;
        walkedLength += getDistance3D(last.position, position);
        raw.Add(makeSample(position, normal, static_cast<float>(walkedLength)));
    };
    const bool closed = curve->IsClosed();
    for (unsigned int i = 0; i < curve->PointCount(); ++i)
        addRaw(curve->PointPosition(i), curve->Point(i)->WorldNormal());
    if (closed && curve->PointCount() > 0) addRaw(curve->PointPosition(0), curve->Point(0)->WorldNormal());

    // "Curve Points": one sample per raw point, as it is.
    if (ui->cbo_div_dist_type->currentIndex() != 0) return raw;

    // "Even": n equal steps along the curve, n from the density (samples per 100 units).
    Store<SweepPoint> samples("SweepPoints");
    if (raw.ItemCount() < 2) return samples;
    const float length = raw.Last().distance;
    if (!(length > 0.0f) || !std::isfinite(length)) return samples;
    const int steps = evenSteps(length, ui->sldr_div_density->value());
    const float step = length / static_cast<float>(steps);

    // Sample j lies j steps along the curve, placed from its index rather than by adding
    // up steps, so that rounding does not gather along a long curve; the last sample is
    // the end point itself, with its own normal.
    const unsigned int segments = raw.ItemCount() - 1;
    const Vector firstDirection = (raw[1].position - raw[0].position).Normalized();
    // An open curve starts with the surface normal straightened across the curve, and its
    // first segment blends from there.
    const Vector firstNormal = closed ? raw[0].normal : acrossCurve(firstDirection, raw[0].normal);
    samples.Add(makeSample(raw[0].position, firstNormal, 0.0f));
    unsigned int k = 0;  // the raw segment that holds the sample
    for (int j = 1; j < steps; ++j) {
        const float distance = static_cast<float>(j) * step;
        while (k + 1 < segments && raw[k + 1].distance < distance) ++k;
        const SweepPoint& from = raw[k];
        const SweepPoint& to = raw[k + 1];
        const float along = distance - from.distance;
        const float u = std::min(along / (to.distance - from.distance), 1.0f);
        const Vector normalA = k == 0 ? firstNormal : from.normal;
        samples.Add(makeSample(from.position + (to.position - from.position).Normalized() * along,
                               normalA * (1.0f - u) + to.normal * u, distance));
    }
    samples.Add(makeSample(raw.Last().position, raw.Last().normal, length));
    return samples;
}

// ---- Taper

QVector<TaperStop> CurveSweep::getTaperStops() {
    QVector<TaperStop> stops;
    stops.append(TaperStop{0.0f, static_cast<float>(ui->dspin_taper_stops_stop_first_factor->value())});
    QVector<float> taken;
    for (int row = 1; row <= 9; ++row) {
        const TaperRow widgets = taperRow(*ui, row);
        if (!widgets.on->isChecked()) continue;
        const float position = static_cast<float>(widgets.position->value() / 100.0);
        if (taken.contains(position)) continue;
        stops.append(TaperStop{position, static_cast<float>(widgets.factor->value())});
        taken.append(position);
    }
    stops.append(TaperStop{1.0f, static_cast<float>(ui->dspin_taper_stops_stop_last_factor->value())});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TaperStop& a, const TaperStop& b) { return a.position < b.position; });
    return stops;
}

void CurveSweep::taperSweepPoints(Store<SweepPoint>& points) {
    if (points.IsEmpty()) return;
    const float radius = static_cast<float>(ui->dspin_radius->value());
    const float length = points.Last().distance;
    const QVector<TaperStop> stops = getTaperStops();
    const int count = stops.size();
    auto stopPoint = [&](int i) { return Vector(length * stops[i].position, stops[i].factor, 0.0f); };

    // Segment i runs from stop i to stop i + 1 in a plane of (distance along the curve,
    // factor); each takes the samples up to its end, in order.
    unsigned int sample = 0;
    for (int i = 0; i + 1 < count && sample < points.ItemCount(); ++i) {
        const Vector p0 = stopPoint(i);
        const Vector p1 = stopPoint(i + 1);
        // Beyond the first and the last stop, phantom points mirror the neighbouring stop
        // along the curve and repeat the end factor.
        const Vector before = i > 0 ? stopPoint(i - 1)
                                    : Vector((stops[0].position - stops[1].position) * length, stops[0].factor, 0.0f);
        const Vector after =
            i + 2 < count ? stopPoint(i + 2)
                          : Vector(((stops[i + 1].position - stops[i].position) + 1.0f) * length, stops[i + 1].factor, 0.0f);
        const float width = p1.x - p0.x;
        for (; sample < points.ItemCount() && points[sample].distance <= p1.x; ++sample) {
            // A curve without length has no width to blend over: its samples take the
            // segment's starting factor.
            const float t = width > 0.0f ? (points[sample].distance - p0.x) / width : 0.0f;
            const float factor = ui->chk_taper_smooth_on->isChecked()
                                     ? getCatmullRomPoint(before, p0, p1, after, 0.5f, t).y
                                     : (p1.y - p0.y) * t + p0.y;
            points[sample].radius = std::max(factor, kSmallestTaperFactor) * radius;
        }
    }
}

// ---- The sweep

void CurveSweep::sweepCurve() {
    const mudbox::MudboxCurve* curve = getSelectedCurve(0);
    if (!curve) {
        showError(QStringLiteral("Please select 1 mesh curve."));
        return;
    }
    for (unsigned int i = 0; i < curve->PointCount(); ++i) {
        const Vector normal = curve->Point(i)->WorldNormal();
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) {
            showError(QStringLiteral("Some curve points are not on the mesh."));
            return;
        }
    }
    for (unsigned int i = 0; i < curve->PointCount(); ++i) {
        if (!isFinite(curve->PointPosition(i)) || !isFinite(curve->Point(i)->WorldNormal())) {
            showError(QStringLiteral("Some curve points have invalid coordinates."));
            return;
        }
    }

    // The last sample of a closed curve repeats its first point: it gets no ring of its own,
    // and the closing band joins the ring before it to ring 0.
    const bool closed = curve->IsClosed();
    Store<SweepPoint> samples = getSweepPoints(curve);
    const unsigned int n = samples.ItemCount();
    const unsigned int rings = closed && n > 0 ? n - 1 : n;
    // The rings need a direction from a neighbouring sample and the sides two rings; a
    // closed tube needs three rings to go round at all.
    if (rings < (closed ? 3u : 2u) || !(samples.Last().distance > 0.0f)) {
        showError(QStringLiteral("The selected curve is too short to sweep."));
        return;
    }
    taperSweepPoints(samples);

    const int sides = ui->spin_sides->value();
    const int capDivisions = ui->spin_cap_divisions->value();
    const float angle = (360.0f / static_cast<float>(sides)) * kDegreesToRadians;
    const float rotationOffset = static_cast<float>(ui->spin_rotation_offset->value()) * kDegreesToRadians;
    const float surfaceOffset = static_cast<float>(ui->dspin_surface_offset->value());

    const unsigned int s = static_cast<unsigned int>(sides);
    const unsigned int capRings = 2u * static_cast<unsigned int>(capDivisions - 1) * s;
    const unsigned int vertexCount = closed ? rings * s : rings * s + capRings + (s == 4 ? 0u : 2u);
    const unsigned int faceCount = closed ? rings * s : (rings - 1) * s + capRings + (s == 4 ? 2u : s);
    Store<Vector> vertices("SweepVertices");
    Store<FaceCornerInfo> faces("SweepFaces");
    const QString noMemory = QStringLiteral("There is not enough memory to build the swept mesh.");
    if (!vertices.Reserve(vertexCount) || !faces.Reserve(faceCount)) {
        showError(noMemory);
        return;
    }

    // A ring of s vertices around every sample (but a closed curve's repeat of its first
    // point), the first along the sample's normal (turned by the rotation offset), each next
    // one turned on about the tube's direction.
    for (unsigned int k = 0; k < rings; ++k) {
        const SweepPoint& sample = samples[k];
        const Vector direction = ringDirection(samples, k);
        Vector spoke = sample.normal * sample.radius;
        if (rotationOffset != 0.0f) spoke = getRodriguezRotation(spoke, direction, rotationOffset);
        for (int m = 0; m < sides; ++m) {
            if (m > 0) spoke = getRodriguezRotation(spoke, direction, angle);
            vertices.Add((sample.position + spoke) + sample.normal * surfaceOffset);
        }
    }

    // Side quads between neighbouring rings, facing away from the curve.
    for (unsigned int k = 0; k + 1 < rings; ++k) {
        const int b = static_cast<int>(k * s);
        for (int j = 0; j < sides; ++j) {
            const int j1 = (j + 1) % sides;
            addQuad(faces, b + sides + j, b + j, b + j1, b + sides + j1);
        }
    }

    if (closed) {
        // The last ring, which faces toward the first point, joins ring 0.
        const int e = static_cast<int>((rings - 1) * s);
        for (int j = 0; j < sides; ++j) {
            const int j1 = (j + 1) % sides;
            addQuad(faces, j, e + j, e + j1, j1);
        }
    } else {
        // Each cap steps by its ring's own radius over the divisions: the length of the
        // ring's first vector, the radius times the sampled normal, which is shorter than
        // the radius where "Even" blends two normals. A step of the radius alone would carry
        // such a ring past the centre and fold the cap through itself.
        const SweepPoint& first = samples[0];
        const SweepPoint& last = samples[n - 1];
        const float divisions = static_cast<float>(capDivisions);
        const bool capped =
            addCap(vertices, faces, 0, first.position + first.normal * surfaceOffset,
                   (first.normal * first.radius).Length() / divisions, sides, capDivisions, false) &&
            addCap(vertices, faces, static_cast<int>((n - 1) * s), last.position + last.normal * surfaceOffset,
                   (last.normal * last.radius).Length() / divisions, sides, capDivisions, true);
        if (!capped) {
            showError(noMemory);
            return;
        }
    }

    mudbox::Mesh* mesh = buildMesh(mudbox::Topology::typeQuadric, vertices, faces);
    vertices.Clear(true);
    faces.Clear(true);
    mudbox::Geometry* geometry = placeInNewGeometry(mesh, QStringLiteral("SweepMesh"));
    SweepGeo operation;
    operation.addToScene(geometry);
}
