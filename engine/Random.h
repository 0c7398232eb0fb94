#pragma once
// The shared pseudo-random generator (xorshift128). Deterministic after InitState(seed); safe from any thread.
#include <cstdint>

#include "engine/Quaternion.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

class Random {
public:
    struct State {
        std::uint32_t s0, s1, s2, s3;
        bool operator==(const State&) const = default;
    };

    static void InitState(std::uint32_t seed);
    static State GetState();
    static void SetState(const State& state);

    // Uniform in [0, 1], both ends included.
    static float Value();
    // Uniform integer in [min, maxExclusive); when maxExclusive < min, in (maxExclusive, min]; min when equal.
    static int Range(int min, int maxExclusive);
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);

    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Vector2 InsideUnitCircle();
    static Quaternion RotationUniform();

    // Next raw 32-bit output.
    static std::uint32_t NextUInt();
};

}  // namespace engine
