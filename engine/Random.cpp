#include "engine/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace engine {

namespace {

std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

Random::State Seeded(std::uint32_t seed) {
    // Spread the seed over four words; xorshift needs a state that is not all zero, which this never is.
    Random::State s;
    s.s0 = seed;
    s.s1 = s.s0 * 1812433253u + 1u;
    s.s2 = s.s1 * 1812433253u + 1u;
    s.s3 = s.s2 * 1812433253u + 1u;
    return s;
}

Random::State& StateRef() {
    static Random::State state = Seeded(std::random_device{}());
    return state;
}

std::uint32_t NextLocked(Random::State& s) {
    std::uint32_t t = s.s0 ^ (s.s0 << 11);
    s.s0 = s.s1;
    s.s1 = s.s2;
    s.s2 = s.s3;
    s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
    return s.s3;
}

// 23 random bits over 2^23 - 1, so both 0 and 1 can come out.
float UnitLocked(Random::State& s) { return static_cast<float>(NextLocked(s) & 0x7FFFFFu) / 8388607.0f; }

}  // namespace

void Random::InitState(std::uint32_t seed) {
    std::lock_guard lock(Mutex());
    StateRef() = Seeded(seed);
}

Random::State Random::GetState() {
    std::lock_guard lock(Mutex());
    return StateRef();
}

void Random::SetState(const State& state) {
    std::lock_guard lock(Mutex());
    if (state.s0 == 0 && state.s1 == 0 && state.s2 == 0 && state.s3 == 0) {
        StateRef() = Seeded(0);  // an all-zero state would only ever produce zeros
        return;
    }
    StateRef() = state;
}

std::uint32_t Random::NextUInt() {
    std::lock_guard lock(Mutex());
    return NextLocked(StateRef());
}

float Random::Value() {
    std::lock_guard lock(Mutex());
    return UnitLocked(StateRef());
}

int Random::Range(int min, int maxExclusive) {
    if (min == maxExclusive) return min;
    std::uint64_t span = maxExclusive > min ? std::uint64_t(std::int64_t(maxExclusive) - min)
                                             : std::uint64_t(std::int64_t(min) - maxExclusive);
    std::uint32_t raw = NextUInt();
    // Multiply-shift keeps the top bits, which are the better mixed ones, and avoids the bias of a plain modulo.
    std::int64_t offset = std::int64_t((std::uint64_t(raw) * span) >> 32);
    return maxExclusive > min ? int(min + offset) : int(min - offset);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Vector3 Random::InsideUnitSphere() {
    std::lock_guard lock(Mutex());
    State& s = StateRef();
    for (;;) {
        Vector3 v{UnitLocked(s) * 2.0f - 1.0f, UnitLocked(s) * 2.0f - 1.0f, UnitLocked(s) * 2.0f - 1.0f};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        Vector3 v = InsideUnitSphere();
        float sq = v.SqrMagnitude();
        if (sq > 1e-4f) return v / std::sqrt(sq);
    }
}

Vector2 Random::InsideUnitCircle() {
    std::lock_guard lock(Mutex());
    State& s = StateRef();
    for (;;) {
        Vector2 v{UnitLocked(s) * 2.0f - 1.0f, UnitLocked(s) * 2.0f - 1.0f};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Quaternion Random::RotationUniform() {
    float u1, u2, u3;
    {
        std::lock_guard lock(Mutex());
        State& s = StateRef();
        u1 = UnitLocked(s);
        u2 = UnitLocked(s);
        u3 = UnitLocked(s);
    }
    // Uniform over the 3-sphere from three uniforms.
    const float twoPi = 2.0f * Mathf::PI;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return Quaternion::Normalize({a * std::sin(twoPi * u2), a * std::cos(twoPi * u2), b * std::sin(twoPi * u3),
                                  b * std::cos(twoPi * u3)});
}

}  // namespace engine
