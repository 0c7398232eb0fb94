/*
 * Keeps the registry of saved characters and builds the one live creator character from a
 * template. A create request runs as a chain of routines: wait for the animator, wait for the item
 * catalogue, build the character, then feed it the template. In creator mode the character calls
 * back after each update, and that callback writes the edit to the store. Routines reach the
 * manager through a weak Self and fetch it again after each wait, because the component can go
 * between two frames. A missing registry is a normal state, in which lookups find nothing.
 */
#include "characters/library/CharacterObjectManager.h"

#include "characters/items/CharacterItemManager.h"
#include "characters/library/FixNeutralItems.h"
#include "characters/library/FixThumbnails.h"
#include "characters/library/FixTypes.h"
#include "characters/library/FixVoiceAttributes.h"
#include "characters/object/AnimationOperation.h"
#include "characters/object/CharacterObject.h"
#include "content/AnimatorInstance.h"
#include "engine/AnimatorController.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "host/files/IFileWrapper.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"

namespace qv {

CharacterObjectManager::CharacterObjectManager() {
    patchHandlers_.push_back(std::make_unique<FixThumbnails>());
    patchHandlers_.push_back(std::make_unique<FixVoiceAttributes>());
    patchHandlers_.push_back(std::make_unique<FixNeutralItems>());
    patchHandlers_.push_back(std::make_unique<FixTypes>());
}

// Defaulted here because destroying the unique_ptr to CharacterObject needs the complete type,
// which the class header does not include itself.
CharacterObjectManager::~CharacterObjectManager() = default;

void CharacterObjectManager::OnDestroy() {
    // Routines stop first, so none can resume and build a new character after the active one has
    // been destroyed.
    StopAllRoutines();
    DestroyActiveCharacter();
    // Whoever installed it, nobody may find the library once it is gone.
    if (CharacterCreatorService::CreatorObjectService() == static_cast<ICreatorService*>(this)) {
        CharacterCreatorService::ProvideCreatorObjectService(nullptr);
    }
}

CharacterObject* CharacterObjectManager::ActiveCharacter() const { return activeCharacter_.get(); }

bool CharacterObjectManager::IsUpdatingCharacter() const { return activeCharacter_ && activeCharacter_->IsBeingUpdated(); }

// Null both when no content database is provided and when the provided one is of another type, so
// callers must test the result.
CharacterItemManager* CharacterObjectManager::Catalogue() {
    return dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase());
}

// Throws instead of returning null, so call it where an IOException is caught, as the close
// routines do inside their try blocks.
IFileWrapper& CharacterObjectManager::Store() const {
    if (!fileWrapper_) throw IOException("the character library has no store: it was never listed");
    return *fileWrapper_;
}

// --- registry

CharacterReferencePtr* CharacterObjectManager::Find(const std::string& id) {
    if (!registry_) return nullptr;
    for (auto& [key, reference] : *registry_) {
        if (key == id) return &reference;
    }
    return nullptr;
}

void CharacterObjectManager::Register(const std::string& id, CharacterReferencePtr reference) {
    if (!registry_) return;
    // A known id gets its record replaced in place and keeps its position: with A, B, C
    // registered, registering B again still lists A, B, C. Only a new id goes to the end.
    if (CharacterReferencePtr* existing = Find(id)) *existing = std::move(reference);
    else registry_->emplace_back(id, std::move(reference));
}

void CharacterObjectManager::Unregister(const std::string& id) {
    if (!registry_) return;
    std::erase_if(*registry_, [&id](const auto& entry) { return entry.first == id; });
}

void CharacterObjectManager::ReportFileError(const std::string& characterId, const std::string& message) const {
    engine::Log::Error("Character library: the files of " + characterId + " were not written: " + message);
    if (fileErrorHandler_) fileErrorHandler_(characterId, message);
}

CharacterReferencePtr CharacterObjectManager::GetCharacterReference(const std::string& characterId) const {
    // Find is non-const because it hands out a writable slot; here the slot is only read. Copying
    // the shared pointer out keeps the record alive even if the registry changes afterwards.
    CharacterReferencePtr* found = const_cast<CharacterObjectManager*>(this)->Find(characterId);
    return found ? *found : nullptr;
}

// Gives an empty array, not null, when there is no registry. Records without a template are
// skipped, so the array can be shorter than the registry.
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

// --- the creator character

void CharacterObjectManager::ItemDownloaded(const std::string& itemId) {
    if (activeCharacter_) activeCharacter_->UnloadComponentWithID(itemId);
}

void CharacterObjectManager::DestroyActiveCharacter() {
    if (!activeCharacter_) return;
    // Moving the object out first makes the member null during the teardown, so a nested call
    // returns early and ActiveCharacter no longer hands out a dying object. The handlers go before
    // DestroyCharacter so that nothing raised by the teardown comes back here as an edit to save.
    std::unique_ptr<CharacterObject> character = std::move(activeCharacter_);
    character->UnregistersUpdateHandler();
    character->UnregisterAnimationChangedHandler();
    character->DestroyCharacter();
}

void CharacterObjectManager::SetActiveCharacterAside() {
    if (activeCharacter_ && activeCharacter_->SavedDefinition()) {
        const std::string id = activeCharacter_->SavedDefinition()->Text("id");
        // The definition is copied because the character that owns it is destroyed just below. A
        // character the registry does not hold is not kept for a bake.
        if (GetCharacterReference(id)) templateToBake_ = std::make_shared<ExtendedJObject>(*activeCharacter_->SavedDefinition());
    }
    DestroyActiveCharacter();
}

void CharacterObjectManager::UpdateCompleteHandler(const ExtendedJObject& characterTemplate) {
    if (suppressEditSaves_) return;
    // The first completed update after a build is the load itself, not an edit. For an id that was
    // not registered at build time the first call returns here and the second one saves; for a
    // registered id the first call saves too.
    if (firstLoadPending_) {
        firstLoadPending_ = false;
        if (!firstLoadSaves_) return;
    }
    auto copy = std::make_shared<ExtendedJObject>(characterTemplate);
    // SaveCharacterToDisk throws on failure. The exception is turned into a report here so that it
    // does not travel back into the character that raised the update.
    try {
        SaveCharacterToDisk(copy, QCDFileOptions::CreateNewFile, nullptr);
    } catch (const std::exception& e) {
        ReportFileError(copy->Text("id"), e.what());
    }
}

void CharacterObjectManager::CreateNewCharacter(CharacterTemplatePtr characterTemplate, ReferenceCallback callback) {
    // A request during an update is refused with null and leaves the open character alone. A null
    // template also answers null, but only after the open character has been destroyed.
    if (activeCharacter_ && activeCharacter_->IsBeingUpdated()) {
        if (callback) callback(nullptr);
        return;
    }
    // The open character's saved files stay: they hold its last saved edit.
    DestroyActiveCharacter();
    if (!characterTemplate) {
        if (callback) callback(nullptr);
        return;
    }
    StartRoutine(CreateRoutine(Self(this), std::move(characterTemplate), std::move(callback)));
}

engine::Routine CharacterObjectManager::CreateRoutine(Self self, CharacterTemplatePtr characterTemplate, ReferenceCallback callback) {
    // This local lives in the routine's frame, so its address stays valid while WaitForAnimator is
    // suspended.
    bool loaded = false;
    co_await WaitForAnimator(self, &loaded);
    CharacterObjectManager* m = self.Get();
    if (!m) co_return;
    if (!loaded) {
        engine::Log::Error("The creator character cannot be built: Unable to load animator " + AnimatorContentId);
        if (callback) callback(nullptr);
        co_return;
    }
    co_await InitializeNewCharacter(self, characterTemplate, UpdateCharacterMode::CreatorMode);
    m = self.Get();
    if (!m) co_return;
    // InitializeNewCharacter returns no result; an empty activeCharacter_ is how its failure
    // shows, for instance when there is no catalogue.
    if (!m->activeCharacter_) {
        if (callback) callback(nullptr);
        co_return;
    }
    // This record carries only the template and is not put in the registry. A character gets its
    // registered record and files through a save.
    auto reference = std::make_shared<CharacterReference>();
    reference->JSONTemplate = characterTemplate;
    if (callback) callback(reference);
}

// Ends in the same way whether the catalogue is ready, absent or still loading after the time
// limit, so the caller must look the catalogue up again. It is also looked up anew each frame, so
// no pointer is held across a wait.
engine::Routine CharacterObjectManager::WaitForCatalogue() {
    const double until = engine::Time::RealtimeSinceStartup() + CatalogueWaitSeconds;
    for (;;) {
        CharacterItemManager* catalogue = Catalogue();
        if (!catalogue || !catalogue->IsLoadingContent()) co_return;
        if (engine::Time::RealtimeSinceStartup() > until) {
            engine::Log::Warning("Character library: the creator item catalogue is still loading; going on");
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine CharacterObjectManager::InitializeNewCharacter(Self self, CharacterTemplatePtr characterTemplate, UpdateCharacterMode mode) {
    co_await WaitForCatalogue();
    CharacterObjectManager* m = self.Get();
    if (!m) co_return;
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        engine::Log::Error("The creator character cannot be built: there is no creator item catalogue");
        co_return;
    }
    // Another character may have been made while this routine waited for the catalogue, so the
    // slot is emptied again here.
    m->DestroyActiveCharacter();
    // A template whose gender is "female" gives "skeleton.female.avatar.default".
    const std::string avatarID = "skeleton." + characterTemplate->Text("gender") + ".avatar.default";
    m->activeCharacter_ = std::make_unique<CharacterObject>(*catalogue, avatarID, mode, false);
    CharacterObject& character = *m->activeCharacter_;
    character.InitializeAnimations(m->animator_);
    // Only creator mode hooks the handlers, so building a character for a bake does not save it as
    // an edit. The first-load flags and handlers must be in place before UpdateCharacterTemplate,
    // which may report completion through them.
    if (mode == UpdateCharacterMode::CreatorMode) {
        m->firstLoadPending_ = true;
        m->firstLoadSaves_ = m->GetCharacterReference(characterTemplate->Text("id")) != nullptr;
        character.RegisterUpdateHandler([self](const ExtendedJObject& t) {
            if (CharacterObjectManager* owner = self.Get()) owner->UpdateCompleteHandler(t);
        });
        character.RegisterAnimationChangedHandler([self](const std::string& id) {
            if (CharacterObjectManager* owner = self.Get()) owner->AnimationChangedHandler(id);
        });
    }
    character.UpdateCharacterTemplate(*characterTemplate, false);
}

void CharacterObjectManager::UpdateActiveCharacter(CharacterTemplatePtr characterTemplate, TemplateCallback callback) {
    if (!activeCharacter_ || activeCharacter_->IsBeingUpdated() || !characterTemplate) {
        if (callback) callback(std::move(characterTemplate), false);
        return;
    }
    activeCharacter_->UpdateCharacterTemplate(*characterTemplate, false);
    // True means the template was handed to the character, not that it has been saved; the save
    // follows through UpdateCompleteHandler.
    if (callback) callback(std::move(characterTemplate), true);
}

void CharacterObjectManager::SetCharacterAnimation(const std::string& animationId, JsonCallback callback) {
    engine::Json answer = {{"status", "failure"}};
    if (activeCharacter_) {
        activeCharacter_->AddCharacterAnimation(
            std::make_shared<AnimationOperation>(animationId, "", AnimationOperation::DefaultCategory, false, false));
        // Success only says that a live character was given the request, not that the animation
        // was found or played.
        answer["status"] = "success";
    }
    if (callback) callback(answer);
}

// --- the animator controller

void CharacterObjectManager::LoadAnimator() {
    if (animatorLoaded_) return;
    IContentManager<ContentBase>* database = ContentServiceProvider::ContentDatabase();
    if (!database) {
        // Marking the failure lets WaitForAnimator end at once instead of polling until its time
        // limit.
        animatorLoadFailed_ = true;
        engine::Log::Warning("Unable to load animator");
        return;
    }
    // Both flags are set before the request because the callback may run inside
    // InstantiateContent; set afterwards, they would overwrite its answer.
    animatorLoading_ = true;
    animatorLoadFailed_ = false;
    Self self(this);
    database->InstantiateContent(nullptr, AnimatorContentId, [self](ContentInstance* instance) {
        CharacterObjectManager* m = self.Get();
        if (!m) return;
        m->animatorLoading_ = false;
        // The cast gives null for a null instance as well as for one of another type, so both end
        // in the failure branch.
        auto* animator = dynamic_cast<AnimatorInstance*>(instance);
        if (animator && animator->AnimatorController) {
            m->animator_ = animator->AnimatorController;
            m->animatorLoaded_ = true;
            engine::Log::Warning("Loaded: " + AnimatorContentId);
        } else {
            m->animatorLoaded_ = false;
            m->animatorLoadFailed_ = true;
            engine::Log::Warning("Unable to load animator");
        }
    });
}

void CharacterObjectManager::UnloadAnimator() {
    if (animatorLoaded_) {
        if (IContentManager<ContentBase>* database = ContentServiceProvider::ContentDatabase()) {
            database->UnloadContentInstance(AnimatorContentId);
        }
    }
    animatorLoaded_ = false;
    animator_.reset();
}

// Polls once per frame until the controller is loaded, the load has failed or the time is up. The
// caller's flag must outlive the wait and turns true only on success.
engine::Routine CharacterObjectManager::WaitForAnimator(Self self, bool* loaded) {
    *loaded = false;
    // An earlier failure does not block a new attempt: when nothing is loaded or loading, each
    // wait starts the load again.
    if (CharacterObjectManager* m = self.Get(); m && !m->animatorLoaded_ && !m->animatorLoading_) m->LoadAnimator();
    const double until = engine::Time::RealtimeSinceStartup() + AnimatorWaitSeconds;
    for (;;) {
        CharacterObjectManager* m = self.Get();
        if (!m) co_return;
        if (m->animatorLoaded_) {
            *loaded = true;
            co_return;
        }
        if (!m->animatorLoading_ && m->animatorLoadFailed_) co_return;
        // Only this wait gives up. The load itself goes on, and if its callback arrives later, the
        // next wait succeeds immediately.
        if (engine::Time::RealtimeSinceStartup() > until) {
            engine::Log::Error("Unable to load animator: " + AnimatorContentId + " did not load within " +
                               std::to_string(static_cast<int>(AnimatorWaitSeconds)) + " seconds");
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

} // namespace qv
