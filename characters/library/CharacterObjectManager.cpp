#include "characters/library/CharacterObjectManager.h"

#include "characters/object/CharacterObject.h"
#include "engine/AnimatorController.h"
#include "engine/Log.h"
#include "host/files/IFileWrapper.h"

namespace qv {

CharacterObjectManager::CharacterObjectManager() = default;

CharacterObjectManager::~CharacterObjectManager() = default;

void CharacterObjectManager::OnDestroy() { DestroyActiveCharacter(); }

CharacterObject* CharacterObjectManager::ActiveCharacter() const { return activeCharacter_.get(); }

bool CharacterObjectManager::IsUpdatingCharacter() const { return activeCharacter_ && activeCharacter_->IsBeingUpdated(); }

CharacterReferencePtr* CharacterObjectManager::Find(const std::string& id) {
    if (!registry_) return nullptr;
    for (auto& [key, reference] : *registry_) {
        if (key == id) return &reference;
    }
    return nullptr;
}

void CharacterObjectManager::Register(const std::string& id, CharacterReferencePtr reference) {
    if (!registry_) return;
    if (CharacterReferencePtr* existing = Find(id)) *existing = std::move(reference);
    else registry_->emplace_back(id, std::move(reference));
}

void CharacterObjectManager::ReportFileError(const std::string& characterId, const std::string& message) const {
    engine::Log::Error("Character library: " + characterId + ": " + message);
    if (fileErrorHandler_) fileErrorHandler_(characterId, message);
}

CharacterReferencePtr CharacterObjectManager::GetCharacterReference(const std::string& characterId) const {
    return const_cast<CharacterObjectManager*>(this)->Find(characterId) ? *const_cast<CharacterObjectManager*>(this)->Find(characterId)
                                                                          : nullptr;
}

engine::Json CharacterObjectManager::GetAllCharacterTemplates() const {
    engine::Json out = engine::Json::array();
    if (!registry_) return out;
    for (const auto& [id, reference] : *registry_) {
        if (reference && reference->JSONTemplate) out.push_back(reference->JSONTemplate->Data());
    }
    return out;
}

FileHandlePtr CharacterObjectManager::GetCharacterThumbnail(const std::string& characterId) {
    CharacterReferencePtr reference = GetCharacterReference(characterId);
    return reference ? reference->ThumbnailFile : nullptr;
}

void CharacterObjectManager::ItemDownloaded(const std::string& itemId) {
    if (activeCharacter_) activeCharacter_->UnloadComponentWithID(itemId);
}

void CharacterObjectManager::DestroyActiveCharacter() {
    if (!activeCharacter_) return;
    activeCharacter_->UnregistersUpdateHandler();
    activeCharacter_->UnregisterAnimationChangedHandler();
    activeCharacter_->DestroyCharacter();
    activeCharacter_.reset();
}

void CharacterObjectManager::ValidateExistingCharacter(const std::string&, JsonCallback callback) {
    if (callback) callback(engine::Json::array());
}

void CharacterObjectManager::CreateNewCharacter(CharacterTemplatePtr, ReferenceCallback callback) {
    if (callback) callback(nullptr);
}

void CharacterObjectManager::AddCharacterFileExternal(IContentManager<ContentBase>*, FileHandlePtr, FileHandlePtr) {}

void CharacterObjectManager::UpdateActiveCharacter(CharacterTemplatePtr characterTemplate, TemplateCallback callback) {
    if (callback) callback(std::move(characterTemplate), false);
}

void CharacterObjectManager::UpdateCharacterName(const std::string&, const std::string&, ReferenceCallback) {}

void CharacterObjectManager::CloseActiveCharacter(ICreatorStage*, CloseCallback callback, std::shared_ptr<QCDFileFormat>) {
    if (callback) callback(false, nullptr);
}

void CharacterObjectManager::CopyCharacter(const std::string&, const std::string&, ReferenceCallback callback) {
    if (callback) callback(nullptr);
}

void CharacterObjectManager::DeleteCharacterFile(const std::string& characterId, std::function<void()> callback) {
    engine::Log::Info("There is no such character with id: " + characterId);
    if (callback) callback();
}

void CharacterObjectManager::SetCharacterAnimation(const std::string&, JsonCallback callback) {
    if (callback) callback(engine::Json{{"status", "failure"}});
}

void CharacterObjectManager::LoadAnimator() {}

void CharacterObjectManager::UnloadAnimator() { animatorLoaded_ = false; }

void CharacterObjectManager::ListCharacters(std::shared_ptr<IFileWrapper> fileWrapper, IContentManager<ContentBase>*,
                                            ICreatorStage*, JsonCallback callback) {
    fileWrapper_ = std::move(fileWrapper);
    activePlayingAnimation_.clear();
    registry_ = std::make_unique<Registry>();
    if (callback) callback(engine::Json::array());
}

void CharacterObjectManager::SaveDovinaCharacterToDisk(const std::string&, const engine::Json&, const std::string&,
                                                       JsonCallback callback) {
    if (callback) callback(engine::Json());
}

} // namespace qv
