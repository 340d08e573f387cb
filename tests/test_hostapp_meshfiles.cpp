// Mesh files of the host program: what OBJ, PLY and STL files import as (exactly what they
// hold, or a refusal naming the fault with the scene left alone), and what export writes.

#include "host_fixture.h"
#include "meshio.h"
#include "primitives.h"
#include "scene_checks.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <tuple>

namespace {

using mudbox::Vector;

const QByteArray kBom("\xEF\xBB\xBF");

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

// ---- Files written by hand --------------------------------------------------------------------

// A binary PLY of the given byte order: the vertices with float x, y, z and a uchar
// "quality" between y and z, the faces as a list of `countType`-counted int indices, then
// an "edge" element of two ints.
QByteArray binaryPly(QDataStream::ByteOrder order, const std::vector<Vector>& positions,
                     const std::vector<std::vector<int>>& faces, const char* countType = "uchar",
                     quint32 declaredVertices = 0) {
    QByteArray bytes = "ply\nformat ";
    bytes += order == QDataStream::LittleEndian ? "binary_little_endian" : "binary_big_endian";
    bytes += " 1.0\ncomment made by hand\nelement vertex " +
             QByteArray::number(declaredVertices ? declaredVertices : quint32(positions.size())) +
             "\nproperty float x\nproperty float y\nproperty uchar quality\nproperty float z\n"
             "element face " + QByteArray::number(qulonglong(faces.size())) + "\nproperty list " + countType +
             " int vertex_indices\nelement edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n";
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(order);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (const Vector& p : positions) out << p.x << p.y << quint8(7) << p.z;
    for (const std::vector<int>& face : faces) {
        if (QByteArray(countType) == "uchar") out << quint8(face.size());
        else out << quint32(face.size());
        for (int i : face) out << qint32(i);
    }
    out << qint32(0) << qint32(1);
    return bytes;
}

// A binary STL holding the triangles (three corners each), with an 80-byte header that
// starts with `header`.
QByteArray binaryStl(const std::vector<Vector>& corners, const QByteArray& header = "binary", quint32 declared = 0) {
    QByteArray bytes = header.leftJustified(80, ' ', true);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << (declared ? declared : quint32(corners.size() / 3));
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        out << 0.0f << 0.0f << 1.0f;
        for (size_t c = t; c < t + 3; ++c) out << corners[c].x << corners[c].y << corners[c].z;
        out << quint16(0);
    }
    return bytes;
}

QByteArray garbage() {
    std::mt19937 random(7);
    QByteArray bytes(4096, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xff);
    return bytes;
}

const std::vector<Vector> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Vector> kSquareCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const QByteArray kTextPlyHeader =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
const QByteArray kQuadObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n";
const QByteArray kTextStl =
    "solid square\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 1 1 0\n  endloop\n endfacet\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid square\n";

// A decimal written out in full: "0.000...01" with `zeros` zeros after the point, or, with a
// negative `zeros`, "1000...0" with that many zeros.
QByteArray fullDecimal(int zeros, const char* sign = "") {
    if (zeros < 0) return sign + ("1" + QByteArray(-zeros, '0'));
    return sign + ("0." + QByteArray(zeros, '0') + "1");
}
// 1e40 in a notation whose exponent is negative.
const QByteArray kLargeWithNegativeExponent = "1" + QByteArray(50, '0') + "e-10";

// A text STL of kSquare's two triangles in capitals, as some programs write it.
const QByteArray kCapitalStl = QByteArray(kTextStl).replace("solid", "SOLID").replace("facet normal", "FACET NORMAL")
                                   .replace("outer loop", "OUTER LOOP").replace("vertex", "VERTEX")
                                   .replace("endloop", "ENDLOOP").replace("endfacet", "ENDFACET").replace("endSOLID", "ENDSOLID");

// A text STL whose bytes 80 to 83 (a binary file's triangle count) read as 1, a count the
// file is long enough to hold: the NUL bytes stand in the solid's name.
QByteArray textStlReadingAsCount1() {
    QByteArray name = "square";
    name = name.leftJustified(80 - 6, '_') + QByteArray("\x01\x00\x00\x00", 4);
    return QByteArray(kTextStl).replace("solid square\n", "solid " + name + "\n");
}

// A binary PLY holding kSquare as one quad and, before the faces, an element of `count` items
// without properties.
QByteArray binaryPlyWithEmptyElement(quint32 count) {
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                       "property float z\nelement nothing " + QByteArray::number(count) +
                       "\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (const Vector& p : kSquare) out << p.x << p.y << p.z;
    out << quint8(4) << qint32(0) << qint32(1) << qint32(2) << qint32(3);
    return bytes;
}

// kTextPlyHeader with an element of `count` items without properties between the vertices
// and the face.
QByteArray textPlyWithEmptyElement(const QByteArray& count) {
    return QByteArray(kTextPlyHeader).replace("element face", "element nothing " + count + "\nelement face");
}

// ---- Damaged and hostile files ----------------------------------------------------------------

struct Refusal {
    const char* file;
    QByteArray content;  // null: the file is not made
    const char* fault;   // a part of the message, after the file's name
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

INSTANTIATE_TEST_SUITE_P(
    Faults, ImportRefusal,
    ::testing::Values(
        Refusal{"missing.obj", QByteArray(), "does not exist"},
        Refusal{"unknown.xyz", QByteArray("v 0 0 0\n"), "no mesh format is known for the extension \"xyz\""},
        // Empty, or nothing but a byte-order mark.
        Refusal{"empty.obj", QByteArray(""), "the file is empty"},
        Refusal{"empty.ply", QByteArray(""), "the file is empty"},
        Refusal{"empty.stl", QByteArray(""), "the file is empty"},
        Refusal{"bom-only.obj", kBom, "no faces"},
        Refusal{"lines.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n"), "no faces"},
        Refusal{"no-faces.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                                "property float z\nend_header\n0 0 0\n", "no faces"},
        // Binary garbage.
        Refusal{"garbage.obj", garbage(), "unknown statement"},
        Refusal{"garbage.ply", garbage(), "does not start with \"ply\""},
        Refusal{"garbage.stl", garbage(), "the binary header declares"},
        Refusal{"short.stl", QByteArray("\x01\x02\x03", 3), "neither text STL"},
        // Truncated.
        Refusal{"truncated.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2"), "line 4: face 1 has 2 corners"},
        Refusal{"truncated.stl", QByteArray("solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0\n"),
                "line 4: the file ends early"},
        Refusal{"unended.stl", kTextStl.left(kTextStl.indexOf("endsolid")), "no \"endsolid\""},
        Refusal{"truncated.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1\n", "vertex 3 (line 12): the line ends early"},
        Refusal{"truncated-face.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n", "face 1 (line 12): the file ends early"},
        Refusal{"truncated-binary.ply", binaryPly(QDataStream::LittleEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}).chopped(9),
                "face 1: the file ends early"},
        Refusal{"truncated-binary.stl", binaryStl({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}).chopped(20),
                "declares 2 triangles (184 bytes) but the file holds 164 bytes"},
        // A header without its end: read to the end of the file, never past it.
        Refusal{"no-end.ply", kTextPlyHeader.left(kTextPlyHeader.indexOf("end_header")), "the header has no end_header line"},
        Refusal{"no-end-data.ply", kTextPlyHeader.left(kTextPlyHeader.indexOf("end_header")) + "0 0 0\n", "line 9: unknown header line \"0\""},
        Refusal{"no-format.ply", QByteArray("ply\nelement vertex 0\nend_header\n"), "no format line"},
        // Not a finite number.
        Refusal{"nan.obj", QByteArray("v 0 0 0\nv 1 0 0\nv nan 1 0\nf 1 2 3\n"), "line 3: vertex 3 has a coordinate that is not a finite number"},
        Refusal{"huge.obj", QByteArray("v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n"), "line 2: vertex 2 has a coordinate that is not a finite number"},
        Refusal{"word.obj", QByteArray("v 0 0 0\nv 1 0 zero\n"), "line 2: \"zero\" is not a number"},
        Refusal{"nan.stl", QByteArray("solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                                      "   vertex 0 NaN 0\n  endloop\n endfacet\nendsolid x\n"),
                "line 6: triangle 1 has a coordinate that is not a finite number"},
        Refusal{"inf.stl", binaryStl({{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 1, 0}}),
                "triangle 1 has a coordinate that is not a finite number"},
        Refusal{"inf.ply", kTextPlyHeader + "0 0 0\n1 0 0\ninf 1 0\n3 0 1 2\n", "vertex 3 (line 12): a coordinate is not a finite number"},
        Refusal{"nan-binary.ply", binaryPly(QDataStream::BigEndian, {{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 1, 0}}, {{0, 1, 2}}),
                "vertex 2: a coordinate is not a finite number"},
        // Corner indices out of range or zero.
        Refusal{"index.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "line 4: face 1 refers to vertex 9, out of range (3 vertices so far)"},
        Refusal{"zero.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"), "line 4: face 1 refers to vertex 0, out of range"},
        Refusal{"behind.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n"), "line 4: face 1 refers to vertex -4, out of range"},
        Refusal{"ahead.obj", QByteArray("v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n"), "line 3: face 1 refers to vertex 3, out of range (2 vertices so far)"},
        Refusal{"normal.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//2\n"), "line 5: face 1 has the corner \"3//2\""},
        Refusal{"corner.obj", QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/1/1/1\n"), "line 4: \"3/1/1/1\" is not a face corner"},
        Refusal{"index.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", "face 1 (line 13): corner 3 refers to vertex 7, out of range (3 vertices)"},
        Refusal{"negative.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", "face 1 (line 13): corner 2 refers to vertex -1"},
        Refusal{"index-binary.ply", binaryPly(QDataStream::LittleEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}}),
                "face 1: corner 3 refers to vertex 3, out of range (3 vertices)"},
        Refusal{"two-corners.ply", binaryPly(QDataStream::BigEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1}}),
                "face 1: the face has 2 corners; a face needs at least three"},
        // Counts larger than the data: refused when the data runs out, nothing allocated for the claim.
        Refusal{"count.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\n"
                                        "property float z\nend_header\n0 0 0\n"),
                "vertex 2 (line 8): the file ends early"},
        Refusal{"count-binary.ply", binaryPly(QDataStream::LittleEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, "uchar", 4000000000u),
                "the file ends early"},
        Refusal{"list-binary.ply", binaryPly(QDataStream::BigEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {std::vector<int>(3)}, "uint")
                                        .replace(QByteArray("\x00\x00\x00\x03", 4), QByteArray("\xff\xff\xff\xff", 4)),
                "face 1: the file ends early (truncated: 4294967295 values declared)"},
        Refusal{"count-too-large.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 99999999999\nend_header\n"),
                "line 3: the element count 99999999999 is too large"},
        Refusal{"count.stl", binaryStl({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "binary", 0xffffffffu), "declares 4294967295 triangles"},
        // More data than declared, values of the wrong kind, a header that is not PLY's.
        Refusal{"more.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 2\n", "line 14: the file holds more than the header declares"},
        Refusal{"long-line.ply", kTextPlyHeader + "0 0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "vertex 1 (line 10): the line holds more values"},
        Refusal{"more-binary.ply", binaryPly(QDataStream::LittleEndian, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) + "xyz",
                "3 bytes follow the last element"},
        Refusal{"fraction.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1.5 2\n", "face 1 (line 13): \"1.5\" is not a whole number"},
        Refusal{"float-indices.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
                                                "property float z\nelement face 0\nproperty list uchar float vertex_indices\nend_header\n"),
                "no list of whole-number vertex_indices"},
        Refusal{"no-xyz.ply", QByteArray("ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nend_header\n"), "no x, y and z"},
        Refusal{"format.ply", QByteArray("ply\nformat ascii 2.0\nend_header\n"), "line 2: the format line"},
        Refusal{"bad-word.stl", QByteArray("solid x\n facet normal 0 0 1\n  outer lop\n"), "line 3: \"lop\" where \"loop\" was expected"},
        // Too large for a float whatever the notation, in every text format.
        Refusal{"large.obj", "v 0 0 0\nv 1 0 0\nv 0 1 " + kLargeWithNegativeExponent + "\nf 1 2 3\n",
                "line 3: vertex 3 has a coordinate that is not a finite number"},
        Refusal{"large-full.obj", "v 0 0 0\nv 1 0 0\nv 0 " + fullDecimal(-40, "-") + " 0\nf 1 2 3\n",
                "line 3: vertex 3 has a coordinate that is not a finite number"},
        Refusal{"large.ply", kTextPlyHeader + "0 0 0\n1 0 0\n" + kLargeWithNegativeExponent + " 1 0\n3 0 1 2\n",
                "vertex 3 (line 12): a coordinate is not a finite number"},
        Refusal{"large.stl", QByteArray(kTextStl).replace("vertex 1 1 0", "vertex 1 " + kLargeWithNegativeExponent + " 0"),
                "line 6: triangle 1 has a coordinate that is not a finite number"},
        // Lines counted whatever their ends: "\r\n" is one, a "\r" alone is one.
        Refusal{"line-ends.obj", QByteArray("v 0 0 0\r\nv 1 0 0\rv 0 1 zero\n"), "line 3: \"zero\" is not a number"},
        // A fault in a statement continued over lines is named at its first line.
        Refusal{"continued.obj", QByteArray("v 0 0 0\nv 1 \\\n 0 \\\n zero\n"), "line 2: \"zero\" is not a number"},
        // An element without properties still takes a line each in a text file.
        Refusal{"empty-count.ply", textPlyWithEmptyElement("4294967294") + "0 0 0\n1 0 0\n0 1 0\n\n\n3 0 1 2\n",
                "nothing 3 (line 16): the line holds more values than the header declares"},
        Refusal{"empty-lines.ply", textPlyWithEmptyElement("2") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
                "nothing 1 (line 14): the line holds more values than the header declares"},
        Refusal{"empty-end.ply", textPlyWithEmptyElement("4294967294") + "0 0 0\n1 0 0\n0 1 0\n",
                "nothing 1 (line 13): the file ends early"},
        // A binary file whose header starts with "solid" is refused as binary when its
        // triangles are cut off.
        Refusal{"solid-truncated.stl", binaryStl(kSquareCorners, "solid square").chopped(20),
                "declares 2 triangles (184 bytes) but the file holds 164 bytes"}));

// Damage of every kind at random places: bytes changed, cut off, doubled. Each file imports
// or is refused with a message, and a refusal changes nothing (the sanitizers watch the rest).
TEST_F(MeshFiles, RandomDamageIsImportedOrRefusedNeverMore) {
    const std::vector<std::pair<const char*, QByteArray>> originals = {
        {"obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf -1 -2 -3\n"},
        {"ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"ply", binaryPly(QDataStream::LittleEndian, kSquare, {{0, 1, 2, 3}, {3, 2, 1}}, "uint")},
        {"ply", binaryPly(QDataStream::BigEndian, kSquare, {{0, 1, 2, 3}})},
        {"stl", kTextStl},
        {"stl", binaryStl(kSquareCorners)}};
    std::mt19937 random(14);
    int imported = 0, refused = 0;
    for (size_t o = 0; o < originals.size(); ++o) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = originals[o].second;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes && !bytes.isEmpty(); ++c) {
                const int at = static_cast<int>(random() % static_cast<unsigned>(bytes.size()));
                switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random() & 0xff); break;
                case 1: bytes.truncate(at); break;
                case 2: bytes.insert(at, bytes.mid(at, static_cast<int>(random() % 16))); break;
                default: bytes.remove(at, 1 + static_cast<int>(random() % 8)); break;
                }
            }
            const QString path = write(QStringLiteral("damaged%1-%2.%3").arg(o).arg(round).arg(QLatin1String(originals[o].first)), bytes);
            const unsigned int before = scene()->GeometryCount();
            const int owned = scene()->OwnedObjectCount();
            QString error;
            mudbox::Geometry* g = hostapp::importMesh(*scene(), path, QString(), &error);
            if (g) {
                ++imported;
                EXPECT_EQ(scene()->GeometryCount(), before + 1);
                EXPECT_TRUE(allFinite(*g->ActiveLevel()));
                EXPECT_GT(g->ActiveLevel()->FaceCount(), 0u);
            } else {
                ++refused;
                EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot import \"%1\": ").arg(path))) << error.toStdString();
                EXPECT_GT(error.size(), path.size() + 20) << "the fault is named";
                EXPECT_EQ(scene()->GeometryCount(), before);
                EXPECT_EQ(scene()->OwnedObjectCount(), owned);
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(imported, 0) << "damage to a comment or a name leaves a good mesh";
}

// ---- Files that import exactly as they are ----------------------------------------------------

struct Accepted {
    const char* file;
    QByteArray content;
    mudbox::Topology::FaceType type;
    std::vector<Vector> positions;
    std::vector<unsigned int> corners;
};

void PrintTo(const Accepted& a, std::ostream* os) { *os << a.file; }

// Equal to the last bit: -0 is not 0 here.
::testing::AssertionResult sameBits(const Vector& a, const Vector& b) {
    if (std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
        std::memcmp(&a.z, &b.z, sizeof(float)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(9) << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

class ImportExactly : public MeshFiles, public ::testing::WithParamInterface<Accepted> {};

TEST_P(ImportExactly, KeepsTheFilesVerticesAndCorners) {
    const Accepted& a = GetParam();
    QString error;
    mudbox::Geometry* g = hostapp::importMesh(*scene(), write(QLatin1String(a.file), a.content), QString(), &error);
    ASSERT_NE(g, nullptr) << error.toStdString();
    EXPECT_EQ(g->Name(), QFileInfo(QLatin1String(a.file)).completeBaseName());
    const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
    EXPECT_EQ(mesh->Type(), a.type);
    ASSERT_EQ(mesh->VertexCount(), a.positions.size());
    for (unsigned int v = 0; v < mesh->VertexCount(); ++v) EXPECT_TRUE(sameBits(mesh->VertexPosition(v), a.positions[v])) << "vertex " << v;
    ASSERT_EQ(size_t(mesh->FaceCount()) * mesh->SideCount(), a.corners.size());
    for (unsigned int f = 0; f < mesh->FaceCount(); ++f)
        for (unsigned int c = 0; c < mesh->SideCount(); ++c)
            EXPECT_EQ(mesh->FaceVertexIndex(f, c), a.corners[f * mesh->SideCount() + c]) << "face " << f << " corner " << c;
}

constexpr auto kQuads = mudbox::Topology::typeQuadric;
constexpr auto kTriangles = mudbox::Topology::typeTriangular;

INSTANTIATE_TEST_SUITE_P(
    Files, ImportExactly,
    ::testing::Values(
        Accepted{"relative.obj", kQuadObj, kQuads, kSquare, {0, 1, 2, 3}},
        // A byte-order mark in front changes nothing.
        Accepted{"bom.obj", kBom + kQuadObj, kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"references.obj",
                 "# made by hand\r\nmtllib none.mtl\r\no Thing\r\nv 0 0 0\r\nv 1 0 0 1\r\nv 0 1 0 0.5 0.5 0.5\r\nvt 0 0\r\nvn 0 0 1\r\n"
                 "g side\r\nusemtl red\r\ns off\r\nf 1/1/1 2/-1/1 3//-1  # a triangle\r\n",
                 kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        // Two vertices at one position stay two: each face keeps its own.
        Accepted{"twins.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nf 4 5 3\n", kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 2}},
        // An unused vertex is kept in its place; exact decimal values are kept to the last bit.
        Accepted{"exact.obj", "v 0.1 -0 1e-7\nv 99999.99 3.4028235e38 -1.17549435e-38\nv 7 7 7\nv 1 2 3\nf 1 2 4\n", kTriangles,
                 {{0.1f, -0.0f, 1e-7f}, {99999.99f, 3.4028235e38f, -1.17549435e-38f}, {7, 7, 7}, {1, 2, 3}}, {0, 1, 3}},
        // Mixed sizes: every face becomes a fan of triangles from its first corner.
        Accepted{"mixed.obj", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nv -1 0 0\nf 1 2 3 4 5\nf 1 5 6\n", kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {-1, 0, 0}}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}},
        Accepted{"text.ply",
                 "ply\r\nformat ascii 1.0\r\ncomment extra properties and elements are read past\r\nelement vertex 4\r\n"
                 "property double x\r\nproperty float nx\r\nproperty float y\r\nproperty float z\r\nproperty uchar red\r\n"
                 "element face 1\r\nproperty uchar flags\r\nproperty list uchar int vertex_index\r\nelement material 1\r\n"
                 "property list uchar float values\r\nend_header\r\n"
                 "0 0 0 0 255\r\n1 0 0 0 255\r\n1 0 1 0 0\r\n0 0 1 0 0\r\n\r\n0 4 0 1 2 3\r\n2 0.5 0.5\r\n",
                 kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"bom.ply", kBom + kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 2 1 0\n", kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {2, 1, 0}},
        Accepted{"little.ply", binaryPly(QDataStream::LittleEndian, kSquare, {{0, 1, 2, 3}}), kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"big.ply", binaryPly(QDataStream::BigEndian, kSquare, {{3, 2, 1}, {0, 1, 3}}, "uint"), kTriangles, kSquare,
                 {3, 2, 1, 0, 1, 3}},
        // STL: corners at one position welded into one vertex, in order of appearance.
        Accepted{"text.stl", kTextStl, kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"bom.stl", kBom + kTextStl, kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"binary.stl", binaryStl(kSquareCorners), kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        // A binary file whose header starts with "solid" is still binary.
        Accepted{"solid-binary.stl", binaryStl(kSquareCorners, "solid but binary"), kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"zero.stl", binaryStl({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, -0.0f, 0}, {0, 1, 0}, {-1, 0, 0}}), kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {0, 1, 2, 0, 2, 3}},
        // What other programs write. OBJ: statements continued over lines by a backslash (one
        // ending a comment continues nothing), free-form geometry passed over, corners
        // "v/vt/", lines ended by a carriage return alone.
        Accepted{"continued.obj", "# a comment ending in a backslash \\\nv 0 0 \\\n0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 \\\r\n3 \\  \n4\n",
                 kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"freeform.obj",
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0 1\nvp 0.5\ncstype rat bspline\ndeg 1 1\nbmat u 1 0 0 1\nstep 1 1\n"
                 "curv 0 1 1 2\nparm u 0 0 1 1\nend\ncurv2 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\nparm v 0 1\ntrim 0 1 1\n"
                 "hole 0 1 1\nscrv 0 1 1\nsp 1\nend\ncon 1 0 1 1 2 0 1 1\nf 1 2 3\n",
                 kTriangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2}},
        Accepted{"texture-only.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1/ 2/1/ 3//\n", kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        Accepted{"mac.obj", "v 0 0 0\rv 1 0 0\rv 1 1 0\rv 0 1 0\rf 1 2 3 4\r", kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"mac.ply", QByteArray(kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n").replace('\n', '\r'), kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        // Numbers as strtof reads them: too small for a float, zero with its sign (written out
        // in full or not), or a subnormal; -0 kept.
        Accepted{"small.obj", "v " + fullDecimal(50) + " " + fullDecimal(50, "-") + " 1e-40\nv 1e-50 -1e-400 -0\n"
                              "v 1.4e-45 0 0\nf 1 2 3\n",
                 kTriangles, {{0, -0.0f, 1e-40f}, {0, -0.0f, -0.0f}, {std::numeric_limits<float>::denorm_min(), 0, 0}}, {0, 1, 2}},
        Accepted{"small.ply",
                 QByteArray(kTextPlyHeader).replace("property float z", "property double z") + fullDecimal(50) + " " +
                     fullDecimal(50, "-") + " " + fullDecimal(400) + "\n1e-40 0 0\n0 1 -0\n3 0 1 2\n",
                 kTriangles, {{0, -0.0f, 0}, {1e-40f, 0, 0}, {0, 1, -0.0f}}, {0, 1, 2}},
        Accepted{"small.stl", QByteArray(kTextStl).replace("vertex 1 0 0", "vertex 1 " + fullDecimal(50) + " 0"), kTriangles,
                 kSquare, {0, 1, 2, 0, 2, 3}},
        // STL: keywords in capitals; white space and blank lines before "solid".
        Accepted{"capitals.stl", kCapitalStl, kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"blank-line.stl", "\n" + kTextStl, kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"blanks.stl", kBom + " \r\n\t\n  " + kCapitalStl, kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        // Binary STL with bytes after its last triangle, fewer than a triangle record: read by
        // its count, "solid" header or not.
        Accepted{"trailing.stl", binaryStl(kSquareCorners) + "signed by the exporter", kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        Accepted{"solid-trailing.stl", binaryStl(kSquareCorners, "solid square") + QByteArray(37, '\0'), kTriangles, kSquare,
                 {0, 1, 2, 0, 2, 3}},
        // A binary header that is itself a whole text STL, and a text STL whose bytes 80 to 83
        // make a count the file can hold: each is read as what it is.
        Accepted{"solid-endsolid.stl", binaryStl(kSquareCorners, "solid square\nendsolid square\n"), kTriangles, kSquare,
                 {0, 1, 2, 0, 2, 3}},
        Accepted{"count-in-name.stl", textStlReadingAsCount1(), kTriangles, kSquare, {0, 1, 2, 0, 2, 3}},
        // PLY: an element without properties takes no bytes, however many it declares, and a
        // blank line each in a text file.
        Accepted{"empty-element.ply", binaryPlyWithEmptyElement(4294967294u), kQuads, kSquare, {0, 1, 2, 3}},
        Accepted{"empty-element-text.ply", textPlyWithEmptyElement("2") + "0 0 0\n1 0 0\n0 1 0\n\n  \n3 0 1 2\n", kTriangles,
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}}));

// A binary STL's count against what the file holds: bytes after the last counted triangle
// are passed over while they are fewer than one triangle record (50 bytes), with or without
// a "solid" header; a whole record or more means the count leaves triangles out, and the
// file is refused with the count and what the file holds, as is a count the file is too
// short for.
TEST_F(MeshFiles, BinaryStlCountAccountsForEveryWholeTriangle) {
    struct Case {
        int trailing;  // bytes after the square's two triangles
        quint32 declared;  // 0: the two triangles the file holds
        const char* fault;  // null: imported as the square
    };
    std::vector<Case> cases;
    for (int trailing = 0; trailing < 50; ++trailing) cases.push_back({trailing, 0, nullptr});
    cases.push_back({50, 0, "declares 2 triangles (184 bytes) but the file holds 234 bytes (3 whole triangles)"});
    cases.push_back({51, 0, "declares 2 triangles (184 bytes) but the file holds 235 bytes (3 whole triangles)"});
    cases.push_back({99, 0, "declares 2 triangles (184 bytes) but the file holds 283 bytes (3 whole triangles)"});
    cases.push_back({100, 0, "declares 2 triangles (184 bytes) but the file holds 284 bytes (4 whole triangles)"});
    cases.push_back({0, 1, "declares 1 triangles (134 bytes) but the file holds 184 bytes (2 whole triangles)"});
    cases.push_back({49, 1, "declares 1 triangles (134 bytes) but the file holds 233 bytes (2 whole triangles)"});
    cases.push_back({0, 3, "declares 3 triangles (234 bytes) but the file holds 184 bytes (2 whole triangles)"});
    cases.push_back({49, 3, "declares 3 triangles (234 bytes) but the file holds 233 bytes (2 whole triangles)"});
    cases.push_back({0, 0xffffffffu, "declares 4294967295 triangles (214748364834 bytes) but the file holds 184 bytes (2 whole triangles)"});
    for (const QByteArray& header : {QByteArray("binary"), QByteArray("solid square")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(header.toStdString() + ", " + std::to_string(c.trailing) + " bytes after, count " + std::to_string(c.declared));
            // The trailing bytes are a signature's letters and padding's NULs.
            QByteArray trailing;
            for (int i = 0; i < c.trailing; ++i) trailing += i % 2 ? '\0' : char('a' + i % 26);
            const QString path = write(QStringLiteral("count.stl"), binaryStl(kSquareCorners, header, c.declared) + trailing);
            const unsigned int before = scene()->GeometryCount();
            QString error;
            mudbox::Geometry* g = hostapp::importMesh(*scene(), path, QString(), &error);
            if (!c.fault) {
                ASSERT_NE(g, nullptr) << error.toStdString();
                EXPECT_EQ(g->ActiveLevel()->FaceCount(), 2u);
                EXPECT_EQ(g->ActiveLevel()->VertexCount(), 4u);
            } else {
                EXPECT_EQ(g, nullptr);
                EXPECT_EQ(error, QStringLiteral("Cannot import \"%1\": the binary header %2.").arg(path, QLatin1String(c.fault)));
                EXPECT_EQ(scene()->GeometryCount(), before);
            }
        }
    }
    // Four triangles under a count of two: not read short.
    const std::vector<Vector> four = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    QString error;
    EXPECT_EQ(hostapp::importMesh(*scene(), write(QStringLiteral("four.stl"), binaryStl(four, "binary", 2)), QString(), &error), nullptr);
    EXPECT_TRUE(error.endsWith(QLatin1String("declares 2 triangles (184 bytes) but the file holds 284 bytes (4 whole triangles)."))) << error.toStdString();
}

TEST_F(MeshFiles, AByteOrderMarkChangesNothing) {
    // The same files with and without the mark import alike (the OBJ reader once lost its first line to it).
    for (const auto& [name, content] : {std::pair<const char*, QByteArray>{"cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                                                       "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                                                                       "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\n"
                                                                                       "f 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"},
                                        {"square.stl", kTextStl},
                                        {"triangle.ply", kTextPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"}}) {
        SCOPED_TRACE(name);
        QString error;
        mudbox::Geometry* plain = hostapp::importMesh(*scene(), write(QStringLiteral("plain-") + QLatin1String(name), content), QString(), &error);
        mudbox::Geometry* marked = hostapp::importMesh(*scene(), write(QStringLiteral("marked-") + QLatin1String(name), kBom + content), QString(), &error);
        ASSERT_TRUE(plain && marked) << error.toStdString();
        const mudbox::SubdivisionLevel* a = plain->ActiveLevel();
        const mudbox::SubdivisionLevel* b = marked->ActiveLevel();
        ASSERT_EQ(a->VertexCount(), b->VertexCount());
        ASSERT_EQ(a->FaceCount(), b->FaceCount());
        for (unsigned int v = 0; v < a->VertexCount(); ++v) EXPECT_EQ(a->VertexPosition(v), b->VertexPosition(v));
        for (unsigned int f = 0; f < a->FaceCount(); ++f)
            for (unsigned int c = 0; c < a->SideCount(); ++c) EXPECT_EQ(a->FaceVertexIndex(f, c), b->FaceVertexIndex(f, c));
    }
}

TEST_F(MeshFiles, GroupsWithOwnNormalsKeepTheirSharedVertices) {
    // A unit cube in two groups, each face with its own normal: the shared positions make it closed.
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
    EXPECT_NEAR(signedVolume(*mesh), 1.0, 1e-5);
}

// ---- Export ----------------------------------------------------------------------------------

class RoundTrip : public MeshFiles, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

// Export writes the world-space mesh; reading it back gives the same closed surface: OBJ and
// PLY vertex for vertex and corner for corner, STL as triangles.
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
    const bool stl = QLatin1String(extension) == QLatin1String("stl");
    const bool staysQuads = quads && !stl;  // STL holds triangles
    EXPECT_EQ(out->Type(), staysQuads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular);
    EXPECT_EQ(out->FaceCount(), staysQuads == quads ? in->FaceCount() : 2 * in->FaceCount());
    EXPECT_TRUE(hostapp::isClosed(*out));
    EXPECT_NEAR(signedVolume(*out), 2.0 * signedVolume(*in), 1e-3 * std::fabs(signedVolume(*out)))
        << "wound outward, twice the volume (scaled by 2 along X)";

    // Every vertex where the source has it in the world, to the last bit; OBJ and PLY in order.
    const std::vector<Vector> world = hostapp::worldPositions(*source);
    ASSERT_EQ(out->VertexCount(), world.size());
    for (unsigned int v = 0; v < out->VertexCount(); ++v) {
        if (!stl) {
            ASSERT_EQ(out->VertexPosition(v), world[v]) << "vertex " << v;
        } else {
            ASSERT_NE(std::find(world.begin(), world.end(), out->VertexPosition(v)), world.end()) << "vertex " << v;
        }
    }
    if (!stl) {
        for (unsigned int f = 0; f < out->FaceCount(); ++f)
            for (unsigned int c = 0; c < out->SideCount(); ++c) ASSERT_EQ(out->FaceVertexIndex(f, c), in->FaceVertexIndex(f, c));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Combine(::testing::Values("obj", "ply", "stl", "OBJ"), ::testing::Bool()));

class RoundTripValue : public MeshFiles, public ::testing::WithParamInterface<std::tuple<const char*, float>> {};

// An object that was not moved comes back to the last bit whatever its numbers: -0 stays -0,
// subnormals and the extremes of a float stay as they are.
TEST_P(RoundTripValue, ComesBackBitForBit) {
    const auto [extension, value] = GetParam();
    const std::vector<Vector> positions = {{value, -value, 1}, {1, value, 0}, {0, 1, -value}, {-value, 2, 3}};
    mudbox::Geometry* source = hostapp::addObject(*scene(), QStringLiteral("Values"),
                                                  makeMesh(mudbox::Topology::typeTriangular, positions, {0, 1, 2, 0, 2, 3}));
    const QString path = dir.filePath(QStringLiteral("values.%1").arg(QLatin1String(extension)));
    QString error;
    ASSERT_TRUE(hostapp::exportMesh(*source, path, &error)) << error.toStdString();
    mudbox::Geometry* copy = hostapp::importMesh(*scene(), path, QString(), &error);
    ASSERT_NE(copy, nullptr) << error.toStdString();
    const mudbox::SubdivisionLevel* out = copy->ActiveLevel();
    ASSERT_EQ(out->VertexCount(), positions.size());  // STL too: the corners are four distinct positions, in order
    for (unsigned int v = 0; v < out->VertexCount(); ++v) EXPECT_TRUE(sameBits(out->VertexPosition(v), positions[v])) << "vertex " << v;
}

INSTANTIATE_TEST_SUITE_P(Numbers, RoundTripValue,
                         ::testing::Combine(::testing::Values("obj", "ply", "stl"),
                                            ::testing::Values(-0.0f, 0.1f, 1e-40f, std::numeric_limits<float>::denorm_min(),
                                                              std::numeric_limits<float>::min(), std::numeric_limits<float>::max())));

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MeshFiles, ObjCarriesTheHostsNormalsTurnedIntoTheWorld) {
    // A cube turned 90 degrees about Z and stretched along X: the host's normal of a corner
    // goes into the world by the inverse transpose.
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 2.0f, true));
    g->Transformation()->SetRotation(Vector(0, 0, 90));
    g->Transformation()->SetScale(Vector(4, 1, 1));
    const QString path = dir.filePath(QStringLiteral("box.obj"));
    ASSERT_TRUE(hostapp::exportMesh(*g, path));
    const QList<QByteArray> lines = readAll(path).split('\n');
    std::vector<Vector> normals;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> w = line.split(' ');
        if (w[0] == "vn") normals.emplace_back(w[1].toFloat(), w[2].toFloat(), w[3].toFloat());
        if (w[0] == "f") {
            EXPECT_EQ(w.size(), 5) << "a quad";
            EXPECT_TRUE(w[1].contains("//")) << "corners name their normals";
        }
    }
    const mudbox::SubdivisionLevel* mesh = g->ActiveLevel();
    ASSERT_EQ(normals.size(), mesh->VertexCount());
    for (unsigned int v = 0; v < mesh->VertexCount(); ++v) {
        const Vector n = mesh->VertexNormalVector(v);  // (±1, ±1, ±1)/√3 at a cube corner
        // Scale 4 along X divides that component by 4, then the turn takes X to Y and Y to -X.
        const Vector expected = Vector(-n.y, n.x / 4.0f, n.z).Normalized();
        EXPECT_NEAR((normals[v] - expected).Length(), 0.0f, 1e-4f) << "vertex " << v;
    }
}

TEST_F(MeshFiles, StlFacetNormalsAreTheFacetsOwn) {
    // A tetrahedron's facets each point away from it.
    const std::vector<Vector> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Tetra"),
                                             makeMesh(mudbox::Topology::typeTriangular, corners, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    const QString path = dir.filePath(QStringLiteral("tetra.stl"));
    ASSERT_TRUE(hostapp::exportMesh(*g, path));
    const QList<QByteArray> lines = readAll(path).split('\n');
    const Vector expected[] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, Vector(1, 1, 1).Normalized()};
    int facet = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        if (w[0] != "facet") continue;
        ASSERT_LT(facet, 4);
        const Vector n(w[2].toFloat(), w[3].toFloat(), w[4].toFloat());
        EXPECT_NEAR((n - expected[facet]).Length(), 0.0f, 1e-6f) << "facet " << facet;
        ++facet;
    }
    EXPECT_EQ(facet, 4);
    EXPECT_TRUE(lines.first().startsWith("solid Tetra"));
}

TEST_F(MeshFiles, ExportRefusesAnUnknownExtensionAndAnEmptyObject) {
    mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 1.0f, true));
    QString error;
    EXPECT_FALSE(hostapp::exportMesh(*g, dir.filePath(QStringLiteral("box.nomesh")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("Box")) && error.contains(QLatin1String("nomesh"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("box.nomesh"))));
    EXPECT_FALSE(hostapp::exportMesh(*g, dir.filePath(QStringLiteral("no/such/folder/box.obj")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("cannot be written"))) << error.toStdString();

    mudbox::Geometry* empty = addGeometry(QStringLiteral("Empty"), makeMesh(mudbox::Topology::typeQuadric, {}, {}));
    EXPECT_FALSE(hostapp::exportMesh(*empty, dir.filePath(QStringLiteral("empty.obj")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("has no mesh"))) << error.toStdString();
}

TEST(ExportPath, TakesTheExtensionOfTheChosenTypeWhenThePathHasNone) {
    const QStringList filters = hostapp::exportFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(hostapp::exportPath(QStringLiteral("/tmp/ring"), filters[0]), QStringLiteral("/tmp/ring.obj"));
    EXPECT_EQ(hostapp::exportPath(QStringLiteral("/tmp/ring"), filters[1]), QStringLiteral("/tmp/ring.ply"));
    EXPECT_EQ(hostapp::exportPath(QStringLiteral("/tmp/ring"), filters[2]), QStringLiteral("/tmp/ring.stl"));
    EXPECT_EQ(hostapp::exportPath(QStringLiteral("/tmp/ring.stl"), filters[0]), QStringLiteral("/tmp/ring.stl")) << "an extension is kept";
    EXPECT_EQ(hostapp::exportPath(QStringLiteral("/tmp/v1.2/ring"), filters[1]), QStringLiteral("/tmp/v1.2/ring.ply"));
    EXPECT_EQ(hostapp::exportPath(QString(), filters[1]), QString()) << "a cancelled dialog stays cancelled";
}

}  // namespace
