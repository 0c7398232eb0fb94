#pragma once
// One particle of an emitter: four vertices of the emitter's particle mesh, all at the particle's
// position (the particle shader spreads the corners out), in the emitter's shared working arrays.
#include "engine/Color.h"
#include "engine/Vector3.h"

#include <vector>

namespace qv {

class MeshParticle {
public:
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    std::vector<engine::Vector3>* cachedPositions = nullptr;
    std::vector<engine::Color>* cachedColors = nullptr;
    // Simulated seconds of its birth.
    float spawnTime = 0.0f;
    // Seconds.
    double maxLifeTime = 0.0;

    MeshParticle(int first, std::vector<engine::Vector3>* positions, std::vector<engine::Color>* colors)
        : v1(first), v2(first + 1), v3(first + 2), v4(first + 3), cachedPositions(positions), cachedColors(colors) {}

    void SetPosition(const engine::Vector3& position) {
        for (int v : {v1, v2, v3, v4}) (*cachedPositions)[static_cast<std::size_t>(v)] = position;
    }
    void Move(const engine::Vector3& delta) {
        for (int v : {v1, v2, v3, v4}) (*cachedPositions)[static_cast<std::size_t>(v)] += delta;
    }
    engine::Vector3 GetPosition() const { return (*cachedPositions)[static_cast<std::size_t>(v1)]; }
    void FadeOutAlpha(float alpha) {
        if (cachedColors->size() < cachedPositions->size()) return;
        for (int v : {v1, v2, v3, v4}) (*cachedColors)[static_cast<std::size_t>(v)].a = alpha;
    }
};

} // namespace qv
