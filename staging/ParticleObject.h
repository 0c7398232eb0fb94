#pragma once
// The particle mesh of an emitter with its material copy and the working arrays the simulation
// writes before they go into the mesh.
#include "engine/Color.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <memory>
#include <vector>

namespace qv {

class ParticleObject {
public:
    engine::Ref<engine::Object> CachedSceneObject;
    std::unique_ptr<engine::Material> ParticleMaterial;
    std::unique_ptr<engine::Mesh> ParticleMesh;
    std::vector<bool> ActiveParticles;
    std::vector<engine::Vector3> InitialVelocities;
    std::vector<engine::Vector3> cachedVertices;
    std::vector<engine::Color> InitialColors;
    std::vector<engine::Color> cachedColors;
};

} // namespace qv
