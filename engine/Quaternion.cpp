/*
 * Builds, converts and blends rotations, using double precision in the steps most sensitive to
 * rounding and storing floats. LookRotation makes an orthonormal basis for FromMatrix, or falls
 * back to FromToRotation when up gives none; RotateTowards measures the gap with Angle and moves
 * along it with SlerpUnclamped. Blends and matrix conversions end in Normalize, which removes
 * rounding drift and turns a near-zero quaternion into the identity.
 */
#include "engine/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// Rotation matrix (rows r0.., columns ..0) to quaternion; picks the largest diagonal term for stability.
Quaternion FromMatrix(double r00, double r01, double r02, double r10, double r11, double r12, double r20, double r21,
                      double r22) {
    // In each branch s is four times the component taken as 0.25 * s, so the divisor stays well
    // away from zero. A half turn about y has diagonal (-1, 1, -1): the trace is -1, the r11
    // branch gives s = 4, y = 1 and w = 0, where dividing by w would fail.
    double x, y, z, w;
    double trace = r00 + r11 + r22;
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (r21 - r12) / s;
        y = (r02 - r20) / s;
        z = (r10 - r01) / s;
    } else if (r00 > r11 && r00 > r22) {
        double s = std::sqrt(1.0 + r00 - r11 - r22) * 2.0;
        w = (r21 - r12) / s;
        x = 0.25 * s;
        y = (r01 + r10) / s;
        z = (r02 + r20) / s;
    } else if (r11 > r22) {
        double s = std::sqrt(1.0 + r11 - r00 - r22) * 2.0;
        w = (r02 - r20) / s;
        x = (r01 + r10) / s;
        y = 0.25 * s;
        z = (r12 + r21) / s;
    } else {
        double s = std::sqrt(1.0 + r22 - r00 - r11) * 2.0;
        w = (r10 - r01) / s;
        x = (r02 + r20) / s;
        y = (r12 + r21) / s;
        z = 0.25 * s;
    }
    return Quaternion::Normalize(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)});
}

// Degrees into [0, 360); values a rounding step below 360 become 0.
float WrapDegrees(double deg) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below. A tiny negative such as -1e-9
    // would round to 360.0f, which the last test turns into 0.
    double a = std::fmod(deg, 360.0);
    if (a < 0.0) a += 360.0;
    float f = static_cast<float>(a);
    if (f >= 360.0f - 1e-4f) f = 0.0f;
    return f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // A quaternion stores half angles: Euler(0, 90, 0) has hy at 45 degrees, giving y = w =
    // 0.7071.
    double hx = xDeg * kDeg2Rad * 0.5, hy = yDeg * kDeg2Rad * 0.5, hz = zDeg * kDeg2Rad * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    // Expanded (y) * (x) * (z).
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::EulerAngles() const {
    // The matrix entries below assume unit length.
    Quaternion q = Normalize(*this);
    double x = q.x, y = q.y, z = q.z, w = q.w;
    // Needed entries of R = Ry * Rx * Rz.
    double r02 = 2.0 * (x * z + w * y);
    double r22 = 1.0 - 2.0 * (x * x + y * y);
    double r12 = 2.0 * (y * z - w * x);  // -sin(ax)
    double r10 = 2.0 * (x * y + w * z);
    double r00 = 1.0 - 2.0 * (y * y + z * z);
    double r20 = 2.0 * (x * z - w * y);
    // x and y come from where the rotation sends +z; z is then whatever turn remains, which keeps the
    // result exact near straight up/down, where y and z turn about nearly the same axis. Right at the
    // pole the split is noise, so y takes the whole turn and z stays 0.
    double cosX = std::sqrt(r02 * r02 + r22 * r22);
    // cosX is never negative, so ax stays within -90..90 and steeper turns move into y and z:
    // Euler(100, 0, 0) reads back as about (80, 180, 180), the same rotation.
    double ax = std::atan2(-r12, cosX);
    // Looking straight down, only y - z can be recovered: Euler(90, 50, 20) reads back as about
    // (90, 30, 0).
    double ay = cosX > 1e-5 ? std::atan2(r02, r22) : std::atan2(-r20, r00);
    double sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay);
    // Rz = Rx(-ax) * Ry(-ay) * R, first column.
    double az = std::atan2(cx * r10 + sx * (sy * r00 + cy * r20), cy * r00 - sy * r20);
    return {WrapDegrees(ax * kRad2Deg), WrapDegrees(ay * kRad2Deg), WrapDegrees(az * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    double len = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (len < 1e-12) return Identity();
    double half = angleDeg * kDeg2Rad * 0.5;
    double s = std::sin(half) / len;
    return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
            static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    // Rounding can leave w just above 1, where acos gives NaN. A negative w gives an angle above
    // 180: w = -0.7071 reads as 270.
    double w = std::clamp(double(q.w), -1.0, 1.0);
    angleDeg = static_cast<float>(2.0 * std::acos(w) * kRad2Deg);
    double s = std::sqrt(1.0 - w * w);
    // Near 0 or 360 degrees the axis is undefined and the division would blow up, so a fixed axis
    // stands in.
    if (s < 1e-6) {
        axis = Vector3::Right();
        return;
    }
    axis = Vector3{static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // A zero up lands here too. up is not normalised, so its length also counts against the
    // threshold.
    if (r.SqrMagnitude() < 1e-12f) return FromToRotation(Vector3::Forward(), f);
    r = r.Normalized();
    // The operand order fixes the handedness: Up x Forward is Right and Forward x Right is Up.
    // Swapping one would mirror the basis, which no quaternion can represent.
    Vector3 u = Vector3::Cross(f, r);
    // Columns are the rotated axes: right, up, forward.
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis perpendicular to from.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // Right x a vanishes when a lies along x, so Up is crossed instead.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle); both are 2 * cos(angle / 2)
    // times the half-angle terms, and Normalize removes that factor. Forward to Right gives (0, 1,
    // 0, 1), a 90 degree turn about up. Opposite directions would give all zeros, hence the branch
    // above.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero. Otherwise 30 degrees of a 90 degree gap gives t = 1/3; a negative
    // delta gives a negative t and turns away from to.
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    double d = Dot(a, b);
    double sign = 1.0;
    // b and -b are the same rotation; flipping the sign picks the shorter arc.
    if (d < 0.0) {
        d = -d;
        sign = -1.0;
    }
    double wa, wb;
    // For nearly equal rotations sin(theta) approaches zero, and rounding may push d past 1 where
    // acos is NaN, so plain linear weights are used.
    if (d > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(d);
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return Normalize({static_cast<float>(a.x * wa + b.x * wb), static_cast<float>(a.y * wa + b.y * wb),
                      static_cast<float>(a.z * wa + b.z * wb), static_cast<float>(a.w * wa + b.w * wb)});
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    float wa = 1.0f - t, wb = t * s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    // Dividing the conjugate by the squared length also inverts a quaternion that is not unit
    // length.
    float n = Dot(q, q);
    if (n < Mathf::Epsilon) return Identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // The cutoff makes gaps below about 0.16 degrees read as 0, so RotateTowards then snaps to its
    // target.
    if (d > 1.0f - 1e-6f) return 0.0f;
    return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float len = std::sqrt(Dot(q, q));
    if (len < Mathf::Epsilon) return Identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

}  // namespace engine
