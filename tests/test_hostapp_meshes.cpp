// The host program's meshes: the primitives every scenario builds, and mesh files read and
// written through assimp.

#include "host_fixture.h"
#include "meshio.h"
#include "primitives.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <tuple>

namespace {

using mudbox::Vector;

// Six times the signed volume: positive when the closed surface is wound outward.
double signedVolume6(const mudbox::Topology& mesh) {
    double volume = 0.0;
    for (unsigned int f = 0; f < mesh.FaceCount(); ++f) {
        const Vector a = mesh.VertexPosition(mesh.FaceVertexIndex(f, 0));
        for (unsigned int t = 1; t + 1 < mesh.SideCount(); ++t) {
            const Vector b = mesh.VertexPosition(mesh.FaceVertexIndex(f, t));
            const Vector c = mesh.VertexPosition(mesh.FaceVertexIndex(f, t + 1));
            volume += static_cast<double>(a | (b & c));
        }
    }
    return volume;
}

size_t distinctPositions(const mudbox::Topology& mesh) {
    std::set<std::tuple<float, float, float>> seen;
    for (unsigned int v = 0; v < mesh.VertexCount(); ++v) {
        const Vector& p = mesh.VertexPosition(v);
        seen.insert({p.x, p.y, p.z});
    }
    return seen.size();
}

struct PrimitiveCase {
    const char* name;
    std::function<mudbox::Mesh*(mudbox::Scene&, bool)> make;
    bool quads;
    unsigned int vertices, faces;
    Vector size;  // of the bounding box
    double volume;  // expected enclosed volume, 0 to skip
    double volumeTolerance;
};

void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name << (c.quads ? " quads" : " triangles"); }

class ClosedPrimitive : public HostTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(ClosedPrimitive, IsClosedWoundOutwardAndWelded) {
    const PrimitiveCase& c = GetParam();
    mudbox::Mesh* mesh = c.make(*scene(), c.quads);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Type(), c.quads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular);
    EXPECT_EQ(mesh->VertexCount(), c.vertices);
    EXPECT_EQ(mesh->FaceCount(), c.faces);
    EXPECT_TRUE(mesh->IsValid());
    EXPECT_TRUE(hostapp::isClosed(*mesh)) << "every side of every face has a neighbour";
    EXPECT_EQ(distinctPositions(*mesh), mesh->VertexCount()) << "no two vertices at one place";
    const double volume = signedVolume6(*mesh) / 6.0;
    EXPECT_GT(volume, 0.0) << "wound outward";
    if (c.volume > 0.0) {
        EXPECT_NEAR(volume, c.volume, c.volumeTolerance * c.volume);
    }
    const mudbox::AxisAlignedBoundingBox box = mesh->BoundingBox();
    EXPECT_NEAR(box.Size().x, c.size.x, 1e-4f);
    EXPECT_NEAR(box.Size().y, c.size.y, 1e-4f);
    EXPECT_NEAR(box.Size().z, c.size.z, 1e-4f);
    EXPECT_NEAR(box.Center().Length(), 0.0f, 1e-4f) << "centred on the origin";
    // Every face is a proper polygon: distinct corners.
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
        std::set<unsigned int> corners;
        for (unsigned int k = 0; k < mesh->SideCount(); ++k) corners.insert(mesh->FaceVertexIndex(f, k));
        ASSERT_EQ(corners.size(), mesh->SideCount()) << "face " << f;
    }
}

constexpr double kPi = 3.14159265358979323846;

INSTANTIATE_TEST_SUITE_P(
    Primitives, ClosedPrimitive,
    ::testing::Values(
        PrimitiveCase{"cube", [](mudbox::Scene& s, bool q) { return hostapp::createCube(s, 3.0f, q); }, true, 8, 6,
                      {3, 3, 3}, 27.0, 1e-5},
        PrimitiveCase{"cube", [](mudbox::Scene& s, bool q) { return hostapp::createCube(s, 3.0f, q); }, false, 8, 12,
                      {3, 3, 3}, 27.0, 1e-5},
        // 16 segments: each cube face 4 x 4; 6*16 quads, 6*16 + 2 vertices (Euler).
        PrimitiveCase{"sphere", [](mudbox::Scene& s, bool q) { return hostapp::createSphere(s, 2.0f, 16, q); }, true, 98, 96,
                      {4, 4, 4}, 4.0 / 3.0 * kPi * 8.0, 0.08},
        // 16 around, 8 bands: 7 rings of 16 plus two poles; 2*16 cap triangles + 6*16*2.
        PrimitiveCase{"sphere", [](mudbox::Scene& s, bool q) { return hostapp::createSphere(s, 2.0f, 16, q); }, false, 114, 224,
                      {4, 4, 4}, 4.0 / 3.0 * kPi * 8.0, 0.08},
        PrimitiveCase{"torus", [](mudbox::Scene& s, bool q) { return hostapp::createTorus(s, 3.0f, 1.0f, 24, q); }, true, 288, 288,
                      {8, 2, 8}, 2.0 * kPi * kPi * 3.0, 0.06},
        PrimitiveCase{"torus", [](mudbox::Scene& s, bool q) { return hostapp::createTorus(s, 3.0f, 1.0f, 24, q); }, false, 288, 576,
                      {8, 2, 8}, 2.0 * kPi * kPi * 3.0, 0.06}));

TEST_F(HostTest, GridIsAnOpenSquareFacingUp) {
    for (bool quads : {true, false}) {
        mudbox::Mesh* mesh = hostapp::createGrid(*scene(), 6.0f, 3, quads);
        EXPECT_EQ(mesh->VertexCount(), 16u);
        EXPECT_EQ(mesh->FaceCount(), quads ? 9u : 18u);
        EXPECT_FALSE(hostapp::isClosed(*mesh));
        int openSides = 0;
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f) {
            for (unsigned int s = 0; s < mesh->SideCount(); ++s)
                openSides += (quads ? mesh->QuadAdjacency(f, s) : mesh->TriangleAdjacency(f, s)) < 0;
            const Vector a = mesh->VertexPosition(mesh->FaceVertexIndex(f, 0));
            const Vector n = (mesh->VertexPosition(mesh->FaceVertexIndex(f, 1)) - a) & (mesh->VertexPosition(mesh->FaceVertexIndex(f, 2)) - a);
            EXPECT_GT(n.y, 0.0f) << "face " << f << " faces +Y";
            EXPECT_FLOAT_EQ(n.x, 0.0f);
            EXPECT_FLOAT_EQ(n.z, 0.0f);
        }
        EXPECT_EQ(openSides, 12) << "only the square's border is open";
        const mudbox::AxisAlignedBoundingBox box = mesh->BoundingBox();
        EXPECT_EQ(box.m_vStart, Vector(-3, 0, -3));
        EXPECT_EQ(box.m_vEnd, Vector(3, 0, 3));
    }
}

TEST_F(HostTest, AddObjectNamesActivatesAndAddsTheGeometry) {
    mudbox::Mesh* mesh = hostapp::createCube(*scene(), 1.0f, true);
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), mesh);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Name(), QStringLiteral("Box"));
    EXPECT_EQ(g->ActiveLevel(), mesh);
    EXPECT_EQ(g->LevelCount(), 1u);
    EXPECT_EQ(scene()->GeometryIndex(g), 0);
    EXPECT_EQ(hostapp::findGeometry(*scene(), QStringLiteral("Box")), g);
    EXPECT_EQ(hostapp::findGeometry(*scene(), QStringLiteral("Nope")), nullptr);
}

// ---- Mesh files ------------------------------------------------------------------------------

class MeshFiles : public HostTest {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

struct Refusal {
    const char* file;
    QByteArray content;
    const char* fault;  // a part of the message, after the file's name
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.file; }

class ImportRefusal : public MeshFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImportRefusal, LeavesTheSceneAsItWasAndNamesFileAndFault) {
    const Refusal& r = GetParam();
    hostapp::addObject(*scene(), QStringLiteral("Existing"), hostapp::createCube(*scene(), 1.0f, true));
    const int owned = scene()->OwnedObjectCount();
    const QString path = r.content.isNull() ? dir.filePath(QLatin1String(r.file)) : write(QLatin1String(r.file), r.content);

    QString error;
    EXPECT_EQ(hostapp::importMesh(*scene(), path, QStringLiteral("New"), &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot import \"%1\": ").arg(path))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(r.fault))) << error.toStdString();
    EXPECT_EQ(scene()->GeometryCount(), 1u);
    EXPECT_EQ(scene()->OwnedObjectCount(), owned) << "no mesh or geometry was made";
}

QByteArray garbage() {
    std::mt19937 random(7);
    QByteArray bytes(4096, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xff);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ImportRefusal,
    ::testing::Values(
        Refusal{"missing.obj", QByteArray(), "does not exist"},
        Refusal{"empty.obj", QByteArray(""), "empty"},
        Refusal{"garbage.obj", garbage(), "faces"},
        Refusal{"garbage.ply", garbage(), "malformed"},
        Refusal{"garbage.stl", QByteArray("solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0\n"), "malformed"},
        Refusal{"nan.obj", QByteArray("v 0 0 0\nv 1 0 0\nv nan 1 0\nf 1 2 3\n"), "not a finite number"},
        Refusal{"nan.stl", QByteArray("solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                                      "   vertex 0 NaN 0\n  endloop\n endfacet\nendsolid x\n"),
                "not a finite number"},
        Refusal{"inf.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                      "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                      "end_header\n0 0 0\n1 0 0\ninf 1 0\n3 0 1 2\n"),
                "not a finite number"},
        Refusal{"index.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "out of range"},
        Refusal{"index.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                        "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                        "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"),
                "out of range"},
        Refusal{"lines.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n"), "no faces"}));

TEST_F(MeshFiles, MixedFaceSizesAreTriangulated) {
    // A quad and a triangle sharing an edge: three triangles.
    const QString path = write(QStringLiteral("mixed.obj"),
                               "# a comment\nv 0 0 0\nv 1 0 0 # corner\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n");
    QString error;
    mudbox::Geometry* g = hostapp::importMesh(*scene(), path, QString(), &error);
    ASSERT_NE(g, nullptr) << error.toStdString();
    EXPECT_EQ(g->Name(), QStringLiteral("mixed"));
    const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
    EXPECT_EQ(mesh->Type(), mudbox::Topology::typeTriangular);
    EXPECT_EQ(mesh->VertexCount(), 5u);
    EXPECT_EQ(mesh->FaceCount(), 3u);
    EXPECT_EQ(scene()->GeometryCount(), 1u);
}

TEST_F(MeshFiles, GroupsWithOwnNormalsAreWeldedIntoOneClosedMesh) {
    // A unit cube in two groups, each face with its own normal: only welding by position closes it.
    const QByteArray obj =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
        "g bottom\nf 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
        "g top\nf 4//4 8//4 7//4 3//4\nf 1//5 5//5 8//5 4//5\nf 2//6 3//6 7//6 6//6\n";
    QString error;
    mudbox::Geometry* g = hostapp::importMesh(*scene(), write(QStringLiteral("cube.obj"), obj), QStringLiteral("Cube"), &error);
    ASSERT_NE(g, nullptr) << error.toStdString();
    const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
    EXPECT_EQ(mesh->Type(), mudbox::Topology::typeQuadric);
    EXPECT_EQ(mesh->VertexCount(), 8u);
    EXPECT_EQ(mesh->FaceCount(), 6u);
    EXPECT_TRUE(hostapp::isClosed(*mesh));
    EXPECT_NEAR(signedVolume6(*mesh), 6.0, 1e-5);
}

class RoundTrip : public MeshFiles, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

// Export writes the world-space mesh; reading it back gives the same closed surface.
TEST_P(RoundTrip, ExportThenImportGivesTheWorldSpaceMesh) {
    const auto [extension, quads] = GetParam();
    mudbox::Geometry* source = hostapp::addObject(*scene(), QStringLiteral("Ring"), hostapp::createTorus(*scene(), 3.0f, 1.0f, 12, quads));
    source->Transformation()->SetPosition(Vector(5, -2, 1));
    source->Transformation()->SetRotation(Vector(90, 30, 0));
    source->Transformation()->SetScale(Vector(2, 1, 1));
    const QString path = dir.filePath(QStringLiteral("ring.%1").arg(QLatin1String(extension)));
    QString error;
    ASSERT_TRUE(hostapp::exportMesh(*source, path, &error)) << error.toStdString();

    mudbox::Geometry* copy = hostapp::importMesh(*scene(), path, QString(), &error);
    ASSERT_NE(copy, nullptr) << error.toStdString();
    EXPECT_EQ(copy->Name(), QStringLiteral("ring"));
    const mudbox::SubdivisionLevel* in = source->ActiveLevel();
    const mudbox::SubdivisionLevel* out = copy->ActiveLevel();
    const bool staysQuads = quads && QLatin1String(extension) != QLatin1String("stl");  // STL holds triangles
    EXPECT_EQ(out->Type(), staysQuads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular);
    EXPECT_EQ(out->VertexCount(), in->VertexCount());
    EXPECT_EQ(out->FaceCount(), staysQuads == quads ? in->FaceCount() : 2 * in->FaceCount());
    EXPECT_TRUE(hostapp::isClosed(*out));
    EXPECT_NEAR(signedVolume6(*out), 2.0 * signedVolume6(*in), 1e-3 * std::fabs(signedVolume6(*out)))
        << "wound outward, twice the volume (scaled by 2 along X)";

    // Every exported vertex is one of the source's world positions.
    const std::vector<Vector> world = hostapp::worldPositions(*source);
    for (unsigned int v = 0; v < out->VertexCount(); ++v) {
        const Vector& p = out->VertexPosition(v);
        const bool found = std::any_of(world.begin(), world.end(), [&](const Vector& w) { return (w - p).Length() < 1e-4f; });
        ASSERT_TRUE(found) << "vertex " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Combine(::testing::Values("obj", "ply", "stl"), ::testing::Bool()));

TEST_F(MeshFiles, ExportRefusesAnUnknownExtension) {
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 1.0f, true));
    QString error;
    EXPECT_FALSE(hostapp::exportMesh(*g, dir.filePath(QStringLiteral("box.nomesh")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("Box")) && error.contains(QLatin1String("nomesh"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("box.nomesh"))));
}

}  // namespace
