#pragma once
// Stances as flags. A stance name is the name of one member; UseStanding and UseSitting are the
// groups whose fallback animation is the one of StandingNormal or of SittingNormal.
namespace qv {

enum class Stance : int {
    Null = 0,
    StandingNormal = 1,
    StandingTable = 2,
    SittingNormal = 4,
    SittingAcross = 8,
    SittingTable = 16,
    SittingGround = 32,
    LyingNormal = 64,
    SittingBed = 128,
    StandingLeaning = 256,
    UseStanding = 267,  // StandingNormal | StandingTable | SittingAcross | StandingLeaning
    UseSitting = 244,   // SittingNormal | SittingTable | SittingGround | LyingNormal | SittingBed
};

constexpr Stance operator|(Stance a, Stance b) { return static_cast<Stance>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr Stance operator&(Stance a, Stance b) { return static_cast<Stance>(static_cast<int>(a) & static_cast<int>(b)); }

} // namespace qv
