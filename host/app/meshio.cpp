#include "meshio.h"

#include "primitives.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace hostapp {

using mudbox::Vector;

namespace {

mudbox::Geometry* refuse(QString* error, const QString& path, const QString& fault) {
    if (error) *error = QStringLiteral("Cannot import \"%1\": %2").arg(path, fault);
    return nullptr;
}

// Welds vertices at bit-identical positions (with -0 taken as 0).
class Welder {
public:
    unsigned int add(const Vector& p, std::vector<Vector>& positions) {
        Key key{bits(p.x), bits(p.y), bits(p.z)};
        auto [it, fresh] = m_aIndex.emplace(key, static_cast<unsigned int>(positions.size()));
        if (fresh) positions.push_back(p);
        return it->second;
    }

private:
    struct Key {
        uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            return (static_cast<size_t>(k.x) * 73856093u) ^ (static_cast<size_t>(k.y) * 19349663u) ^
                   (static_cast<size_t>(k.z) * 83492791u);
        }
    };
    static uint32_t bits(float f) {
        if (f == 0.0f) f = 0.0f;
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    std::unordered_map<Key, unsigned int, Hash> m_aIndex;
};

// Every face's corner indices checked against its mesh and every position checked for a
// finite value; the first fault found, or an empty string.
QString findFault(const aiScene& scene) {
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes ? scene.mMeshes[m] : nullptr;
        if (!mesh || (mesh->mNumVertices && !mesh->mVertices) || (mesh->mNumFaces && !mesh->mFaces))
            return QStringLiteral("the file is malformed (mesh %1 is incomplete).").arg(m + 1);
        for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return QStringLiteral("vertex %1 has a coordinate that is not a finite number.").arg(v + 1);
        }
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices && !face.mIndices)
                return QStringLiteral("the file is malformed (face %1 is incomplete).").arg(f + 1);
            for (unsigned int c = 0; c < face.mNumIndices; ++c)
                if (face.mIndices[c] >= mesh->mNumVertices)
                    return QStringLiteral("face %1 refers to vertex %2, out of range (%3 vertices).")
                        .arg(f + 1)
                        .arg(face.mIndices[c] + 1)
                        .arg(mesh->mNumVertices);
        }
    }
    return QString();
}

// assimp's OBJ reader silently reads a vertex coordinate that is not a number (such as
// "nan") as something else, so the vertex lines of an OBJ file are read here first.
QString findObjFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    int line = 0, vertex = 0;
    while (!file.atEnd()) {
        QByteArray text = file.readLine();
        ++line;
        if (text.contains('#')) text.truncate(text.indexOf('#'));
        text = text.simplified();
        if (!text.startsWith("v ")) continue;
        ++vertex;
        const QList<QByteArray> words = text.split(' ');
        for (int i = 1; i < words.size(); ++i) {
            bool ok = false;
            const double value = words[i].toDouble(&ok);
            if (!ok) return QStringLiteral("the file is malformed (line %1: \"%2\" is not a number).").arg(line).arg(QString::fromLatin1(words[i]));
            if (!std::isfinite(value))
                return QStringLiteral("vertex %1 has a coordinate that is not a finite number (line %2).").arg(vertex).arg(line);
        }
    }
    return QString();
}

// Sizes of the faces with three corners or more: whether there are any, and whether all are quads.
void faceSizes(const aiScene& scene, bool* anyFace, bool* allQuads) {
    *anyFace = false;
    *allQuads = true;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            if (mesh.mFaces[f].mNumIndices < 3) continue;
            *anyFace = true;
            *allQuads &= mesh.mFaces[f].mNumIndices == 4;
        }
    }
}

// The faces of every mesh placed in the scene's node tree, in the file's coordinates.
void collect(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, unsigned int sides,
             Welder& welder, std::vector<Vector>& positions, std::vector<unsigned int>& corners) {
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned int i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        std::vector<unsigned int> ids(mesh.mNumVertices);
        for (unsigned int v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = transform * mesh.mVertices[v];
            ids[v] = welder.add(Vector(p.x, p.y, p.z), positions);
        }
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != sides) continue;
            for (unsigned int c = 0; c < sides; ++c) corners.push_back(ids[face.mIndices[c]]);
        }
    }
    for (unsigned int i = 0; i < node.mNumChildren; ++i)
        collect(scene, *node.mChildren[i], transform, sides, welder, positions, corners);
}

// The exporter format for a file extension: OBJ without a material file, text PLY and STL.
QString exportFormat(const QString& extension) {
    Assimp::Exporter exporter;
    const QString wanted = extension == QLatin1String("obj") ? QStringLiteral("objnomtl") : extension;
    QString byExtension;
    for (size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
        const aiExportFormatDesc* desc = exporter.GetExportFormatDescription(i);
        const QString id = QString::fromLatin1(desc->id);
        if (id == wanted) return id;
        if (byExtension.isEmpty() && QString::fromLatin1(desc->fileExtension).compare(extension, Qt::CaseInsensitive) == 0)
            byExtension = id;
    }
    return byExtension;
}

}  // namespace

mudbox::Geometry* importMesh(mudbox::Scene& scene, const QString& path, const QString& name, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) return refuse(error, path, QStringLiteral("the file does not exist."));
    if (!info.isFile()) return refuse(error, path, QStringLiteral("it is not a file."));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return refuse(error, path, QStringLiteral("the file cannot be read (%1).").arg(probe.errorString()));
    if (probe.size() == 0) return refuse(error, path, QStringLiteral("the file is empty."));
    probe.close();

    if (info.suffix().compare(QLatin1String("obj"), Qt::CaseInsensitive) == 0) {
        const QString fault = findObjFault(path);
        if (!fault.isEmpty()) return refuse(error, path, fault);
    }

    // Read as it is first, so that our own checks name the fault; validated and welded after.
    Assimp::Importer importer;
    const aiScene* file = importer.ReadFile(QFile::encodeName(info.absoluteFilePath()).constData(), 0);
    auto malformed = [&]() {
        return refuse(error, path, QStringLiteral("the file is malformed (%1).")
                                       .arg(QString::fromLocal8Bit(importer.GetErrorString()).trimmed()));
    };
    if (!file || !file->mRootNode) return malformed();
    const QString fault = findFault(*file);
    if (!fault.isEmpty()) return refuse(error, path, fault);
    bool anyFace = false, allQuads = true;
    faceSizes(*file, &anyFace, &allQuads);
    if (!anyFace) return refuse(error, path, QStringLiteral("the file holds no faces."));
    file = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure | aiProcess_JoinIdenticalVertices);
    if (!file) return malformed();
    // A mesh is all quads or all triangles: anything else is cut into triangles.
    if (!allQuads) {
        file = importer.ApplyPostProcessing(aiProcess_Triangulate);
        if (!file) return malformed();
    }

    const unsigned int sides = allQuads ? 4 : 3;
    Welder welder;
    std::vector<Vector> positions;
    std::vector<unsigned int> corners;
    collect(*file, *file->mRootNode, aiMatrix4x4(), sides, welder, positions, corners);
    if (corners.empty()) return refuse(error, path, QStringLiteral("the file holds no faces."));
    for (const Vector& p : positions)
        if (!p.IsFinite()) return refuse(error, path, QStringLiteral("a placed vertex has a coordinate that is not a finite number."));

    mudbox::Mesh* mesh = createMesh(scene, allQuads ? mudbox::Topology::typeQuadric : mudbox::Topology::typeTriangular,
                                    positions, corners);
    return addObject(scene, name.isEmpty() ? info.completeBaseName() : name, mesh);
}

bool exportMesh(const mudbox::Geometry& geometry, const QString& path, QString* error) {
    auto failed = [&](const QString& fault) {
        if (error) *error = QStringLiteral("Cannot export \"%1\" to \"%2\": %3").arg(geometry.Name(), path, fault);
        return false;
    };
    const mudbox::SubdivisionLevel* level = geometry.ActiveLevel();
    if (!level || level->FaceCount() == 0) return failed(QStringLiteral("the object has no mesh."));
    const QString format = exportFormat(QFileInfo(path).suffix().toLower());
    if (format.isEmpty()) return failed(QStringLiteral("no mesh format is known for the extension \"%1\".").arg(QFileInfo(path).suffix()));

    const std::vector<Vector> world = worldPositions(geometry);
    const unsigned int sides = level->SideCount();

    auto out = std::make_unique<aiScene>();
    // The scene is handed over as it is, vertices shared between faces: flagged as not
    // verbose, the exporter would expand and join them again, and its joining loses vertices.
    out->mRootNode = new aiNode();
    out->mRootNode->mName = aiString(geometry.Name().toStdString());
    out->mRootNode->mNumMeshes = 1;
    out->mRootNode->mMeshes = new unsigned int[1]{0};
    out->mNumMaterials = 1;
    out->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    out->mNumMeshes = 1;
    out->mMeshes = new aiMesh*[1]{new aiMesh()};
    aiMesh& mesh = *out->mMeshes[0];
    mesh.mName = out->mRootNode->mName;
    mesh.mMaterialIndex = 0;
    mesh.mPrimitiveTypes = sides == 4 ? aiPrimitiveType_POLYGON : aiPrimitiveType_TRIANGLE;
    mesh.mNumVertices = static_cast<unsigned int>(world.size());
    mesh.mVertices = new aiVector3D[world.size()];
    for (size_t v = 0; v < world.size(); ++v) mesh.mVertices[v] = aiVector3D(world[v].x, world[v].y, world[v].z);
    mesh.mNumFaces = level->FaceCount();
    mesh.mFaces = new aiFace[level->FaceCount()];
    for (unsigned int f = 0; f < level->FaceCount(); ++f) {
        aiFace& face = mesh.mFaces[f];
        face.mNumIndices = sides;
        face.mIndices = new unsigned int[sides];
        for (unsigned int c = 0; c < sides; ++c) face.mIndices[c] = level->FaceVertexIndex(f, c);
    }

    Assimp::Exporter exporter;
    if (exporter.Export(out.get(), format.toStdString(), QFile::encodeName(path).toStdString()) != AI_SUCCESS)
        return failed(QString::fromLocal8Bit(exporter.GetErrorString()).trimmed());
    return true;
}

QString importFilter() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    QString extensions = QString::fromStdString(list);
    extensions.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QStringLiteral("Mesh files (%1);;All files (*)").arg(extensions);
}

QString exportFilter() {
    return QStringLiteral("Wavefront OBJ (*.obj);;Stanford PLY (*.ply);;Stereolithography STL (*.stl)");
}

}  // namespace hostapp
