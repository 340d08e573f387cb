/*
 * Imports and exports one mesh file through a table that pairs each extension (obj, ply, stl) with
 * its reader and writer. On import, the file is checked and read whole. The extension's reader
 * fills a MeshFileData, buildMesh turns its faces into one host mesh, and addObject places that
 * mesh in the scene. On export, the active level's world positions (plus world normals for OBJ
 * only) and its faces are packed into a MeshFileData. The extension's writer turns that into
 * bytes, and QSaveFile stores them.
 */
#include "meshio.h"

#include "meshformats.h"
#include "primitives.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <limits>
#include <string>
#include <vector>

namespace hostapp {

using mudbox::Vector;

namespace {

// One row per extension: the reader and writer with the signatures meshformats.h declares.
struct Format {
    const char* extension;
    bool (*read)(std::string_view, MeshFileData*, QString*);
    std::string (*write)(const MeshFileData&, const QString&);
};

const Format kFormats[] = {{"obj", readObj, writeObj}, {"ply", readPly, writePly}, {"stl", readStl, writeStl}};

// The suffix is the text after the last dot, compared without case: "part.STL" finds the stl row,
// while "part" (empty suffix) or "part.tar" gets null.
const Format* formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const Format& f : kFormats)
        if (suffix.compare(QLatin1String(f.extension), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Returns null so an importer can return its result directly; `error` may be null, and then only
// the null result tells the caller.
mudbox::Geometry* refuse(QString* error, const QString& path, const QString& fault) {
    if (error) *error = QStringLiteral("Cannot import \"%1\": %2").arg(path, fault);
    return nullptr;
}

// The file's faces as one host mesh: all quads, all triangles, or every face as a fan of
// triangles from its first corner when the sizes are mixed.
mudbox::Mesh* buildMesh(mudbox::Scene& scene, const MeshFileData& data) {
    // Both flags start true and each face can only clear them. A file with one triangle and one
    // quad clears both and goes to the fan path.
    bool allTriangles = true, allQuads = true;
    for (size_t f = 0; f < data.faceCount(); ++f) {
        allTriangles &= data.cornerCount(f) == 3;
        allQuads &= data.cornerCount(f) == 4;
    }
    // With a uniform face size, the corners list is already the flat index list createMesh takes,
    // so faceStarts is not needed.
    if (allTriangles || allQuads)
        return createMesh(scene, allQuads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular,
                          data.positions, data.corners);
    std::vector<unsigned int> triangles;
    for (size_t f = 0; f < data.faceCount(); ++f) {
        const unsigned int* corner = data.face(f);
        // A face of n corners gives n-2 triangles. A pentagon 0..4 gives (0,1,2), (0,2,3),
        // (0,3,4).
        for (size_t t = 1; t + 1 < data.cornerCount(f); ++t) triangles.insert(triangles.end(), {corner[0], corner[t], corner[t + 1]});
    }
    return createMesh(scene, mudbox::Topology::typeTriangular, data.positions, triangles);
}

// The world-space positions to write: the object's matrix applied with its zero entries left
// out rather than added as +0, which would turn a -0 into 0. Every value is the one the whole
// product gives, to the last bit, but for the sign of a zero: an object that was only moved
// or scaled writes its -0 as -0.
std::vector<Vector> exportPositions(const mudbox::Geometry& geometry) {
    const mudbox::SubdivisionLevel* mesh = geometry.ActiveLevel();
    const mudbox::Matrix m = geometry.Transformation()->LocalToWorldMatrix();
    std::vector<Vector> positions(mesh->VertexCount());
    for (unsigned int v = 0; v < mesh->VertexCount(); ++v) {
        const Vector p = mesh->VertexPosition(v);
        const float local[4] = {p.x, p.y, p.z, 1.0f};
        float world[3];
        for (int c = 0; c < 3; ++c) {
            bool first = true;
            world[c] = 0.0f;
            for (int r = 0; r < 4; ++r) {
                // The first nonzero term is assigned, not added to 0.0f. With an identity matrix,
                // x = -0 gives -0*1 = -0, whereas 0.0f + -0 would give +0. If a whole column is
                // zero, the coordinate stays +0.
                if (m[r][c] == 0.0f) continue;
                world[c] = first ? local[r] * m[r][c] : world[c] + local[r] * m[r][c];
                first = false;
            }
        }
        positions[v] = Vector(world[0], world[1], world[2]);
    }
    return positions;
}

// The host's vertex normals turned into world space (by the inverse transpose of the
// object's matrix) and made unit length again; zero stays zero.
std::vector<Vector> worldNormals(const mudbox::Geometry& geometry) {
    const mudbox::SubdivisionLevel* mesh = geometry.ActiveLevel();
    // Only the upper 3x3 is used, so translation does not reach normals. Component c is the sum of
    // n[r]*inverse[c][r], which is the row vector times the transpose of the inverse.
    const mudbox::Matrix inverse = geometry.Transformation()->LocalToWorldMatrix().Inverse();
    std::vector<Vector> normals(mesh->VertexCount());
    for (unsigned int v = 0; v < mesh->VertexCount(); ++v) {
        const Vector n = mesh->VertexNormalVector(v);
        normals[v] = Vector(n.x * inverse[0][0] + n.y * inverse[0][1] + n.z * inverse[0][2],
                            n.x * inverse[1][0] + n.y * inverse[1][1] + n.z * inverse[1][2],
                            n.x * inverse[2][0] + n.y * inverse[2][1] + n.z * inverse[2][2])
                         .Normalized();
    }
    return normals;
}

}  // namespace

mudbox::Geometry* importMesh(mudbox::Scene& scene, const QString& path, const QString& name, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) return refuse(error, path, QStringLiteral("the file does not exist."));
    if (!info.isFile()) return refuse(error, path, QStringLiteral("it is not a file."));
    const Format* format = formatOf(path);
    if (!format)
        return refuse(error, path, QStringLiteral("no mesh format is known for the extension \"%1\" (OBJ, PLY and STL are).")
                                       .arg(info.suffix()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, path, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll can stop partway through, so the device's error is checked after the read as well as
    // at open.
    if (file.error() != QFileDevice::NoError)
        return refuse(error, path, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
    // An empty file is refused here, before any reader sees it.
    if (bytes.isEmpty()) return refuse(error, path, QStringLiteral("the file is empty."));

    MeshFileData data;
    QString fault;
    if (!format->read(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &data, &fault))
        return refuse(error, path, fault);
    if (data.faceCount() == 0) return refuse(error, path, QStringLiteral("the file holds no faces."));
    // Corner positions are held as unsigned int, so a total at or above its maximum is refused
    // before any mesh is built.
    if (data.corners.size() >= std::numeric_limits<unsigned int>::max())
        return refuse(error, path, QStringLiteral("the file holds more faces than a mesh can."));

    mudbox::Mesh* mesh = buildMesh(scene, data);
    // With no name given, "/a/b.part.obj" yields "b.part", which is everything before the last
    // dot.
    return addObject(scene, name.isEmpty() ? info.completeBaseName() : name, mesh);
}

bool exportMesh(const mudbox::Geometry& geometry, const QString& path, QString* error) {
    auto failed = [&](const QString& fault) {
        if (error) *error = QStringLiteral("Cannot export \"%1\" to \"%2\": %3").arg(geometry.Name(), path, fault);
        return false;
    };
    const mudbox::SubdivisionLevel* level = geometry.ActiveLevel();
    // A geometry without an active level, or one whose level has no faces, has nothing to write.
    if (!level || level->FaceCount() == 0) return failed(QStringLiteral("the object has no mesh."));
    const Format* format = formatOf(path);
    if (!format)
        return failed(QStringLiteral("no mesh format is known for the extension \"%1\" (OBJ, PLY and STL are).")
                          .arg(QFileInfo(path).suffix()));

    MeshFileData data;
    data.positions = exportPositions(geometry);
    // Comparing function pointers picks out OBJ, the only writer that carries normals, so the
    // inverse matrix is not computed for PLY or STL.
    if (format->write == writeObj) data.normals = worldNormals(geometry);
    const unsigned int sides = level->SideCount();
    data.corners.reserve(size_t(level->FaceCount()) * sides);
    data.faceStarts.reserve(level->FaceCount() + 1);
    unsigned int face[4];
    for (unsigned int f = 0; f < level->FaceCount(); ++f) {
        // Every face takes the level's SideCount corners, so all faces of one export are the same
        // size.
        for (unsigned int c = 0; c < sides; ++c) face[c] = level->FaceVertexIndex(f, c);
        data.addFace(face, sides);
    }

    const std::string bytes = format->write(data, geometry.Name());
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        return failed(QStringLiteral("the file cannot be written (%1).").arg(file.errorString()));
    return true;
}

QString importFilter() {
    return QStringLiteral("Mesh files (*.obj *.ply *.stl);;Wavefront OBJ (*.obj);;Stanford PLY (*.ply);;"
                          "Stereolithography STL (*.stl);;All files (*)");
}

QString exportFilter() {
    return QStringLiteral("Wavefront OBJ (*.obj);;Stanford PLY (*.ply);;Stereolithography STL (*.stl)");
}

// "scene" with "Stanford PLY (*.ply)" becomes "scene.ply", and "scene.obj" is returned as it is. A
// filter with no single "(*.ext)" group, such as "All files (*)", leaves the path unchanged.
QString exportPath(const QString& path, const QString& chosenFilter) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    const QRegularExpressionMatch pattern = QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)\\)")).match(chosenFilter);
    return pattern.hasMatch() ? path + QLatin1Char('.') + pattern.captured(1) : path;
}

}  // namespace hostapp
