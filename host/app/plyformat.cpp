// Stanford PLY: text and binary files of either byte order read strictly; text written.

#include "meshformats.h"
#include "meshtext.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace hostapp {

using mudbox::Vector;
using namespace meshtext;

namespace {

// The scalar types a header may name; typeNamed accepts both the short and the sized spelling of
// each.
enum class Type { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

// Names match exactly, case included; an unknown name gives nullopt, which makes readHeader refuse
// the property line.
std::optional<Type> typeNamed(std::string_view name) {
    static const std::pair<const char*, Type> names[] = {
        {"char", Type::Int8},     {"int8", Type::Int8},     {"uchar", Type::UInt8},   {"uint8", Type::UInt8},
        {"short", Type::Int16},   {"int16", Type::Int16},   {"ushort", Type::UInt16}, {"uint16", Type::UInt16},
        {"int", Type::Int32},     {"int32", Type::Int32},   {"uint", Type::UInt32},   {"uint32", Type::UInt32},
        {"float", Type::Float32}, {"float32", Type::Float32}, {"double", Type::Float64}, {"float64", Type::Float64}};
    for (const auto& [text, type] : names)
        if (name == text) return type;
    return std::nullopt;
}

size_t sizeOf(Type t) {
    switch (t) {
    case Type::Int8: case Type::UInt8: return 1;
    case Type::Int16: case Type::UInt16: return 2;
    case Type::Int32: case Type::UInt32: case Type::Float32: return 4;
    case Type::Float64: return 8;
    }
    // Reached only for a value outside the enum.
    return 0;
}

// List counts and face indices must be of one of these six types.
bool isInteger(Type t) { return t != Type::Float32 && t != Type::Float64; }

// The range of an integer type.
void limits(Type t, double* low, double* high) {
    // Given as doubles so that textValue can compare an int64 against every range, UInt32's
    // 4294967295 included. Only integer types reach it; the default case stands for UInt32.
    switch (t) {
    case Type::Int8: *low = -128; *high = 127; return;
    case Type::UInt8: *low = 0; *high = 255; return;
    case Type::Int16: *low = -32768; *high = 32767; return;
    case Type::UInt16: *low = 0; *high = 65535; return;
    case Type::Int32: *low = -2147483648.0; *high = 2147483647.0; return;
    default: *low = 0; *high = 4294967295.0; return;
    }
}

// A scalar property uses only type; a list is a count of countType followed by that many items of
// type.
struct Property {
    std::string name;
    bool list = false;
    Type countType = Type::UInt8;  // of a list
    Type type = Type::Float32;     // of the value, or of a list's items
};

struct Element {
    std::string name;
    uint64_t count = 0;
    std::vector<Property> properties;

    // Both name and kind must match: a scalar "x" is not found when a list is asked for. -1 when
    // there is none.
    int find(std::string_view property, bool list) const {
        for (size_t i = 0; i < properties.size(); ++i)
            if (properties[i].name == property && properties[i].list == list) return static_cast<int>(i);
        return -1;
    }
    // The fewest bytes (binary) or characters (text: a digit and a blank) one instance takes.
    size_t minimumSize(bool binary) const {
        // A list counts only its count field, since it may hold no items. For float x, y and z
        // this is 12 bytes binary or 6 characters of text; the floor of 1 keeps readPly's division
        // by this size from being a division by zero.
        size_t size = 0;
        for (const Property& p : properties) size += binary ? sizeOf(p.list ? p.countType : p.type) : 2;
        return std::max<size_t>(size, 1);
    }
};

enum class Format { Text, LittleEndian, BigEndian };

// The values of the body, one at a time, in the header's types. Text: one element per line.
class Body {
public:
    // `headerLines`: the lines before the body, so that text lines are numbered in the file.
    Body(Format format, std::string_view bytes, int headerLines)
        : m_eFormat(format), m_sBytes(bytes), m_lines(bytes), m_iHeaderLines(headerLines) {}

    bool binary() const { return m_eFormat != Format::Text; }
    // Binary: the bytes not yet taken; text: what follows the line last read.
    size_t remaining() const { return binary() ? m_sBytes.size() : m_lines.rest().size(); }
    int line() const { return m_iHeaderLines + m_lines.number(); }
    const QString& reason() const { return m_sReason; }

    // Text: moves to the next line that is not blank, or to the next line at all for an
    // element without properties.
    bool beginElement(bool empty) {
        // A binary body has no lines, so elements simply follow one another.
        if (binary()) return true;
        while (m_lines.next(&m_sLine))
            if (empty || !trimmed(m_sLine).empty()) return true;
        return fail(QStringLiteral("the file ends early (truncated: the header declares more)."));
    }
    // Text: nothing may be left on the line.
    bool endElement() {
        std::string_view word;
        // The words left on m_sLine are the ones no property took.
        if (!binary() && nextWord(&m_sLine, &word))
            return fail(QStringLiteral("the line holds more values than the header declares."));
        return true;
    }
    // Whether `count` values of the type can still be there (binary only; text reads them).
    bool holds(uint64_t count, Type type) {
        // Dividing the remaining size instead of multiplying the count keeps a huge declared count
        // from overflowing: 1000 Int32 values with 100 bytes left fails, as 100 / 4 is 25. Text
        // has no such bound; its values fail one by one with "the line ends early".
        if (binary() && count > m_sBytes.size() / sizeOf(type))
            return fail(QStringLiteral("the file ends early (truncated: %1 values declared).").arg(count));
        return true;
    }
    bool value(Type type, double* out) {
        // A double holds every value of all eight types exactly.
        return binary() ? binaryValue(type, out) : textValue(type, out);
    }
    // What is left after the last element: nothing but blank lines.
    bool atEnd() {
        if (binary()) {
            // Any byte after the last element is refused, and the count of them is reported.
            if (m_sBytes.empty()) return true;
            return fail(QStringLiteral("%1 bytes follow the last element the header declares.").arg(m_sBytes.size()));
        }
        std::string_view rest;
        // Trailing blank lines are allowed in a text body.
        while (m_lines.next(&rest))
            if (!trimmed(rest).empty()) return fail(QStringLiteral("the file holds more than the header declares."));
        return true;
    }

private:
    // Stores only the reason; callers put the element, instance and line in front of it.
    bool fail(const QString& reason) {
        m_sReason = reason;
        return false;
    }
    bool textValue(Type type, double* out) {
        std::string_view word;
        // Each call takes the next word off the current element's line.
        if (!nextWord(&m_sLine, &word)) return fail(QStringLiteral("the line ends early."));
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromStdString(printable(word)));
        if (type == Type::Float32) {
            // Read as a float, not rounded twice through a double.
            float f = 0.0f;
            if (!toFloat(word, &f)) return fail(QStringLiteral("%1 is not a number.").arg(quoted));
            *out = f;
            return true;
        }
        if (type == Type::Float64) {
            if (!toDouble(word, out)) return fail(QStringLiteral("%1 is not a number.").arg(quoted));
            return true;
        }
        int64_t whole = 0;
        double low = 0, high = 0;
        limits(type, &low, &high);
        // Whole numbers are read as int64 and then held to the declared type: "256" fails for
        // uchar (255 at most) and "-1" for uint.
        if (!toInteger(word, &whole) || whole < low || whole > high)
            return fail(QStringLiteral("%1 is not a whole number of the declared type.").arg(quoted));
        *out = static_cast<double>(whole);
        return true;
    }
    bool binaryValue(Type type, double* out) {
        const size_t size = sizeOf(type);
        if (m_sBytes.size() < size) return fail(QStringLiteral("the file ends early (truncated)."));
        // The value's bytes are copied into a local buffer before decoding; only the first `size`
        // of them are used by the case below.
        uchar raw[8];
        std::memcpy(raw, m_sBytes.data(), size);
        m_sBytes.remove_prefix(size);
        const bool little = m_eFormat == Format::LittleEndian;
        auto u16 = [&] { return little ? qFromLittleEndian<quint16>(raw) : qFromBigEndian<quint16>(raw); };
        auto u32 = [&] { return little ? qFromLittleEndian<quint32>(raw) : qFromBigEndian<quint32>(raw); };
        switch (type) {
        // The byte is read as signed, so 0xFF gives -1.
        case Type::Int8: *out = static_cast<qint8>(raw[0]); break;
        case Type::UInt8: *out = raw[0]; break;
        case Type::Int16: *out = static_cast<qint16>(u16()); break;
        case Type::UInt16: *out = u16(); break;
        case Type::Int32: *out = static_cast<qint32>(u32()); break;
        case Type::UInt32: *out = u32(); break;
        case Type::Float32: {
            // The four bytes are put in host order first and then taken as a float bit for bit,
            // with no numeric conversion.
            const quint32 bits = u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            *out = f;
            break;
        }
        case Type::Float64: {
            // As for Float32, with all eight bytes.
            const quint64 bits = little ? qFromLittleEndian<quint64>(raw) : qFromBigEndian<quint64>(raw);
            std::memcpy(out, &bits, sizeof *out);
            break;
        }
        }
        return true;
    }

    Format m_eFormat;
    std::string_view m_sBytes;  // binary: what is still to be read
    // Built over the body in both formats but read only for text.
    Lines m_lines;              // text
    // Each textValue call shortens this view by one word.
    std::string_view m_sLine;   // text: the rest of the element's line
    int m_iHeaderLines;
    QString m_sReason;
};

// The header up to and including "end_header"; false with the fault.
bool readHeader(Lines& lines, Format* format, std::vector<Element>* elements, QString* fault) {
    std::string_view line;
    auto refuse = [&](const QString& text) {
        *fault = QStringLiteral("line %1: %2").arg(lines.number()).arg(text);
        return false;
    };
    // The first line must be exactly "ply", blanks aside.
    if (!lines.next(&line) || trimmed(line) != "ply") {
        *fault = QStringLiteral("the file does not start with \"ply\".");
        return false;
    }
    bool formatSeen = false;
    while (lines.next(&line)) {
        std::string_view keyword, word;
        if (!nextWord(&line, &keyword)) continue;
        // After this line lines.rest() is the body, which readPly hands to Body.
        if (keyword == "end_header") {
            // A header may declare no elements at all; readPly then refuses it for having no
            // vertex element.
            if (!formatSeen) return refuse(QStringLiteral("the header has no format line."));
            return true;
        }
        // Comment lines are passed over before the word limit, so they may hold any number of
        // words.
        if (keyword == "comment" || keyword == "obj_info") continue;
        std::string_view words[4];
        int n = 0;
        while (nextWord(&line, &word)) {
            // Four words after the keyword is the longest form, "property list COUNTTYPE TYPE
            // NAME".
            if (n == 4) return refuse(QStringLiteral("the header line holds too many words."));
            words[n++] = word;
        }
        if (keyword == "format") {
            // A second format line is accepted and replaces the first.
            if (n != 2 || words[1] != "1.0") return refuse(QStringLiteral("the format line is not \"format TYPE 1.0\"."));
            if (words[0] == "ascii") *format = Format::Text;
            else if (words[0] == "binary_little_endian") *format = Format::LittleEndian;
            else if (words[0] == "binary_big_endian") *format = Format::BigEndian;
            else return refuse(QStringLiteral("unknown format \"%1\".").arg(QString::fromStdString(printable(words[0]))));
            formatSeen = true;
        } else if (keyword == "element") {
            int64_t count = 0;
            if (n != 2 || !toInteger(words[1], &count) || count < 0)
                return refuse(QStringLiteral("an element line is \"element NAME COUNT\"."));
            // The largest count taken is 4294967294.
            if (count > std::numeric_limits<unsigned int>::max() - 1LL)
                return refuse(QStringLiteral("the element count %1 is too large.").arg(count));
            // Elements keep the header's order, which is the order readPly reads the body in.
            elements->push_back({std::string(words[0]), static_cast<uint64_t>(count), {}});
        } else if (keyword == "property") {
            // A property belongs to the element declared last before it.
            if (elements->empty()) return refuse(QStringLiteral("a property comes before any element."));
            Property p;
            std::optional<Type> type, countType;
            if (n == 2 && (type = typeNamed(words[0]))) {
                p.type = *type;
                p.name = words[1];
            } else if (n == 4 && words[0] == "list" && (countType = typeNamed(words[1])) && isInteger(*countType) &&
                       (type = typeNamed(words[2]))) {
                p.list = true;
                p.countType = *countType;
                p.type = *type;
                p.name = words[3];
            } else {
                return refuse(QStringLiteral("a property line is \"property TYPE NAME\" or \"property list COUNTTYPE TYPE NAME\"."));
            }
            elements->back().properties.push_back(p);
        } else {
            return refuse(QStringLiteral("unknown header line \"%1\".").arg(QString::fromStdString(printable(keyword))));
        }
    }
    *fault = QStringLiteral("the header has no end_header line.");
    return false;
}

}  // namespace

bool readPly(std::string_view bytes, MeshFileData* data, QString* fault) {
    // One Lines object reads the header, so its rest() and number() afterwards give the body and
    // the lines before it.
    Lines lines(skipByteOrderMark(bytes));
    Format format = Format::Text;
    std::vector<Element> elements;
    if (!readHeader(lines, &format, &elements, fault)) return false;

    const Element* vertex = nullptr;
    const Element* face = nullptr;
    int xyz[3] = {-1, -1, -1};
    int indices = -1;
    for (const Element& e : elements) {
        // Elements of any other name are still read, to step past them, and then dropped.
        if (e.name == "vertex" || e.name == "face") {
            const Element*& slot = e.name == "vertex" ? vertex : face;
            if (slot) {
                *fault = QStringLiteral("the header declares two %1 elements.").arg(QString::fromStdString(e.name));
                return false;
            }
            // These pointers into elements stay valid, as the vector is not changed after the
            // header.
            slot = &e;
        }
    }
    if (!vertex) {
        *fault = QStringLiteral("the header declares no vertex element.");
        return false;
    }
    // Each axis is a scalar property named by the single character "x", "y" or "z"; a list of that
    // name is not one.
    for (int a = 0; a < 3; ++a) xyz[a] = vertex->find(std::string(1, "xyz"[a]), false);
    if (xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0) {
        *fault = QStringLiteral("the vertex element has no x, y and z properties.");
        return false;
    }
    // The face element is optional: a file of vertices alone gives a mesh without faces.
    if (face) {
        indices = face->find("vertex_indices", true);
        if (indices < 0) indices = face->find("vertex_index", true);
        // "vertex_indices" is taken before "vertex_index"; either must be a list of a whole-number
        // type.
        if (indices < 0 || !isInteger(face->properties[indices].type)) {
            *fault = QStringLiteral("the face element has no list of whole-number vertex_indices.");
            return false;
        }
    }

    Body body(format, lines.rest(), lines.number());
    std::vector<unsigned int> corners;
    for (const Element& e : elements) {
        const bool isVertex = &e == vertex, isFace = &e == face;
        // An element without properties takes no bytes, so a binary file holds nothing of it
        // whatever its count; in a text file each one is still a line (a blank one).
        const bool empty = e.properties.empty();
        // A binary body runs no iterations for an element without properties.
        const uint64_t items = empty && body.binary() ? 0 : e.count;
        // Room only for what the rest of the file can hold, whatever the header claims.
        const size_t fits = std::min<uint64_t>(e.count, body.remaining() / e.minimumSize(body.binary()));
        if (isVertex) data->positions.reserve(fits);
        if (isFace) data->faceStarts.reserve(fits + 1);
        for (uint64_t i = 0; i < items; ++i) {
            // Names the element and its instance counted from 1, with the line too for text.
            auto refuse = [&](const QString& reason) {
                const QString where = QStringLiteral("%1 %2").arg(QString::fromStdString(printable(e.name))).arg(i + 1);
                *fault = body.binary() ? QStringLiteral("%1: %2").arg(where, reason)
                                       : QStringLiteral("%1 (line %2): %3").arg(where).arg(body.line()).arg(reason);
                return false;
            };
            if (!body.beginElement(empty)) return refuse(body.reason());
            double position[3] = {0, 0, 0};
            for (size_t p = 0; p < e.properties.size(); ++p) {
                const Property& property = e.properties[p];
                double value = 0.0;
                if (!property.list) {
                    if (!body.value(property.type, &value)) return refuse(body.reason());
                    // The value goes to the axis whose property index this is; the others of the
                    // vertex are read and dropped.
                    for (int a = 0; a < 3; ++a)
                        if (isVertex && xyz[a] == static_cast<int>(p)) position[a] = value;
                    continue;
                }
                double count = 0.0;
                if (!body.value(property.countType, &count)) return refuse(body.reason());
                // A signed count type can give a negative length.
                if (count < 0) return refuse(QStringLiteral("a list has a negative length."));
                if (!body.holds(static_cast<uint64_t>(count), property.type)) return refuse(body.reason());
                // Only the chosen index list of the face element is kept; every other list is read
                // just to move past it.
                const bool keep = isFace && static_cast<int>(p) == indices;
                if (keep) corners.clear();
                for (uint64_t k = 0; k < static_cast<uint64_t>(count); ++k) {
                    if (!body.value(property.type, &value)) return refuse(body.reason());
                    if (!keep) continue;
                    // Indices are checked against the declared vertex count, not the vertices read
                    // so far, so a face element declared before the vertex element still passes.
                    if (value < 0 || value >= static_cast<double>(vertex->count))
                        return refuse(QStringLiteral("corner %1 refers to vertex %2, out of range (%3 vertices).")
                                          .arg(k + 1)
                                          .arg(value)
                                          .arg(vertex->count));
                    corners.push_back(static_cast<unsigned int>(value));
                }
                // Any number of corners from three upwards is accepted.
                if (keep && corners.size() < 3)
                    return refuse(QStringLiteral("the face has %1 corners; a face needs at least three.").arg(corners.size()));
            }
            if (!body.endElement()) return refuse(body.reason());
            if (isVertex) {
                const Vector p(static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(position[2]));
                // A double beyond float's range becomes infinite in the conversion above and is
                // refused here, as are nan and infinity themselves.
                if (!p.IsFinite()) return refuse(QStringLiteral("a coordinate is not a finite number."));
                data->positions.push_back(p);
            }
            if (isFace) data->addFace(corners.data(), corners.size());
        }
    }
    if (!body.atEnd()) {
        *fault = body.binary() ? body.reason() : QStringLiteral("line %1: %2").arg(body.line()).arg(body.reason());
        return false;
    }
    return true;
}

std::string writePly(const MeshFileData& data, const QString& name) {
    // Always text, whatever format the mesh was read from.
    std::string out = "ply\nformat ascii 1.0\ncomment Written by quorvex-host\n";
    const std::string object = singleLine(name.toUtf8().toStdString());
    // Made one line so that the name cannot end the comment early and break the header.
    if (!object.empty()) out += "comment object " + object + "\n";
    out += "element vertex " + std::to_string(data.positions.size()) +
           "\nproperty float x\nproperty float y\nproperty float z\n"
           "element face " + std::to_string(data.faceCount()) +
           "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vector& p : data.positions) {
        appendFloats(out, p.x, p.y, p.z);
        out += '\n';
    }
    for (size_t f = 0; f < data.faceCount(); ++f) {
        out += std::to_string(data.cornerCount(f));
        // Indices are written 0-based, as PLY counts them, unlike OBJ's 1-based ones.
        for (size_t c = 0; c < data.cornerCount(f); ++c) out += ' ' + std::to_string(data.face(f)[c]);
        out += '\n';
    }
    return out;
}

}  // namespace hostapp
