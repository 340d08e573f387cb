// Reading and describing the JSON values of a scenario: numbers, counts, vectors, sizes and
// lists of names, checked as they are read, and values written back as a user would type them.
#pragma once

#include <mudbox/math.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSize>
#include <QString>
#include <QStringList>

namespace hostapp {

QString quoted(const QString& s);
// A value as it stands in JSON ("nothing" for an absent one).
QString describe(const QJsonValue& v);

QJsonArray toJson(const mudbox::Vector& v);
QJsonArray toJson(const QSize& s);
QJsonArray toJson(const QStringList& list);

// The first key of o that is not allowed, or an empty string.
QString unknownKey(const QJsonObject& o, const QStringList& allowed);

// Each reader leaves *out alone and returns false when the value is not of its kind.
bool readNumber(const QJsonValue& v, float* out);  // a finite number
bool readInt(const QJsonValue& v, int* out);        // a whole number
// [x, y, z]; with allowTwo also [x, y] (z = 0).
bool readVector(const QJsonValue& v, mudbox::Vector* out, bool allowTwo = false);
bool readSize(const QJsonValue& v, QSize* out);  // [width, height]
bool readNames(const QJsonValue& v, QStringList* out);  // a list of texts

bool near(float a, float b, float tolerance);
bool near(const mudbox::Vector& a, const mudbox::Vector& b, float tolerance);

QString text(const mudbox::Vector& v);

}  // namespace hostapp
