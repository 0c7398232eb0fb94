#pragma once
// The character library service: the library of the user's saved characters and the one live
// character of the creator. The characters subsystem implements it (CharacterObjectManager); the
// host only names the types, so they are declared here and defined above it. Main thread only.
//
// Failures of the file store: the operations that answer at once (rename, delete, adding an
// external file) throw; the ones that answer later report through the file error handler and, when
// they have a record to answer, answer none. A failed write leaves the character's files as before.
#include "engine/Json.h"
#include "host/files/IFileHandle.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class CharacterObject;
class CharacterReference;
class ContentBase;
class ExtendedJObject;
class ICreatorStage;
class QCDFileFormat;
template <class T> class IContentManager;

using CharacterReferencePtr = std::shared_ptr<CharacterReference>;
using CharacterTemplatePtr = std::shared_ptr<ExtendedJObject>;

class ICreatorService {
public:
    using ReferenceCallback = std::function<void(CharacterReferencePtr)>;
    using JsonCallback = std::function<void(const engine::Json&)>;
    using TemplateCallback = std::function<void(CharacterTemplatePtr, bool)>;
    using CloseCallback = std::function<void(bool, CharacterReferencePtr)>;
    // The id of the character whose file could not be written, and why.
    using FileErrorHandler = std::function<void(const std::string& characterId, const std::string& message)>;

    virtual ~ICreatorService() = default;

    // 1. The live creator character, or null. Valid within the frame it was asked in.
    virtual CharacterObject* ActiveCharacter() const = 0;
    // 2. The active character is applying a template; false without one.
    virtual bool IsUpdatingCharacter() const = 0;
    // 3. A close or bake runs.
    virtual bool IsBakingCharacter() const = 0;
    // 4. A listing runs.
    virtual bool IsListingCharacters() const = 0;
    // 5. The creator animation last reported by the active character; empty after a listing starts.
    virtual std::string ActivePlayingAnimation() const = 0;
    // 6. The ids of the saved character's items that the item catalogue lacks (a JSON array).
    virtual void ValidateExistingCharacter(const std::string& characterId, JsonCallback callback) = 0;
    // 7. Builds the live creator character; the callback gets a record of the template alone, or
    // none while the active character is still applying a template.
    virtual void CreateNewCharacter(CharacterTemplatePtr characterTemplate, ReferenceCallback callback) = 0;
    // 8. The registered record, or none.
    virtual CharacterReferencePtr GetCharacterReference(const std::string& characterId) const = 0;
    // 9. Copies a character file (and its thumbnail) into the library and registers it.
    virtual void AddCharacterFileExternal(IContentManager<ContentBase>* contentManager, FileHandlePtr characterFile,
                                          FileHandlePtr thumbnailFile) = 0;
    // 10.
    virtual void DestroyActiveCharacter() = 0;
    // 11. Applies an edited template; (template, false) when there is no idle active character.
    virtual void UpdateActiveCharacter(CharacterTemplatePtr characterTemplate, TemplateCallback callback) = 0;
    // 12. Renames a saved character; the callback is not called for an unknown id.
    virtual void UpdateCharacterName(const std::string& characterId, const std::string& newName, ReferenceCallback callback) = 0;
    // 13. Leaves the creator: saves the character with a new thumbnail, or bakes it. The existing
    // file (may be null) is written back by the thumbnail way.
    virtual void CloseActiveCharacter(ICreatorStage* stage, CloseCallback callback,
                                      std::shared_ptr<QCDFileFormat> existingCharacterFile) = 0;
    // 14. Copies a saved character under a new id and name.
    virtual void CopyCharacter(const std::string& characterId, const std::string& newName, ReferenceCallback callback) = 0;
    // 15. Deletes a saved character's files; the callback runs also for an unknown id.
    virtual void DeleteCharacterFile(const std::string& characterId, std::function<void()> callback) = 0;
    // 16. Queues a creator animation; the callback gets {"status": "success"} or {"status": "failure"}.
    virtual void SetCharacterAnimation(const std::string& animationId, JsonCallback callback) = 0;
    // 17. Every registered template, in registry order (a JSON array).
    virtual engine::Json GetAllCharacterTemplates() const = 0;
    // 18. A new copy of the item arrived: the open character lets go of its parts made from it.
    virtual void ItemDownloaded(const std::string& itemId) = 0;
    // 19. Loads the creator animator controller ("CCAnimatorController").
    virtual void LoadAnimator() = 0;
    // 20.
    virtual void UnloadAnimator() = 0;
    // 21. Who hears of the failed writes of the operations that answer later (saves after edits,
    // copies, closes); null for nobody (they are still logged).
    virtual void SetFileErrorHandler(FileErrorHandler handler) = 0;
};

} // namespace qv
