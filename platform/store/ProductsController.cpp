/*
 * Connects the page's store calls to the download API and the content catalogues.
 * InitializeStoreController creates the shared API and passes application and download events on
 * to it; it has to run before downloads can start, and ShutdownStoreController undoes it.
 * OnReadyForBindings binds the page's calls, and FixedUpdate keeps running sessions moving.
 * Download requests go through ParseDownloadData, which fixes their shape and type, and on to
 * StartProductDownload. Content listings and page updates answer later through a promise, the
 * updates by way of a staging folder that FinishUIInstall checks before it replaces the stored
 * page.
 */
#include "platform/store/ProductsController.h"

#include "characters/items/CCItem.h"
#include "content/ContentBase.h"
#include "content/ContentLoaderBase.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "host/events/IApplicationEvent.h"
#include "host/files/FilePaths.h"
#include "host/files/UIFileMarker.h"
#include "host/helpers/CRC32.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/MainView.h"
#include "platform/download/DefaultDownloadAPI.h"
#include "platform/download/RequestFactoryBase.h"
#include "platform/download/SessionBase.h"
#include "viewkit/View.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kClassName = "ProductsController";

// The hub the download API was subscribed to, and how to undo each subscription.
IApplicationEvent* g_hub = nullptr;
// Each entry refers to an event inside the hub, so it may be called just as long as that hub
// exists.
std::vector<std::function<void()>> g_unsubscribe;
// Set while a page update is downloading. Updates share one staging folder, so a second one would
// clear the files of the first.
bool g_installingUI = false;

// Subscribes and records the matching undo in one step, so no subscription is left out at
// shutdown.
template <class Event, class Handler>
void Subscribe(Event& event, Handler handler) {
    const EventSubscription id = event.Subscribe(std::move(handler));
    g_unsubscribe.push_back([&event, id] { event.Unsubscribe(id); });
}

engine::Json Message(const std::string& text) { return engine::Json{{"message", text}}; }

fs::path PageFolder() { return fs::path(FilePaths::PersistentDataPath()) / "UserInterface"; }

} // namespace

// ---- start-up ----------------------------------------------------------------------------------

void ProductsController::InitializeStoreController() {
    // A repeated call does nothing; otherwise the handlers would be subscribed twice and each
    // event would reach the API twice.
    if (downloadAPI) return;
    IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService();
    // Thrown before the API is created, so downloadAPI stays null and a later call can try again.
    if (!hub) throw std::logic_error("ProductsController: the application-event hub is not provided");
    downloadAPI = std::make_unique<DefaultDownloadAPI>();
    g_hub = hub;
    // Through the API's virtual handlers, so a variant API is reached.
    auto api = [] { return downloadAPI.get(); };
    // The handlers look the API up when the event comes instead of keeping a pointer. After the
    // API is reset they find null and do nothing.
    Subscribe(hub->RecievedBecameActive(), [api] { if (auto* a = api()) a->ApplicationBecameActive(); });
    Subscribe(hub->RecievedResignedActive(), [api] { if (auto* a = api()) a->ApplicationResignedActive(); });
    Subscribe(hub->RecievedEnteredBackground(), [api] { if (auto* a = api()) a->ApplicationEnteredBackground(); });
    Subscribe(hub->RecievedEnteredForeground(), [api] { if (auto* a = api()) a->ApplicationEnteredForeground(); });
    Subscribe(hub->RecievedTerminated(), [api] { if (auto* a = api()) a->ApplicationTerminated(); });
    Subscribe(hub->DownloadStartedEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadStarted(id); });
    Subscribe(hub->DownloadRemovedEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadRemoved(id); });
    Subscribe(hub->DownloadFinishedEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadFinished(id); });
    Subscribe(hub->DownloadFailedEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadFailed(id); });
    Subscribe(hub->DownloadCancelledEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadCancelled(id); });
    Subscribe(hub->DownloadResumedEvent(), [api](const std::string& id) { if (auto* a = api()) a->DownloadResumed(id); });
    Subscribe(hub->DownloadWroteDataEvent(),
              [api](const std::string& id, float progress) { if (auto* a = api()) a->DownloadWroteData(id, progress); });
    Subscribe(hub->SessionBecameInvalidEvent(), [api] { if (auto* a = api()) a->DownloadSessionBecameInvalid(); });
    Subscribe(hub->BackgroundDownloadsFinishedEvent(), [api] { if (auto* a = api()) a->BackgroundDownloadFinished(); });
    Subscribe(hub->DownloadsHaveBeenReconciledEvent(),
              [api](const std::string& json) { if (auto* a = api()) a->DownloadsReconciled(json); });
    Subscribe(hub->SessionWillBecomeInvalidEvent(), [api] { if (auto* a = api()) a->SessionWillBecomeInvalid(); });
}

// Undoes the start-up in reverse: handlers first, the API last. If the provider no longer returns
// the same hub, the recorded undo calls are dropped without being run, because they refer to
// events of the old hub.
void ProductsController::ShutdownStoreController() {
    // The hub may already have gone with the start-up object.
    if (g_hub && ApplicationEventServiceProvider::ApplicationEventService() == g_hub) {
        for (auto& undo : g_unsubscribe) undo();
    }
    g_unsubscribe.clear();
    g_hub = nullptr;
    // The flag outlives the API, and left set it would make the next start-up refuse page updates
    // as already running.
    g_installingUI = false;
    downloadAPI.reset();
}

void ProductsController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    // The bound functions hold this controller by pointer, so it has to exist for as long as the
    // page can call them.
    mainView->BindFunc("GetContent", [this] { return GetContent(); });
    mainView->BindFunc("InstallUI", [this](const std::string& text) { return InstallUI(text); });
    mainView->BindFunc("Store.statusForThisProduct", [this](const std::string& id) { return StatusForThisProduct(id); });
    mainView->BindAction("Store.downloadMissingBundles", [this](const std::string& t, bool p) { DownloadContent(t, p); });
    // Leads to UpdateContent, which asks the catalogue for a check and sends the report to the
    // page; it does not pass through Download.
    mainView->BindAction("Store.downloadUpdatedBundles", [this](const std::string& t, bool p) { UpdateContent(t, p); });
    mainView->BindAction("Store.uninstallProduct", [this](const std::string& t) { UninstallProduct(t); });
    mainView->BindAction("Store.downloadBundle", [this](const std::string& t, bool p) { DownloadContent(t, p); });
    mainView->BindAction("Store.downloadCCItem", [this](const std::string& t, bool p) { DownloadCCItem(t, p); });
    mainView->BindAction("Store.downloadVoice", [this](const std::string& t, bool p) { DownloadVoice(t, p); });
    mainView->BindAction("Store.downloadLanguage", [this](const std::string& t, bool p) { DownloadLanguage(t, p); });
    mainView->BindAction("Store.cancelDownload", [this](const std::string& t) { CancelDownload(t); });
    // The API may have been created before there was a view, so it is given the view here, when
    // the page is ready.
    if (downloadAPI) downloadAPI->SetMainView(mainView);
}

void ProductsController::FixedUpdate() {
    if (downloadAPI && downloadAPI->IsRunningSessions()) downloadAPI->UpdateDownloader();
}

// ---- download lists ----------------------------------------------------------------------------

engine::Json ProductsController::ParseDownloadData(const std::string& text, ContentDownloadType contentType) {
    // With exceptions turned off, unreadable text yields a discarded value, and the next line
    // treats it like JSON that is no array. An empty array passes, so callers that need an element
    // check for one themselves.
    engine::Json list = engine::Json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) throw std::invalid_argument("the download list is not a JSON array");
    if (list.size() > DownloadAPIBase::MAX_REQUESTS_PER_CALL) throw std::invalid_argument("the download list is too long");
    for (engine::Json& element : list) {
        if (!element.is_object()) throw std::invalid_argument("an element of the download list is not an object");
        // A value sent by the page is kept; just a missing one becomes false.
        if (!element.contains("backgroundEnabled")) element["backgroundEnabled"] = false;
        // The type is overwritten even when the page sent one, so the bound function decides it.
        // For example {"id":"a","type":"x"} through DownloadVoice leaves with the voice type and
        // backgroundEnabled false.
        element["type"] = SessionBase::GetContentTypeMap(contentType);
    }
    return list;
}

void ProductsController::StartProductDownload(const engine::Json& list, DownloadAPIBase* api,
                                              const DownloadDatabase& database, std::function<void()> onComplete) {
    // Failures to start are reported here and do not reach the caller. A malformed list is
    // different: ParseDownloadData throws in Download, outside this block, and that exception goes
    // on to whoever called.
    try {
        if (!api) throw std::logic_error("no download API");
        api->StartDownload(list, database, std::move(onComplete));
    } catch (const std::exception& e) {
        CrashHelp::Report(kClassName, e.what(), e);
    }
}

void ProductsController::Download(const std::string& text, bool progress, ContentDownloadType type,
                                  const DownloadDatabase& database) {
    if (downloadAPI) downloadAPI->SendProgressUpdates(progress);
    const engine::Json list = ParseDownloadData(text, type);
    StartProductDownload(list, downloadAPI.get(), database, nullptr);
}

void ProductsController::DownloadContent(const std::string& text, bool progress) {
    Download(text, progress, ContentDownloadType::ContentDownload, ContentServiceProvider::ContentDatabase());
}

void ProductsController::DownloadVoice(const std::string& text, bool progress) {
    Download(text, progress, ContentDownloadType::VoiceDownload, ContentServiceProvider::ContentDatabase());
}

void ProductsController::DownloadCCItem(const std::string& text, bool progress) {
    // Character items have a catalogue of their own, unlike content and voices, which share one.
    Download(text, progress, ContentDownloadType::CCDownload, CharacterCreatorService::ContentDatabase());
}

void ProductsController::DownloadLanguage(const std::string&, bool) {
    engine::Log::Error("ProductsController: Language files not needed for current platform!");
}

void ProductsController::CancelDownload(const std::string& text) {
    // Uses the same parser, so a cancel list obeys the same shape and length limit. Its elements
    // get the unknown type because this call is not bound to one kind of download.
    const engine::Json list = ParseDownloadData(text, ContentDownloadType::UnknownType);
    if (downloadAPI) downloadAPI->CancelDownload(list);
}

std::string ProductsController::StatusForThisProduct(const std::string& productId) {
    // Before start-up and after shutdown there is no API; the page then gets the not-installed
    // state instead of an error.
    return downloadAPI ? downloadAPI->StatusForID(productId) : SessionBase::GetStateMap(ContentState::NotInstalled);
}

// ---- content check and uninstall ---------------------------------------------------------------

void ProductsController::UpdateContent(const std::string& text, bool) {
    if (downloadAPI) downloadAPI->SendProgressUpdates(false);
    // The check belongs to the loader class and not to the catalogue interface. The cast gives
    // null both for a missing catalogue and for one of another class, and both end in the
    // exception below.
    auto* catalogue = dynamic_cast<ContentLoaderBase<ContentBase>*>(ContentServiceProvider::ContentDatabase());
    if (!catalogue) throw std::logic_error("no content catalogue is installed");
    // The report may come after this controller is gone, so the callback holds a Ref and asks it
    // for the object; a plain this would dangle.
    const engine::Ref<ProductsController> self(this);
    catalogue->CheckContentAgainstPurchases(text, [self](const engine::Json& report) {
        if (ProductsController* controller = self.Get()) controller->CheckContentAgainstPurcahsesCallback(report);
    });
}

void ProductsController::CheckContentAgainstPurcahsesCallback(const engine::Json& report) {
    if (mainView) mainView->TriggerEvent("CheckContentOnStartup", report.dump());
}

void ProductsController::UninstallProduct(const std::string& text) {
    try {
        const engine::Json request = engine::Json::parse(text);
        if (!request.is_object()) throw std::invalid_argument("the uninstall request is not a JSON object");
        // A missing id and an empty one are handled alike, by the exception on the next line.
        const std::string id = DownloadAPIBase::TextOf(request, "id").value_or("");
        if (id.empty()) throw std::invalid_argument("the uninstall request has no id");
        // What came with the program cannot come back until a restart: it is never removed.
        if (IsShipped(id)) throw viewkit::CallError("Content that came with the program cannot be uninstalled: " + id);
        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        // The content catalogue has precedence. An id it does not contain is passed to the
        // character items, without asking them first whether they know it.
        if (catalogue && catalogue->ContainsContent(id)) {
            catalogue->RemoveContentData(id);
        } else if (IContentManager<CCItem>* items = CharacterCreatorService::ContentDatabase()) {
            items->RemoveContentData(id);
        }
        // Built after the removal, so the status is the one the product has now. The type is
        // "ContentDownload" for character items as well.
        engine::Json state = engine::Json::object();
        state["productId"] = id;
        state["status"] = StatusForThisProduct(id);
        state["type"] = "ContentDownload";
        if (mainView) mainView->TriggerEvent("bundleStatusChanged", state.dump());
    } catch (const viewkit::CallError&) {
        // The refusal for shipped content has to reach the page as the error of its call, so it
        // leaves this function. Other exceptions are reported below and end here, without a status
        // event.
        throw;
    } catch (const std::exception& e) {
        CrashHelp::Report(kClassName, e.what(), e);
    }
}

// Looks in the content catalogue first and in the character items when that has no record. An
// unknown id, or a record without a file path, counts as not shipped, so UninstallProduct goes on
// with it.
bool ProductsController::IsShipped(const std::string& id) {
    const ContentBase* record = nullptr;
    if (IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase()) record = catalogue->GetContentData(id);
    if (!record) {
        if (IContentManager<CCItem>* items = CharacterCreatorService::ContentDatabase()) record = items->GetContentData(id);
    }
    return record && record->FilePath && record->FilePath->PreInstalled();
}

// ---- the content listing -----------------------------------------------------------------------

std::string ProductsController::GetContent() {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    // The answer text is taken before the routine starts, because the routine may settle the
    // promise and the page needs the id to match the outcome.
    const std::string answer = promise.ToJsonString();
    StartRoutine(GetContentRoutine(promise));
    return answer;
}

engine::Routine ProductsController::GetContentRoutine(JSPromise promise) {
    // One deadline covers both waits: the time spent until the catalogue is ready is missing from
    // the time left for its answer.
    const double giveUp = engine::Time::RealtimeSinceStartup() + CONTENT_WAIT_SECONDS;
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    while (!catalogue || !catalogue->DatabaseReady()) {
        if (engine::Time::RealtimeSinceStartup() > giveUp) {
            promise.Reject(Message(catalogue ? "The content catalogue did not finish loading." : "No content catalogue is installed."));
            co_return;
        }
        co_await engine::NextFrame{};
        // Fetched anew each frame, since a catalogue may be installed or exchanged while the
        // routine waits.
        catalogue = ContentServiceProvider::ContentDatabase();
    }
    // The catalogues answer through callbacks, which may come in a later frame.
    auto listing = std::make_shared<std::optional<engine::Json>>();
    // The callback shares ownership of the result, so an answer that comes after the routine gave
    // up still has a place to go. The optional tells "not answered yet" from an answer that is
    // JSON null.
    catalogue->GetContentAsJSON("", [listing](const engine::Json& value) { *listing = value; });
    auto items = std::make_shared<std::optional<engine::Json>>();
    // Without a character service the empty array counts as its answer at once, and the loop below
    // waits for the listing alone.
    if (IContentManager<CCItem>* creator = CharacterCreatorService::ContentDatabase()) {
        creator->GetContentAsJSON("", [items](const engine::Json& value) { *items = value; });
    } else {
        *items = engine::Json::array();
    }
    while (!(listing->has_value() && items->has_value())) {
        if (engine::Time::RealtimeSinceStartup() > giveUp) {
            promise.Reject(Message("The content catalogue did not answer."));
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // A listing of another JSON kind is replaced by an empty object, because "items" can be added
    // just to an object. The page thus receives an object with an items array whatever the
    // catalogues returned.
    engine::Json result = listing->value().is_object() ? listing->value() : engine::Json::object();
    result["items"] = items->value().is_array() ? items->value() : engine::Json::array();
    promise.Resolve(result);
}

// ---- page updates ------------------------------------------------------------------------------

std::string ProductsController::PersistentUIPath() { return (PageFolder() / UIFileMarker::CHECKED_FILE).string(); }

// Splits the setting at each character that is not a hex digit and keeps runs of exactly 64, the
// length of a SHA-256 digest in hex. A run of 64, a comma and a run of 10 give one entry. Letters
// are lowered because Sha256OfFile writes lower case and the comparison is exact.
std::vector<std::string> ProductsController::TrustedUIDigests() {
    std::vector<std::string> digests;
    const char* setting = std::getenv(TRUSTED_UI_DIGESTS_SETTING);
    // No setting gives an empty list, and InstallUI then refuses updates altogether.
    if (!setting) return digests;
    std::string current;
    const auto flush = [&] {
        if (current.size() == 64) digests.push_back(current);
        current.clear();
    };
    for (const char* c = setting; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isxdigit(ch)) {
            current.push_back(static_cast<char>(std::tolower(ch)));
        } else {
            flush();
        }
    }
    // The last run has no separator after it and would be lost without this call.
    flush();
    return digests;
}

// Returns 64 lower-case hex digits, or an empty string when the file cannot be opened or read or
// the hashing fails. Callers must treat the empty string as a failure.
std::string ProductsController::Sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) return "";
    std::string hex;
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) {
        char block[65536];
        bool ok = true;
        while (ok && in) {
            in.read(block, sizeof block);
            // The last read usually falls short and sets the stream's fail state, yet its bytes
            // still count. A file of 70,000 bytes gives blocks of 65,536 and 4,464, and the loop
            // ends after the second is hashed.
            if (in.gcount() > 0) ok = EVP_DigestUpdate(context, block, static_cast<std::size_t>(in.gcount())) == 1;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The loop also ends on a read error; bad() tells that from the normal end of the file, so
        // a part of a file never yields a digest.
        if (ok && !in.bad() && EVP_DigestFinal_ex(context, digest, &length) == 1) {
            static const char* digits = "0123456789abcdef";
            for (unsigned int i = 0; i < length; ++i) {
                // High half first: the byte 0xA7 becomes "a7".
                hex.push_back(digits[digest[i] >> 4]);
                hex.push_back(digits[digest[i] & 15]);
            }
        }
    }
    EVP_MD_CTX_free(context);
    return hex;
}

// Checks the request and starts the download; FinishUIInstall does the rest. Apart from a
// malformed list, which throws, refusals go through the promise, and the page still gets its id as
// the return value.
std::string ProductsController::InstallUI(const std::string& text) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    const std::string answer = promise.ToJsonString();
    const engine::Json list = ParseDownloadData(text, ContentDownloadType::UIDownload);
    const fs::path script = PersistentUIPath();
    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) {
        promise.Reject(Message("There is no stored page to update."));
        return answer;
    }
    // FinishUIInstall writes the new checksum into the existing marker, so an update without a
    // readable marker is turned down before anything is downloaded.
    if (!UIFileMarker::Read(PageFolder() / UIFileMarker::FILE_NAME)) {
        promise.Reject(Message("The stored page has no readable marker."));
        return answer;
    }
    if (list.empty()) {
        promise.Reject(Message("The page update names no file."));
        return answer;
    }
    // The first element's checksum stands for the stored page in this comparison; the list is
    // known not to be empty here.
    const std::uint32_t serverChecksum = DownloadAPIBase::ParseChecksum(DownloadAPIBase::TextOf(list[0], "checksum"));
    if (CRC32::CalculateStreamedCRC32(script) == serverChecksum) {
        engine::Log::Info("UI is UpToDate!");
        // An up-to-date page is a rejection with an empty object, which the page can tell from a
        // failure by the missing message.
        promise.Reject(engine::Json::object());
        return answer;
    }
    // Without configured digests no file could pass FinishUIInstall, so the download is not even
    // started.
    if (TrustedUIDigests().empty()) {
        promise.Reject(Message(std::string("Page updates are refused: no trusted page digest is configured (") +
                               TRUSTED_UI_DIGESTS_SETTING + ")."));
        return answer;
    }
    if (g_installingUI) {
        promise.Reject(Message("A page update is already running."));
        return answer;
    }
    // Ids become the names of staged files. Each has to pass the product id check before a path is
    // built from it, and a repeated id would make two downloads share one staged path.
    std::set<std::string> ids;
    for (const engine::Json& element : list) {
        const std::string id = DownloadAPIBase::TextOf(element, "id").value_or("");
        try {
            RequestFactoryBase::CheckProductId(id);
        } catch (const std::exception& e) {
            promise.Reject(Message(std::string("The page update is refused: ") + e.what() + "."));
            return answer;
        }
        if (!ids.insert(id).second) {
            promise.Reject(Message("The page update names the file " + id + " twice."));
            return answer;
        }
    }
    // Nothing of an earlier update may pass for this one.
    fs::remove_all(RequestFactoryBase::StagedUIFolder(), ec);
    engine::Log::Info("Installing UI: " + text);
    try {
        if (!downloadAPI) throw std::logic_error("no download API");
        // Set before the call, because the completion clears the flag and might run inside
        // StartDownload; setting it afterwards would then block later updates.
        g_installingUI = true;
        // Promise and list are captured by value, since the completion can run long after this
        // function has returned.
        downloadAPI->StartDownload(list, ContentServiceProvider::ContentDatabase(), [promise, list] {
            FinishUIInstall(promise, list);
        });
    } catch (const std::exception& e) {
        // The start failed, so the flag is cleared here and the page is told through the promise
        // as well as the crash report.
        g_installingUI = false;
        CrashHelp::Report(kClassName, e.what(), e);
        promise.Reject(Message(std::string("The page update is refused: ") + e.what() + "."));
    }
    return answer;
}

// Runs when the download ends, whether or not the files arrived: each one is looked up and checked
// before any is moved. The first failure stops the checks, and its text becomes the rejection.
void ProductsController::FinishUIInstall(JSPromise promise, const engine::Json& list) {
    g_installingUI = false;
    // Read again rather than kept from InstallUI, so the setting as it stands at this moment
    // decides.
    const std::vector<std::string> trusted = TrustedUIDigests();
    std::string failure;
    std::vector<std::string> staged;
    for (const engine::Json& element : list) {
        const std::string id = DownloadAPIBase::TextOf(element, "id").value_or("");
        const std::string path = RequestFactoryBase::StagedUIPath(id);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            failure = "The page file " + id + " did not download.";
            break;
        }
        // Here each file is compared with the checksum of its own element, unlike the early test
        // in InstallUI.
        const std::uint32_t expected = DownloadAPIBase::ParseChecksum(DownloadAPIBase::TextOf(element, "checksum"));
        if (CRC32::CalculateStreamedCRC32(fs::path(path)) != expected) {
            failure = "The page file " + id + " does not have its checksum.";
            break;
        }
        const std::string digest = Sha256OfFile(path);
        // An empty digest means the file could not be hashed, and it is refused like one that is
        // not in the list.
        if (digest.empty() || std::find(trusted.begin(), trusted.end(), digest) == trusted.end()) {
            failure = "The page file " + id + " is not a trusted page (SHA-256 " + digest + ").";
            break;
        }
        // Files are merely collected here. The stored page stays untouched until the whole list
        // has passed.
        staged.push_back(path);
    }
    const fs::path script = PersistentUIPath();
    if (failure.empty()) {
        try {
            for (const std::string& path : staged) fs::rename(path, script);
            auto marker = UIFileMarker::Read(PageFolder() / UIFileMarker::FILE_NAME);
            if (!marker) throw std::runtime_error("the stored page has no readable marker");
            // Computed from the file now in place, so it has to follow the rename; before that the
            // script is still the old page.
            marker->checksum = CRC32::CalculateStreamedCRC32(script);
            marker->Write(PageFolder() / UIFileMarker::FILE_NAME);
        } catch (const std::exception& e) {
            // The exception becomes the failure text, so the clean-up and the rejection below
            // still take place.
            failure = std::string("The page update could not be put in place: ") + e.what();
        }
    }
    std::error_code ec;
    // The staging folder goes after success and failure alike. An error while removing it is
    // ignored and does not change the outcome.
    fs::remove_all(RequestFactoryBase::StagedUIFolder(), ec);
    if (failure.empty()) {
        engine::Log::Info("Installed UI update");
        promise.Resolve(engine::Json::object());
    } else {
        engine::Log::Warning(failure);
        promise.Reject(Message(failure));
    }
}

} // namespace qv
