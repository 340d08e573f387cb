// Every tool's result kept in a mesh file and read back: OBJ and PLY give the same vertices
// (count, order and position to the last bit) and the same faces corner for corner, so the
// object is still closed and RaziVadov takes it again. Volume results hold distinct
// vertices at identical positions; a file that joined them would lose that.

#include "host_fixture.h"
#include "meshio.h"
#include "primitives.h"
#include "quorvex.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>
#include <tuple>

namespace {

using mudbox::Vector;

// The tools' results, each made as a user makes it: three Booleans (a box and a ball at
// density 5), DoviDuvi of a ring, a ZuvaRoz cut and a split, a capped and a closed sweep,
// and a Mesh Extract shell.
const char* const kTools = R"({
  "camera": {"position": [0, 10, 60], "target": [0, 0, 0], "aspect": 1.3333333},
  "objects": [
    {"name": "BoxU", "primitive": "cube", "size": 10, "position": [0, 0, -100]},
    {"name": "BallU", "primitive": "sphere", "radius": 6, "segments": 32, "position": [5, 5, -100]},
    {"name": "BoxD", "primitive": "cube", "size": 10, "position": [0, 0, -150]},
    {"name": "BallD", "primitive": "sphere", "radius": 6, "segments": 32, "position": [5, 5, -150]},
    {"name": "BoxI", "primitive": "cube", "size": 10, "position": [0, 0, -200]},
    {"name": "BallI", "primitive": "sphere", "radius": 6, "segments": 32, "position": [5, 5, -200]},
    {"name": "Ring", "primitive": "torus", "radius": 6, "tube": 2, "segments": 24, "position": [0, 0, -250], "rotation": [90, 0, 0]},
    {"name": "Block", "primitive": "cube", "size": 16, "position": [-12, 0, 0]},
    {"name": "Ball", "primitive": "sphere", "radius": 8, "segments": 32, "position": [12, 0, 0]},
    {"name": "Globe", "primitive": "sphere", "radius": 10, "segments": 24, "position": [-25, 0, -300]}
  ],
  "steps": [
    {"menu": "Quorvex/RaziVadov"},
    {"set": {"widget": "spin_density", "value": 5}},
    {"set": {"widget": "chk_replace", "value": false}},
    {"select": ["BoxU"]}, {"click": "btn_add_obj_A"}, {"select": ["BallU"]}, {"click": "btn_add_obj_B"},
    {"click": "btn_bool_union"},
    {"select": ["BoxD"]}, {"click": "btn_add_obj_A"}, {"select": ["BallD"]}, {"click": "btn_add_obj_B"},
    {"click": "btn_bool_difference"},
    {"select": ["BoxI"]}, {"click": "btn_add_obj_A"}, {"select": ["BallI"]}, {"click": "btn_add_obj_B"},
    {"click": "btn_bool_intersection"},
    {"activate": "Ring"},
    {"click": "btn_doviduvi"},

    {"activate": "Block"},
    {"curve": {"name": "Star", "type": "view", "closed": true, "points": [
      [-0.33, 0.235], [-0.3535, 0.1724], [-0.4204, 0.1694], [-0.368, 0.1276], [-0.3858, 0.0631],
      [-0.33, 0.1], [-0.2742, 0.0631], [-0.292, 0.1276], [-0.2396, 0.1694], [-0.3065, 0.1724]]}},
    {"selectCurves": ["Star"]},
    {"click": "btn_zuvaroz"},
    {"activate": "Ball"},
    {"curve": {"name": "Band", "type": "view", "closed": true, "points": [[0.1, 0.08], [0.85, 0.08], [0.85, 0.5], [0.1, 0.5]]}},
    {"selectCurves": ["Band"]},
    {"set": {"widget": "chk_zuvaroz_split", "value": true}},
    {"click": "btn_zuvaroz"},

    {"menu": "Quorvex/Curve Sweep"},
    {"curve": {"name": "Path", "type": "mesh", "on": "Globe", "points": [
      [-15.603, 3.214, -298.83], [-17.726, 6.449, -297.653], [-21.039, 8.628, -296.86], [-25.0, 9.397, -296.58],
      [-28.961, 8.628, -296.86], [-32.274, 6.449, -297.653], [-34.397, 3.214, -298.83]]}},
    {"selectCurves": ["Path"]},
    {"set": {"widget": "dspin_radius", "value": 0.8}},
    {"set": {"widget": "spin_sides", "value": 12}},
    {"set": {"widget": "dspin_surface_offset", "value": 1.0}},
    {"click": "btn_sweep"},
    {"curve": {"name": "Loop", "type": "mesh", "on": "Globe", "closed": true, "points": [
      [-15, 0, -300], [-17.929, 0, -292.929], [-25, 0, -290], [-32.071, 0, -292.929],
      [-35, 0, -300], [-32.071, 0, -307.071], [-25, 0, -310], [-17.929, 0, -307.071]]}},
    {"selectCurves": ["Loop"]},
    {"click": "btn_sweep"},

    {"menu": "Quorvex/Mesh Extract"},
    {"selectFaces": {"object": "Globe", "box": [[-36, 6, -311], [-14, 11, -289]]}},
    {"set": {"widget": "dspin_thickness", "value": 0.5}},
    {"click": "btn_extract"},
    {"expect": {"messages": []}}
  ]
})";

class ToolResultFiles : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        __myplugin.InitializerFunction()();
    }
    // Runs the scenario text; false (with the runner's error in the test's log) when it fails.
    bool run(const QByteArray& json) {
        hostapp::ScenarioRunner runner(dir.path());
        const bool passed = runner.run(json, dir.path()) == hostapp::ScenarioRunner::Passed;
        EXPECT_TRUE(passed) << runner.errorString().toStdString();
        return passed;
    }
    QTemporaryDir dir;
};

size_t distinctPositions(const std::vector<Vector>& positions) {
    std::set<std::tuple<float, float, float>> seen;
    for (const Vector& p : positions) seen.insert({p.x, p.y, p.z});
    return seen.size();
}

TEST_F(ToolResultFiles, ReadBackVertexForVertexAndCornerForCornerThroughObjAndPly) {
    ASSERT_TRUE(run(kTools));
    // Every object but the sources (kept, hidden, beside the results) is a tool's result.
    std::vector<mudbox::Geometry*> results;
    QStringList names;
    const QStringList sourceNames = {"BoxU", "BallU", "BoxD", "BallD", "BoxI", "BallI", "Ring", "Block", "Ball", "Globe"};
    for (unsigned int i = 0; i < scene()->GeometryCount(); ++i) {
        mudbox::Geometry* g = scene()->Geometry(i);
        if (sourceNames.contains(g->Name())) continue;
        results.push_back(g);
        names << g->Name();
    }
    EXPECT_EQ(names, (QStringList{"BoxU-boolean", "BoxD-boolean", "BoxI-boolean", "Ring-doviduvi", "Block-zuvaroz",
                                  "Ball-zuvaroz_splitA", "Ball-zuvaroz_splitB", "SweepMesh", "SweepMesh", "ExtractedMesh"}));

    // The case that once broke: the box minus the ball holds distinct vertices at one position.
    const std::vector<Vector> difference = hostapp::worldPositions(*results[1]);
    EXPECT_LT(distinctPositions(difference), difference.size());

    int copies = 0;
    for (size_t r = 0; r < results.size(); ++r) {
        const mudbox::Geometry& source = *results[r];
        const mudbox::SubdivisionLevel* in = source.ActiveLevel();
        ASSERT_TRUE(hostapp::isClosed(*in)) << names[r].toStdString();
        const std::vector<Vector> world = hostapp::worldPositions(source);
        for (const char* extension : {"obj", "ply"}) {
            const QString label = QStringLiteral("%1 %2").arg(names[r]).arg(QLatin1String(extension));
            SCOPED_TRACE(label.toStdString());
            const QString path = dir.filePath(QStringLiteral("result%1.%2").arg(r).arg(QLatin1String(extension)));
            QString error;
            ASSERT_TRUE(hostapp::exportMesh(source, path, &error)) << error.toStdString();
            const QString copyName = QStringLiteral("Copy%1").arg(++copies);
            mudbox::Geometry* copy = hostapp::importMesh(*scene(), path, copyName, &error);
            ASSERT_NE(copy, nullptr) << error.toStdString();
            const mudbox::SubdivisionLevel* out = copy->ActiveLevel();
            EXPECT_EQ(out->Type(), in->Type());
            ASSERT_EQ(out->VertexCount(), in->VertexCount());
            for (unsigned int v = 0; v < out->VertexCount(); ++v) ASSERT_EQ(out->VertexPosition(v), world[v]) << "vertex " << v;
            ASSERT_EQ(out->FaceCount(), in->FaceCount());
            for (unsigned int f = 0; f < out->FaceCount(); ++f)
                for (unsigned int c = 0; c < out->SideCount(); ++c)
                    ASSERT_EQ(out->FaceVertexIndex(f, c), in->FaceVertexIndex(f, c)) << "face " << f << " corner " << c;
            EXPECT_TRUE(hostapp::isClosed(*out));

            // RaziVadov takes the copy again.
            const QString steps = QStringLiteral(R"({"steps": [{"activate": "%1"}, {"click": "btn_doviduvi"},
                {"expect": {"messages": [], "active": "%1-doviduvi", "object": {"name": "%1-doviduvi", "closed": true}}}]})")
                                      .arg(copyName);
            EXPECT_TRUE(run(steps.toUtf8()));
        }
    }
}

}  // namespace
