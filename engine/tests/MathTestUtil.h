#pragma once
// Shared printers and matchers for the maths tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/Math.h"

namespace engine {

// Internal linkage so nothing clashes with printers in other test files.
[[maybe_unused]] static void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
[[maybe_unused]] static void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
[[maybe_unused]] static void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

}  // namespace engine

namespace mathtest {

template <class T>
std::string Str(const T& v) {
    std::ostringstream os;
    PrintTo(v, &os);
    return os.str();
}

inline ::testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Str(a) << " vs " << Str(b);
}

// Same rotation, whichever sign the quaternions carry. The angle comes from the chord |a - b|, which stays
// precise for tiny differences where acos of the dot product does not.
inline ::testing::AssertionResult SameRotation(const engine::Quaternion& a, const engine::Quaternion& b, float tolDeg = 0.01f) {
    auto chord = [&](double s) {
        double dx = a.x - s * b.x, dy = a.y - s * b.y, dz = a.z - s * b.z, dw = a.w - s * b.w;
        return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    };
    double d = std::min(chord(1.0), chord(-1.0));
    double angle = 4.0 * std::asin(std::min(d / 2.0, 1.0)) * 180.0 / 3.14159265358979323846;
    if (angle <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Str(a) << " vs " << Str(b) << " differ by " << angle << " degrees";
}

}  // namespace mathtest
