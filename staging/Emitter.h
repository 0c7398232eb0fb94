#pragma once
// Mesh particles of a scene: particles born on the vertices of an emission surface, flying along
// its normals, dying when they leave the surface's box or enter an obstacle box. The same scene
// time always gives the same particles: the generator is reseeded from the simulated time before
// every draw, and jumping to a time simulates the span before it in fixed steps. Once started the
// emitter runs on the engine's fixed time step.
//
// Children: the emission surface first (a mesh with a box collider), obstacle boxes between, the
// particle mesh object last.
#include "content/IVFX.h"
#include "staging/AABB.h"
#include "staging/MeshParticle.h"
#include "staging/ParticleObject.h"

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

#include <memory>
#include <vector>

namespace engine {
class Camera;
class Material;
class Mesh;
class MeshFilter;
} // namespace engine

namespace qv {

class Emitter : public engine::Component, public IVFX {
public:
    // Blend factors, as the material's "_SrcMode" and "_DstMode" take them.
    static constexpr int BLEND_SRC_ALPHA = 5;
    static constexpr int BLEND_ONE_MINUS_SRC_ALPHA = 10;
    static constexpr float DEAD_Y = -10.0f;

    // Settings, from the content. Without a material the particle mesh object's own is used.
    engine::Material* ParticleMaterial = nullptr;
    int ParticleCount = 0;
    engine::Vector2 particleSize{0.02f, 0.02f};
    int EmissionRate = 5;
    float Speed = 0.25f;
    float TimeOffset = 100.0f;
    int MinimumLifeTime = 1;
    int MaximumLifeTime = 100;
    float RandomVelocity = 0.15f;
    engine::Vector3 Wind{0.0f, 0.0f, 0.0f};
    float SimulationLimit = 50.0f;
    bool lockToCamera = false;
    bool alwaysRenderInFront = true;
    bool particleRandomColors = false;
    bool fadeOutDuringTime = false;
    int sourceBlendMode = BLEND_SRC_ALPHA;
    int destinationBlendMode = BLEND_ONE_MINUS_SRC_ALPHA;

    // Makes the component known to the content file reader; idempotent.
    static void RegisterType();

    // IVFX.
    bool IsPlaying() const override { return isPlaying; }
    void SetIsPlaying(bool playing) override { isPlaying = playing; }
    engine::Routine StartPlaying(std::int32_t timeMS) override;
    engine::Routine ResetEffect(std::int32_t timeMS) override;
    engine::Routine StopPlaying() override;
    void Initialize() override;

    // Puts the particles where they are at `timeOffset` seconds of the scene.
    void Simulate(float timeOffset);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // What the simulation holds; for the tests.
    const std::vector<MeshParticle>& Particles() const { return particles; }
    const ParticleObject* GetParticleObject() const { return particleObject.get(); }
    const AABB& BoundingBox() const { return boundingBox; }
    const std::vector<AABB>& OptionalColliders() const { return optionalColliders; }
    float CustomTime() const { return customTime; }
    int ActiveCount() const;

private:
    void SetUp();
    // The last camera whose far plane is exactly 100, else the first camera.
    void ChooseCamera();
    std::unique_ptr<engine::Mesh> CreateParticleMesh(float width, float height, int count);
    void BirthParticle(float step);
    void UpdateParticleShader(float time);
    void EmitterUpdate(float step);
    void UpdateVertexBuffer();
    void PopParticle(MeshParticle& particle, std::size_t index);

    std::vector<engine::Vector3> emissionVertices;
    std::vector<engine::Vector3> emissionNormals;
    AABB boundingBox;
    std::vector<AABB> optionalColliders;
    std::vector<engine::Vector3> originalBoxPositions;
    bool isPlaying = false;
    float timeStep = 0.2f;
    std::unique_ptr<ParticleObject> particleObject;
    std::vector<MeshParticle> particles;
    float customTime = 0.0f;
    float spawnTime = 0.0f;
    engine::Ref<engine::Camera> cameraToLock;
    engine::Ref<engine::MeshFilter> particleFilter;
};

} // namespace qv
