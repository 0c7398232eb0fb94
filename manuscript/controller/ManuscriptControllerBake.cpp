// Before a manuscript plays: the character the creator left pending (edited, not yet baked) is
// baked on the creator's stage, so that it can act in the film.
#include "manuscript/controller/ManuscriptController.h"

#include "characters/data/CharacterReference.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/data/QCDSaveSettings.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/library/CharacterObjectManager.h"
#include "characters/object/CharacterObject.h"
#include "content/ContentManager.h"
#include "content/VoiceContent.h"
#include "content/VoiceEffect.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ICreatorStage.h"
#include "manuscript/Manuscript.h"

#include <exception>

namespace qv {

namespace {

// The template the next close bakes, as the library holds it.
CharacterTemplatePtr PendingTemplate(ICreatorService* service) {
    // A null service also ends here, since dynamic_cast of a null pointer gives null; the caller
    // then takes the null result as nothing to bake.
    auto* library = dynamic_cast<CharacterObjectManager*>(service);
    if (!library) return nullptr;
    // An open character with a saved definition comes first. Its definition is copied, so the
    // result shares nothing with the character that is about to be closed.
    if (CharacterObject* open = library->ActiveCharacter(); open && open->SavedDefinition()) {
        return std::make_shared<ExtendedJObject>(*open->SavedDefinition());
    }
    return library->TemplateToBake();
}

// Checks the file itself, not just the reported success: a null reference, a missing file, an
// unreadable header or a save setting other than ContainsBakedData all count as not baked.
bool IsBaked(const CharacterReferencePtr& reference) {
    if (!reference || !reference->CharacterFile || !reference->CharacterFile->Exists()) return false;
    try {
        QCDFileFormat file(reference->CharacterFile);
        const std::optional<QCDFileFormat::FileHeader> header = file.GetFileHeader();
        return file.IsValid() && header && header->GetSaveSetting() == QCDSaveSettings::ContainsBakedData;
    } catch (const std::exception&) {
        // A file that can't be read gives the same answer as an unbaked one, so the exception
        // doesn't end the routine before it settles the page's promise.
        return false;
    }
}

// The baked character replaces its actor record, with the voice effect of its voice.
void RegisterActor(const CharacterReferencePtr& reference, IFileWrapper* store) {
    ContentManager* content = ContentManager::Instance();
    if (!content || !reference || !reference->JSONTemplate) return;
    const std::optional<engine::Json> voice = reference->JSONTemplate->GetVoiceToken();
    // Without a voice object nothing is registered, and the actor record stays as it was.
    if (!voice || !voice->is_object()) return;
    std::optional<std::string> variation;
    if (const auto it = voice->find("variation"); it != voice->end() && it->is_string()) variation = it->get<std::string>();
    std::string voiceId;
    if (const auto it = voice->find("id"); it != voice->end() && it->is_string()) voiceId = it->get<std::string>();
    std::optional<VoiceEffect> effect;
    // The cast covers an id that yields other content than a voice; the effect then stays unset
    // and the neutral one below is used.
    if (auto* record = dynamic_cast<VoiceContent*>(content->GetContentData(voiceId))) {
        if (std::shared_ptr<const VoiceEffect> found = record->GetVoiceEffects(variation)) effect = *found;
    }
    if (!effect) effect = VoiceEffect(0, 0, 0, 0, std::nullopt, 0);
    content->InitializeNewCustomCharacter(reference->JSONTemplate->Text("id"), reference, effect, store);
}

} // namespace

// Runs over many frames, so its arguments are taken by value and the manuscript as a Ref. Its
// paths all lead to OnValidated, which settles the promise; a failed bake only adds a warning.
engine::Routine ManuscriptController::BakePendingCharacter(JSPromise promise, bool isValid, engine::Ref<Manuscript> manuscript,
                                                           engine::Json missingContent) {
    // Held as a Ref and asked again with Get() after each wait, because the service may go away
    // between frames.
    engine::Ref<ICreatorService> service(CharacterCreatorService::CreatorObjectService());
    if (!service.Get()) engine::Log::Error("ManuscriptController: no character library: a pending character is not baked");
    // A close the creator started is waited for: two bakes at once would share one character.
    const double busySince = engine::Time::RealtimeSinceStartup();
    // A listing does not touch the open character: it is not waited for (it may run long after a
    // film, and the page's open would wait behind it).
    while (service.Get() && (service.Get()->IsBakingCharacter() || service.Get()->IsUpdatingCharacter())) {
        // The wait is bounded so that a service that stays busy can't keep the page's promise open
        // forever.
        if (engine::Time::RealtimeSinceStartup() - busySince > CHARACTER_BUSY_WAIT_SECONDS) break;
        co_await engine::NextFrame{};
    }
    const CharacterTemplatePtr pending = PendingTemplate(service.Get());
    if (service.Get() && pending && pending->IsQuorvaneCharacter()) {
        const std::string name = pending->Text("name").empty() ? pending->Text("id") : pending->Text("name");
        ICreatorStage* stage = CharacterCreatorService::CreatorStage();
        if (!stage) engine::Log::Error("ManuscriptController: no creator stage: " + name + " is baked without its backdrop");
        // Remembered so that a stage which was already showing is left showing afterwards.
        const bool stageWasShown = stage && stage->IsShown();
        if (stage && !stageWasShown) stage->Show();
        RaisePageEvent("CharacterBakeProgress", engine::Json::array({name, "baking"}));
        // Both results live on the heap, shared with the callback: after a timeout the routine
        // goes on and finishes, and a late callback must still have somewhere valid to write.
        auto done = std::make_shared<bool>(false);
        auto saved = std::make_shared<CharacterReferencePtr>();
        service.Get()->CloseActiveCharacter(stage, [done, saved](bool success, CharacterReferencePtr reference) {
            if (success) *saved = std::move(reference);
            *done = true;
        }, nullptr);
        const double since = engine::Time::RealtimeSinceStartup();
        // Ends on the callback, on loss of the service or on the timeout. In the last two cases
        // done is still false, so the bake counts as failed.
        while (!*done && service.Get() && engine::Time::RealtimeSinceStartup() - since < CHARACTER_BAKE_WAIT_SECONDS) {
            co_await engine::NextFrame{};
        }
        auto* library = dynamic_cast<CharacterObjectManager*>(service.Get());
        const bool baked = *done && IsBaked(*saved);
        if (baked) RegisterActor(*saved, library ? library->FileWrapper() : nullptr);
        // The stage is fetched again rather than reused, since the pointer taken before the wait
        // may no longer be valid.
        if (stage = CharacterCreatorService::CreatorStage(); stage && !stageWasShown) stage->Hide();
        if (ICreatorService* s = service.Get()) s->UnloadAnimator();
        GraphicsMemoryPool::DrainGraphicsPool(false);
        RaisePageEvent("CharacterBakeProgress", engine::Json::array({name, baked ? "baked" : "failed"}));
        if (!baked) {
            const std::string message = "The character " + name + " could not be baked, so it cannot act in this film.";
            engine::Log::Error("ManuscriptController: " + message);
            RaisePageEvent("ManuscriptLoadWarning", engine::Json::array({message}));
        }
    }
    // Reached with or without a bake. A manuscript that has gone meanwhile arrives as null, which
    // OnValidated answers with a failure.
    OnValidated(promise, isValid, manuscript.Get(), missingContent);
}

} // namespace qv
