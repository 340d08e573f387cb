// Sampling the selected curve ("Even" and "Curve Points") and tapering the samples' radii.
#include "test_curvesweep_fixture.h"

#include "meshutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

using mudbox::Store;
using mudbox::Vector;

namespace {

class SamplingTest : public CurveSweepTest {
protected:
    void useCurvePoints() { widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(1); }
    void setDensity(int density) { widget<QSlider>("sldr_div_density")->setValue(density); }

    Store<SweepPoint> samples(const std::vector<Vector>& points, const std::vector<Vector>& normals = {Vector(0, 1, 0)},
                              bool closed = false) {
        return window->getSweepPoints(meshCurve(points, normals, closed));
    }
    // Samples of a straight curve from the origin along x, tapered.
    Store<SweepPoint> tapered(float length, int density) {
        setDensity(density);
        Store<SweepPoint> points = samples({Vector(0, 0, 0), Vector(length, 0, 0)});
        window->taperSweepPoints(points);
        return points;
    }
    void check(const char* name) { widget<QCheckBox>(name)->click(); }
};

void expectVectorNear(const Vector& actual, const Vector& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const std::vector<Vector> kPath = {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0), Vector(3, 4, 12), Vector(0, 4, 12)};
const std::vector<Vector> kPathNormals = {Vector(0, 1, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0),
                                          Vector(0.6f, 0.8f, 0)};

// ---- "Curve Points"

TEST_F(SamplingTest, CurvePointsGivesEveryPointWithItsNormalAndChordLength) {
    useCurvePoints();
    const Store<SweepPoint> open = samples(kPath, kPathNormals);
    ASSERT_EQ(open.ItemCount(), 5u);
    const float distances[] = {0, 3, 7, 19, 22};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(open[i].position, kPath[i]);
        EXPECT_EQ(open[i].normal, kPathNormals[i]);
        EXPECT_FLOAT_EQ(open[i].distance, distances[i]);
        EXPECT_EQ(open[i].radius, 0.0f);
    }
}

TEST_F(SamplingTest, CurvePointsOnAClosedCurveReturnsToTheFirstPoint) {
    useCurvePoints();
    const Store<SweepPoint> loop = samples(kPath, kPathNormals, true);
    ASSERT_EQ(loop.ItemCount(), 6u);
    EXPECT_EQ(loop[5].position, kPath[0]);
    EXPECT_EQ(loop[5].normal, kPathNormals[0]);
    EXPECT_FLOAT_EQ(loop[5].distance, 22.0f + std::sqrt(160.0f));
}

// ---- "Even"

TEST_F(SamplingTest, EvenDividesAStraightCurveIntoEqualStepsWithBlendedNormals) {
    const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(10, 0, 0)}, {Vector(0.6f, 0.8f, 0), Vector(0, 0, 1)});
    ASSERT_EQ(even.ItemCount(), 6u);
    // The first normal loses its component along the curve; the others blend towards the
    // end point's own normal, without being scaled back to unit length.
    const Vector first(0, 0.8f, 0), end(0, 0, 1);
    for (unsigned i = 0; i < 6; ++i) {
        const float u = 0.2f * i;
        EXPECT_FLOAT_EQ(even[i].distance, 2.0f * i);
        expectVectorNear(even[i].position, Vector(2.0f * i, 0, 0));
        expectVectorNear(even[i].normal, first * (1 - u) + end * u);
    }
    EXPECT_EQ(even[5].normal, end);
}

TEST_F(SamplingTest, EvenStepCountFollowsTheDensity) {
    const struct {
        float length;
        int density;
        unsigned steps;
    } cases[] = {
        {10, 50, 5}, {7, 50, 3}, {80, 1, 1}, {0.5f, 50, 1}, {250, 1, 2}, {10, 100, 10},
    };
    for (const auto& c : cases) {
        setDensity(c.density);
        const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(0, 0, c.length)});
        ASSERT_EQ(even.ItemCount(), c.steps + 1) << c.length << " at " << c.density;
        for (unsigned i = 0; i <= c.steps; ++i)
            EXPECT_NEAR(even[i].distance, c.length * i / c.steps, 1e-4f) << c.length << " at " << c.density;
        EXPECT_EQ(even[c.steps].position, Vector(0, 0, c.length));
    }
}

TEST_F(SamplingTest, EvenCarriesAShortFirstSegmentIntoTheNextOne) {
    const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(0.5f, 0, 0), Vector(10, 0, 0)});
    ASSERT_EQ(even.ItemCount(), 6u);
    expectVectorNear(even[1].position, Vector(2, 0, 0));
    EXPECT_FLOAT_EQ(even[1].distance, 2.0f);
}

TEST_F(SamplingTest, EvenOnAClosedCurveKeepsTheFirstNormalAndRunsBackToTheStart) {
    const Vector normal(0.6f, 0, 0.8f);
    const Store<SweepPoint> even =
        samples({Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)}, {normal}, true);
    ASSERT_EQ(even.ItemCount(), 9u);
    EXPECT_EQ(even[0].normal, normal);
    expectVectorNear(even[7].position, Vector(0, 2, 0));
    EXPECT_EQ(even[8].position, Vector(0, 0, 0));
    EXPECT_FLOAT_EQ(even[8].distance, 16.0f);
}

TEST_F(SamplingTest, NormalsBetweenPointsAreLinearBlendsNotUnitVectors) {
    setDensity(100);
    const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(2, 0, 0)}, {Vector(0, 1, 0), Vector(0, 0, 1)});
    ASSERT_EQ(even.ItemCount(), 3u);
    EXPECT_NEAR(even[1].normal.Length(), 0.70710678f, 1e-6f);
}

// Single-precision steps can leave the walk just short of the last step: the curve's end
// is sampled all the same, with the end point's own normal.
TEST_F(SamplingTest, EvenAlwaysEndsOnTheEndPoint) {
    // A length whose three float steps fall short of it.
    const float length = getDistance3D(Vector(0, 0, 0), Vector(6.1800003f, 0, 0));
    const float step = length / 3.0f;
    ASSERT_LT(length - (step + step), step) << "the fixture no longer shows the short walk";

    const Vector endNormal(0, 0, 1);
    const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(6.1800003f, 0, 0)}, {Vector(0, 1, 0), endNormal});
    ASSERT_EQ(even.ItemCount(), 4u);
    EXPECT_EQ(even[3].position, Vector(6.1800003f, 0, 0));
    EXPECT_EQ(even[3].normal, endNormal);
    EXPECT_EQ(even[3].distance, length);

    // And over many lengths, densities and bends: n + 1 samples, the last on the end.
    for (int i = 1; i < 200; ++i) {
        const float a = 1.0f + 0.37f * i;
        const std::vector<Vector> path = {Vector(0, 0, 0), Vector(a, 0, 0), Vector(a, 0.11f * i, 0),
                                          Vector(a, 0.11f * i, 2.9f)};
        for (int density : {13, 37, 50, 100}) {
            setDensity(density);
            const Store<SweepPoint> walk = samples(path);
            const float total = walk.Last().distance;
            const float spacing = std::min(100.0f / density, total);
            const unsigned steps = std::max(1, static_cast<int>(total / spacing));
            ASSERT_EQ(walk.ItemCount(), steps + 1) << "bend " << i << " at " << density;
            EXPECT_NEAR((walk.Last().position - path.back()).Length(), 0.0f, 1e-4f) << "bend " << i << " at " << density;
            for (unsigned k = 1; k < walk.ItemCount(); ++k)
                EXPECT_GT(walk[k].distance - walk[k - 1].distance, 0.5f * total / steps);
        }
    }
}

// Where adding up steps would leave the last segment just short of a whole step, the end
// sample is still the last step's own: the end point with its own normal.
TEST_F(SamplingTest, EvenEndsOnTheEndPointWithItsOwnNormalWhereStepSumsFallShort) {
    const Vector middle(4.04899979f, 0, 0), end(6.04899979f, 0, 0);
    const float first = getDistance3D(Vector(), middle), length = first + getDistance3D(middle, end);
    const float step = length / 3.0f;
    ASSERT_LT((first - (step + step)) + (length - first), step) << "the fixture no longer shows the short segment";

    const Vector endNormal(0.6f, 0.8f, 0);
    const Store<SweepPoint> even = samples({Vector(), middle, end}, {Vector(0, 1, 0), Vector(0, 1, 0), endNormal});
    ASSERT_EQ(even.ItemCount(), 4u);
    EXPECT_EQ(even[3].position, end);
    EXPECT_EQ(even[3].distance, length);
    EXPECT_EQ(even[3].normal, endNormal);
}

// Long curves: each sample is placed from its index, so a curve of n steps has exactly
// n + 1 samples, evenly spaced, the last on the end point at the full length.
TEST_F(SamplingTest, EvenSamplesLongCurvesEvenlyToTheirEnd) {
    // A straight run along x, or a wide arc of many points (radius 20,000, a third of a turn).
    auto straight = [](float length) { return std::vector<Vector>{Vector(0, 0, 0), Vector(length, 0, 0)}; };
    auto arc = [](int points) {
        std::vector<Vector> path;
        for (int i = 0; i < points; ++i) {
            const double a = 2.0943951 * i / (points - 1);
            path.emplace_back(static_cast<float>(20000.0 * std::sin(a)), 0.0f, static_cast<float>(20000.0 * (1.0 - std::cos(a))));
        }
        return path;
    };
    const struct {
        const char* what;
        std::vector<Vector> path;
        int density;
        unsigned steps;
    } cases[] = {
        {"straight 10,000 at 83", straight(10000), 83, 8300},
        {"straight 10,000 at 50", straight(10000), 50, 5000},
        {"straight 99,999.5 at 50", straight(99999.5f), 50, 49999},
        {"straight 100,000 at 37", straight(100000), 37, 37000},
        {"straight 100,000 at 100", straight(100000), 100, 100000},
        {"arc of 200 points at 13", arc(200), 13, 0},
        {"arc of 5,000 points at 100", arc(5000), 100, 0},
        {"arc of 20,000 points at 77", arc(20000), 77, 0},
    };
    for (const auto& c : cases) {
        setDensity(c.density);
        // The arc's length, summed in double over its chords; its fixture keeps clear of a
        // whole number of spacings.
        double exact = 0.0;
        for (size_t i = 1; i < c.path.size(); ++i) exact += (c.path[i] - c.path[i - 1]).Length();
        const double spacings = exact * c.density / 100.0;
        const unsigned steps = c.steps ? c.steps : static_cast<unsigned>(spacings);
        if (!c.steps) {
            ASSERT_GT(std::fabs(spacings - std::round(spacings)), 0.01) << c.what;
        }

        const Store<SweepPoint> even = samples(c.path);
        ASSERT_EQ(even.ItemCount(), steps + 1) << c.what;
        EXPECT_EQ(even.Last().position, c.path.back()) << c.what;
        EXPECT_NEAR(even.Last().distance, exact, exact * 1e-6) << c.what;
        const double step = even.Last().distance / steps;
        double worst = 0.0;
        for (unsigned j = 1; j <= steps; ++j) {
            worst = std::max(worst, std::fabs(even[j].distance - j * step));
            worst = std::max(worst, std::fabs((even[j].position - even[j - 1].position).Length() - step));
        }
        EXPECT_LT(worst, 0.02) << c.what;
        if (c.path.size() == 2) {
            EXPECT_NEAR(even[steps - 1].position.x, c.path.back().x - step, 0.02) << c.what;
        }
    }
}

// A length within float rounding of a whole number of spacings counts as that number; a
// length truly short of it is truncated as before.
TEST_F(SamplingTest, EvenCountsALengthJustUnderAWholeNumberOfSpacingsAsThatNumber) {
    const struct {
        float length;
        int density;
        unsigned steps;
    } cases[] = {
        {std::nextafter(10.0f, 0.0f), 50, 5},        // 10 measured as 9.999999
        {10.0f, 50, 5},
        {std::nextafter(10.0f, 20.0f), 50, 5},
        {9.9999f, 50, 4},                             // truly short of the fifth step
        {std::nextafter(100000.0f, 0.0f), 100, 100000},
        {99999.9f, 100, 99999},
        {std::nextafter(7.0f, 0.0f), 100, 7},
    };
    for (const auto& c : cases) {
        setDensity(c.density);
        const Store<SweepPoint> even = samples({Vector(0, 0, 0), Vector(c.length, 0, 0)});
        ASSERT_EQ(even.ItemCount(), c.steps + 1) << c.length << " at " << c.density;
        EXPECT_EQ(even.Last().distance, c.length);
    }
}

TEST_F(SamplingTest, RepeatedPointsAddNoSampleAndNoNaN) {
    const std::vector<Vector> path = {Vector(0, 0, 0), Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 0, 0), Vector(8, 0, 0)};
    const Vector tilted(0.6f, 0.8f, 0);

    useCurvePoints();
    const Store<SweepPoint> points = samples(path, {tilted});
    ASSERT_EQ(points.ItemCount(), 3u);
    EXPECT_EQ(points[1].position, Vector(4, 0, 0));
    EXPECT_FLOAT_EQ(points[2].distance, 8.0f);

    // "Even" straightens the first normal with the curve's real first direction.
    widget<QComboBox>("cbo_div_dist_type")->setCurrentIndex(0);
    const Store<SweepPoint> even = samples(path, {tilted});
    ASSERT_EQ(even.ItemCount(), 5u);
    expectVectorNear(even[0].normal, Vector(0, 0.8f, 0));
    for (const SweepPoint& p : even) EXPECT_TRUE(p.position.IsFinite() && p.normal.IsFinite());
}

TEST_F(SamplingTest, CurvesWithoutLengthGiveNoEvenSamples) {
    EXPECT_EQ(samples({Vector(1, 2, 3)}).ItemCount(), 0u);
    EXPECT_EQ(samples({Vector(1, 2, 3), Vector(1, 2, 3), Vector(1, 2, 3)}).ItemCount(), 0u);
    EXPECT_EQ(samples({Vector(1, 2, 3)}, {Vector(0, 1, 0)}, true).ItemCount(), 0u);
    EXPECT_EQ(samples({}).ItemCount(), 0u);
    useCurvePoints();
    EXPECT_EQ(samples({Vector(1, 2, 3), Vector(1, 2, 3)}).ItemCount(), 1u);
}

// ---- Taper

TEST_F(SamplingTest, DefaultsGiveEverySampleTheWindowRadius) {
    for (bool smooth : {true, false}) {
        if (!smooth) check("chk_taper_smooth_on");
        for (int density : {50, 37, 100})
            for (const SweepPoint& p : tapered(10, density)) EXPECT_FLOAT_EQ(p.radius, 10.0f) << smooth;
    }
}

TEST_F(SamplingTest, LinearBlendFromTheFirstToTheLastFactor) {
    check("chk_taper_smooth_on");
    type("dspin_taper_stops_stop_last_factor", QStringLiteral("2"));
    for (const SweepPoint& p : tapered(10, 50)) EXPECT_NEAR(p.radius, 10.0f * (1.0f + p.distance / 10.0f), 1e-4f);
}

TEST_F(SamplingTest, LinearBlendThroughOneStopAtHalfTheLength) {
    check("chk_taper_smooth_on");
    setStop(1, 50, "3");
    const Store<SweepPoint> points = tapered(10, 100);
    ASSERT_EQ(points.ItemCount(), 11u);
    for (const SweepPoint& p : points) {
        const float expected = p.distance <= 5.0f ? 1.0f + 2.0f * p.distance / 5.0f : 3.0f - 2.0f * (p.distance - 5.0f) / 5.0f;
        EXPECT_NEAR(p.radius, 10.0f * expected, 1e-4f) << p.distance;
    }
    EXPECT_NEAR(points[5].radius, 30.0f, 1e-4f);
}

TEST_F(SamplingTest, SamplesOnAStopTakeItsFactorInBothBlends) {
    setStop(1, 30, "2.5");
    setStop(2, 70, "0.5");
    type("dspin_taper_stops_stop_first_factor", QStringLiteral("1.5"));
    for (bool smooth : {true, false}) {
        if (!smooth) check("chk_taper_smooth_on");
        const Store<SweepPoint> points = tapered(10, 100);
        ASSERT_EQ(points.ItemCount(), 11u);
        EXPECT_NEAR(points[0].radius, 15.0f, 1e-4f) << smooth;
        EXPECT_NEAR(points[3].radius, 25.0f, 1e-4f) << smooth;
        EXPECT_NEAR(points[7].radius, 5.0f, 1e-4f) << smooth;
        EXPECT_NEAR(points[10].radius, 10.0f, 1e-4f) << smooth;
    }
}

TEST_F(SamplingTest, StopsAreSortedAndTheFirstRowWinsASharedPosition) {
    const struct {
        int row, position;
        const char* factor;
    } rows[] = {{1, 80, "4"}, {2, 30, "2"}, {5, 30, "9"}, {7, 20, "0.5"}};
    for (const auto& r : rows) setStop(r.row, r.position, r.factor);
    const QVector<TaperStop> stops = window->getTaperStops();
    const TaperStop expected[] = {{0, 1}, {0.2f, 0.5f}, {0.3f, 2}, {0.8f, 4}, {1, 1}};
    ASSERT_EQ(stops.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stops[i].position, expected[i].position) << i;
        EXPECT_EQ(stops[i].factor, expected[i].factor) << i;
    }
}

// A stop at 100 % ends the profile: the last sample takes its factor, and the fixed last
// stop in the same place (equal factors make coincident blend points) yields no NaN.
TEST_F(SamplingTest, AStopAtTheEndGivesTheLastSampleItsFactor) {
    check("chk_taper_stops_stop_9_on");
    type("spin_taper_stops_stop_9_position", QStringLiteral("100"));
    for (const char* factor : {"3", "1"}) {
        type("dspin_taper_stops_stop_9_factor", QString::fromLatin1(factor));
        const QVector<TaperStop> stops = window->getTaperStops();
        ASSERT_EQ(stops.size(), 3);
        EXPECT_EQ(stops[1].factor, QString::fromLatin1(factor).toFloat());
        EXPECT_EQ(stops[2].factor, 1.0f);
        for (bool smooth : {true, false}) {
            widget<QCheckBox>("chk_taper_smooth_on")->setChecked(smooth);
            const Store<SweepPoint> points = tapered(10, 50);
            EXPECT_NEAR(points.Last().radius, 10.0f * QString::fromLatin1(factor).toFloat(), 1e-4f);
            for (const SweepPoint& p : points) EXPECT_TRUE(std::isfinite(p.radius)) << factor << smooth;
        }
    }
}

// A stop at 100 % whose factor equals the last one still gives a smooth last segment: the
// profile does not jump to a straight line when the two factors meet.
TEST_F(SamplingTest, AStopAtTheEndMatchingTheLastFactorKeepsTheProfileSmooth) {
    type("dspin_taper_stops_stop_first_factor", QStringLiteral("3"));
    std::vector<float> radii[2];
    const char* factors[2] = {"1", "1.01"};
    for (int i = 0; i < 2; ++i) {
        setStop(9, 100, factors[i]);
        for (const SweepPoint& p : tapered(10, 100)) radii[i].push_back(p.radius);
    }
    ASSERT_EQ(radii[0].size(), 11u);
    ASSERT_EQ(radii[1].size(), 11u);
    for (size_t k = 0; k < 11; ++k) {
        EXPECT_TRUE(std::isfinite(radii[0][k])) << k;
        EXPECT_NEAR(radii[0][k], radii[1][k], 0.25f) << "sample " << k;
    }
    // Smooth, not the straight blend from 30 to 10.
    EXPECT_GT(std::fabs(radii[0][5] - 20.0f), 0.5f);
}

// Neighbouring stops of very different factors make the smooth profile overshoot; it is
// held at 0.1, the smallest factor a stop can hold, so no ring turns inside out.
TEST_F(SamplingTest, ASmoothProfileNeverFallsBelowTheSmallestFactor) {
    setStop(1, 30, "5");
    setStop(2, 40, "0.2");
    const Store<SweepPoint> points = tapered(20, 100);
    ASSERT_EQ(points.ItemCount(), 21u);
    float smallest = points[0].radius;
    for (const SweepPoint& p : points) {
        EXPECT_GE(p.radius, 1.0f) << p.distance;
        smallest = std::min(smallest, p.radius);
    }
    EXPECT_EQ(smallest, 1.0f) << "the profile no longer overshoots below the floor";
    EXPECT_NEAR(points[6].radius, 50.0f, 1e-3f);
    EXPECT_NEAR(points[8].radius, 2.0f, 1e-3f);
    EXPECT_NEAR(points[20].radius, 10.0f, 1e-3f);
}

TEST_F(SamplingTest, StopsCloserThanTheSamplesStillShapeTheProfile) {
    setStop(1, 40, "5");
    check("chk_taper_stops_stop_2_on");
    type("spin_taper_stops_stop_2_position", QStringLiteral("45"));
    const Store<SweepPoint> points = tapered(10, 1);
    ASSERT_EQ(points.ItemCount(), 2u);
    EXPECT_NEAR(points[0].radius, 10.0f, 1e-4f);
    EXPECT_NEAR(points[1].radius, 10.0f, 1e-4f);
}

}  // namespace
