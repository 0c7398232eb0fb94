#pragma once
// The character library service: the registry of saved characters (id to record) over the file
// store the last listing chose, and the one live creator character. Main thread only; long
// operations are routines on this component that report through their callbacks.
#include "characters/data/CharacterReference.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/data/QCDSaveSettings.h"
#include "characters/library/ICreatorPatchHandle.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Json.h"
#include "host/resources/ICharacterThumbnailLibrary.h"
#include "host/startup/ICreatorService.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AnimatorController;
}


namespace qv {

class CharacterItemManager;
class IFileWrapper;
enum class UpdateCharacterMode : int;

class CharacterObjectManager : public engine::Component, public ICreatorService, public ICharacterThumbnailLibrary {
public:
    inline static const std::string AnimatorContentId = "CCAnimatorController";
    // Bounds of the waits for the animator controller and the item catalogue, in real seconds.
    static constexpr double AnimatorWaitSeconds = 10.0;
    static constexpr double CatalogueWaitSeconds = 60.0;
    static constexpr double BakeWaitSeconds = 120.0;
    static constexpr int ThumbnailWidth = 300;
    static constexpr int ThumbnailHeight = 400;
    static constexpr float ThumbnailPoseSeconds = 2.0f;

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
    // The id an imported platform character is saved under: the character an earlier import of the
    // same one (its code and platform id) made, else the platform's id when no character has it,
    // else a new one.
    std::string ImportedCharacterId(const std::string& platformId, const std::string& userName) const;

    // Moves the character files of a disk folder and its sub-folders (each ".qcd" with the ".png"
    // of its name) into the store: copied under their own names, then deleted from the folder. A
    // file that cannot be copied stays where it is. Answers how many files moved.
    static constexpr int MoveFolderDepth = 16;
    int MoveCharacters(const std::string& sourceDirectory, IFileWrapper& fileWrapper);

    // The items of a definition the item catalogue lacks, after it has loaded (a JSON array).
    void ValidateCharacterDefinition(const engine::Json& definition, JsonCallback callback);
    static engine::Json ValidateCharacterDefinition(const engine::Json& definition);

    // Writes the template into the character file of its name, registered under its id. The old
    // file is replaced only once the new one is written, a baked file keeps its baked chunks (marked
    // pending when the template is new) and the thumbnail stays until a new one exists. Throws on
    // failure, leaving the files and the registry as they were.
    CharacterReferencePtr SaveCharacterToDisk(const CharacterTemplatePtr& characterTemplate, QCDFileOptions fileOption,
                                              FileHandlePtr thumbnail);

    // A new page takes the creator over: the open character goes without a bake; its last saved
    // edit stays and is baked by the next close.
    void SetActiveCharacterAside();

    IFileWrapper* FileWrapper() const { return fileWrapper_.get(); }
    bool AnimatorLoaded() const { return animatorLoaded_; }
    const CharacterTemplatePtr& TemplateToBake() const { return templateToBake_; }

    void OnDestroy() override;

private:
    using Registry = std::vector<std::pair<std::string, CharacterReferencePtr>>;
    using Self = engine::Ref<CharacterObjectManager>;

    CharacterReferencePtr* Find(const std::string& id);
    void Register(const std::string& id, CharacterReferencePtr reference);
    void Unregister(const std::string& id);
    void ReportFileError(const std::string& characterId, const std::string& message) const;
    static CharacterItemManager* Catalogue();
    IFileWrapper& Store() const;

    void UpdateCompleteHandler(const ExtendedJObject& characterTemplate);
    void AnimationChangedHandler(const std::string& animationId) { activePlayingAnimation_ = animationId; }

    // Routines; each holds the component weakly and ends when it is gone.
    static engine::Routine WaitForAnimator(Self self, bool* loaded);
    static engine::Routine WaitForCatalogue();
    static engine::Routine CreateRoutine(Self self, CharacterTemplatePtr characterTemplate, ReferenceCallback callback);
    static engine::Routine InitializeNewCharacter(Self self, CharacterTemplatePtr characterTemplate, UpdateCharacterMode mode);
    static engine::Routine CopyRoutine(Self self, std::string characterId, std::string newName, ReferenceCallback callback);
    static engine::Routine ValidateRoutine(Self self, engine::Json definition, JsonCallback callback);
    static engine::Routine LoadCharacterTemplates(Self self, std::shared_ptr<IFileWrapper> store,
                                                  IContentManager<ContentBase>* contentManager, engine::Ref<ICreatorStage> stage,
                                                  JsonCallback callback, std::uint64_t listing);
    static engine::Routine AddCharacterFile(Self self, IContentManager<ContentBase>* contentManager, engine::Ref<ICreatorStage> stage,
                                            FileHandlePtr file, FileHandlePtr thumbnailFile);
    static engine::Routine CloseAndGenerateThumbnail(Self self, CharacterTemplatePtr characterTemplate, CloseCallback callback,
                                                     std::shared_ptr<QCDFileFormat> existingCharacterFile);
    static engine::Routine BakeCharacterForManuscript(Self self, CharacterTemplatePtr characterTemplate, CloseCallback callback);
    static engine::Routine CreateCharacterThumbnail(Self self, std::shared_ptr<std::string> result, std::shared_ptr<bool> done);

    void Report(const CharacterTemplatePtr& characterTemplate, const CloseCallback& callback);
    // Writes the captured picture into the thumbnail handle and sets the template's "icon"; the
    // capture file goes in every case. False (reported) when it could not be written.
    bool WriteThumbnail(const CharacterTemplatePtr& characterTemplate, const FileHandlePtr& thumbnail, const std::string& capture);
    void RegisterActor(IContentManager<ContentBase>* contentManager, const std::string& id, const CharacterReferencePtr& reference);

    std::string activePlayingAnimation_;
    // Insertion-ordered: the page lists characters in the order they were registered.
    std::unique_ptr<Registry> registry_;
    std::shared_ptr<const engine::AnimatorController> animator_;
    CharacterTemplatePtr templateToBake_;
    bool animatorLoaded_ = false;
    bool animatorLoading_ = false;
    bool animatorLoadFailed_ = false;
    // While a listing regenerates a missing thumbnail the edits' saves stay off: the listed file
    // (baked, perhaps) is written back by the thumbnail way.
    bool suppressEditSaves_ = false;
    // A character the library does not hold yet is saved from its first edit on, not by its first
    // load: a New that is left alone leaves no file behind.
    bool firstLoadPending_ = false;
    bool firstLoadSaves_ = true;
    // A character deleted while it is being closed or baked: the close writes nothing back.
    std::string discardedId_;
    std::uint64_t listings_ = 0;
    std::vector<std::unique_ptr<ICreatorPatchHandle>> patchHandlers_;
    bool isBakingCharacter_ = false;
    bool isListingCharacters_ = false;
    bool isCharacterBakingDisabled_ = false;
    std::shared_ptr<IFileWrapper> fileWrapper_;
    FileErrorHandler fileErrorHandler_;
    std::unique_ptr<CharacterObject> activeCharacter_;
};

} // namespace qv
