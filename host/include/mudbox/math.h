// Values of the host: vectors, matrices and boxes, all in single precision.
#pragma once

#include <cmath>

namespace mudbox {

// Three single-precision floats: every position, normal and direction of the host.
struct Vector {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vector() = default;
    Vector(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector operator-() const { return {-x, -y, -z}; }
    Vector operator*(float f) const { return {x * f, y * f, z * f}; }
    Vector operator/(float f) const { return {x / f, y / f, z / f}; }
    Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float LengthSquare() const { return x * x + y * y + z * z; }
    // Dot product.
    float operator|(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
    // Cross product.
    Vector operator&(const Vector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // A unit-length copy. The zero vector (and any vector whose length is not a finite
    // positive number) gives the zero vector: the host never hands out NaN directions.
    Vector Normalized() const;
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// 4 x 4 floats, m[row][column]. Matrices act on row vectors: a point (x, y, z) goes to
// x*row0 + y*row1 + z*row2 + row3 (columns 0 to 2); the translation is in row 3.
class Matrix {
public:
    float m[4][4];

    Matrix();  // identity
    static Matrix Identity() { return Matrix(); }
    static Matrix Translation(const Vector& t);
    static Matrix Scaling(const Vector& s);
    // Rotation about X, then Y, then Z, angles in degrees (right-hand rule).
    static Matrix Rotation(const Vector& degrees);

    // this first, then o (row vectors: p * (A * B) = (p * A) * B).
    Matrix operator*(const Matrix& o) const;
    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }

    // The point (w = 1) or direction (w = 0) mapped by the matrix; nothing is divided.
    Vector Transform(const Vector& v, float w = 1.0f) const;
    // General inverse (identity when the matrix is singular).
    Matrix Inverse() const;
};

class AxisAlignedBoundingBox {
public:
    Vector m_vStart;  // minimum
    Vector m_vEnd;    // maximum

    // An empty box: minimum above maximum until a point is added.
    AxisAlignedBoundingBox();
    AxisAlignedBoundingBox(const Vector& minimum, const Vector& maximum);

    bool IsEmpty() const;
    void Extend(const Vector& p);
    void Extend(const AxisAlignedBoundingBox& b);
    Vector Center() const { return (m_vStart + m_vEnd) * 0.5f; }
    Vector Size() const { return m_vEnd - m_vStart; }
    float Diagonal() const { return IsEmpty() ? 0.0f : Size().Length(); }
    bool IsContaining(const Vector& p) const;
    // Turns the box, in place, into the box around its eight corners mapped by m.
    void Transform(const Matrix& m);
};

}  // namespace mudbox
