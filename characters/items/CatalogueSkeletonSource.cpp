/*
 * Loads a skeleton item through the catalogue, copies its scene object and returns the copy with
 * its bones and a release callback. The loaded item stays held while the skeleton is in use, and
 * running the callback unloads it by id. The catalogue is either the one given at construction or
 * the one published at the time of the call.
 */
#include "characters/items/CatalogueSkeletonSource.h"

#include "characters/items/CCItem.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemManager.h"
#include "host/startup/CharacterCreatorService.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

namespace qv {
namespace {

// Depth first, with the root itself included; when names repeat, the first match in that order is
// returned.
engine::Transform* FindByName(engine::Transform& root, const std::string& name) {
    if (root.GetObject().Name() == name) return &root;
    for (engine::Transform* child : root.Children()) {
        if (engine::Transform* found = FindByName(*child, name)) return found;
    }
    return nullptr;
}

// The content copy carries registered components only: the animator is the engine's own.
void CopyAnimator(const engine::Object& source, engine::Object& copy) {
    const auto* animator = source.GetComponent<engine::Animator>();
    if (!animator || copy.GetComponent<engine::Animator>()) return;
    auto* added = copy.AddComponent<engine::Animator>();
    // The avatar is duplicated, so the copy's animator does not share the source's instance.
    if (const engine::Avatar* avatar = animator->GetAvatar()) added->SetAvatar(std::make_shared<const engine::Avatar>(*avatar));
    added->SetApplyRootMotion(animator->ApplyRootMotion());
    added->SetCullingMode(animator->CullingMode());
    added->SetEnabled(false);
}

} // namespace

CatalogueSkeletonSource::CatalogueSkeletonSource(CharacterItemManager& catalogue) : fixed_(true), catalogue_(&catalogue) {}

CharacterItemManager* CatalogueSkeletonSource::Catalogue() const {
    if (fixed_) return catalogue_.Get();
    // Gives null when the published database is of another type, which CreateSkeleton treats like
    // having no catalogue.
    return dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase());
}

std::optional<IBakedSkeletonSource::Skeleton> CatalogueSkeletonSource::CreateSkeleton(engine::Scene&, const std::string& skeletonId) {
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        engine::Log::Error("No creator item catalogue to take the skeleton item " + skeletonId + " from");
        return std::nullopt;
    }
    CCItem* item = nullptr;
    // The result is read right after this call, so only an item delivered before LoadItem returns
    // counts.
    catalogue->LoadItem(skeletonId, [&item](CCItem* loaded) { item = loaded; });
    // The callback may outlive the catalogue, so it holds a Ref and checks it before unloading.
    engine::Ref<CharacterItemManager> ref(catalogue);
    auto release = [ref, skeletonId] {
        if (CharacterItemManager* c = ref.Get()) c->UnloadItem(skeletonId);
    };
    engine::Object* source = item ? item->GetSceneObject() : nullptr;
    engine::Object* copy = source ? item->CreateContentInstance() : nullptr;
    if (!copy) {
        // A delivered item that cannot be copied is given back here, since no skeleton will carry
        // the callback.
        if (item) release();
        engine::Log::Error("The skeleton item " + skeletonId + " cannot be copied");
        return std::nullopt;
    }
    CopyAnimator(*source, *copy);
    copy->SetActive(true);
    Skeleton skeleton;
    skeleton.object = copy;
    skeleton.release = release;
    if (const auto* meta = copy->GetComponent<CharacterAvatarMeta>(); meta && meta->Bones) {
        for (const std::string& name : meta->Bones->GetKeys()) {
            // Bones are looked up by name within the copy; names without a transform there are
            // left out.
            if (engine::Transform* bone = FindByName(copy->GetTransform(), name)) skeleton.bones.emplace_back(name, bone);
        }
    }
    return skeleton;
}

} // namespace qv
