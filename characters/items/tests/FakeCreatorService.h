/*
 * Answers as a creator in which nothing is open, busy or listed, and acts on a single event.
 * ItemDownloaded locks the weak character and asks it to unload the component with the downloaded
 * id. The other overrides return empty answers or do nothing, and callbacks handed to them are
 * dropped without being called, so code that waits for one would never go on.
 */
#pragma once
// A character library service that only follows the character open in the creator, for the
// installs of downloaded items (the real one sits above the item catalogue).
#include "characters/items/ICreatorCharacter.h"
#include "host/startup/ICreatorService.h"

#include <memory>

namespace qv::test {

class FakeCreatorService : public ICreatorService {
public:
    // Set by the test, which has to keep the character alive itself: the fake does not own it.
    std::weak_ptr<ICreatorCharacter> character;

    CharacterObject* ActiveCharacter() const override { return nullptr; }
    bool IsUpdatingCharacter() const override { return false; }
    bool IsBakingCharacter() const override { return false; }
    bool IsListingCharacters() const override { return false; }
    std::string ActivePlayingAnimation() const override { return {}; }
    void ValidateExistingCharacter(const std::string&, JsonCallback) override {}
    void CreateNewCharacter(CharacterTemplatePtr, ReferenceCallback) override {}
    CharacterReferencePtr GetCharacterReference(const std::string&) const override { return nullptr; }
    void AddCharacterFileExternal(IContentManager<ContentBase>*, FileHandlePtr, FileHandlePtr) override {}
    void DestroyActiveCharacter() override {}
    void UpdateActiveCharacter(CharacterTemplatePtr, TemplateCallback) override {}
    void UpdateCharacterName(const std::string&, const std::string&, ReferenceCallback) override {}
    void CloseActiveCharacter(ICreatorStage*, CloseCallback, std::shared_ptr<QCDFileFormat>) override {}
    void CopyCharacter(const std::string&, const std::string&, ReferenceCallback) override {}
    void DeleteCharacterFile(const std::string&, std::function<void()>) override {}
    void SetCharacterAnimation(const std::string&, JsonCallback) override {}
    engine::Json GetAllCharacterTemplates() const override { return engine::Json::array(); }
    void ItemDownloaded(const std::string& itemId) override {
        // With no character set, or after it has been destroyed, the lock gives null and the event
        // has no effect.
        if (std::shared_ptr<ICreatorCharacter> open = character.lock()) open->UnloadComponent(itemId);
    }
    void LoadAnimator() override {}
    void UnloadAnimator() override {}
    void SetFileErrorHandler(FileErrorHandler) override {}
};

} // namespace qv::test
