/*
 * Converts between scenario JSON and host values. Each reader checks a value's kind and range, and
 * writes its output only when the check passes. toJson, describe and text turn vectors, sizes and
 * lists back into JSON, or into the text used in messages.
 */
#include "scenariojson.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace hostapp {

using mudbox::Vector;

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString describe(const QJsonValue& v) {
    if (v.isUndefined()) return QStringLiteral("nothing");
    if (v.isString()) return quoted(v.toString());
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 7);
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray()) parts << describe(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Booleans, null and objects are printed by wrapping the value in a one-element array,
    // serialising it compactly and cutting off the brackets, so true gives "[true]" and then
    // "true".
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QJsonArray toJson(const Vector& v) { return QJsonArray{v.x, v.y, v.z}; }
QJsonArray toJson(const QSize& s) { return QJsonArray{s.width(), s.height()}; }
QJsonArray toJson(const QStringList& list) { return QJsonArray::fromStringList(list); }

QString unknownKey(const QJsonObject& o, const QStringList& allowed) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key())) return it.key();
    return QString();
}

bool readNumber(const QJsonValue& v, float* out) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return false;
    *out = static_cast<float>(v.toDouble());
    return true;
}

bool readInt(const QJsonValue& v, int* out) {
    // With NaN as the fallback, a non-number fails the whole-number test below, since NaN never
    // equals its floor. 3.5 fails the same test, and anything beyond 2e9 is refused, which keeps
    // the cast within int.
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) > 2e9) return false;
    *out = static_cast<int>(d);
    return true;
}

bool readVector(const QJsonValue& v, Vector* out, bool allowTwo) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || (a.size() != 3 && !(allowTwo && a.size() == 2))) return false;
    // With two elements only x and y are read, so z keeps the value of the default-constructed r.
    Vector r;
    for (int i = 0; i < a.size(); ++i)
        if (!readNumber(a[i], &r[i])) return false;
    *out = r;
    return true;
}

bool readSize(const QJsonValue& v, QSize* out) {
    const QJsonArray a = v.toArray();
    int w = 0, h = 0;
    if (!v.isArray() || a.size() != 2 || !readInt(a[0], &w) || !readInt(a[1], &h)) return false;
    *out = QSize(w, h);
    return true;
}

bool readNames(const QJsonValue& v, QStringList* out) {
    if (!v.isArray()) return false;
    QStringList names;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) return false;
        names << e.toString();
    }
    *out = names;
    return true;
}

// The bound is inclusive, so a tolerance of 0 demands exact equality.
bool near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
bool near(const Vector& a, const Vector& b, float tolerance) {
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}

QString text(const Vector& v) { return describe(toJson(v)); }

}  // namespace hostapp
