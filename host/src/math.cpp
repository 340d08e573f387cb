// Vectors, matrices and boxes of the host.
#include <mudbox/math.h>

#include <algorithm>
#include <cfloat>
#include <utility>

namespace mudbox {

// Non-finite input and the zero vector both give Vector(). Otherwise every scaled component lies
// in [-1, 1] with one at magnitude 1, so Length lies between 1 and sqrt(3). For (3e20, 4e20, 0):
// largest is 4e20, scaled is (0.75, 1, 0) of length 1.25, and the result is (0.6, 0.8, 0).
Vector Vector::Normalized() const {
    // Scaled by the largest component first, so that squaring neither overflows (1e20)
    // nor underflows (1e-30): every finite non-zero vector has a unit direction.
    if (!IsFinite()) return Vector();
    const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    if (!(largest > 0.0f)) return Vector();
    const Vector scaled = *this / largest;
    return scaled / scaled.Length();
}

// The identity: ones on the diagonal, zeros elsewhere.
Matrix::Matrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// Row-vector convention: the offset sits in row 3, which Transform multiplies by w, so a direction
// passed with w = 0 is not moved.
Matrix Matrix::Translation(const Vector& t) {
    Matrix result;
    result.m[3][0] = t.x;
    result.m[3][1] = t.y;
    result.m[3][2] = t.z;
    return result;
}

Matrix Matrix::Scaling(const Vector& s) {
    Matrix result;
    result.m[0][0] = s.x;
    result.m[1][1] = s.y;
    result.m[2][2] = s.z;
    return result;
}

// Angles are in degrees and are applied to a row vector about X, then Y, then Z. For degrees (0,
// 0, 90), cz is about 0 and sz is 1, so (1, 0, 0) turns to about (0, 1, 0).
Matrix Matrix::Rotation(const Vector& degrees) {
    const float toRadians = 3.14159265358979323846f / 180.0f;
    const float ax = degrees.x * toRadians, ay = degrees.y * toRadians, az = degrees.z * toRadians;
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    // Row-vector forms: p * Rx turns p about X, and so on.
    Matrix rx, ry, rz;
    rx.m[1][1] = cx; rx.m[1][2] = sx; rx.m[2][1] = -sx; rx.m[2][2] = cx;
    ry.m[0][0] = cy; ry.m[0][2] = -sy; ry.m[2][0] = sy; ry.m[2][2] = cy;
    rz.m[0][0] = cz; rz.m[0][1] = sz; rz.m[1][0] = -sz; rz.m[1][1] = cz;
    return rx * ry * rz;
}

// Plain row-by-column product; with row vectors, p * (a * b) applies a first, then b.
Matrix Matrix::operator*(const Matrix& o) const {
    Matrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += m[r][k] * o.m[k][c];
            result.m[r][c] = sum;
        }
    return result;
}

// Treats v as the row (x, y, z, w) and drops the fourth column, so there is no perspective divide.
Vector Matrix::Transform(const Vector& v, float w) const {
    return {((v.x * m[0][0] + v.y * m[1][0]) + v.z * m[2][0]) + w * m[3][0],
            ((v.x * m[0][1] + v.y * m[1][1]) + v.z * m[2][1]) + w * m[3][1],
            ((v.x * m[0][2] + v.y * m[1][2]) + v.z * m[2][2]) + w * m[3][2]};
}

// The matrix is augmented with the identity; once the left half has been reduced to the identity,
// the right half holds the inverse.
Matrix Matrix::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // A pivot of magnitude 1e-30 or less returns the identity, and so does a NaN pivot, which
        // also fails the comparison.
        if (!(std::fabs(a[pivot][col]) > 1e-30)) return Matrix();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double factor = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= factor * a[col][c];
        }
    }
    Matrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.m[r][c] = static_cast<float>(a[r][c + 4]);
    return result;
}

// Start above end makes the box empty, and the first Extend then sets both corners to that point.
AxisAlignedBoundingBox::AxisAlignedBoundingBox()
    : m_vStart(FLT_MAX, FLT_MAX, FLT_MAX), m_vEnd(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

AxisAlignedBoundingBox::AxisAlignedBoundingBox(const Vector& minimum, const Vector& maximum)
    : m_vStart(minimum), m_vEnd(maximum) {}

// Written as a negation so that a NaN coordinate counts as empty too.
bool AxisAlignedBoundingBox::IsEmpty() const {
    return !(m_vStart.x <= m_vEnd.x && m_vStart.y <= m_vEnd.y && m_vStart.z <= m_vEnd.z);
}

void AxisAlignedBoundingBox::Extend(const Vector& p) {
    if (!p.IsFinite()) return;  // a broken position must not spoil the box
    for (int i = 0; i < 3; ++i) {
        m_vStart[i] = std::min(m_vStart[i], p[i]);
        m_vEnd[i] = std::max(m_vEnd[i], p[i]);
    }
}

void AxisAlignedBoundingBox::Extend(const AxisAlignedBoundingBox& b) {
    if (b.IsEmpty()) return;
    Extend(b.m_vStart);
    Extend(b.m_vEnd);
}

// Bounds are inclusive; an empty box, with start above end, contains no point.
bool AxisAlignedBoundingBox::IsContaining(const Vector& p) const {
    return p.x >= m_vStart.x && p.x <= m_vEnd.x && p.y >= m_vStart.y && p.y <= m_vEnd.y &&
           p.z >= m_vStart.z && p.z <= m_vEnd.z;
}

// Bits 1, 2 and 4 of the corner number choose the end over the start on x, y and z. The box of the
// eight transformed corners encloses the transformed box, but under rotation it can be larger than
// the shape inside it.
void AxisAlignedBoundingBox::Transform(const Matrix& m) {
    if (IsEmpty()) return;
    AxisAlignedBoundingBox result;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector p((corner & 1) ? m_vEnd.x : m_vStart.x, (corner & 2) ? m_vEnd.y : m_vStart.y,
                       (corner & 4) ? m_vEnd.z : m_vStart.z);
        result.Extend(m.Transform(p));
    }
    *this = result;
}

}  // namespace mudbox
