#pragma once
// The user's manuscripts by id: lists a file store's documents (reading headers only), creates,
// duplicates, removes, imports and exports them, activates one at a time for editing and playback
// and routes edit packets and editor requests to it.
//
// An imported package is outside data: its id must be of the id form, it never replaces a
// manuscript or character that exists (a taken id imports under a new one), and its files must lie
// inside the unpack folder within the package bounds (ManuscriptPackageArchive::Limits);
// otherwise nothing is written.
#include "manuscript/IManuscriptSubscriber.h"
#include "manuscript/IManuscriptTransfer.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"

#include "engine/Component.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"
#include "host/platform/BuildSetting.h"
#include "host/files/IFileHandle.h"
#include "host/resources/IManuscriptThumbnailLibrary.h"
#include "host/startup/JSPromise.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class ContentBase;
class ContentInstance;
class IExternalCharacterLibrary;
class IFileWrapper;
class IManuscriptMedia;
class IManuscriptPackage;
class ISubtitleDrawer;
class ManuscriptEvents;
class ManuscriptLoadState;

class ManuscriptManager : public engine::Component, public IManuscriptTransfer, public IManuscriptThumbnailLibrary {
public:
    using ListCallback = std::function<void(const engine::Json& headers)>;
    using TemplateSource = std::function<std::vector<ContentBase*>()>;
    using SubscriberFactory = std::function<std::unique_ptr<IManuscriptSubscriber>()>;
    using DoneCallback = std::function<void(bool success)>;

    // Store requests of a listing.
    static constexpr float StoreTimeoutSeconds = 5.f;
    // How long a listing waits for another listing, the catalogue or an open manuscript.
    static constexpr double ListingWaitSeconds = 60.0;

    ManuscriptManager();
    ~ManuscriptManager() override;

    void Start() override;
    void OnDestroy() override;

    // Holds the node "Manuscripts" as the parent, adds the event hub and subscribes the slash
    // command handler to it.
    void ConnectChangeHandlers();

    // Services that come from later subsystems; none is a failure where a request needs one.
    void SetPackageService(IManuscriptPackage* service) { packageService = service; }
    bool HasPackageService() const { return packageService != nullptr; }
    // The program's (IExternalCharacterLibrary::Current) until one is set.
    void SetCharacterLibrary(IExternalCharacterLibrary* library) { characterLibrary = library; }
    void SetMediaService(IManuscriptMedia* service) { mediaService = service; }
    // The media service each library makes for itself when none was set.
    using MediaFactory = std::function<std::unique_ptr<IManuscriptMedia>()>;
    static void SetMediaServiceFactory(MediaFactory factory);
    static bool HasMediaServiceFactory();
    // The catalogue's template manuscripts; the content catalogue's plot records when not set.
    void SetTemplateSource(TemplateSource source) { templateSource = std::move(source); }
    // The dialogue slash-command handler, made once per ConnectChangeHandlers.
    static void SetSlashCommandHandlerFactory(SubscriberFactory factory);
    static bool HasSlashCommandHandlerFactory();

    // ---- Listing and lookup ----
    void ListManuscripts(IFileWrapper* wrapper, ISubtitleDrawer* hardSubs, ISubtitleDrawer* overlaySubs,
                         ListCallback OnComplete);
    bool IsListingManuscripts() const override { return isListingManuscripts; }
    FileHandlePtr GetManuscriptThumbnail(const std::string& manuscriptId) override;
    Manuscript* GetManuscript(const std::string& id) const;
    std::int32_t GetManuscriptCount() const { return static_cast<std::int32_t>(allManuscripts.size()); }
    bool IsManuscriptValid(const std::string& id) const;
    void PrepareManuscript(const std::string& id, Manuscript::PrepareCallback OnComplete);
    // Every manuscript's header, in the order they joined the library.
    engine::Json ManuscriptsJson() const;

    // ---- The active manuscript ----
    Manuscript* GetActiveManuscript() const;
    bool IsManuscriptActive() const;
    std::string GetActiveManuscriptID() const;
    std::int32_t GetSelectedIndex() const;
    bool IsPlaybackRunning() const;
    std::string GetManuscriptName() const;
    std::string GetCreationTime() const;
    std::int32_t GetInstructionsCount() const;
    std::int32_t GetPlayLength() const;
    PlayableContainerPtr GetSelectedContainer() const;
    // The active manuscript's container at the index; none for -1 or beyond the timeline.
    PlayableContainerPtr GetContainerAtIndex(std::int32_t index) const;

    void StartPlayback(bool isSharingExport, ISubtitleDrawer* subtitleDrawer, PlayHeadCallback UIUpdate);
    void StopPlayback();
    // Without an active manuscript or media service the callbacks answer a failure at once.
    void StartRecodingVoice(std::int32_t index, bool useTextLength, bool calibrating, ISubtitleDrawer* subtitleDrawer,
                            std::function<void(const engine::Json&)> OnRecordingComplete);
    void StopRecordingVoice(std::int32_t index);
    // The picker's answer (path, empty when nothing was chosen, and its message) for the scene at index.
    void SetUserTexture(std::int32_t index, const std::string& path, const std::string& message,
                        std::function<void(const engine::Json&)> OnComplete);
    void ImportAudioFile(std::int32_t index, const std::string& file, std::function<void(bool, const std::string&)> OnComplete);
    void PlayInstructionAtIndex(std::int32_t index, ISubtitleDrawer* subtitleDrawer, bool playBackgroundTracks);
    void PreviewSound(const std::string& type, const std::string& id, DoneCallback onComplete);
    void PreviewTTSVoice(const std::string& id, const std::string& text, const std::string& voiceEffect, float volume,
                         DoneCallback onComplete);
    void StopPreviewSound();
    engine::Routine SetAspectRatio(qv::AspectRatio aspect);

    // ---- Subtitle drawers ----
    ISubtitleDrawer* GetHardcodedSubsDrawer() const;
    ISubtitleDrawer* GetOverlaySubsDrawer() const;
    ISubtitleDrawer* GetActiveSubtitleDrawer() const;
    // Clears the current drawer's text and keeps the new one (none turns subtitles off).
    void SetSubtitleDrawer(ISubtitleDrawer* drawer);

    // ---- Activation ----
    bool ActivateManuscript(const std::string& id, ManuscriptLoadState* loadState);
    void LoadSupportData(const std::string& id, ManuscriptLoadState* loadState);
    void UnloadSupportData(const std::string& id, ManuscriptLoadState* loadState);
    void UnloadManuscript(const std::string& id, ManuscriptLoadState* loadState);

    // ---- Library changes ----
    // The new manuscript's header, or none when the id is taken, not of the id form, or the
    // document cannot be written. Made from a manuscript of the library (a template), it gets
    // copies of that one's recordings, imported sounds and pictures, which its lines name.
    std::optional<engine::Json> CreateManuscriptFromJson(const std::string& json, const std::string& sourceId = {});
    void DuplicateManuscript(const std::string& id, JSPromise promise);
    // Deletes a manuscript's files and drops it from the library; one that is open (active, or
    // being opened or closed) is refused and stays.
    void RemoveManuscript(const std::string& id);
    // Whether a session of the manuscript state machine holds the manuscript.
    bool IsInSession(const Manuscript& manuscript) const;
    void ClearManuscripts();
    // Moves the documents of a local folder and its sub-folders, each with its thumbnail and its
    // folder's recordings and phoneme files, into the store. A document the store has already is
    // left where it is.
    void MovePlots(const std::string& sourceDirectory, IFileWrapper* fileWrapper);
    static constexpr int MaxMoveDepth = 16;

    // ---- Requests from the page ----
    void AddManuscriptAction(const UpdatePacketPtr& packet);
    void ExportManuscript(const UpdatePacketPtr& packet) override;
    void ImportManuscript(const UpdatePacketPtr& packet) override;
    void ExportManuscriptPDF(const std::string& id, JSPromise promise);

    // ---- Documents ----
    // The header without the instructions, or none (no name, unreadable: reported).
    static std::optional<engine::Json> ReadManuscriptHeaderFromFile(const FileHandlePtr& file,
                                                                   std::vector<std::string>& voicerecordingIDs);
    static bool ValidateVoiceRecordings(const std::vector<std::string>& ids, const std::vector<FileHandlePtr>& wavFiles);
    // 1 to 64 characters of letters, digits, "-" and "_": safe as a file and folder name.
    static bool IsManuscriptIdForm(const std::string& id);

    ManuscriptEvents* EventHandler() const;

private:
    struct ListingJob;

    void MovePlotsIn(const std::string& sourceDirectory, IFileWrapper* target, int depth);
    engine::Routine ListingRoutine(IFileWrapper* wrapper, ListCallback onComplete);
    static void ListingWorker(std::shared_ptr<ListingJob> job);
    engine::Transform* ManuscriptsParent();
    Manuscript* CreateManuscriptObject(const std::string& name);
    void AddToLibrary(Manuscript* manuscript);
    void DestroyManuscriptObject(Manuscript* manuscript);
    Manuscript::SubtitleDrawerGetter ActiveDrawerGetter();
    std::vector<ContentBase*> TemplateManuscripts() const;
    void LoadAnimatorContent(Manuscript* manuscript, ManuscriptLoadState* loadState, const std::string& name,
                             std::function<void(Manuscript*, ContentInstance*)> onArrival);
    // The import's checks and copies once the package is unpacked; the packet is completed.
    void FinishImport(const UpdatePacketPtr& packet, engine::Ref<Manuscript> prepared, const std::string& folder,
                      bool success, const std::string& message, std::vector<FileHandlePtr> files);
    std::optional<std::string> CheckUnpackedFiles(const std::string& folder, const std::vector<FileHandlePtr>& files) const;
    bool IsIdTaken(const std::string& id) const;

    std::map<std::string, engine::Ref<Manuscript>> allManuscripts;
    std::vector<std::string> order;
    engine::Ref<Manuscript> activeManuscript;
    engine::Ref<engine::Object> manuscriptsParent;
    IFileWrapper* fileWrapper = nullptr;
    bool isListingManuscripts = false;
    engine::Ref<ManuscriptEvents> eventHandler;
    // The drawers are components of the preview's objects and may go before this manager.
    engine::Ref<ISubtitleDrawer> activeSubtitleDrawer;
    engine::Ref<ISubtitleDrawer> hardcodedSubsDrawer;
    engine::Ref<ISubtitleDrawer> overlaySubsDrawer;
    BuildSetting activeBuildSetting;

    // The program's package service (IManuscriptPackage::Current) until one is set.
    static IManuscriptPackage* ProgramPackageService();
    IManuscriptPackage* packageService = ProgramPackageService();
    IExternalCharacterLibrary* characterLibrary = nullptr;
    IManuscriptMedia* mediaService = nullptr;
    std::unique_ptr<IManuscriptMedia> ownedMediaService;
    IManuscriptMedia* Media();
    TemplateSource templateSource;
    std::unique_ptr<IManuscriptSubscriber> slashCommandHandler;
    // Alive while the library is: late callbacks of a package service check it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace qv
