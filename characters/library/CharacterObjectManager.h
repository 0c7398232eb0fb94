#pragma once
// The character library service: the registry of saved characters (id to record) over the file
// store the last listing chose, and the one live creator character. Main thread only; long
// operations are routines on this component that report through their callbacks.
#include "characters/data/CharacterReference.h"
#include "characters/data/ExtendedJObject.h"
#include "engine/Component.h"
#include "engine/Json.h"
#include "host/resources/ICharacterThumbnailLibrary.h"
#include "host/startup/ICreatorService.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AnimatorController;
}

namespace qv {

class IFileWrapper;

class CharacterObjectManager : public engine::Component, public ICreatorService, public ICharacterThumbnailLibrary {
public:
    inline static const std::string AnimatorContentId = "CCAnimatorController";

    CharacterObjectManager();
    ~CharacterObjectManager() override;

    // ICreatorService
    CharacterObject* ActiveCharacter() const override;
    bool IsUpdatingCharacter() const override;
    bool IsBakingCharacter() const override { return isBakingCharacter_; }
    bool IsListingCharacters() const override { return isListingCharacters_; }
    std::string ActivePlayingAnimation() const override { return activePlayingAnimation_; }
    void ValidateExistingCharacter(const std::string& characterId, JsonCallback callback) override;
    void CreateNewCharacter(CharacterTemplatePtr characterTemplate, ReferenceCallback callback) override;
    CharacterReferencePtr GetCharacterReference(const std::string& characterId) const override;
    void AddCharacterFileExternal(IContentManager<ContentBase>* contentManager, FileHandlePtr characterFile,
                                  FileHandlePtr thumbnailFile) override;
    void DestroyActiveCharacter() override;
    void UpdateActiveCharacter(CharacterTemplatePtr characterTemplate, TemplateCallback callback) override;
    void UpdateCharacterName(const std::string& characterId, const std::string& newName, ReferenceCallback callback) override;
    void CloseActiveCharacter(ICreatorStage* stage, CloseCallback callback,
                              std::shared_ptr<QCDFileFormat> existingCharacterFile) override;
    void CopyCharacter(const std::string& characterId, const std::string& newName, ReferenceCallback callback) override;
    void DeleteCharacterFile(const std::string& characterId, std::function<void()> callback) override;
    void SetCharacterAnimation(const std::string& animationId, JsonCallback callback) override;
    engine::Json GetAllCharacterTemplates() const override;
    void ItemDownloaded(const std::string& itemId) override;
    void LoadAnimator() override;
    void UnloadAnimator() override;
    void SetFileErrorHandler(FileErrorHandler handler) override { fileErrorHandler_ = std::move(handler); }

    // ICharacterThumbnailLibrary
    FileHandlePtr GetCharacterThumbnail(const std::string& characterId) override;

    // Rebuilds the registry from the store (the stage is shown meanwhile and takes missing thumbnails).
    void ListCharacters(std::shared_ptr<IFileWrapper> fileWrapper, IContentManager<ContentBase>* contentManager, ICreatorStage* stage,
                        JsonCallback callback);
    // Leaving the creator saves the template with a new thumbnail instead of baking.
    void ToggleBakeCharacters(bool disabled) { isCharacterBakingDisabled_ = disabled; }
    bool IsCharacterBakingDisabled() const { return isCharacterBakingDisabled_; }
    // Imports an avatar-platform character as a template-only file.
    void SaveDovinaCharacterToDisk(const std::string& userName, const engine::Json& platformCharacter,
                                   const std::string& thumbnail, JsonCallback callback);

    IFileWrapper* FileWrapper() const { return fileWrapper_.get(); }
    bool AnimatorLoaded() const { return animatorLoaded_; }
    const CharacterTemplatePtr& TemplateToBake() const { return templateToBake_; }

    void OnDestroy() override;

private:
    using Registry = std::vector<std::pair<std::string, CharacterReferencePtr>>;

    Registry* registry() { return registry_.get(); }
    CharacterReferencePtr* Find(const std::string& id);
    void Register(const std::string& id, CharacterReferencePtr reference);
    void ReportFileError(const std::string& characterId, const std::string& message) const;

    std::string activePlayingAnimation_;
    // Insertion-ordered: the page lists characters in the order they were registered.
    std::unique_ptr<Registry> registry_;
    std::shared_ptr<const engine::AnimatorController> animator_;
    CharacterTemplatePtr templateToBake_;
    bool animatorLoaded_ = false;
    bool isBakingCharacter_ = false;
    bool isListingCharacters_ = false;
    bool isCharacterBakingDisabled_ = false;
    std::shared_ptr<IFileWrapper> fileWrapper_;
    FileErrorHandler fileErrorHandler_;
    std::unique_ptr<CharacterObject> activeCharacter_;
};

} // namespace qv
