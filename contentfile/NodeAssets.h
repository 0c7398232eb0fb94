#pragma once
// Releasing what asset nodes made: engine components of the scene, and assets (meshes, materials,
// textures, clips) that destroyed components may still point at until the end of the frame.
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace qv::nodeassets {

template <class T>
void DestroyComponent(engine::Ref<T>& component, bool editorMode) {
    if (T* c = component.Get()) {
        engine::Scene& scene = c->GetScene();
        if (editorMode) {
            scene.DestroyImmediate(c);
        } else {
            scene.Destroy(c);
        }
    }
    component.Reset();
}

// Editor mode drops the asset now; otherwise it goes at the end of the frame, with the components
// destroyed in the same frame.
template <class T>
void ReleaseAsset(std::shared_ptr<T>& asset, bool editorMode) {
    if (!asset) return;
    engine::Scene* scene = engine::Scene::Current();
    if (!editorMode && scene) scene->ReleaseAtEndOfFrame(asset);
    asset.reset();
}

} // namespace qv::nodeassets
