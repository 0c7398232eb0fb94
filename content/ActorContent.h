#pragma once
// Anyone who can appear in a film: a built-in character or a background extra shipped as a content
// file. Its live instance is the content file's object tree, dressed by the actor decorator that
// the animation side installs at start-up.
#include "content/ContentBase.h"
#include "engine/Vector2.h"
#include "content/VoiceEffect.h"

#include "characters/data/CharacterReference.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Object;
class SkinnedMeshRenderer;
class Texture2D;
} // namespace engine

namespace qv {

class AdditiveAnimationMeta;
class IFileWrapper;
class QCDFileFormat;

class ActorContent : public ContentBase {
public:
    // Adds the gaze and facial animation components to a built-in actor's object, the additive
    // animation when `additive` is given, and binds the face mesh (null without one). The record
    // adds the contact shadow itself.
    using ActorDecorator = std::function<void(engine::Object& actor, engine::SkinnedMeshRenderer* faceMesh,
                                              const AdditiveAnimationMeta* additive)>;

    // Rebuilds the head of an old baked character file and rewrites it as a current one: true when
    // the file object then holds every chunk, false when its baked data cannot be loaded; throws
    // when the repair cannot go on. Installed by the program (the creator items sit above here).
    using HeadMeshRepair = std::function<bool(const CharacterReference& character, QCDFileFormat& file, IFileWrapper* store)>;

    // Throws ContentRecordError for an "IsExtra" without "ExtraBias" or a "Voice" without "voice".
    ActorContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                 std::uint32_t crc32Checksum, ContentLocation loadLocation);

    // A user-made character: the catalogue's record of a saved character (with its store), or one
    // that ships with the application (no store, predefined: copied into the user's store and
    // never listed itself).
    ActorContent(std::string id, std::shared_ptr<CharacterReference> character, std::optional<VoiceEffect> effect,
                 IFileWrapper* store, bool predefined);

    std::string Gender;
    bool IsCustomCharacter = false;
    bool IsPredefinedCharacter = false;
    bool IsExtraCharacter = false;
    engine::Vector2 ExtraBias;
    std::string VoiceID;
    std::optional<VoiceEffect> voiceEffect;
    std::shared_ptr<CharacterReference> CustomCharacterTemplate;
    // The character store a user-made character belongs to; null for those that ship.
    IFileWrapper* fileWrapper = nullptr;

    // Settings: the default voices (set by the catalogue) and the lower-case given names of the
    // vendor's standard voices that mark a gender.
    inline static std::string DEFAULT_FEMALE_VOICE;
    inline static std::string DEFAULT_MALE_VOICE;
    inline static std::string FEMALE_VOICE_NAME = "lena";
    inline static std::string MALE_VOICE_NAME = "owen";

    // The light ramp of the built-in actors' bodies ("Textures/LightrampTexture" of the built-in
    // resources, loaded at the first use); null when that is no texture.
    static engine::Texture2D* LIGHTRAMP_TEXTURE();

    static void SetActorDecorator(ActorDecorator decorator);
    static bool HasActorDecorator();
    static void SetHeadMeshRepair(HeadMeshRepair repair);
    static bool HasHeadMeshRepair();

    void PatchGender();
    bool Validate() const override;
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Actor; }
    void DisableBackup() override {}
    // A saved character's data file, and then its thumbnail, into the store's root when the store
    // has no file of the data file's name. Touches only files (the listing's worker calls it).
    void CopyContent(IFileWrapper& store) override;
    // Deletes the file like the base, built-in files included.
    void DeleteBundle() override;
    // A built-in actor: loads the whole content file in the first step; null without a tree. A
    // user-made character: rebuilt from its baked character data file.
    engine::Routine CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) override;

private:
    static engine::Routine CreateCustomCharacter(std::shared_ptr<CharacterReference> character, IFileWrapper* store,
                                                 ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback);
    static engine::Routine CreateBuiltinActor(FileHandlePtr filePath, std::string id, InstanceCallback callback);
};

} // namespace qv
