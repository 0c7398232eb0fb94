#pragma once
// The page's door to manuscripts: the library screen's and the editor's calls. Owns the manuscript
// library, the state machine of the open manuscript (every action goes through
// ChangeManuscriptState), the two subtitle drawers and the watermark.
//
// Every call that answers a promise settles it: bad JSON, unknown ids and indexes the manuscript
// does not have reject it, and the waits of the opening routine and the microphone request are
// bounded.
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/ManuscriptAction.h"
#include "manuscript/ManuscriptBaseState.h"
#include "manuscript/UpdatePacket.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"
#include "host/events/IApplicationEvent.h"
#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"
#include "viewkit/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class HardcodedSubtitleDrawer;
class IFileWrapper;
class ISubtitleDrawer;
class Manuscript;
class ManuscriptManager;
class ManuscriptStateMachine;
class OverlaySubtitleDrawer;
class PreviewController;
class PreviewRenderer;
class Watermark;

class ManuscriptController : public InterfaceControllerBase, public IManuscriptStateHost {
public:
    // The longest waits for a busy character library and for one bake, in real seconds.
    static constexpr double CHARACTER_BUSY_WAIT_SECONDS = 300.0;
    static constexpr double CHARACTER_BAKE_WAIT_SECONDS = 600.0;
    static constexpr const char* HARDCODED_SUBTITLES = "HardCodedSubtitles";
    static constexpr const char* OVERLAY_SUBTITLES = "OverlaySubtitles";
    static constexpr const char* PREVIEW_CAMERA = "PreviewCamera";

    // The platform's microphone permission request: calls back once with the answer, on any
    // thread. The default grants it when the installed microphone device has a microphone.
    using MicPermissionRequest = std::function<void(std::function<void(bool granted)>)>;
    static void SetMicPermissionRequest(MicPermissionRequest request);
    // How long "PermissionToUseMic" waits for the answer before refusing.
    static inline double MicPermissionTimeoutSeconds = 30.0;
    // How long opening waits for the library, the previous session and the catalogue.
    static inline double OpenWaitSeconds = 120.0;

    ManuscriptController();
    ~ManuscriptController() override;

    // Raised after an Update or Add packet went to the library.
    viewkit::Event<Manuscript*, const engine::Json&> OnManuscriptEdit;

    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void SetupViews(MainView* main, ModalView* modal) override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    void ChangeManuscriptState(ManuscriptAction action, StatePromise promise, const engine::Json& jsonData,
                               const engine::Json& arguments);
    void CreateManuscriptStateMachine(StatePromise promise, const engine::Json& jsonData);

    // ---- state-machine calls ----
    std::string OpenManuscript(const std::string& id);
    std::string CloseManuscript();
    std::string PlayManuscript();
    void StopManuscript();
    std::string StartRecordingVoice(std::int32_t index);
    std::string StopRecordingVoice();
    std::string SetUserTexture(std::int32_t index);
    std::string ImportAudio(std::int32_t index);
    std::string StartRecording();
    std::string CancelRecording();
    std::string SaveRecording(const std::string& jsonString);
    std::string ExportGIF(std::int32_t index);

    // ---- edit and package calls ----
    std::string UpdateInstruction(const std::string& instructionJson, std::int32_t index, bool forceUpdate);
    std::string AddInstruction(const std::string& instructionJson, std::int32_t index);
    std::string RemoveInstruction(std::int32_t index, const std::string& guid);
    std::string MoveInstruction(std::int32_t indexFrom, std::int32_t indexTo);
    std::string UpdateCurrentManuscriptSelection(std::int32_t selectedIndex);
    std::string UpdateCameraInstruction(const std::string& instructionJson, std::int32_t index);
    std::string ExportManuscript(const std::string& id);
    std::string ImportManuscript();

    // ---- library calls ----
    std::string GetManuscripts(std::int32_t mode);
    // An absent id is like an empty one: the empty text, no promise.
    std::string PrepareManuscript(const std::optional<std::string>& id);
    std::string AddManuscript(const std::optional<std::string>& name);
    // sourceId, when not empty, names the library's manuscript whose recordings and pictures the
    // new one gets copies of.
    std::string AddManuscriptFromTemplate(const std::optional<std::string>& name, const std::string& featureConfigJson,
                                          const std::string& instructionArrayJson, const std::string& sourceId = {});
    std::string RenameManuscript(const std::string& id, const std::string& name);
    std::string RemoveManuscript(const std::string& id);
    std::string DuplicateManuscript(const std::string& id);
    std::string ExportManuscriptPDF(const std::string& id);

    // ---- editor settings and previews ----
    std::int32_t GetManuscriptLength() const;
    std::string EnableSubtitles(std::int32_t mode);
    std::string DisableSubtitles();
    std::string SetAspectRatio(std::int32_t aspectEnum);
    void SetWaterMark(const std::string& json);
    std::string UpdateFeatureConfig(const std::string& type, std::int32_t number);
    std::string PermissionToUseMic();
    std::string PreviewSound(const std::string& type, const std::string& id);
    std::string PreviewTTSVoice(const std::string& id, const std::string& text, const std::string& effects, float volume);
    std::string StopPreviewSound();
    void RefreshWatermark();

    ManuscriptManager* GetManuscriptManager() const;
    ManuscriptBaseState* CurrentState() const;
    // A film or animated picture is being recorded (the session is exporting or recording).
    bool IsRecording() const;
    bool MicAccessGranted() const;
    ISubtitleDrawer* HardcodedSubtitles() const;
    ISubtitleDrawer* OverlaySubtitles() const;
    Watermark* GetWatermark() const;
    bool IsPreviewActive() const;
    bool IsScreenAwake() const { return screenAwake; }

    // ---- what the states need (IManuscriptStateHost) ----
    engine::Component* RoutineRunner() override { return this; }
    void RaisePageEvent(const std::string& name, const engine::Json& arguments) override;
    void RaiseAudioSessionChanged(const std::string& mode) override;
    void SetScreenAwake(bool keepAwake) override { screenAwake = keepAwake; }
    engine::Routine UnloadUnusedAssets() override;
    void CollectMemory() override;
    void ClearPreviewTexture() override;
    void TogglePreview(bool on) override;
    void SetPreviewActive(bool active) override;
    void ResetPostProcessing(Manuscript& manuscript) override;
    void CaptureThumbnail(qv::AspectRatio aspect, int width, int height, ThumbnailCallback onDone) override;
    bool HasFileDialog() const override;
    void OpenFileDialog(const std::string& title, const std::vector<std::string>& filters, DialogCallback onDone) override;

private:
    struct MicState;
    struct MicRequest;

    JSPromise NewPromise() const;
    ChangeManuscriptStateFn StateCallback();
    void BindPageCalls();
    // The edit calls' common road: refused during playback, else one packet to the library.
    std::string QueueEdit(JSPromise promise, UpdatePacketType type, std::shared_ptr<engine::Json> token, std::int32_t index,
                          std::optional<PacketArgs> args);
    void FindDrawersAndWatermark();
    // The overlay subtitles, the watermark and the text plates follow the preview rectangle.
    void SubscribeToPreview();
    PreviewRenderer* PreviewRendering();
    IFileWrapper* StoreFor(FileSaveMode saveMode);
    void OnValidated(JSPromise promise, bool isValid, Manuscript* manuscript, const engine::Json& missingContent);
    // A character left pending by the creator is baked before the manuscript plays or records:
    // the page hears "CharacterBakeProgress" (name, "baking" | "baked" | "failed"), and a bake
    // that fails is told as a load warning. The validation is answered after it.
    engine::Routine BakePendingCharacter(JSPromise promise, bool isValid, engine::Ref<Manuscript> manuscript, engine::Json missingContent);

    engine::Routine OpenManuscriptRoutine(JSPromise promise, std::string id);
    // Deletes a manuscript once the session that holds it has closed.
    engine::Routine RemoveAfterClose(std::string id);
    engine::Routine AnswerWhenClosed(StatePromise promise);
    engine::Routine WaitForMicAccess(JSPromise promise, std::shared_ptr<MicRequest> request);
    engine::Routine SetAspectRatioAsync(JSPromise promise, qv::AspectRatio aspect);

    engine::Ref<ManuscriptManager> manuscriptManager;
    std::unique_ptr<ManuscriptStateMachine> machine;
    std::shared_ptr<MicState> mic;
    engine::Ref<HardcodedSubtitleDrawer> hardcodedSubtitles;
    engine::Ref<OverlaySubtitleDrawer> overlaySubtitles;
    engine::Ref<Watermark> watermark;
    engine::Ref<PreviewController> preview;
    std::vector<viewkit::HandlerId> resizeSubscriptions;
    std::optional<viewkit::HandlerId> previewDrawnSubscription;
    std::unique_ptr<IFileWrapper> localStore;
    std::shared_ptr<IFileWrapper> driveStore;
    EventSubscription uiRestartedSubscription = 0;
    IApplicationEvent* subscribedHub = nullptr;
    bool previewActive = false;
    bool screenAwake = false;
};

} // namespace qv
