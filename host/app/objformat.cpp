// Wavefront OBJ: read strictly, written with every vertex and face as the scene holds them.

#include "meshformats.h"
#include "meshtext.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace hostapp {

using mudbox::Vector;
using namespace meshtext;

namespace {

// Statements that describe no faces of a polygon mesh, or nothing the host keeps: grouping
// and display, lines and points, and free-form curves and surfaces with their parameters.
bool passedOver(std::string_view keyword) {
    for (const char* k : {"vp", "g", "o", "s", "mg", "l", "p", "mtllib", "usemtl", "usemap", "maplib", "lod", "bevel",
                          "c_interp", "d_interp", "shadow_obj", "trace_obj", "cstype", "deg", "bmat", "step", "curv",
                          "curv2", "surf", "parm", "trim", "hole", "scrv", "sp", "end", "con", "ctech", "stech"})
        if (keyword == k) return true;
    return false;
}

// The statements of an OBJ text, one at a time with comments taken off: a line, joined with
// the lines after it while it ends with a backslash (a comment's own backslash continues
// nothing).
class Statements {
public:
    explicit Statements(std::string_view text) : m_lines(text) {}
    bool next(std::string_view* statement) {
        std::string_view line;
        if (!m_lines.next(&line)) return false;
        m_iLine = m_lines.number();
        line = uncommented(line);
        if (!continued(line)) {
            *statement = line;
            return true;
        }
        m_sJoined.clear();
        while (continued(line)) {
            m_sJoined.append(line.data(), line.size() - 1);
            m_sJoined += ' ';
            if (!m_lines.next(&line)) line = {};
            line = uncommented(line);
        }
        m_sJoined.append(line.data(), line.size());
        *statement = m_sJoined;
        return true;
    }
    // The number of the statement's first line.
    int line() const { return m_iLine; }

private:
    static std::string_view uncommented(std::string_view line) { return trimmed(line.substr(0, line.find('#'))); }
    static bool continued(std::string_view line) { return !line.empty() && line.back() == '\\'; }

    Lines m_lines;
    std::string m_sJoined;
    int m_iLine = 0;
};

// A reference of a face corner (1-based, or negative: counted back from the last one read)
// resolved to a 0-based index among `count`; false when it names none.
bool resolve(std::string_view word, size_t count, size_t* index) {
    int64_t value = 0;
    if (!toInteger(word, &value) || value == 0) return false;
    const int64_t resolved = value > 0 ? value - 1 : static_cast<int64_t>(count) + value;
    if (resolved < 0 || static_cast<uint64_t>(resolved) >= count) return false;
    *index = static_cast<size_t>(resolved);
    return true;
}

// A face corner "v", "v/vt", "v//vn" or "v/vt/vn" in its parts; false for more than three.
bool splitCorner(std::string_view corner, std::string_view parts[3], int* count) {
    *count = 0;
    while (*count < 3) {
        const size_t slash = corner.find('/');
        parts[(*count)++] = corner.substr(0, slash);
        if (slash == std::string_view::npos) return true;
        corner.remove_prefix(slash + 1);
    }
    return false;
}

}  // namespace

bool readObj(std::string_view bytes, MeshFileData* data, QString* fault) {
    Statements statements(skipByteOrderMark(bytes));
    size_t textures = 0, normals = 0;
    std::vector<unsigned int> face;
    std::string_view line;
    auto refuse = [&](const QString& text) {
        *fault = QStringLiteral("line %1: %2").arg(statements.line()).arg(text);
        return false;
    };
    auto quote = [](std::string_view word) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(printable(word))); };

    while (statements.next(&line)) {
        std::string_view keyword;
        if (!nextWord(&line, &keyword)) continue;

        if (keyword == "v") {
            float position[3] = {0, 0, 0};
            int n = 0;
            std::string_view word;
            while (nextWord(&line, &word)) {
                float f = 0.0f;
                if (!toFloat(word, &f)) return refuse(QStringLiteral("%1 is not a number.").arg(quote(word)));
                if (n < 3) {
                    if (!std::isfinite(f))
                        return refuse(QStringLiteral("vertex %1 has a coordinate that is not a finite number.").arg(data->positions.size() + 1));
                    position[n] = f;
                }
                ++n;
            }
            // x y z, with w (meaningful only for free-form geometry) or an r g b colour.
            if (n != 3 && n != 4 && n != 6)
                return refuse(QStringLiteral("a vertex holds x y z, optionally w or a colour (%1 values found).").arg(n));
            if (data->positions.size() >= std::numeric_limits<unsigned int>::max())
                return refuse(QStringLiteral("too many vertices."));
            data->positions.emplace_back(position[0], position[1], position[2]);
        } else if (keyword == "vt" || keyword == "vn") {
            ++(keyword == "vt" ? textures : normals);
        } else if (keyword == "f" || keyword == "fo") {
            face.clear();
            std::string_view corner;
            while (nextWord(&line, &corner)) {
                std::string_view parts[3];
                int n = 0;
                size_t index = 0;
                if (!splitCorner(corner, parts, &n)) return refuse(QStringLiteral("%1 is not a face corner.").arg(quote(corner)));
                if (!resolve(parts[0], data->positions.size(), &index)) {
                    int64_t value = 0;
                    if (!toInteger(parts[0], &value)) return refuse(QStringLiteral("%1 is not a face corner.").arg(quote(corner)));
                    return refuse(QStringLiteral("face %1 refers to vertex %2, out of range (%3 vertices so far).")
                                      .arg(data->faceCount() + 1)
                                      .arg(value)
                                      .arg(data->positions.size()));
                }
                // "v/vt", "v//vn", "v/vt/vn", and with the normal left out, "v/vt/" and "v//".
                size_t unused = 0;
                if ((n == 2 && !resolve(parts[1], textures, &unused)) ||
                    (n == 3 && !parts[1].empty() && !resolve(parts[1], textures, &unused)) ||
                    (n == 3 && !parts[2].empty() && !resolve(parts[2], normals, &unused)))
                    return refuse(QStringLiteral("face %1 has the corner %2, whose texture or normal reference is out of range.")
                                      .arg(data->faceCount() + 1)
                                      .arg(quote(corner)));
                face.push_back(static_cast<unsigned int>(index));
            }
            if (face.size() < 3)
                return refuse(QStringLiteral("face %1 has %2 corners; a face needs at least three.").arg(data->faceCount() + 1).arg(face.size()));
            data->addFace(face.data(), face.size());
        } else if (!passedOver(keyword)) {
            return refuse(QStringLiteral("unknown statement %1.").arg(quote(keyword)));
        }
    }
    return true;
}

namespace {

void appendVector(std::string& out, const char* keyword, const Vector& v) {
    out += keyword;
    appendFloats(out, v.x, v.y, v.z);
    out += '\n';
}

}  // namespace

std::string writeObj(const MeshFileData& data, const QString& name) {
    std::string out = "# Written by quorvex-host\n";
    const std::string object = singleLine(name.toUtf8().toStdString());
    if (!object.empty()) out += "o " + object + "\n";
    for (const Vector& p : data.positions) appendVector(out, "v ", p);
    const bool withNormals = !data.normals.empty();
    for (const Vector& n : data.normals) appendVector(out, "vn ", n);
    for (size_t f = 0; f < data.faceCount(); ++f) {
        out += 'f';
        for (size_t c = 0; c < data.cornerCount(f); ++c) {
            const std::string index = std::to_string(data.face(f)[c] + 1);
            out += ' ';
            out += index;
            if (withNormals) out += "//" + index;
        }
        out += '\n';
    }
    return out;
}

}  // namespace hostapp
