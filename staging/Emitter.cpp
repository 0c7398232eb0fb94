/*
 * Simulates particles on the CPU and draws them all as one mesh of quads. SetUp measures the
 * emitter's children and builds the mesh, a private material copy and a fixed pool of particles.
 * After that, FixedUpdate advances the pool one step at a time, while Simulate rebuilds the state
 * of a given scene time by running the same steps in a loop. Both share customTime, the scene
 * clock, and spawnTime, the time since the last birth. Random numbers are reseeded from
 * customTime, so a given time tends to look the same on each run.
 */
#include "staging/Emitter.h"

#include "contentfile/TypeRegistry.h"

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <cmath>
#include <typeindex>

namespace qv {
namespace {

// Particles that never die of age.
constexpr double UNLIMITED_LIFE = 2147483648.0;

// Seeds with whole hundredths of a second: 1.25 gives 125, and two times within the same hundredth
// give the same numbers. The generator is shared, so this also changes what other users of
// engine::Random draw next.
void Reseed(float customTime) {
    engine::Random::InitState(static_cast<std::uint32_t>(static_cast<std::int64_t>(customTime * 100.0f)));
}

} // namespace

void Emitter::RegisterType() {
    TypeRegistry& registry = TypeRegistry::Shared();
    // A second registration is skipped, so calling this repeatedly does no harm.
    if (registry.FindByType(std::type_index(typeid(Emitter)))) return;
    registry.Component<Emitter>(SerializedAssemblyType::CURRENT, "Emitter")
        .Field("ParticleCount", &Emitter::ParticleCount)
        .Field("particleSize", &Emitter::particleSize)
        .Field("EmissionRate", &Emitter::EmissionRate)
        .Field("Speed", &Emitter::Speed)
        .Field("TimeOffset", &Emitter::TimeOffset)
        .Field("MinimumLifeTime", &Emitter::MinimumLifeTime)
        .Field("MaximumLifeTime", &Emitter::MaximumLifeTime)
        .Field("RandomVelocity", &Emitter::RandomVelocity)
        .Field("Wind", &Emitter::Wind)
        .Field("SimulationLimit", &Emitter::SimulationLimit)
        .Field("lockToCamera", &Emitter::lockToCamera)
        .Field("alwaysRenderInFront", &Emitter::alwaysRenderInFront)
        .Field("particleRandomColors", &Emitter::particleRandomColors)
        .Field("fadeOutDuringTime", &Emitter::fadeOutDuringTime)
        .Field("sourceBlendMode", &Emitter::sourceBlendMode)
        .Field("destinationBlendMode", &Emitter::destinationBlendMode);
}

void Emitter::Initialize() { SetUp(); }

// A set-up that already happened is kept: rebuilt here, the particles of a scene time put before
// the first frame would be lost, and the first recording would differ from the next.
void Emitter::Start() {
    if (!particleObject) {
        SetUp();
        return;
    }
    ChooseCamera();
}

void Emitter::ChooseCamera() {
    engine::Camera* chosen = nullptr;
    const std::vector<engine::Camera*> cameras = engine::Camera::AllCameras();
    for (engine::Camera* camera : cameras) {
        // There is no break, so the last camera with a far plane of exactly 100 wins. Otherwise
        // the first camera is used, and with no cameras the reference stays empty.
        if (camera->FarClipPlane() == 100.0f) chosen = camera;
    }
    if (!chosen && !cameras.empty()) chosen = cameras.front();
    cameraToLock = engine::Ref<engine::Camera>(chosen);
}

int Emitter::ActiveCount() const {
    int n = 0;
    if (particleObject) {
        for (bool active : particleObject->ActiveParticles) n += active ? 1 : 0;
    }
    return n;
}

// Expects a fixed child order: the first child is the emission surface, the last holds the
// particle mesh, and those between may carry box colliders. With fewer than two children, or no
// mesh on the surface, it returns before anything is built, and the other methods then find no
// particleObject on a first set-up.
void Emitter::SetUp() {
    engine::Transform& self = GetTransform();
    const std::size_t childCount = self.ChildCount();
    if (childCount < 2) return;
    engine::Transform* surface = self.GetChild(0);
    engine::Transform* particleChild = self.GetChild(childCount - 1);
    auto* surfaceFilter = surface->GetObject().GetComponent<engine::MeshFilter>();
    engine::Mesh* emissionMesh = surfaceFilter ? surfaceFilter->SharedMesh() : nullptr;
    if (!emissionMesh) return;
    ParticleCount = std::max(0, ParticleCount);

    const engine::Vector3 remembered = self.Position();
    // The emitter is moved to the origin while the surface is measured, so the bounding box and
    // the emission points come out relative to it. The position is put back once the vertices are
    // read.
    self.SetPosition(engine::Vector3::Zero());
    if (auto* box = surface->GetObject().GetComponent<engine::BoxCollider>()) {
        // The collider is switched on only while its bounds are read.
        box->SetEnabled(true);
        const engine::Bounds b = box->GetBounds();
        boundingBox = AABB{b.Min(), b.Max(), b.center};
        box->SetEnabled(false);
    }
    if (auto* renderer = surface->GetObject().GetComponent<engine::Renderer>()) renderer->SetEnabled(false);
    const engine::Matrix4x4 toWorld = surface->LocalToWorldMatrix();
    const engine::Vector3 scale = self.LocalScale();
    emissionVertices.clear();
    emissionNormals.clear();
    const std::vector<engine::Vector3>& vertices = emissionMesh->Vertices();
    const std::vector<engine::Vector3>& normals = emissionMesh->Normals();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const engine::Vector3 p = toWorld.MultiplyPoint3x4(vertices[i]);
        const engine::Vector3 n = i < normals.size() ? toWorld.MultiplyVector(normals[i]).Normalized() : engine::Vector3::Up();
        // The particle mesh sits below the emitter and is scaled with it again, so the scale is
        // divided out here: with a scale of 2, a point at x = 3 is stored as 1.5. Normals are only
        // directions and stay undivided.
        emissionVertices.push_back({p.x / scale.x, p.y / scale.y, p.z / scale.z});
        emissionNormals.push_back(n);
    }
    self.SetPosition(remembered);

    particleObject = std::make_unique<ParticleObject>();
    engine::Object& meshObject = particleChild->GetObject();
    meshObject.SetName("ParticleMesh");
    auto* filter = meshObject.GetComponent<engine::MeshFilter>();
    if (!filter) filter = meshObject.AddComponent<engine::MeshFilter>();
    auto* renderer = meshObject.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = meshObject.AddComponent<engine::MeshRenderer>();
    // The content's material, kept: later set-ups must not copy the copy they replace.
    if (!ParticleMaterial) ParticleMaterial = renderer->SharedMaterial();
    engine::Material* source = ParticleMaterial;
    if (source) {
        // Works on a copy, so that the depth test and blend modes set here do not change the
        // content's own material.
        particleObject->ParticleMaterial = std::make_unique<engine::Material>(*source);
        engine::Material& material = *particleObject->ParticleMaterial;
        material.SetInt("_ZTest", alwaysRenderInFront ? 8 : 4);
        material.SetInt("_SrcMode", sourceBlendMode);
        material.SetInt("_DstMode", destinationBlendMode);
        renderer->SetSharedMaterial(&material);
    }
    // The order matters: CreateParticleMesh seeds from customTime, reads the tint from the
    // material copy and places its vertices by boundingBox, so all three must be ready before it
    // is called.
    customTime = 0.0f;
    spawnTime = 0.0f;
    particleObject->ParticleMesh = CreateParticleMesh(particleSize.x * scale.x, particleSize.y * scale.x, ParticleCount);
    filter->SetSharedMesh(particleObject->ParticleMesh.get());
    particleFilter = engine::Ref<engine::MeshFilter>(filter);
    particleObject->CachedSceneObject = engine::Ref<engine::Object>(&meshObject);

    // The arrays below run parallel to particles: slot i has one velocity and one active flag, and
    // four entries each in the cached vertices and, if there are any, the cached colors.
    const auto count = static_cast<std::size_t>(ParticleCount);
    particleObject->InitialVelocities.assign(count, engine::Vector3::Zero());
    particleObject->ActiveParticles.assign(count, false);
    particleObject->cachedVertices = particleObject->ParticleMesh->Vertices();
    particleObject->InitialColors = particleObject->ParticleMesh->Colors();
    particleObject->cachedColors = particleObject->InitialColors;

    // The particles are given the addresses of the cached arrays inside particleObject, so they
    // must be rebuilt whenever that object is replaced.
    particles.clear();
    particles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Particle i starts at vertex 4 * i, so particle 2 uses vertices 8 to 11.
        MeshParticle& p = particles.emplace_back(static_cast<int>(4 * i), &particleObject->cachedVertices,
                                                 &particleObject->cachedColors);
        p.spawnTime = spawnTime;
        // The lifetime belongs to the slot and is kept each time the slot is reused. If either
        // limit is 0, particles do not die of age. The draws continue the sequence seeded in
        // CreateParticleMesh, so the same settings give the same lifetimes.
        p.maxLifeTime = MinimumLifeTime != 0 && MaximumLifeTime != 0
                            ? static_cast<double>(engine::Random::Range(MinimumLifeTime, MaximumLifeTime))
                            : UNLIMITED_LIFE;
    }
    particleObject->ParticleMesh->SetBounds(engine::Bounds::FromMinMax(boundingBox.vMin, boundingBox.vMax));

    optionalColliders.clear();
    originalBoxPositions.clear();
    // Skips the surface and the particle child: with five children it looks at 1, 2 and 3, and
    // with two at none.
    for (std::size_t i = 1; i + 1 < childCount; ++i) {
        engine::Transform* child = self.GetChild(i);
        auto* box = child->GetObject().GetComponent<engine::BoxCollider>();
        if (!box) continue;
        box->SetEnabled(true);
        const engine::Bounds b = box->GetBounds();
        // The box is stored relative to the emitter, like the particle positions, while
        // originalBoxPositions keeps the world position. The two lists are filled together and
        // must stay the same length, as FixedUpdate walks them by one index.
        optionalColliders.push_back(AABB{b.Min() - remembered, b.Max() - remembered, child->Position() - remembered});
        originalBoxPositions.push_back(child->Position());
        box->SetEnabled(false);
    }

    // Seconds per particle: a rate of 25 gives 0.04. A rate of 0 gives 0, which BirthParticle
    // takes as no emission at all.
    timeStep = EmissionRate != 0 ? 1.0f / static_cast<float>(EmissionRate) : 0.0f;
    ChooseCamera();
}

// Builds one quad per particle. The four vertices of a quad share one position, so a particle
// moves as a point; the corner offsets that give it a size are in the second uv set.
std::unique_ptr<engine::Mesh> Emitter::CreateParticleMesh(float width, float height, int count) {
    auto mesh = std::make_unique<engine::Mesh>("ParticleMesh");
    const auto n = static_cast<std::size_t>(std::max(0, count));
    Reseed(customTime);
    const float z = boundingBox.center.y + boundingBox.vMax.y + height;
    std::vector<engine::Vector3> positions(4 * n, engine::Vector3{0.0f, 0.0f, z});
    std::vector<engine::Vector2> uv;
    std::vector<engine::Vector2> corners;
    std::vector<engine::Color> colors;
    std::vector<std::uint32_t> triangles;
    uv.reserve(4 * n);
    corners.reserve(4 * n);
    triangles.reserve(6 * n);
    engine::Material* material = particleObject ? particleObject->ParticleMaterial.get() : nullptr;
    const bool tinted = material && material->HasProperty("_Color");
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint32_t>(4 * i);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        // Offsets run from minus to plus the given size, so a quad spans twice width by twice
        // height.
        corners.insert(corners.end(), {{-width, -height}, {width, -height}, {width, height}, {-width, height}});
        if (particleRandomColors) {
            // These draws come before the lifetimes drawn in SetUp from the same sequence, so
            // switching random colors on also changes the lifetimes.
            const float r = engine::Random::Range(0.0f, 1.0f);
            const float g = engine::Random::Range(0.0f, 1.0f);
            const float bl = engine::Random::Range(0.0f, 1.0f);
            colors.insert(colors.end(), 4, engine::Color(r, g, bl, 1.0f));
        } else if (tinted) {
            colors.insert(colors.end(), 4, material->GetColor("_Color"));
        }
        // Two triangles that share the edge between corners b and b + 2: for the second particle b
        // is 4, giving 5, 4, 6 and 6, 4, 7.
        triangles.insert(triangles.end(), {b + 1, b, b + 2, b + 2, b, b + 3});
    }
    mesh->SetVertices(std::move(positions));
    mesh->SetUv(std::move(uv));
    mesh->SetUv2(std::move(corners));
    // Colors are set only when there is one for each vertex. With fading on but neither random
    // colors nor a _Color property, the mesh gets none, and EmitterUpdate then leaves out the
    // fade.
    if ((particleRandomColors || fadeOutDuringTime) && colors.size() == 4 * n) mesh->SetColors(std::move(colors));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    return mesh;
}

// Brings at most one particle to life per call, and only when one is due and a slot is free.
void Emitter::BirthParticle(float /*step*/) {
    if (!particleObject || emissionVertices.empty() || timeStep <= 0.0f) return;
    // In single precision, as the interval is: 0.04 / 0.2 gives exactly the interval again.
    const float r = std::nearbyint(spawnTime / timeStep * 100.0f);
    // With timeStep 0.2 and spawnTime 0.02, r is 10, and 0.1 is below 0.2, so nothing is born yet.
    // At 0.04, r is 20 and a particle is due.
    if (r / 100.0f < timeStep) return;
    // Reset before a free slot is looked for, so a full pool drops this birth and the wait starts
    // over.
    spawnTime = 0.0f;
    std::size_t index = particles.size();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        if (!particleObject->ActiveParticles[i]) {
            index = i;
            break;
        }
    }
    if (index == particles.size()) return;
    // Seeding from the scene time makes a birth at the same customTime pick the same vertex and
    // speed, in playback as in Simulate.
    Reseed(customTime);
    const auto vertex = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(emissionVertices.size())));
    const float rv = engine::Random::Range(-RandomVelocity, RandomVelocity);
    const engine::Vector3& normal = emissionNormals[vertex];
    // The random part only changes the speed along the normal: Speed 2 and RandomVelocity 0.5 give
    // between 1.5 and 2.5, with Wind added on top.
    particleObject->InitialVelocities[index] = normal * rv + normal * Speed + Wind;
    MeshParticle& particle = particles[index];
    particle.spawnTime = customTime;
    particle.SetPosition(emissionVertices[vertex]);
    particleObject->ActiveParticles[index] = true;
}

// The mesh keeps its vertex count, so a dead particle is not removed but parked at DEAD_Y, and its
// slot becomes free for BirthParticle. The caller must make sure that particleObject exists.
void Emitter::PopParticle(MeshParticle& particle, std::size_t index) {
    particleObject->ActiveParticles[index] = false;
    particle.SetPosition(engine::Vector3{0.0f, DEAD_Y, 0.0f});
}

void Emitter::EmitterUpdate(float step) {
    if (!particleObject) return;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        if (!particleObject->ActiveParticles[i]) continue;
        MeshParticle& particle = particles[i];
        particle.Move(particleObject->InitialVelocities[i] * step);
        // Measured on the scene clock, so customTime must not advance until this step is finished.
        const double age = static_cast<double>(customTime) - particle.spawnTime;
        if (fadeOutDuringTime && !particleObject->InitialColors.empty()) {
            const float initial = particleObject->InitialColors[static_cast<std::size_t>(particle.v1)].a;
            // Alpha falls with the share of life used up: a start of 0.8 at age 1 of 4 gives 0.55.
            // With unlimited life the share is practically 0 and the particle does not visibly
            // fade.
            particle.FadeOutAlpha(static_cast<float>(initial - age / particle.maxLifeTime));
        }
        // Leaving the bounding box kills a particle, while entering one of the optional boxes
        // below does. Both tests use the position after this step's move.
        if (age > particle.maxLifeTime || !boundingBox.PointInsideAABB(particle.GetPosition())) {
            PopParticle(particle, i);
            continue;
        }
        for (const AABB& box : optionalColliders) {
            if (box.PointInsideAABB(particle.GetPosition())) {
                PopParticle(particle, i);
                // One hit is enough; the particle has already been parked, so testing the
                // remaining boxes would use the wrong position.
                break;
            }
        }
    }
}

void Emitter::UpdateParticleShader(float time) {
    if (particleObject && particleObject->ParticleMaterial) particleObject->ParticleMaterial->SetFloat("_CustomTime", time);
}

void Emitter::UpdateVertexBuffer() {
    if (!particleObject || !particleObject->ParticleMesh) return;
    particleObject->ParticleMesh->SetVertices(particleObject->cachedVertices);
    // The sizes differ when the mesh was built without colors, and then none are uploaded.
    if (particleObject->ParticleMesh->Colors().size() == particleObject->cachedColors.size() &&
        !particleObject->cachedColors.empty()) {
        particleObject->ParticleMesh->SetColors(particleObject->cachedColors);
    }
}

// Rebuilds the particles for a scene time from an empty pool, so the result does not depend on
// what was playing before.
void Emitter::Simulate(float timeOffset) {
    const float t = std::fabs(timeOffset) + TimeOffset;
    customTime = 0.0f;
    spawnTime = 0.0f;
    // Only the last SimulationLimit seconds are run through: for t = 30 and a limit of 10 the
    // clock starts at 20. This bounds the work for late scene times.
    if (t > SimulationLimit) customTime = t - SimulationLimit;
    if (particleObject) {
        for (std::size_t i = 0; i < particles.size(); ++i) PopParticle(particles[i], i);
    }
    const float dt = engine::Time::FixedDeltaTime();
    // A step of 0 would never move customTime past t, and the loop would not end.
    if (dt > 0.0f) {
        while (customTime <= t) {
            // Birth, update, then both clocks, in the same order as FixedUpdate, so playback can
            // carry on from the simulated state.
            BirthParticle(dt);
            EmitterUpdate(dt);
            customTime += dt;
            spawnTime += dt;
        }
    }
    UpdateVertexBuffer();
    // Leaves the emitter playing; a caller that wants a still state has to clear the flag
    // afterwards, as ResetEffect does.
    isPlaying = true;
}

void Emitter::FixedUpdate() {
    if (!isPlaying || !particleObject) return;
    const float dt = engine::Time::FixedDeltaTime();
    const engine::Vector3 here = GetTransform().Position();
    // Particles are simulated relative to the emitter, so when it moves, the fixed boxes must
    // shift the other way: a box at world x = 5 is at 3 for an emitter at x = 2.
    for (std::size_t i = 0; i < optionalColliders.size(); ++i) optionalColliders[i].MoveAABB(originalBoxPositions[i] - here);
    BirthParticle(dt);
    UpdateParticleShader(customTime);
    EmitterUpdate(dt);
    UpdateVertexBuffer();
    customTime += dt;
    spawnTime += dt;
}

void Emitter::Update() {
    if (!lockToCamera) return;
    // The reference is empty when no camera was found, and the emitter then stays where it is.
    if (engine::Camera* camera = cameraToLock.Get()) {
        GetTransform().SetPosition(camera->ViewportToWorldPoint(engine::Vector3{0.5f, 0.0f, 2.0f}));
    }
}

// The mesh and the material copy are owned by particleObject and go away with it, while the scene
// object may live on, so its pointers to them are cleared. The comparisons leave alone a mesh or
// material that someone else has assigned since.
void Emitter::OnDestroy() {
    if (engine::MeshFilter* filter = particleFilter.Get()) {
        if (particleObject && filter->SharedMesh() == particleObject->ParticleMesh.get()) filter->SetSharedMesh(nullptr);
    }
    if (particleObject && particleObject->CachedSceneObject) {
        if (auto* renderer = particleObject->CachedSceneObject->GetComponent<engine::MeshRenderer>()) {
            if (renderer->SharedMaterial() == particleObject->ParticleMaterial.get()) renderer->SetSharedMaterial(nullptr);
        }
    }
}

engine::Routine Emitter::StartPlaying(std::int32_t timeMS) {
    // Set before the wait, so FixedUpdate may already step in the meantime; Simulate then starts
    // over from the requested time anyway.
    isPlaying = true;
    co_await engine::EndOfFrame{};
    // Milliseconds to seconds, so 1500 becomes 1.5.
    Simulate(static_cast<float>(timeMS) / 1000.0f);
}

engine::Routine Emitter::ResetEffect(std::int32_t timeMS) {
    co_await engine::EndOfFrame{};
    Simulate(static_cast<float>(timeMS) / 1000.0f);
    // Has to follow Simulate, which sets the flag to true. The particles then stand still at the
    // requested time.
    isPlaying = false;
}

engine::Routine Emitter::StopPlaying() {
    // Only stops FixedUpdate from stepping; the particles stay visible where they are.
    isPlaying = false;
    co_return;
}

} // namespace qv
