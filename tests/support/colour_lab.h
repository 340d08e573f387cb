// Colours as a person judges them, for tests of pictures: CIELAB (D65 white) of an sRGB
// colour, where the distance between two colours grows with how different they look (about
// 2 is just noticeable; above 20 they are different colours), with lightness L, chroma and
// hue angle.
#pragma once

#include <QColor>

#include <cmath>
#include <string>

struct Lab {
    double L, a, b;
    double chroma() const { return std::hypot(a, b); }
    // Degrees: about 40 for red, 60 to 70 for orange, 90 for yellow, 140 for green, 200 for
    // cyan, 260 to 300 for blue, 320 for violet.
    double hue() const { return std::fmod(std::atan2(b, a) * 180.0 / M_PI + 360.0, 360.0); }
};

inline Lab lab(QRgb rgb) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(qRed(rgb)), g = linear(qGreen(rgb)), b = linear(qBlue(rgb));
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// How different two colours look (CIELAB distance).
inline double difference(QRgb p, QRgb q) {
    const Lab a = lab(p), b = lab(q);
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

inline std::string rgbText(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " + std::to_string(qBlue(c)) + ")";
}
