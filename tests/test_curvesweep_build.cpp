// "Sweep Curve": the checks and their messages, the rings, side quads, closing band and caps
// of the tube, and the tube that enters the scene.
#include "test_curvesweep_fixture.h"

#include <QComboBox>
#include <QSlider>

#include <cmath>
#include <functional>
#include <limits>

using mudbox::Geometry;
using mudbox::Mesh;
using mudbox::Vector;

namespace {

// A straight open curve ten units long along +x from the origin. With the default density of 50
// the samples are 2 apart, so it gives 6 samples and 6 rings at x = 0, 2, 4, 6, 8 and 10.
const std::vector<Vector> kTenUnits = {Vector(0, 0, 0), Vector(10, 0, 0)};

// Euclidean distance, used wherever a test checks a radius or how far one point is from another.
float distance(const Vector& a, const Vector& b) { return (a - b).Length(); }

// The mean of ring k's s vertices.
Vector ringCentre(const Mesh& mesh, unsigned k, unsigned s) {
    // Ring k occupies vertex indices k*s to k*s + s - 1, so summing that run and dividing by s
    // gives its centroid. s must not be zero.
    Vector sum;
    for (unsigned m = 0; m < s; ++m) sum += mesh.VertexPosition(k * s + m);
    return sum / static_cast<float>(s);
}

// A curve over a sphere of radius 20 about the origin: points on the surface, normals radial.
std::pair<std::vector<Vector>, std::vector<Vector>> sphereCurve(int count) {
    std::vector<Vector> points, normals;
    for (int i = 0; i < count; ++i) {
        // a runs from 0 to 1.5 radians over the points, so count must be at least 2. b tilts the
        // latitude by up to 0.3 radians. n has unit length because cos²a·cos²b + sin²b +
        // sin²a·cos²b = 1, so each point is exactly 20 from the origin.
        const float a = 1.5f * i / (count - 1), b = 0.3f * std::sin(2.0f * a);
        const Vector n(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
        points.push_back(n * 20.0f);
        normals.push_back(n);
    }
    return {points, normals};
}

class SweepTest : public CurveSweepTest {
protected:
    // Fails softly with every logged message joined by " | ", so a refused sweep shows its reason.
    // It then returns null, so the caller can stop with ASSERT_NE instead of dereferencing.
    Mesh* sweptMesh() {
        Geometry* geometry = sweep();
        EXPECT_NE(geometry, nullptr) << messageTexts().join(QStringLiteral(" | ")).toStdString();
        return geometry ? geometry->ActiveLevel() : nullptr;
    }
    // The three properties every built tube must have: no NaN or infinite coordinate, a closed
    // surface with consistent winding, and positive signed volume, which is what outward-facing
    // faces give.
    void expectSoundTube(const Mesh& mesh, const std::string& what) {
        EXPECT_TRUE(allFinite(mesh)) << what;
        EXPECT_TRUE(isClosedAndConsistent(mesh)) << what;
        EXPECT_GT(signedVolume(mesh), 0.0) << what;
    }
};

// ---- Checks

TEST_F(SweepTest, RefusedCurvesShowTheirMessageAndChangeNothing) {
    const QString selectOne = QStringLiteral("Please select 1 mesh curve.");
    const QString offMesh = QStringLiteral("Some curve points are not on the mesh.");
    const QString tooShort = QStringLiteral("The selected curve is too short to sweep.");
    const QString invalid = QStringLiteral("Some curve points have invalid coordinates.");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector up(0, 1, 0);
    // Each case's select lambda sets up the scene's curve selection, and message is the only text
    // the sweep may log for it.
    const struct {
        const char* what;
        std::function<void()> select;
        QString message;
    } cases[] = {
        {"nothing selected", [&] { scene()->SetSelectedCurves({}); }, selectOne},
        {"two curves",
         [&] { scene()->SetSelectedCurves({meshCurve(kTenUnits, {up}, false, false), meshCurve(kTenUnits, {up}, false, false)}); },
         selectOne},
        {"a view curve",
         [&] {
             // Unlike meshCurve, which passes 0 to CreateCurve, this curve is created with 1. The
             // sweep must refuse it with the same message as an empty selection.
             mudbox::MudboxCurve* view = scene()->CreateCurve(1);
             view->AddPoint(Vector(0, 0, 0));
             view->AddPoint(Vector(0.5f, 0.5f, 0));
             scene()->SetSelectedCurves({view});
         },
         selectOne},
        {"a point off the mesh", [&] { meshCurve({Vector(0, 0, 0), Vector(5, 0, 0), Vector(9, 0, 0)}, {up, Vector(), up}); }, offMesh},
        {"one point", [&] { meshCurve({Vector(1, 2, 3)}); }, tooShort},
        {"one point, closed", [&] { meshCurve({Vector(1, 2, 3)}, {up}, true); }, tooShort},
        {"points all in one place", [&] { meshCurve({Vector(1, 2, 3), Vector(1, 2, 3), Vector(1, 2, 3)}); }, tooShort},
        {"no points", [&] { meshCurve({}); }, tooShort},
        {"a NaN position", [&] { meshCurve({Vector(0, 0, 0), Vector(nan, 0, 0), Vector(9, 0, 0)}); }, invalid},
        {"an infinite normal", [&] { meshCurve(kTenUnits, {up, Vector(0, std::numeric_limits<float>::infinity(), 0)}); }, invalid},
    };
    // Remembered so the end of the test can show that no refused sweep changed the active
    // geometry.
    Geometry* before = scene()->ActiveGeometry();
    // Each case runs under both distributions: index 0 is "Even" and index 1 is "Curve Points".
    // That makes 20 refused sweeps in all.
    for (int distribution : {0, 1}) {
        widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(distribution);
        for (const auto& c : cases) {
            // Clearing the log first means the equality check that follows sees only this case's
            // message and nothing left from earlier cases.
            kernel()->Interface()->ClearMessageLog();
            c.select();
            EXPECT_EQ(sweep(), nullptr) << c.what;
            EXPECT_EQ(messageTexts(), QStringList{c.message}) << c.what << ", distribution " << distribution;
            // Every refusal is logged under the same title. Its type must be 3, the same value for
            // all ten messages.
            EXPECT_EQ(kernel()->Interface()->MessageLog().value(0).title, QStringLiteral("Quorvex Error"));
            EXPECT_EQ(kernel()->Interface()->MessageLog().value(0).type, 3);
        }
    }
    // After all 20 attempts the scene holds no geometry, the active geometry is unchanged and no
    // undo step was recorded.
    EXPECT_EQ(scene()->GeometryCount(), 0u);
    EXPECT_EQ(scene()->ActiveGeometry(), before);
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

// ---- The tube

TEST_F(SweepTest, FreshWindowSweepsATenUnitCurveIntoAClosedOctagonalTube) {
    meshCurve(kTenUnits);
    Geometry* geometry = sweep();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->Name(), QStringLiteral("SweepMesh"));
    EXPECT_EQ(scene()->ActiveGeometry(), geometry);
    EXPECT_TRUE(messageTexts().isEmpty());
    const Mesh& mesh = *geometry->ActiveLevel();
    EXPECT_EQ(mesh.Type(), mudbox::Topology::typeQuadric);
    // With 8 sides and 2 cap divisions: 6 rings × 8 = 48, plus one inner ring of 8 per cap, plus 2
    // cap centres, gives 66. Faces: 5 × 8 = 40 side quads plus 12 per cap gives 64.
    EXPECT_EQ(mesh.VertexCount(), 66u);
    EXPECT_EQ(mesh.FaceCount(), 64u);
    expectSoundTube(mesh, "fresh window");
    // Six rings of radius 10 around the x axis; flat caps add no volume to the octagonal prism.
    for (unsigned v = 0; v < 48; ++v) {
        const Vector p = mesh.VertexPosition(v);
        EXPECT_NEAR(std::hypot(p.y, p.z), 10.0f, 1e-4f) << v;
        // v / 8 is the ring index k, and ring k lies at x = 2k. For example, vertex 19 belongs to
        // ring 2 at x = 4.
        EXPECT_NEAR(p.x, 2.0f * (v / 8), 1e-5f) << v;
    }
    // A regular octagon of circumradius 10 has area 4 · 100 · sin(π/4) ≈ 282.84. Over a length of
    // 10 that gives ≈ 2828.4, checked to within 0.05.
    EXPECT_NEAR(signedVolume(mesh), 10.0 * 4.0 * 100.0 * std::sin(M_PI / 4.0), 0.05);
}

TEST_F(SweepTest, EachRingRowHasItsQuadsWrappingToVertexZero) {
    meshCurve(kTenUnits);
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    for (unsigned row = 0; row < 5; ++row)
        for (unsigned j = 0; j < 8; ++j) {
            // Face f = row·8 + j joins ring row to ring row + 1, and j1 wraps from 7 back to 0.
            const unsigned f = row * 8 + j, b = row * 8, j1 = (j + 1) % 8;
            // The order is next ring j, this ring j, this ring j1, next ring j1. For row 0, j = 7
            // the expected quad is {15, 7, 0, 8}.
            const unsigned expected[4] = {b + 8 + j, b + j, b + j1, b + 8 + j1};
            for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(mesh->FaceVertexIndex(f, c), expected[c]) << f;
        }
}

TEST_F(SweepTest, CountsFollowTheSidesAndCapDivisions) {
    // These counts fit: vertices = 6s + 2(d − 1)s, plus 2 cap centres when s > 4. Faces = 5s +
    // 2((d − 1)s + s/2) for s > 4, and 5s + 2((d − 1)s + 1) for four sides. For example, 6 sides
    // and 3 caps give 36 + 24 + 2 = 62 vertices and 30 + 2 × 15 = 60 faces.
    const struct {
        const char* sides;
        const char* caps;
        unsigned vertices, faces;
    } cases[] = {
        // six rings: n = 6
        {"4", "2", 32, 30}, {"4", "5", 56, 54}, {"6", "3", 62, 60}, {"8", "2", 66, 64}, {"10", "4", 122, 120},
        {"100", "2", 802, 800},
    };
    meshCurve(kTenUnits);
    for (const auto& c : cases) {
        // The spin boxes keep their values between cases, so both are typed on every pass. Each
        // sweep adds a new geometry built from the same selected curve.
        type("spin_sides", QString::fromLatin1(c.sides));
        type("spin_cap_divisions", QString::fromLatin1(c.caps));
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr);
        const std::string what = std::string(c.sides) + " sides, " + c.caps + " cap divisions";
        EXPECT_EQ(mesh->VertexCount(), c.vertices) << what;
        EXPECT_EQ(mesh->FaceCount(), c.faces) << what;
        expectSoundTube(*mesh, what);
    }
}

TEST_F(SweepTest, FourSidedCapsAreOneQuadWithoutACentre) {
    meshCurve(kTenUnits);
    type("spin_sides", QStringLiteral("4"));
    type("spin_cap_divisions", QStringLiteral("3"));
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    // 6 rings × 4 vertices, plus 2 caps × 2 inner rings × 4, gives 40 with no centre vertex. With
    // 3 divisions each cap has d − 1 = 2 inner rings.
    ASSERT_EQ(mesh->VertexCount(), 6u * 4 + 2 * 2 * 4);
    // Every vertex lies off the axis: no cap centre was added.
    for (unsigned v = 0; v < mesh->VertexCount(); ++v) EXPECT_GT(std::hypot(mesh->VertexPosition(v).y, mesh->VertexPosition(v).z), 1.0f);
    // The end cap's innermost ring is the last four vertices. Its closing quad is the last face
    // and uses them in order.
    const unsigned last = mesh->FaceCount() - 1;
    const unsigned innermostEnd = mesh->VertexCount() - 4;
    for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(mesh->FaceVertexIndex(last, c), innermostEnd + c);
}

// A closed curve's last sample repeats its first point: it gets no ring of its own. The
// rings of samples 0 to n - 2 are joined in turn, and the closing band joins ring n - 2,
// which faces toward the first point, to ring 0.
TEST_F(SweepTest, ClosedCurvesJoinTheLastRingToTheFirstWithoutCaps) {
    // A closed square of side 4, perimeter 16. "Curve Points" gives 5 samples and "Even" at
    // spacing 2 gives 9. Dropping the repeated last sample leaves 4 or 8 rings.
    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)};
    const struct {
        int distribution;
        unsigned rings;
        Vector lastCentre;
    } cases[] = {{1, 4, Vector(0, 4, 0)}, {0, 8, Vector(0, 2, 0)}};
    meshCurve(square, {Vector(0, 0, 1)}, true);
    type("dspin_radius", QStringLiteral("0.5"));
    for (const auto& c : cases) {
        widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(c.distribution);
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->VertexCount(), c.rings * 8);
        // Faces equal vertices: (rings − 1)·8 side quads plus the 8 quads of the closing band, and
        // no caps.
        EXPECT_EQ(mesh->FaceCount(), c.rings * 8);
        EXPECT_LT(distance(ringCentre(*mesh, 0, 8), Vector(0, 0, 0)), 1e-5f);
        EXPECT_LT(distance(ringCentre(*mesh, c.rings - 1, 8), c.lastCentre), 1e-5f);
        // e is the first vertex of the last ring. The closing band is the last 8 faces.
        const unsigned e = (c.rings - 1) * 8, band = mesh->FaceCount() - 8;
        for (unsigned j = 0; j < 8; ++j) {
            const unsigned j1 = (j + 1) % 8;
            // The band follows the side-quad pattern, with ring 0 playing the "next ring". With 4
            // rings and j = 7, the quad is {7, 31, 24, 0}.
            const unsigned expected[4] = {j, e + j, e + j1, j1};
            for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(mesh->FaceVertexIndex(band + j, k), expected[k]);
        }
    }
}

// A closed tube needs three rings to go round; fewer are refused before anything is built.
TEST_F(SweepTest, ClosedCurvesOfFewerThanThreeRingsAreTooShort) {
    // A square starting at the origin, with perimeter 4·side.
    auto square = [](float side) {
        return std::vector<Vector>{Vector(0, 0, 0), Vector(side, 0, 0), Vector(side, side, 0), Vector(0, side, 0)};
    };
    // Ring counts follow from the perimeter and spacing. The triangle's perimeter 12 at density 1
    // gives one step and 1 ring. The 250-unit square gives 2 steps of 125 and 2 rings. The
    // 330-unit square gives 3 steps of 110 and 3 rings. The closed ten-unit curve samples 0, 10, 0
    // and gives 2 rings.
    const struct {
        const char* what;
        std::vector<Vector> path;
        int distribution, density;
        unsigned rings;  // 0: refused
    } cases[] = {
        {"two points, curve points", kTenUnits, 1, 50, 0},
        {"three points, curve points", {Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 3, 0)}, 1, 50, 3},
        {"one step of 12 units", {Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 3, 0)}, 0, 1, 0},
        {"two steps of 125 units", square(62.5f), 0, 1, 0},
        {"three steps of 110 units", square(82.5f), 0, 1, 3},
    };
    type("dspin_radius", QStringLiteral("0.5"));
    for (const auto& c : cases) {
        kernel()->Interface()->ClearMessageLog();
        meshCurve(c.path, {Vector(0, 0, 1)}, true);
        widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(c.distribution);
        widget<QSlider>("sldr_div_density")->setValue(c.density);
        // Geometry from earlier cases stays in the scene, so success is judged against the count
        // just before this sweep.
        const unsigned before = scene()->GeometryCount();
        Geometry* geometry = sweep();
        if (!c.rings) {
            EXPECT_EQ(geometry, nullptr) << c.what;
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The selected curve is too short to sweep.")}) << c.what;
            EXPECT_EQ(scene()->GeometryCount(), before) << c.what;
            continue;
        }
        ASSERT_NE(geometry, nullptr) << c.what;
        EXPECT_TRUE(messageTexts().isEmpty()) << c.what;
        EXPECT_EQ(geometry->ActiveLevel()->VertexCount(), c.rings * 8) << c.what;
        EXPECT_EQ(geometry->ActiveLevel()->FaceCount(), c.rings * 8) << c.what;
        expectSoundTube(*geometry->ActiveLevel(), c.what);
    }
}

// Closed tubes in both distributions are closed, consistently wound, face outward and do
// not cross themselves, at the seam or anywhere else.
TEST_F(SweepTest, ClosedTubesDoNotCrossThemselves) {
    std::vector<Vector> ring;
    // Twelve points, 30° apart, on a circle of radius 10. Its perimeter is 240·sin 15° ≈ 62.1, so
    // "Even" at spacing 2 takes 31 steps and gives 31 rings.
    for (int i = 0; i < 12; ++i) ring.emplace_back(10.0f * std::cos(i * float(M_PI) / 6), 10.0f * std::sin(i * float(M_PI) / 6), 0);
    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)};
    const struct {
        const char* what;
        const std::vector<Vector>& path;
        const char* radius;
        int distribution;
        unsigned rings;
    } cases[] = {
        {"ring, curve points", ring, "2", 1, 12},
        {"ring, even", ring, "2", 0, 31},
        {"square, curve points", square, "0.5", 1, 4},
        {"square, even", square, "0.5", 0, 8},
    };
    for (const auto& c : cases) {
        meshCurve(c.path, {Vector(0, 0, 1)}, true);
        type("dspin_radius", QString::fromLatin1(c.radius));
        widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(c.distribution);
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(mesh->VertexCount(), c.rings * 8) << c.what;
        EXPECT_EQ(mesh->FaceCount(), c.rings * 8) << c.what;
        expectSoundTube(*mesh, c.what);
        // Each entry is a pair of face indices that intersect. The message reports how many pairs
        // there are and the first pair.
        const auto crossing = crossingFaces(*mesh);
        EXPECT_TRUE(crossing.empty()) << c.what << ": " << crossing.size() << " pairs, first faces "
                                      << (crossing.empty() ? 0 : crossing[0].first) << " and "
                                      << (crossing.empty() ? 0 : crossing[0].second);
    }
}

TEST_F(SweepTest, CapDivisionsShrinkTheRingsEvenlyTowardTheCentre) {
    meshCurve(kTenUnits);
    const struct {
        const char* caps;
        std::vector<float> radii;
    } cases[] = {{"2", {5}}, {"3", {20.0f / 3, 10.0f / 3}}, {"4", {7.5f, 5, 2.5f}}};
    for (const auto& c : cases) {
        type("spin_cap_divisions", QString::fromLatin1(c.caps));
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr);
        // Start cap rings follow the six tube rings; each pass adds 8 vertices.
        for (size_t pass = 0; pass < c.radii.size(); ++pass)
            for (unsigned e = 0; e < 8; ++e)
                EXPECT_NEAR(distance(mesh->VertexPosition(48 + 8 * pass + e), Vector(0, 0, 0)), c.radii[pass], 1e-4f)
                    << c.caps << " pass " << pass;
        // The start cap's centre follows its d − 1 rings. For d = 3 it is vertex 48 + 16 = 64, at
        // the first sample's position.
        const unsigned startCentre = 48 + 8 * static_cast<unsigned>(c.radii.size());
        EXPECT_EQ(mesh->VertexPosition(startCentre), Vector(0, 0, 0));
        // The end cap's centre is the last vertex, at the end point.
        EXPECT_EQ(mesh->VertexPosition(mesh->VertexCount() - 1), Vector(10, 0, 0));
    }
}

TEST_F(SweepTest, RotationOffsetTurnsEveryRingAboutItsDirection) {
    meshCurve(kTenUnits);
    type("spin_rotation_offset", QStringLiteral("90"));
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    for (unsigned k = 0; k < 6; ++k) {
        const Vector first = mesh->VertexPosition(k * 8);
        // A 90° offset moves each ring's vertex 0 to +z at the full radius 10, leaving y at zero.
        EXPECT_NEAR(first.y, 0.0f, 1e-4f) << k;
        EXPECT_NEAR(first.z, 10.0f, 1e-4f) << k;
    }
}

TEST_F(SweepTest, SurfaceOffsetMovesRingsAndCapCentresAlongTheNormal) {
    meshCurve(kTenUnits);
    for (const char* offset : {"2", "-2"}) {
        type("dspin_surface_offset", QString::fromLatin1(offset));
        // o is the typed offset, read back as a number: the rings are expected to move o along the
        // normal (0, 1, 0).
        const float o = QString::fromLatin1(offset).toFloat();
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr);
        // Ring k's centre should be at (2k, o, 0).
        for (unsigned k = 0; k < 6; ++k) EXPECT_LT(distance(ringCentre(*mesh, k, 8), Vector(2.0f * k, o, 0)), 1e-4f);
        // With 2 cap divisions the start cap's single inner ring is vertices 48 to 55, so its
        // centre is vertex 56.
        EXPECT_EQ(mesh->VertexPosition(48 + 8), Vector(0, o, 0)) << "start cap centre";
        EXPECT_EQ(mesh->VertexPosition(mesh->VertexCount() - 1), Vector(10, o, 0)) << "end cap centre";
    }
}

TEST_F(SweepTest, TaperChangesTheRingsAndTheCapSteps) {
    meshCurve(kTenUnits);
    type("dspin_taper_stops_stop_last_factor", QStringLiteral("2"));
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    // With a last factor of 2, ring 0 keeps radius 10 and ring 5, starting at vertex 40, has
    // radius 20.
    EXPECT_NEAR(distance(mesh->VertexPosition(0), Vector(0, 0, 0)), 10.0f, 1e-4f);
    EXPECT_NEAR(distance(mesh->VertexPosition(40), Vector(10, 0, 0)), 20.0f, 1e-4f);
    // The start cap's step is 5, the end cap's 10.
    EXPECT_NEAR(distance(mesh->VertexPosition(48), Vector(0, 0, 0)), 5.0f, 1e-4f);
    // Vertex 57 comes after the start cap's inner ring and centre (48 to 56), so it is the first
    // vertex of the end cap's inner ring. That ring lies at half of 20 from the end point.
    EXPECT_NEAR(distance(mesh->VertexPosition(57), Vector(10, 0, 0)), 10.0f, 1e-4f);
    expectSoundTube(*mesh, "tapered");
}

// A smooth profile between a thick and a thin stop overshoots; the tube narrows to a tenth
// of its radius there instead of turning its rings inside out.
TEST_F(SweepTest, ASharpTaperProfileGivesATubeThatDoesNotCrossItself) {
    // 20 units at density 100 gives 21 rings. Stops at 30 % with factor 5 and 40 % with factor 0.2
    // make the profile overshoot between them.
    meshCurve({Vector(0, 0, 0), Vector(20, 0, 0)});
    widget<QSlider>("sldr_div_density")->setValue(100);
    type("dspin_radius", QStringLiteral("1"));
    setStop(1, 30, "5");
    setStop(2, 40, "0.2");
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    expectSoundTube(*mesh, "sharp taper");
    EXPECT_TRUE(crossingFaces(*mesh).empty());
    // Every ring keeps vertex 0 on the side of the surface normal.
    for (unsigned k = 0; k < 21; ++k) EXPECT_GT(mesh->VertexPosition(k * 8).y, 0.0f) << k;
}

// Whatever the settings and the curve, an open tube is a closed, outward-facing surface.
TEST_F(SweepTest, EveryOpenTubeIsClosedAndFacesOutward) {
    const auto sphere = sphereCurve(12);
    std::vector<Vector> repeated = sphere.first, repeatedNormals = sphere.second;
    // The point at index 5 is repeated first, then the first point. The repeats end up at indices
    // 0 and 1 and at 6 and 7, and each copied normal stays paired with its point.
    repeated.insert(repeated.begin() + 5, repeated[5]);
    repeatedNormals.insert(repeatedNormals.begin() + 5, repeatedNormals[5]);
    repeated.insert(repeated.begin(), repeated.front());
    repeatedNormals.insert(repeatedNormals.begin(), repeatedNormals.front());

    const struct {
        const char* what;
        bool repeat;
        int distribution;
        const char *sides, *caps, *rotation, *offset, *lastFactor;
    } cases[] = {
        {"defaults", false, 0, "8", "2", "0", "0", "1"},
        {"four sides", false, 0, "4", "3", "0", "0", "1"},
        {"curve points, twelve sides", false, 1, "12", "4", "0", "0", "1"},
        {"turned and lifted", false, 0, "6", "2", "45", "1.5", "1"},
        {"sunk and tapered", false, 1, "10", "3", "-120", "-0.5", "0.2"},
        {"repeated points", true, 1, "8", "2", "0", "0", "1"},
        {"repeated points, even", true, 0, "16", "5", "30", "0.5", "3"},
    };
    // The radius is typed once. Every other setting is typed on every case, so no case inherits a
    // value from the one before.
    type("dspin_radius", QStringLiteral("1.5"));
    for (const auto& c : cases) {
        // Each case draws a new curve and selects it in place of the previous one.
        meshCurve(c.repeat ? repeated : sphere.first, c.repeat ? repeatedNormals : sphere.second);
        widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(c.distribution);
        type("spin_sides", QString::fromLatin1(c.sides));
        type("spin_cap_divisions", QString::fromLatin1(c.caps));
        type("spin_rotation_offset", QString::fromLatin1(c.rotation));
        type("dspin_surface_offset", QString::fromLatin1(c.offset));
        type("dspin_taper_stops_stop_last_factor", QString::fromLatin1(c.lastFactor));
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr) << c.what;
        expectSoundTube(*mesh, c.what);
    }
}

// Between two curve points "Even" blends their normals, which shortens them, and a ring's
// radius is the radius times its sample's normal. Each cap's shrinking passes step by that
// ring's own radius over the divisions, so they end short of the centre, evenly spaced, and
// the cap never folds through itself. The curve runs over a sphere of radius 5 from its top
// to its equator: the first sample's normal, straightened across the chord, is 0.71 long.
TEST_F(SweepTest, CapsOfRingsWithShortNormalsShrinkEvenlyWithoutCrossing) {
    // The chord is √50 ≈ 7.07 long, so at spacing 2 there are 3 steps and 4 samples. Taking out
    // the chord component of (0, 1, 0) leaves (0.5, 0.5, 0).
    meshCurve({Vector(0, 5, 0), Vector(5, 0, 0)}, {Vector(0, 1, 0), Vector(1, 0, 0)});
    type("dspin_radius", QStringLiteral("0.5"));
    for (const char* divisions : {"2", "5", "100"}) {
        type("spin_cap_divisions", QString::fromLatin1(divisions));
        const Mesh* mesh = sweptMesh();
        ASSERT_NE(mesh, nullptr) << divisions;
        const unsigned d = QString::fromLatin1(divisions).toUInt();
        // 4 rings of 8, plus d − 1 rings of 8 per cap, plus 2 centres.
        ASSERT_EQ(mesh->VertexCount(), 4 * 8 + 2 * (d - 1) * 8 + 2) << "four samples";
        expectSoundTube(*mesh, divisions);
        const auto crossing = crossingFaces(*mesh);
        EXPECT_TRUE(crossing.empty()) << divisions << " divisions: " << crossing.size() << " pairs of crossing faces";
        // The start cap's rings follow the four tube rings, then its centre; the end cap's
        // rings follow, then the end cap's centre.
        const std::pair<unsigned, unsigned> caps[] = {{0, 32}, {24, 32 + (d - 1) * 8 + 1}};
        for (const auto& cap : caps) {
            // The cap's centre comes right after its d − 1 rings.
            const unsigned centre = cap.second + (d - 1) * 8;
            const Vector c = mesh->VertexPosition(centre);
            // The measured radius of the source ring, which is shorter than 0.5 where the normal
            // is short.
            const float radius = distance(mesh->VertexPosition(cap.first), c);
            unsigned misplaced = 0;
            for (unsigned pass = 1; pass < d; ++pass)
                for (unsigned e = 0; e < 8; ++e)
                    misplaced += std::fabs(distance(mesh->VertexPosition(cap.second + (pass - 1) * 8 + e), c) -
                                           radius * (d - pass) / d) > 1e-4f;
            EXPECT_EQ(misplaced, 0u) << divisions << " divisions, cap of the ring from vertex " << cap.first;
        }
    }
}

// A curve that runs back along itself can put two samples in one place; each ring still
// turns about a real direction and stays round.
TEST_F(SweepTest, ACurveFoldingBackOnItselfKeepsEveryRingRound) {
    // The curve runs 4.5 out and back, 9 in all. At spacing 1 the samples at distances 4 and 5
    // both land at x = 4.
    meshCurve({Vector(0, 0, 0), Vector(4.5f, 0, 0), Vector(0, 0, 0)});
    widget<QSlider>("sldr_div_density")->setValue(100);
    type("dspin_radius", QStringLiteral("0.5"));
    const Mesh* mesh = sweptMesh();
    ASSERT_NE(mesh, nullptr);
    // 10 rings, 2 cap rings of 8 and 2 centres: 98 vertices.
    ASSERT_EQ(mesh->VertexCount(), 10u * 8 + 2 * 8 + 2);
    EXPECT_EQ(ringCentre(*mesh, 4, 8).x, ringCentre(*mesh, 5, 8).x) << "two rings share a place";
    for (unsigned k = 0; k < 10; ++k)
        for (unsigned m = 0; m < 8; ++m)
            EXPECT_NEAR(distance(mesh->VertexPosition(k * 8 + m), ringCentre(*mesh, k, 8)), 0.5f, 1e-3f) << k;
    EXPECT_TRUE(allFinite(*mesh));
    EXPECT_TRUE(isClosedAndConsistent(*mesh));
}

TEST_F(SweepTest, RefusedMemoryStopsTheSweepWithAMessage) {
    meshCurve(kTenUnits);
    // "Curve Points" keeps the samples to the curve's two points.
    widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(1);
    // Room for the two samples, not for the tube's vertex list.
    mudbox::Block::SetBudget(mudbox::Block::TotalSize() + 200);
    EXPECT_EQ(sweep(), nullptr);
    // The budget is set back to −1 straight after the sweep, before the checks below allocate
    // anything.
    mudbox::Block::SetBudget(-1);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("There is not enough memory to build the swept mesh.")});
    // The refused allocation is also recorded in the block memory log.
    EXPECT_FALSE(mudbox::Block::MemoryLog().isEmpty());
    // The failed sweep leaves no geometry and no undo step.
    EXPECT_EQ(scene()->GeometryCount(), 0u);
    EXPECT_EQ(kernel()->UndoCount(), 0);
}

}  // namespace
