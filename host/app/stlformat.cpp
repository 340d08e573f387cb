// STL: text and binary files read strictly and welded by exact position; text written.

#include "meshformats.h"
#include "meshtext.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace hostapp {

using mudbox::Vector;
using namespace meshtext;

namespace {

// Makes the corners at bit-identical positions one vertex (with -0 taken as 0), numbered in
// the order they first appear.
class Welder {
public:
    explicit Welder(MeshFileData* data) : m_pData(data) {}
    unsigned int add(const Vector& p) {
        const Key key{bits(p.x), bits(p.y), bits(p.z)};
        const auto [it, fresh] = m_aIndex.emplace(key, static_cast<unsigned int>(m_pData->positions.size()));
        if (fresh) m_pData->positions.push_back(p);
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
    MeshFileData* m_pData;
    std::unordered_map<Key, unsigned int, Hash> m_aIndex;
};

constexpr size_t kBinaryHeader = 84;  // 80 bytes of text, then the triangle count
constexpr size_t kBinaryTriangle = 50;  // normal, three corners, attribute

float littleFloat(const char* bytes) {
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The triangle count of a binary header; false when the file does not hold exactly that
// many triangles. Bytes after the last one are passed over while they are fewer than a
// triangle record (some programs pad or sign); a whole record or more means the count is
// wrong, and reading by it would leave triangles out.
bool binaryCount(std::string_view bytes, quint32* count) {
    if (bytes.size() < kBinaryHeader) return false;
    *count = qFromLittleEndian<quint32>(bytes.data() + 80);
    return (bytes.size() - kBinaryHeader) / kBinaryTriangle == *count;
}

bool readBinary(std::string_view bytes, MeshFileData* data, QString* fault) {
    quint32 count = 0;
    if (!binaryCount(bytes, &count)) {
        const size_t held = (bytes.size() - kBinaryHeader) / kBinaryTriangle;
        *fault = QStringLiteral("the binary header declares %1 triangles (%2 bytes) but the file holds %3 bytes (%4 whole %5).")
                     .arg(count)
                     .arg(kBinaryHeader + kBinaryTriangle * static_cast<uint64_t>(count))
                     .arg(bytes.size())
                     .arg(held)
                     .arg(held == 1 ? QStringLiteral("triangle") : QStringLiteral("triangles"));
        return false;
    }
    Welder welder(data);
    data->corners.reserve(3 * size_t(count));
    for (quint32 t = 0; t < count; ++t) {
        const char* corner = bytes.data() + kBinaryHeader + t * kBinaryTriangle + 12;
        unsigned int face[3];
        for (int c = 0; c < 3; ++c, corner += 12) {
            const Vector p(littleFloat(corner), littleFloat(corner + 4), littleFloat(corner + 8));
            if (!p.IsFinite()) {
                *fault = QStringLiteral("triangle %1 has a coordinate that is not a finite number.").arg(t + 1);
                return false;
            }
            face[c] = welder.add(p);
        }
        data->addFace(face, 3);
    }
    return true;
}

// Whether a word is the keyword, in any case: some programs write "SOLID", "FACET NORMAL", ...
bool isKeyword(std::string_view word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) { return (a | 0x20) == b; });
}

// Text STL, read word by word: "solid NAME", then facets of "facet normal x y z", "outer
// loop", three "vertex x y z", "endloop", "endfacet", then "endsolid NAME"; one solid after
// another. Keywords in any case.
class TextReader {
public:
    TextReader(std::string_view text, MeshFileData* data) : m_lines(text), m_welder(data), m_pData(data) {}

    bool read(QString* fault) {
        std::string_view word;
        bool solid = false;
        while (next(&word)) {
            if (!solid && isKeyword(word, "solid")) {
                m_sLine = {};  // the rest of the line is the solid's name
                solid = true;
            } else if (solid && isKeyword(word, "endsolid")) {
                m_sLine = {};
                solid = false;
            } else if (solid && isKeyword(word, "facet")) {
                if (!facet()) break;
            } else {
                fail(QStringLiteral("%1 where %2 was expected.").arg(quoted(word), solid ? QStringLiteral("\"facet\" or \"endsolid\"")
                                                                                         : QStringLiteral("\"solid\"")));
                break;
            }
        }
        if (m_sFault.isEmpty() && solid) m_sFault = QStringLiteral("the file ends early (no \"endsolid\").");
        if (m_sFault.isEmpty()) return true;
        *fault = QStringLiteral("line %1: %2").arg(m_lines.number()).arg(m_sFault);
        return false;
    }

private:
    bool facet() {
        float unused;
        if (!expect("normal") || !number(&unused) || !number(&unused) || !number(&unused) || !expect("outer") || !expect("loop"))
            return false;
        unsigned int face[3];
        for (unsigned int& corner : face) {
            Vector p;
            if (!expect("vertex") || !number(&p.x) || !number(&p.y) || !number(&p.z)) return false;
            if (!p.IsFinite())
                return fail(QStringLiteral("triangle %1 has a coordinate that is not a finite number.").arg(m_pData->faceCount() + 1));
            corner = m_welder.add(p);
        }
        if (!expect("endloop") || !expect("endfacet")) return false;
        m_pData->addFace(face, 3);
        return true;
    }
    // The next word, across lines.
    bool next(std::string_view* word) {
        while (!nextWord(&m_sLine, word))
            if (!m_lines.next(&m_sLine)) return false;
        return true;
    }
    bool expect(const char* keyword) {
        std::string_view word;
        if (!next(&word)) return fail(QStringLiteral("the file ends early (truncated)."));
        if (!isKeyword(word, keyword)) return fail(QStringLiteral("%1 where \"%2\" was expected.").arg(quoted(word), QLatin1String(keyword)));
        return true;
    }
    bool number(float* value) {
        std::string_view word;
        if (!next(&word)) return fail(QStringLiteral("the file ends early (truncated)."));
        if (!toFloat(word, value)) return fail(QStringLiteral("%1 is not a number.").arg(quoted(word)));
        return true;
    }
    bool fail(const QString& text) {
        m_sFault = text;
        return false;
    }
    static QString quoted(std::string_view word) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(printable(word))); }

    Lines m_lines;
    std::string_view m_sLine;
    Welder m_welder;
    MeshFileData* m_pData;
    QString m_sFault;
};

}  // namespace

bool readStl(std::string_view bytes, MeshFileData* data, QString* fault) {
    // A text file starts with "solid" after any white space. Binary files may too (their
    // 80-byte header is free text, and some programs write "solid NAME" there), but their
    // triangles never read as text: a file that starts with "solid" and reads as text is
    // text, any other file is binary, read by its triangle count, which must account for
    // every whole triangle record the file holds.
    const std::string_view text = skipByteOrderMark(bytes);
    const size_t start = text.find_first_not_of(" \t\r\n\f\v");
    const bool startsAsText = start != std::string_view::npos && isKeyword(text.substr(start, 5), "solid");
    QString textFault;
    if (startsAsText) {
        if (TextReader(text, data).read(&textFault)) return true;
        *data = MeshFileData();
    }
    // A file that fails as both is refused as the kind it is more like: text has no NUL byte.
    quint32 count = 0;
    const bool fitsBinary = binaryCount(bytes, &count);
    if (startsAsText && !fitsBinary && bytes.find('\0') == std::string_view::npos) {
        *fault = textFault;
        return false;
    }
    if (bytes.size() < kBinaryHeader) {
        *fault = QStringLiteral("the file is neither text STL (starting with \"solid\") nor binary STL (%1 bytes, fewer than its header).")
                     .arg(bytes.size());
        return false;
    }
    return readBinary(bytes, data, fault);
}

std::string writeStl(const MeshFileData& data, const QString& name) {
    const std::string solid = singleLine(name.toUtf8().toStdString());
    std::string out = "solid " + solid + "\n";
    for (size_t f = 0; f < data.faceCount(); ++f) {
        const unsigned int* corners = data.face(f);
        for (size_t t = 1; t + 1 < data.cornerCount(f); ++t) {
            const Vector a = data.positions[corners[0]], b = data.positions[corners[t]], c = data.positions[corners[t + 1]];
            const Vector normal = ((b - a) & (c - a)).Normalized();
            out += " facet normal ";
            appendFloats(out, normal.x, normal.y, normal.z);
            out += "\n  outer loop\n";
            for (const Vector& p : {a, b, c}) {
                out += "   vertex ";
                appendFloats(out, p.x, p.y, p.z);
                out += '\n';
            }
            out += "  endloop\n endfacet\n";
        }
    }
    out += "endsolid " + solid + "\n";
    return out;
}

}  // namespace hostapp
