// Leaving the creator: the thumbnail way (the live character photographed, its template saved
// with the picture) and the bake way (rebuilt in bake mode, photographed, baked and saved).
#include "characters/library/CharacterObjectManager.h"

#include "animation/actors/FacialAnimation.h"
#include "characters/baking/BakeCharacter.h"
#include "characters/baking/CharacterObjectBakeable.h"
#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/library/ICharacterThumbnailCapture.h"
#include "characters/library/LibraryFiles.h"
#include "characters/object/CharacterObject.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"
#include "host/helpers/MathHelp.h"
#include "host/startup/ICreatorStage.h"

#include <cstdio>
#include <sstream>

namespace qv {

namespace {

double TimeValue() { return engine::Time::TimeSinceStart(); }

// Uses the stream's default six significant digits, so 12.3456789 becomes "12.3457".
std::string TimeText(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

// A missing key or a value that is not a number counts as 0, so a background colour without "a" is
// set with alpha 0.
float Number(const engine::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

} // namespace

// Success is judged by the registry, not by whether this close wrote anything. After a failed
// write, a character that was registered before is still reported as true with its earlier record;
// a new one gives false and null.
void CharacterObjectManager::Report(const CharacterTemplatePtr& characterTemplate, const CloseCallback& callback) {
    CharacterReferencePtr reference = characterTemplate ? GetCharacterReference(characterTemplate->Text("id")) : nullptr;
    if (callback) callback(reference != nullptr, reference);
}

void CharacterObjectManager::CloseActiveCharacter(ICreatorStage* stage, CloseCallback callback,
                                                  std::shared_ptr<QCDFileFormat> existingCharacterFile) {
    if (activeCharacter_ && activeCharacter_->SavedDefinition()) {
        // A copy is taken because the routines below destroy the live character while they still
        // need its template. With no live character, a template kept earlier, such as by
        // SetActiveCharacterAside, is closed instead.
        templateToBake_ = std::make_shared<ExtendedJObject>(*activeCharacter_->SavedDefinition());
    }
    if (!templateToBake_) {
        if (callback) callback(false, nullptr);
        return;
    }
    const engine::Json& data = templateToBake_->Data();
    if (stage && data.contains("backgroundColor") && data["backgroundColor"].is_object()) {
        const engine::Json& c = data["backgroundColor"];
        stage->SetBackgroundColor(Number(c, "r"), Number(c, "g"), Number(c, "b"), Number(c, "a"));
    }
    if (isCharacterBakingDisabled_) {
        StartRoutine(CloseAndGenerateThumbnail(Self(this), templateToBake_, std::move(callback), std::move(existingCharacterFile)));
    } else {
        StartRoutine(BakeCharacterForManuscript(Self(this), templateToBake_, std::move(callback)));
    }
}

bool CharacterObjectManager::WriteThumbnail(const CharacterTemplatePtr& characterTemplate, const FileHandlePtr& thumbnail,
                                            const std::string& capture) {
    bool written = false;
    try {
        if (!thumbnail) throw IOException("the store gave no thumbnail file");
        NormalFileHandle source(capture);
        LibraryFiles::Copy(source, *thumbnail);
        // The time in the query changes the address with each picture, so a page does not show a
        // cached older one: thumbnail "a.png" at 12.5 seconds gives "/characterThumb/a.png?12.5".
        // This edits the template itself, so it must happen before the template is turned into
        // file bytes.
        characterTemplate->Data()["icon"] = "/characterThumb/" + thumbnail->Name() + "?" + TimeText(TimeValue());
        written = true;
    } catch (const std::exception& e) {
        // The failure is reported but not rethrown, so the caller can still save the character,
        // keeping its earlier thumbnail.
        ReportFileError(characterTemplate->Text("id"), std::string("thumbnail: ") + e.what());
    }
    std::remove(capture.c_str());
    return written;
}

// Poses the live avatar and asks the installed capture for a picture. The answer goes through
// shared pointers because the capture may call finish after this routine has ended, so callers
// must go on polling the done flag. Every exit either calls finish or passes it to the capture; an
// empty path means there is no picture.
engine::Routine CharacterObjectManager::CreateCharacterThumbnail(Self self, std::shared_ptr<std::string> result,
                                                                std::shared_ptr<bool> done) {
    auto finish = [result, done](const std::string& path) {
        *result = path;
        *done = true;
    };
    ICharacterThumbnailCapture* capture = ICharacterThumbnailCapture::Current();
    CharacterObjectManager* m = self.Get();
    CharacterObject* character = m ? m->activeCharacter_.get() : nullptr;
    if (!capture || !character) {
        if (!capture) engine::Log::Error("Character library: no thumbnail capture is installed");
        finish("");
        co_return;
    }
    engine::Object* avatar = character->AvatarObject();
    // Without an avatar there is nothing to pose, so the picture is taken of whatever the stage
    // shows.
    if (!avatar) {
        capture->CaptureThumbnail(ThumbnailWidth, ThumbnailHeight, finish);
        co_return;
    }
    // Held weakly because the avatar can be destroyed during the frames spent waiting for the
    // pose; the loop below fetches it anew each time.
    engine::Ref<engine::Animator> animator = avatar->GetComponent<engine::Animator>();
    FacialAnimation* face = avatar->GetComponent<FacialAnimation>();
    if (!face) face = avatar->AddComponent<FacialAnimation>();
    FacialAnimationClipPtr clip = face->ConstructFacialAnimationClip("Creator", "thumbnail_1", "StandingNormal", InteractionAnimationType::Null);
    if (engine::Animator* a = animator.Get()) {
        a->SetEnabled(true);
        a->Play("thumbnail_pose", 0, 0.3f);
    }
    face->StopFacialAnimation();
    face->PreviewFacialAnimation(clip, MathHelp::ConvertTimeToMS(0.5f));
    float waited = 0.0f;
    for (;;) {
        engine::Animator* a = animator.Get();
        // The state is tested before the time, so a pose reached in the last frame still counts.
        // The limit must be exceeded: with frames of 0.5 seconds the sum reaches 2.0 after four
        // and the loop goes on, and the fifth, at 2.5, gives up. A vanished animator ends the wait
        // at once.
        if (a && a->GetCurrentAnimatorStateInfo(0).IsName("thumbnail_pose")) break;
        waited += engine::Time::DeltaTime();
        if (!a || waited > ThumbnailPoseSeconds) {
            engine::Log::Warning("Character library: the thumbnail pose was not reached; no new thumbnail");
            finish("");
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // With the animator disabled, the reached pose does not play on while the picture is taken.
    if (engine::Animator* a = animator.Get()) a->SetEnabled(false);
    // Fetched again because the installed capture may have changed or gone during the frames
    // waited above.
    capture = ICharacterThumbnailCapture::Current();
    if (!capture) {
        finish("");
        co_return;
    }
    capture->PlaceCameras({0.0f, 1.55f, 0.7f}, engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
    capture->CaptureThumbnail(ThumbnailWidth, ThumbnailHeight, finish);
}

engine::Routine CharacterObjectManager::CloseAndGenerateThumbnail(Self self, CharacterTemplatePtr characterTemplate, CloseCallback callback,
                                                                 std::shared_ptr<QCDFileFormat> existingCharacterFile) {
    CharacterObjectManager* m = self.Get();
    if (!m) co_return;
    // A template that fails this test is neither photographed nor written; the close only reports
    // what the registry holds for its id.
    if (!characterTemplate->IsQuorvaneCharacter()) {
        m->Report(characterTemplate, callback);
        co_return;
    }
    m->isBakingCharacter_ = true;
    // Cleared at the start so that only a deletion made during this close stops the write at the
    // end.
    m->discardedId_.clear();
    bool loaded = false;
    co_await WaitForAnimator(self, &loaded);
    m = self.Get();
    if (!m) co_return;
    // The loaded flag is deliberately not tested here: the close can go on without the controller,
    // but not without a live character.
    if (!m->activeCharacter_) {
        m->isBakingCharacter_ = false;
        m->Report(characterTemplate, callback);
        co_return;
    }
    // One deadline covers both the pending update and the capture: if the update takes 100 of the
    // 120 seconds, 20 remain for the picture.
    const double until = engine::Time::RealtimeSinceStartup() + BakeWaitSeconds;
    while (self.Get() && self.Get()->IsUpdatingCharacter() && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    m = self.Get();
    if (!m) co_return;
    if (CharacterObject* character = m->activeCharacter_.get()) {
        if (engine::Object* avatar = character->AvatarObject()) {
            // The camera is placed at a fixed spot, so any turn given to the avatar in the creator
            // is undone before the picture.
            avatar->GetTransform().SetRotation(engine::Quaternion::Identity());
            if (auto* animator = avatar->GetComponent<engine::Animator>()) animator->SetEnabled(true);
        }
    }
    // Gives the new rotation and the enabled animator a frame to take effect before posing starts.
    co_await engine::NextFrame{};
    auto capture = std::make_shared<std::string>();
    auto captured = std::make_shared<bool>(false);
    co_await CreateCharacterThumbnail(self, capture, captured);
    while (!*captured && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    m = self.Get();
    if (!m) co_return;
    // The character was deleted while it was being closed. Writing now would bring it back, so
    // only the temporary capture file is removed.
    if (m->discardedId_ == characterTemplate->Text("id")) {
        if (!capture->empty()) std::remove(capture->c_str());
    } else try {
        IFileWrapper& store = m->Store();
        FileHandlePtr characterFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterFilePath(*characterTemplate));
        FileHandlePtr thumbnailFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*characterTemplate));
        if (!characterFile) throw IOException("the store gave no character file");
        // Taken before Register replaces the record, since the old paths are needed for the
        // clean-up below.
        const CharacterReferencePtr old = m->GetCharacterReference(characterTemplate->Text("id"));
        // Runs before the bytes are built so that the saved template carries the new "icon" value.
        const bool pictured = !capture->empty() && m->WriteThumbnail(characterTemplate, thumbnailFile, *capture);
        std::vector<std::uint8_t> bytes;
        if (existingCharacterFile && existingCharacterFile->GetFileHeader()) {
            bytes = LibraryFiles::HeldWithTemplate(*existingCharacterFile, *characterTemplate,
                                                   existingCharacterFile->GetFileHeader()->GetSaveSetting());
        } else {
            // The registered file comes first, so its other contents survive a rename; next comes
            // a file already at the target path. With neither, a template-only file is made.
            const FileHandlePtr source = old && old->CharacterFile && old->CharacterFile->Exists() ? old->CharacterFile
                                         : characterFile->Exists()                              ? characterFile
                                                                                                : nullptr;
            bytes = source ? LibraryFiles::WithTemplate(source, *characterTemplate)
                           : LibraryFiles::TemplateOnlyBytes(*characterTemplate, QCDSaveSettings::IntermediateSave);
        }
        // The bytes are complete before writing begins, because the source and the target can be
        // the same file.
        LibraryFiles::WriteAll(*characterFile, bytes);
        // After a rename from "Ann" to "Bea" the paths differ and Ann's file goes, but only once
        // Bea's is written. Without the path test, an unrenamed character would lose the file just
        // saved.
        if (old && old->CharacterFile && !LibraryFiles::SamePath(old->CharacterFile, characterFile)) old->CharacterFile->Delete();
        if (pictured && old && old->ThumbnailFile && !LibraryFiles::SamePath(old->ThumbnailFile, thumbnailFile)) old->ThumbnailFile->Delete();
        auto record = std::make_shared<CharacterReference>();
        record->JSONTemplate = characterTemplate;
        record->CharacterFile = characterFile;
        // Without a new picture the record keeps pointing at the old thumbnail, which was not
        // deleted above for the same reason.
        record->ThumbnailFile = pictured ? thumbnailFile : (old ? old->ThumbnailFile : nullptr);
        m->Register(characterTemplate->Text("id"), record);
    } catch (const std::exception& e) {
        m->ReportFileError(characterTemplate->Text("id"), e.what());
    }
    m->DestroyActiveCharacter();
    // Cleared before the report, so a callback that asks IsBakingCharacter already sees the close
    // as finished.
    m->isBakingCharacter_ = false;
    m->Report(characterTemplate, callback);
}

// Replaces the creator character with one rebuilt in bake mode from the template, photographs it,
// bakes it and writes the result. Each early exit must clear the baking flag and report, or the
// page would wait for a close that never ends; only the loss of the manager itself ends it
// silently.
engine::Routine CharacterObjectManager::BakeCharacterForManuscript(Self self, CharacterTemplatePtr characterTemplate, CloseCallback callback) {
    CharacterObjectManager* m = self.Get();
    if (!m) co_return;
    m->isBakingCharacter_ = true;
    m->discardedId_.clear();
    co_await engine::Frames(3);
    m = self.Get();
    if (!m) co_return;
    // The registered file stays until the baked one has been written in its place.
    m->DestroyActiveCharacter();
    bool loaded = false;
    co_await WaitForAnimator(self, &loaded);
    m = self.Get();
    if (!m) co_return;
    if (!loaded) {
        engine::Log::Error("The character cannot be baked: Unable to load animator " + AnimatorContentId);
        m->isBakingCharacter_ = false;
        m->Report(characterTemplate, callback);
        co_return;
    }
    // Bake mode hooks no update handler, so this rebuild does not write the template over the
    // registered file.
    co_await InitializeNewCharacter(self, characterTemplate, UpdateCharacterMode::BakeMode);
    m = self.Get();
    if (!m) co_return;
    if (!m->activeCharacter_) {
        m->isBakingCharacter_ = false;
        m->Report(characterTemplate, callback);
        co_return;
    }
    const double until = engine::Time::RealtimeSinceStartup() + BakeWaitSeconds;
    while (self.Get() && self.Get()->IsUpdatingCharacter() && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    auto capture = std::make_shared<std::string>();
    auto captured = std::make_shared<bool>(false);
    co_await CreateCharacterThumbnail(self, capture, captured);
    while (!*captured && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    m = self.Get();
    if (!m) co_return;
    CharacterObject* character = m->activeCharacter_.get();
    engine::Object* avatar = character ? character->AvatarObject() : nullptr;
    if (!avatar) {
        // Nothing to bake: the old file and the pending template stay.
        if (!capture->empty()) std::remove(capture->c_str());
        m->isBakingCharacter_ = false;
        m->Report(characterTemplate, callback);
        co_return;
    }
    // Shared with the bake's callback, so the result has a valid place to go whenever that
    // callback runs.
    auto delivered = std::make_shared<std::shared_ptr<QCDFileFormat>>();
    auto finishedBake = std::make_shared<bool>(false);
    CharacterObjectBakeable* bakeable = CharacterObjectBakeable::Attach(*character);
    // If nothing could be attached, the bake is skipped, the delivered file stays empty and the
    // registered file remains untouched.
    if (bakeable) {
        BakeCharacter bake(*bakeable, *avatar, m->fileWrapper_.get(), [delivered, finishedBake](std::shared_ptr<QCDFileFormat> file) {
            *delivered = std::move(file);
            *finishedBake = true;
        });
        // The bake is stepped by hand instead of awaited, so that an exception from a step is
        // caught here and the time is checked after each step. The bake object lives in this
        // routine's frame and so outlasts its steps.
        engine::Routine steps = bake.StartBake();
        for (;;) {
            bool running = false;
            try {
                running = steps.Advance();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("Character library: the bake failed: ") + e.what());
                running = false;
            }
            // The bake gets a further 120 seconds beyond the first deadline, so it may run until
            // 240 seconds after that deadline was set up.
            if (!running || engine::Time::RealtimeSinceStartup() > until + BakeWaitSeconds) break;
            co_await engine::NextFrame{};
        }
    }
    m = self.Get();
    if (!m) co_return;
    const std::string id = characterTemplate->Text("id");
    // A new character is saved here for the first time; one deleted meanwhile is not written back.
    if (*delivered && m->discardedId_ != id) {
        try {
            IFileWrapper& store = m->Store();
            FileHandlePtr characterFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterFilePath(*characterTemplate));
            FileHandlePtr thumbnailFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*characterTemplate));
            if (!characterFile) throw IOException("the store gave no character file");
            const CharacterReferencePtr old = m->GetCharacterReference(id);
            const bool pictured = !capture->empty() && m->WriteThumbnail(characterTemplate, thumbnailFile, *capture);
            // WriteThumbnail has already removed the capture file, so the path is forgotten. If an
            // exception comes before this line, the path is still set and the removal after the
            // block takes care of the file.
            capture->clear();
            // The delivered file is written with the current template, including the "icon" just
            // set, and marked as holding baked data.
            LibraryFiles::WriteAll(*characterFile, LibraryFiles::HeldWithTemplate(**delivered, *characterTemplate, QCDSaveSettings::ContainsBakedData));
            if (old && old->CharacterFile && !LibraryFiles::SamePath(old->CharacterFile, characterFile)) old->CharacterFile->Delete();
            if (pictured && old && old->ThumbnailFile && !LibraryFiles::SamePath(old->ThumbnailFile, thumbnailFile)) old->ThumbnailFile->Delete();
            auto record = std::make_shared<CharacterReference>();
            record->JSONTemplate = characterTemplate;
            record->CharacterFile = characterFile;
            record->ThumbnailFile = pictured ? thumbnailFile : (old ? old->ThumbnailFile : nullptr);
            // Registered last: if creating or writing the file throws, the registry still holds
            // the earlier record.
            m->Register(id, record);
        } catch (const std::exception& e) {
            m->ReportFileError(id, std::string("bake: ") + e.what());
        }
    }
    if (!capture->empty()) std::remove(capture->c_str());
    m->DestroyActiveCharacter();
    // The template is used up, so another close without a live character finds nothing pending and
    // answers false.
    m->templateToBake_.reset();
    m->isBakingCharacter_ = false;
    m->Report(characterTemplate, callback);
}

} // namespace qv
