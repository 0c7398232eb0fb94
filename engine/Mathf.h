#pragma once
// Scalar helpers. Angles are in degrees unless a name says otherwise.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = FLT_MIN;
    static constexpr float Infinity = HUGE_VALF;

    // In the type of value, so Clamp(x, 0, 1) works for a float x and Clamp(i, 0, n) stays integral.
    template <class T, class Lo, class Hi>
        requires std::is_arithmetic_v<T> && std::is_arithmetic_v<Lo> && std::is_arithmetic_v<Hi>
    static constexpr T Clamp(T value, Lo min, Hi max) {
        const T lo = static_cast<T>(min), hi = static_cast<T>(max);
        return value < lo ? lo : (value > hi ? hi : value);
    }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // 0 when a == b rather than a division by zero.
    static float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }

    // Relative tolerance for large values, a few float ulps near zero.
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8.0f);
    }

    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), independent of the FPU rounding mode.
    static double RoundToEven(double value) {
        if (!std::isfinite(value)) return value;
        double floor = std::floor(value);
        double diff = value - floor;
        if (diff > 0.5) return floor + 1.0;
        if (diff < 0.5) return floor;
        return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
    static int RoundToInt(float value) { return static_cast<int>(RoundToEven(value)); }
    static int FloorToInt(float value) { return static_cast<int>(std::floor(value)); }
    static int CeilToInt(float value) { return static_cast<int>(std::ceil(value)); }

    // 1 for zero and positive values, -1 for negative ones.
    static float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }

    // Hermite ease between from and to, t clamped to [0,1].
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }

    // Wraps t into [0, length).
    static float Repeat(float t, float length) {
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    // Goes 0 -> length -> 0 as t grows.
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }

    // Shortest signed difference between two angles, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
};

}  // namespace engine
