#pragma once
// A film actor rebuilt from a baked character data file: a skeleton, the head and the combined
// body skinned to it, the static parts on their bones, the facial-hair attach joints, one material
// over the baked atlases and the light ramp, the contact shadow and the identity tag. Built within
// the constructor; the file's chunks are dropped once the parts exist. Main thread only.
//
// The skeleton is a copy of the default skeleton item of the character's gender, with its bone
// hierarchy and its animator, got through the installed skeleton source.
#include "characters/baked/BakedFacialHairComponent.h"
#include "characters/baked/BakedMeshComponent.h"
#include "characters/baked/BakedStaticComponent.h"
#include "characters/baked/IBakedSkeletonSource.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/data/QCDFileFormat.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Scene;
} // namespace engine

namespace qv {

class BakedCharacterObject {
public:
    // What an actor needs on stage beyond its parts and its contact shadow (gaze, facial animation
    // bound to the head); given the actor's object and the head's renderer (null without a head).
    using ActorComponents = std::function<void(engine::Object& actor, engine::SkinnedMeshRenderer* head)>;

    // "skeleton." + gender + ".avatar.default"
    static std::string SkeletonID(const ExtendedJObject& characterTemplate);

    // Installed by the program; without one no baked character can be built.
    static void SetSkeletonSource(std::shared_ptr<IBakedSkeletonSource> source);
    static bool HasSkeletonSource();
    // The film character shader of the body, by name.
    static const std::string& CharacterShaderName();

    // The file is a loaded baked file. A missing skeleton, or a part that cannot be assembled,
    // throws BakedCharacterError; what was built is destroyed first.
    BakedCharacterObject(engine::Scene& scene, const std::string& skeletonId, std::shared_ptr<ExtendedJObject> characterTemplate,
                         std::shared_ptr<QCDFileFormat> serializedData, ActorComponents addComponents = {});
    ~BakedCharacterObject();
    BakedCharacterObject(const BakedCharacterObject&) = delete;
    BakedCharacterObject& operator=(const BakedCharacterObject&) = delete;

    bool IsBeingUpdated() const { return isBeingUpdated_; }
    engine::Object* avatarGO() const { return avatarGO_.Get(); }
    engine::Object* FetchCharacter() const { return avatarGO(); }
    // Destroys the atlases, the object and the parts. Idempotent.
    void DestroyCharacter();

    const std::shared_ptr<ExtendedJObject>& Template() const { return template_; }
    engine::Texture2D* DiffuseAtlas() const { return diffuseAtlas_.get(); }
    engine::Texture2D* NormalAtlas() const { return normalAtlas_.get(); }
    engine::Texture2D* LightrampTexture() const { return lightrampTexture_; }
    engine::Material* CharacterMaterial() const { return material_.get(); }
    // Parts assigned valid, in build order.
    const std::optional<BakedMeshComponent>& HeadPart() const { return head_; }
    const std::optional<BakedMeshComponent>& BodyPart() const { return body_; }
    const std::optional<BakedFacialHairComponent>& FacialHairPart() const { return facialHair_; }
    const std::vector<BakedStaticComponent>& StaticParts() const { return statics_; }
    bool HoldsSerializedData() const { return serializedData_ != nullptr; }

private:
    void CreateSkeleton(engine::Scene& scene, const std::string& skeletonId);
    void SetupTextures();
    void UpdateCharacterTemplate();
    void ItemsLoaded();
    void AddComponents();
    void ReleaseSerializedData();
    std::unique_ptr<engine::Texture2D> AtlasFrom(QCDdataParts part, QCDdataType type) const;

    std::shared_ptr<ExtendedJObject> template_;
    std::shared_ptr<QCDFileFormat> serializedData_;
    ActorComponents addComponents_;
    engine::Ref<engine::Object> avatarGO_;
    std::shared_ptr<engine::Texture2D> diffuseAtlas_;
    std::shared_ptr<engine::Texture2D> normalAtlas_;
    // Shared, owned by the graphics helpers.
    engine::Texture2D* lightrampTexture_ = nullptr;
    std::function<void()> releaseSkeleton_;
    // Read within the constructor only.
    std::vector<std::pair<std::string, engine::Transform*>> skeletonBones_;
    std::shared_ptr<engine::Material> material_;
    std::vector<std::shared_ptr<void>> assets_;
    BakedPartContext context_;
    std::optional<BakedMeshComponent> head_;
    std::optional<BakedMeshComponent> body_;
    std::optional<BakedFacialHairComponent> facialHair_;
    std::vector<BakedStaticComponent> statics_;
    bool isBeingUpdated_ = false;
    bool destroyed_ = false;
};

} // namespace qv
