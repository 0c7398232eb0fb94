#pragma once
// Lowers, every late frame, the quality of the avatars registered with it that face away from its
// main camera or stand far from it. One manager at a time; the table of avatars is process-wide.
// Main thread only.
#include "avatar/periphery/DovinaDistanceBasedLODPolicy.h"
#include "avatar/periphery/DovinaLOD.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <memory>
#include <vector>

namespace qv {

class DovinaContextLODManager : public engine::Component {
public:
    static constexpr const char* AlreadyCreatedMessage = "LOD Manager is already created";

    // The recorded manager; null when none is alive.
    static DovinaContextLODManager* Instance();
    static void Add(IDovinaLODManagedContext* context);
    static void Remove(IDovinaLODManagedContext* context);
    static bool Contains(const IDovinaLODManagedContext* context);
    static std::size_t Count();
    static DovinaDistanceBasedLODPolicy& DistanceBasedLodPolicy();

    // The set policy, else the distance-based default.
    IDovinaLODPolicy& LODPolicy() const;
    // Not owned; null goes back to the default.
    void SetLODPolicy(IDovinaLODPolicy* policy) { _LODPolicy = policy; }

    engine::Ref<engine::Camera> mainCamera;
    // On: the scene's main camera of each frame stands for mainCamera (the program's manager).
    bool useSceneMainCamera = false;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static std::vector<DovinaLOD>& Lods();
    static bool _isDestroyed;
    static engine::Ref<DovinaContextLODManager> _instance;
    IDovinaLODPolicy* _LODPolicy = nullptr;
    bool recorded_ = false;
};

} // namespace qv
