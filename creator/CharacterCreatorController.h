#pragma once
// The bridge between the page's creator screen and the character side: 21 page calls, most of
// them answered by a promise; it opens and closes the creator on its stage, turns the character
// by dragging, forwards edits to the character library service and catalogue questions to the
// creator item catalogue, and keeps the content catalogue in step with the saved characters
// ("availableContentChanged", "SetCharacterThumbnail"). Main thread only.
//
// A refused call answers an object with "message" (the page shows it), beside the shapes the
// page reads ("status", "missingItems", "hasChanged"). Every wait for the library is bounded.
#include "creator/CharacterCreatorPreview.h"
#include "creator/CreatorStageHandle.h"
#include "creator/RotateCharacter.h"

#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "viewkit/Event.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class CharacterItemManager;
class CharacterObjectManager;
class CharacterReference;
class ExtendedJObject;
class ICreatorService;

class CharacterCreatorController : public InterfaceControllerBase {
public:
    static constexpr const char* CLASS_NAME = "CharacterCreatorController";
    static constexpr int PREVIEW_DELAY_FRAMES = 6;
    // How long a routine waits for a busy library, and for the freeze frame, before giving up.
    static constexpr double BUSY_TIMEOUT_SECONDS = 300.0;
    static constexpr double FREEZE_FRAME_TIMEOUT_SECONDS = 5.0;

    CharacterCreatorController();
    ~CharacterCreatorController() override;

    void Start() override;
    void OnDestroy() override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    // ---- the page calls ----
    std::string GetCharacterCreatorData();
    std::string ContentReady();
    std::string ValidateCharacter(const std::string& id);
    std::string ValidateCharacterTemplate(const std::string& templateText);
    std::string LoadCharacter(const std::string& templateText);
    std::string CreateNewCharacter(const std::string& gender);
    bool DeleteCharacter(const std::string& id);
    bool RenameCharacter(const std::string& id, const std::string& name);
    std::string UpdateActiveCharacter(const std::string& templateText);
    std::string CopyCharacter(const std::string& id, const std::string& name);
    void ChangeCharacterCreatorView(const std::string& category, bool immediate);
    void ChangeCharacterCreatorCameraPosition(float value, bool immediate);
    std::string GetCharacterCreatorViewData(const std::string& view, const std::string& gender);
    std::string GetCharacters(std::int64_t mode);
    std::string ShowCharacterCreatorWindow();
    std::string HideCharacterCreatorWindow();
    std::string PrepareCustomCharacter();
    std::string SetCharacterAnimation(const std::string& animationId);
    std::string SetBackgroundColor(float r, float g, float b, float a);
    std::string ImportDovinaCharacter(const std::string& hashKey, const std::string& characterJson,
                                      const std::string& thumbnailUrl);
    std::string CheckDovinaTemplateForUpdates(const std::string& characterId, const std::optional<std::string>& answer);
    // The platform's character for a code ("GetDovinaCharacter"): resolves with {"character": the
    // description}; refused with a message for an unknown code, a platform that does not answer in
    // time or an answer that is no character description.
    std::string GetDovinaCharacter(const std::string& hashKey);

    // The longest platform code taken, and the longest wait for the platform's answer.
    static constexpr std::size_t MAX_DOVINA_CODE_LENGTH = 256;
    static constexpr double DOVINA_ANSWER_TIMEOUT_SECONDS = 40.0;
    // The character text of the platform's answer to the user endpoint, checked: the description
    // as an object, or the message that says what is wrong with the answer.
    static engine::Json DovinaCharacterOfAnswer(const std::string& hashKey, std::string_view answer, std::string& error);
    // The answer's "thumbnail", the picture the page shows on her card: a PNG or JPEG as a base64
    // data address or an http(s) address, at most MAX_DOVINA_THUMBNAIL_LENGTH long; empty for
    // anything else, which the page is never given.
    static constexpr std::size_t MAX_DOVINA_THUMBNAIL_LENGTH = 512 * 1024;
    static std::string DovinaThumbnailOfAnswer(std::string_view answer);

    // ---- from the preview controller ----
    void SetAspectRatio(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SetInputHandlerBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void StartCapturing();
    void StopCapturing();

    // Registers a saved character with the content catalogue as an actor, with its voice effect;
    // nothing for a template without a voice entry.
    static void RegisterSavedCharacter(const std::shared_ptr<CharacterReference>& reference);

    bool characterOpen = false;
    bool isExiting = false;
    bool isCapturingFreezeFrame = false;

    CharacterCreatorPreview* Stage() const;
    // What the library is given: the stage by its component.
    ICreatorStage* StageForLibrary() const { return stageHandle_.Get(); }
    RotateCharacter* InputHandler() const { return inputHandler.Get(); }
    ICreatorService* Service() const;

private:
    JSPromise NewPromise() const;
    static engine::Json Refusal(const std::string& message);
    void RaiseEvent(const std::string& name);
    void RaiseEvent(const std::string& name, const std::string& first, const std::string& second);
    CharacterItemManager* Catalogue() const;
    CharacterObjectManager* Library() const;
    bool ServiceBusy() const;
    // Waits while the library is busy; false once the wait has timed out.
    engine::Routine WaitWhileBusy(bool& timedOut);
    void EnsureStage();
    void DestroyInputHandler();
    // A new page of the view: what the old page left open in the creator is put down, its
    // character's saved edit kept pending, so that the new page can open the creator afresh.
    void TakeOverFromOldPage();
    void ToggleCharacterAnimation(bool on);

    engine::Routine ShowPreviewWindow(JSPromise promise);
    engine::Routine InitializePreviewAfterDelay(int frames, JSPromise promise);
    engine::Routine ExitCharacterCreator(JSPromise promise);
    void FinishExit();
    engine::Routine LoadCharacterRoutine(std::string templateText, JSPromise promise);
    engine::Routine UpdateActiveCharacterRoutine(std::string templateText, JSPromise promise);
    engine::Routine FetchDovinaCharacter(std::string hashKey, JSPromise promise);
    engine::Routine ValidateRoutine(std::string id, std::shared_ptr<engine::Json> definition, JSPromise promise);
    static void AnswerValidation(JSPromise& promise, const engine::Json& missing);

    // The stage, owned by a component of this object so the library can hold it by handle.
    engine::Ref<CreatorStageHandle> stageHandle_;
    engine::Ref<RotateCharacter> inputHandler;
    engine::Ref<ICreatorService> characterObjectManager;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    viewkit::HandlerId resizeHandler_ = 0;
    viewkit::HandlerId boundsHandler_ = 0;
    bool subscribed_ = false;
    BackgroundShader backgroundShader_ = BackgroundShader::OverlayShader;
};

} // namespace qv
