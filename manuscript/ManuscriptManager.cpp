/*
 * Keeps the library of manuscripts found in a file store and passes requests on to the one that is
 * open. A listing empties the library, has a worker thread fetch the store's files, then reads the
 * document headers and builds one scene object per accepted id; allManuscripts serves lookup and
 * order keeps the sequence. ActivateManuscript chooses from that library and sets
 * activeManuscript, on which playback, recording and preview depend, and UnloadManuscript clears
 * it. While a manuscript is open, a listing leaves the library untouched.
 */
#include "manuscript/ManuscriptManager.h"

#include "manuscript/ManuscriptManagerHelpers.h"
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/IManuscriptMedia.h"
#include "manuscript/IManuscriptPackage.h"
#include "manuscript/IManuscriptSubscriber.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/ManuscriptEvents.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/ManuscriptPackageArchive.h"
#include "manuscript/PlayableContainer.h"
#include "content/AnimatorInstance.h"
#include "content/ContentBase.h"
#include "content/ContentInstance.h"
#include "content/ExtraCharacterDatabase.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/JsonParse.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"
#include "host/platform/QuorvaneBuildSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <string_view>

namespace qv {
using namespace manuscript_manager_helpers;
namespace {

// The document members that go into a listed header. ReadManuscriptHeaderFromFile fills in the
// ones a document lacks, so a header it returns has all these keys and featureConfig besides.
constexpr const char* HEADER_KEYS[] = {"id", "name", "dateCreated", "dateUpdated", "thumbnail", "aspectRatio", "lengthSeconds"};
// Text rather than a number, because HeaderReader keeps header values as text and the default has
// to be of the same type.
constexpr const char* NO_LENGTH = "-1";
// The worker sleeps this long between two looks at a pending store answer, so an answer is noticed
// about that much late at worst.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(100);
constexpr const char* QUORVANE_ANIMATOR = "ManuscriptAnimatorController";
constexpr const char* DOVINA_ANIMATOR = "DovinaManuscriptAnimatorController";
constexpr const char* EXTRAS_ANIMATOR = "ExtrasAnimatorController";

// A static inside a function is built at its first use, so a factory can be set while the
// program's globals are still being built. The one factory serves all managers.
ManuscriptManager::SubscriberFactory& SlashCommandFactory() {
    static ManuscriptManager::SubscriberFactory factory;
    return factory;
}

// A feature value read as a 64-bit integer: integer numbers and integer text; anything else throws.
std::int64_t FeatureInteger(const engine::Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw std::out_of_range("feature value too large");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        // Only a whole number inside the 64-bit range converts; anything else is undefined to cast.
        const double d = value.get<double>();
        // A whole number written as a float is accepted: 3.0 gives 3, while 3.5 differs from its
        // truncated value and goes on to the throw at the end.
        if (std::isfinite(d) && d >= -9.2233720368547748e18 && d < 9.2233720368547748e18 && d == std::trunc(d)) {
            return static_cast<std::int64_t>(d);
        }
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t used = 0;
        // stoll stops at the first character it cannot use, and used tells how far it came. "12"
        // uses 2 of 2 characters and gives 12; "12a" uses 2 of 3 and falls through to the throw.
        // Text with no leading number, or one too large, throws inside stoll.
        const long long parsed = std::stoll(text, &used);
        if (used == text.size()) return parsed;
    }
    throw std::invalid_argument("A feature value is not an integer: " + value.dump());
}

// Token by token over the document, as the header reading asks: header keys take the next value,
// "featureConfig" and "voicerecordings" are read whole, and the reading stops at "contents" or
// after the recordings, so the instructions are never parsed.
class HeaderReader : public nlohmann::json_sax<engine::Json> {
public:
    HeaderReader(engine::Json& header, engine::Json& features, std::vector<std::string>& recordings)
        : header_(header), features_(features), recordings_(recordings) {}

    // Set when the reading was ended on purpose. sax_parse returns false in that case too, so the
    // caller needs this flag to tell an early end from a failed one.
    bool stopped = false;

    bool null() override { return Value(engine::Json()); }
    bool boolean(bool v) override { return Value(engine::Json(v)); }
    bool number_integer(number_integer_t v) override { return Value(engine::Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Value(engine::Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Value(engine::Json(v)); }
    bool string(string_t& v) override { return Text(v, false); }
    bool binary(binary_t&) override { return Value(engine::Json()); }
    bool key(string_t& v) override { return Text(v, true); }
    bool start_object(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    // The throw carries the position of a syntax error up to the catch in
    // ReadManuscriptHeaderFromFile. An error that lies beyond the point where the reading stops is
    // not met at all.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        throw std::runtime_error("Unreadable manuscript document at " + std::to_string(position) + ": " + e.what());
    }

private:
    // Scan looks for known names, HeaderValue waits for the one value after a header name, and
    // Features and Recordings are inside a block whose open brackets depth_ counts.
    enum class Mode { Scan, HeaderValue, Features, Recordings };

    // A handler that returns false makes the parser give up at once, so this result has to be
    // returned unchanged through Text, Value and Close.
    bool Stop() {
        stopped = true;
        return false;
    }
    bool EndsReading(const std::string& text) { return Contains(text, "voicerecordings") || Contains(text, "contents"); }

    bool Text(const std::string& text, bool isKey) {
        switch (mode_) {
            case Mode::HeaderValue:
                if (isKey) {
                    // A key where a value was expected: the member had an object or array value.
                    mode_ = Mode::Scan;
                    return Text(text, true);
                }
                // The value is stored without being searched for block names, so a manuscript
                // named "contents" gets that name and does not end the reading.
                header_[pendingKey_] = text;
                mode_ = Mode::Scan;
                return true;
            case Mode::Features:
                // At depth 0 no bracket has followed the block's name, so its value is plain text:
                // the block ends here and holds nothing.
                if (depth_ == 0) return EndBlock();
                if (isKey) {
                    // Only names directly inside the block are features. In {"a":1,"b":{"c":2}} a
                    // gets 1; opening b's object clears the pending name, c is passed over at
                    // depth 2, and b gets no entry.
                    if (depth_ == 1) pendingName_ = text;
                    return true;
                }
                return Value(engine::Json(text));
            case Mode::Recordings:
                if (depth_ == 0) return EndBlock();
                // Text values count at any depth, keys never do: ["r1"] and [{"id":"r1"}] both
                // yield r1.
                if (!isKey) recordings_.push_back(text);
                return true;
            case Mode::Scan:
                break;
        }
        // String values are compared as well as keys, whatever their depth in the document. After
        // a member such as "kind":"id" the reader waits for a value, but the next key sends it
        // back to Scan through the isKey branch above, and that key is then examined normally.
        for (const char* name : HEADER_KEYS) {
            if (text == name) {
                mode_ = Mode::HeaderValue;
                pendingKey_ = name;
                return true;
            }
        }
        if (Contains(text, "featureConfig")) {
            BeginBlock(Mode::Features, text);
            return true;
        }
        // This test must come before EndsReading, which matches the same word: the other way round
        // the reading would stop before a single recording id was taken.
        if (Contains(text, "voicerecordings")) {
            BeginBlock(Mode::Recordings, text);
            return true;
        }
        if (EndsReading(text)) return Stop();
        return true;
    }

    // Depth starts at 0 and the bracket that follows the name raises it to 1. The trigger is
    // remembered for EndBlock: after "featureConfig" the scan goes on, after "voicerecordings" it
    // stops.
    void BeginBlock(Mode mode, const std::string& trigger) {
        mode_ = mode;
        depth_ = 0;
        trigger_ = trigger;
        pendingName_.reset();
    }
    // The block is over; its trigger may end the reading.
    bool EndBlock() {
        mode_ = Mode::Scan;
        if (EndsReading(trigger_)) return Stop();
        return true;
    }

    bool Value(const engine::Json& value) {
        switch (mode_) {
            case Mode::HeaderValue:
                // Only text is kept as a header value. A member such as "lengthSeconds": 12 is
                // stored as null, which counts as present, so the default for a missing member is
                // not applied to it.
                header_[pendingKey_] = value.is_string() ? value : engine::Json();
                mode_ = Mode::Scan;
                return true;
            case Mode::Features:
                if (depth_ == 0) return EndBlock();
                if (depth_ == 1 && pendingName_) {
                    // A null feature stays null. A value that is no integer makes FeatureInteger
                    // throw, and the exception drops the whole document from the listing, not just
                    // this feature.
                    features_[*pendingName_] = value.is_null() ? engine::Json() : engine::Json(FeatureInteger(value));
                    pendingName_.reset();
                }
                return true;
            case Mode::Recordings:
                if (depth_ == 0) return EndBlock();
                // A recording id that is not text is taken in its JSON spelling, so the number 7
                // becomes "7". Unlike text, such values count at depth 1 only.
                if (depth_ == 1) recordings_.push_back(value.is_string() ? value.get<std::string>() : value.dump());
                return true;
            case Mode::Scan:
                return true;
        }
        return true;
    }

    bool Open() {
        // An object or array after a header name is not stored. The scan goes on inside it, and
        // the header name itself counts as missing unless it turns up again.
        if (mode_ == Mode::HeaderValue) {
            mode_ = Mode::Scan;
        } else if (mode_ == Mode::Features || mode_ == Mode::Recordings) {
            ++depth_;
            pendingName_.reset();
        }
        return true;
    }
    bool Close() {
        if (mode_ == Mode::Features || mode_ == Mode::Recordings) {
            // Depth 1 closes the block's own bracket. Depth 0 occurs when the trigger was itself
            // the last text value of an enclosing object or array, whose end arrives before any
            // block has opened.
            if (depth_ <= 1) return EndBlock();
            --depth_;
        }
        return true;
    }

    engine::Json& header_;
    engine::Json& features_;
    std::vector<std::string>& recordings_;
    Mode mode_ = Mode::Scan;
    std::string pendingKey_;
    std::optional<std::string> pendingName_;
    std::string trigger_;
    int depth_ = 0;
};

// Frame by frame while the condition holds, for at most the listing's wait.
template <class F>
engine::Routine WaitWhile(F condition) {
    // The condition is a by-value parameter, so it lives in the coroutine's frame for as long as
    // the wait lasts. A timeout ends the wait just as an answer does: callers go on with whatever
    // has arrived by then.
    const double giveUp = engine::Time::RealtimeSinceStartup() + ManuscriptManager::ListingWaitSeconds;
    while (condition() && engine::Time::RealtimeSinceStartup() < giveUp) co_await engine::NextFrame{};
}

} // namespace

// Shared by the listing routine, the worker thread and the store's callbacks. Each holds it
// through a shared_ptr, so an answer that comes after a timeout still finds valid memory. store
// and templates are set before the thread starts; the mutex guards the path and file lists, and
// the atomics signal progress.
struct ManuscriptManager::ListingJob {
    IFileWrapper* store = nullptr;
    std::vector<ContentBase*> templates;
    std::mutex mutex;
    std::vector<std::string> remotePaths;
    std::vector<FileHandlePtr> thumbnails;
    std::vector<FileHandlePtr> documents;
    std::atomic<int> outstanding{0};
    std::atomic<bool> downloading{false};
    std::atomic<bool> done{false};
};

ManuscriptManager::ManuscriptManager() = default;
ManuscriptManager::~ManuscriptManager() = default;

// The new factory is used at the next ConnectChangeHandlers; a handler already subscribed stays
// until then.
void ManuscriptManager::SetSlashCommandHandlerFactory(SubscriberFactory factory) { SlashCommandFactory() = std::move(factory); }
bool ManuscriptManager::HasSlashCommandHandlerFactory() { return static_cast<bool>(SlashCommandFactory()); }

namespace {
ManuscriptManager::MediaFactory& MediaServiceFactory() {
    static ManuscriptManager::MediaFactory factory;
    return factory;
}
} // namespace

void ManuscriptManager::SetMediaServiceFactory(MediaFactory factory) { MediaServiceFactory() = std::move(factory); }
bool ManuscriptManager::HasMediaServiceFactory() { return static_cast<bool>(MediaServiceFactory()); }

// The service is built at its first use and then kept, so a factory set later does not replace one
// that exists. If the factory returns null, the next call tries again, and callers must be ready
// for null.
IManuscriptMedia* ManuscriptManager::Media() {
    if (!mediaService && MediaServiceFactory()) {
        ownedMediaService = MediaServiceFactory()();
        mediaService = ownedMediaService.get();
    }
    return mediaService;
}

void ManuscriptManager::Start() {
    std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    // The active setting is copied because settings is released when Start returns. With no
    // settings, or no active one, activeBuildSetting keeps its initial value.
    if (BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr) activeBuildSetting = *active;
}

void ManuscriptManager::OnDestroy() {
    *alive = false;
    // The hub stores a plain pointer to the handler, so it has to be taken out before this manager
    // lets the handler go.
    if (eventHandler && slashCommandHandler) eventHandler->Unsubscribe(slashCommandHandler.get());
}

// May run more than once: the parent object and the event hub are reused, while the slash-command
// handler is replaced by a new one from the factory. Without a factory the error is logged and
// manuscripts still work with the hub, just without that handler.
void ManuscriptManager::ConnectChangeHandlers() {
    engine::Object* parent = GetScene().Find("Manuscripts", true);
    if (!parent) parent = GetScene().CreateObject("Manuscripts");
    manuscriptsParent = parent;
    if (!eventHandler) eventHandler = GetObject().AddComponent<ManuscriptEvents>();
    // Makes the subscriber list right away, without waiting for the hub's own Start.
    eventHandler->Initialize();
    // The old handler leaves the hub before the assignment below releases it; otherwise the hub
    // would keep a pointer to a destroyed object.
    if (slashCommandHandler) eventHandler->Unsubscribe(slashCommandHandler.get());
    slashCommandHandler = SlashCommandFactory() ? SlashCommandFactory()() : nullptr;
    if (slashCommandHandler) {
        eventHandler->Subscribe(slashCommandHandler.get());
    } else {
        engine::Log::Error("No dialogue slash-command handler is installed");
    }
}

ManuscriptEvents* ManuscriptManager::EventHandler() const { return eventHandler.Get(); }

engine::Transform* ManuscriptManager::ManuscriptsParent() {
    // The first request for the parent also sets up the event hub, so creating a manuscript object
    // is enough to have eventHandler ready.
    if (!manuscriptsParent) ConnectChangeHandlers();
    return &manuscriptsParent->GetTransform();
}

Manuscript* ManuscriptManager::CreateManuscriptObject(const std::string& name) {
    engine::Object* object = GetScene().CreateObject(name, ManuscriptsParent());
    return object->AddComponent<Manuscript>();
}

void ManuscriptManager::AddToLibrary(Manuscript* manuscript) {
    // An id enters the order once. Adding A, B and then another A leaves the order A, B, with A
    // now pointing to the newer object.
    if (!allManuscripts.count(manuscript->ID)) order.push_back(manuscript->ID);
    allManuscripts[manuscript->ID] = manuscript;
}

void ManuscriptManager::DestroyManuscriptObject(Manuscript* manuscript) {
    // The whole scene object goes, not just its Manuscript component. Null is accepted, which the
    // failure path of the listing relies on.
    if (manuscript) GetScene().Destroy(&manuscript->GetObject());
}

// Returns a function that looks up the drawer at each call, so a manuscript follows later
// SetSubtitleDrawer calls. It gives null once the manager is gone or while no drawer is set.
Manuscript::SubtitleDrawerGetter ManuscriptManager::ActiveDrawerGetter() {
    engine::Ref<ManuscriptManager> self(this);
    return [self]() -> ISubtitleDrawer* { return self ? self->GetActiveSubtitleDrawer() : nullptr; };
}

// ---- listing ----

std::vector<ContentBase*> ManuscriptManager::TemplateManuscripts() const {
    if (templateSource) return templateSource();
    return {};
}

// The store and both drawers are replaced at once, even if the routine then has to wait or finds a
// manuscript open. The wrapper is used from the worker thread as a plain pointer, so it must
// outlive the listing.
void ManuscriptManager::ListManuscripts(IFileWrapper* wrapper, ISubtitleDrawer* hardSubs, ISubtitleDrawer* overlaySubs,
                                        ListCallback OnComplete) {
    fileWrapper = wrapper;
    hardcodedSubsDrawer = hardSubs;
    overlaySubsDrawer = overlaySubs;
    StartRoutine(ListingRoutine(wrapper, std::move(OnComplete)));
}

// Runs on its own thread and touches the job and the store, not the manager. In order: ask for the
// remote paths, copy in missing templates, download, then list what the store now has.
void ManuscriptManager::ListingWorker(std::shared_ptr<ListingJob> job) {
    IFileWrapper& store = *job->store;
    // Waits a second longer than the timeout given to the store, so the store's own timeout can
    // answer first. If it does not, the work goes on with what has arrived.
    const auto waitAnswers = [&job](auto pending) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<float>(StoreTimeoutSeconds + 1.f);
        while (pending() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(POLL_INTERVAL);
    };
    try {
        store.AttachState();
        // Set to the number of requests before the first is sent, since a store may answer inside
        // the call itself.
        job->outstanding = 2;
        for (const char* filter : {"*.png", "*.quordoc"}) {
            store.RequestFiles("", filter, StoreTimeoutSeconds, [job](std::vector<std::string> paths) {
                {
                    std::lock_guard lock(job->mutex);
                    job->remotePaths.insert(job->remotePaths.end(), paths.begin(), paths.end());
                }
                // Counted down after the paths are stored, so at zero the paths of both answers
                // are in the list.
                --job->outstanding;
            });
        }
        waitAnswers([&job] { return job->outstanding.load() > 0; });

        std::vector<std::string> paths;
        {
            std::lock_guard lock(job->mutex);
            paths = job->remotePaths;
        }
        for (ContentBase* plot : job->templates) {
            if (!plot) continue;
            std::string existing;
            for (const std::string& path : paths) {
                // A template counts as present when its ID is found within some remote path, be it
                // the document, its picture or another name that holds the ID.
                if (Contains(path, plot->ID.c_str())) {
                    existing = path;
                    break;
                }
            }
            if (existing.empty()) {
                plot->CopyContent(store);
            } else {
                engine::Log::Info("Predefined plot with remote path: " + existing + " already exists");
            }
        }

        // Raised before the request: were it set afterwards, an immediate answer would be
        // overwritten and the wait would run to its limit.
        job->downloading = true;
        store.DownloadFiles(paths, StoreTimeoutSeconds, [job](std::vector<std::string>) { job->downloading = false; });
        waitAnswers([&job] { return job->downloading.load(); });

        std::vector<FileHandlePtr> thumbnails = store.ListFiles("", "*.png");
        std::vector<FileHandlePtr> documents = store.ListFiles("", "*.quordoc");
        {
            std::lock_guard lock(job->mutex);
            // Files are published only after both lists were read without an exception. If the
            // store fails earlier, both stay empty and the listing ends with an empty library.
            job->thumbnails = std::move(thumbnails);
            job->documents = std::move(documents);
        }
        store.DetachState();
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Listing the manuscript store failed: ") + e.what(), e);
        // A second exception must not leave this function, since one that escapes a thread ends
        // the program.
        try {
            store.DetachState();
        } catch (...) {
        }
    }
    // Set last and on the failure path too: the routine waits for this flag without a time limit.
    job->done = true;
}

// Rebuilds the library over many frames and hands the headers to onComplete. The slow store work
// runs on the worker, while scene objects are created and destroyed in this routine.
engine::Routine ManuscriptManager::ListingRoutine(IFileWrapper* wrapper, ListCallback onComplete) {
    // Holds back while another listing or a content load is running. The wait is bounded, so after
    // ListingWaitSeconds the listing goes on regardless.
    engine::Routine waitForOthers = WaitWhile([this] {
        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        return isListingManuscripts || (catalogue && catalogue->IsLoadingContent());
    });
    co_await waitForOthers;
    isListingManuscripts = true;

    // The open manuscript's object must stay: the library is answered as it is, at once, rather
    // than after the editor closes.
    if (activeManuscript || !wrapper) {
        if (activeManuscript) engine::Log::Info("A manuscript is open: the library is listed as it is");
        isListingManuscripts = false;
        if (onComplete) onComplete(ManuscriptsJson());
        co_return;
    }

    // The old objects are destroyed before the store is read, so Manuscript pointers obtained
    // earlier must not be used once a listing has begun.
    for (const std::string& id : order) {
        auto it = allManuscripts.find(id);
        if (it != allManuscripts.end() && it->second) DestroyManuscriptObject(it->second.Get());
    }
    allManuscripts.clear();
    order.clear();

    auto job = std::make_shared<ListingJob>();
    job->store = wrapper;
    job->templates = TemplateManuscripts();
    // Joined also when the routine is dropped with its library: the worker's wait is bounded.
    struct Joiner {
        std::thread thread;
        // Destroying a std::thread that is still joinable ends the program. After the join further
        // down, joinable() is false and this does nothing.
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } worker{std::thread(&ManuscriptManager::ListingWorker, job)};
    while (!job->done) co_await engine::NextFrame{};
    worker.thread.join();

    std::vector<FileHandlePtr> thumbnails, documents;
    {
        std::lock_guard lock(job->mutex);
        thumbnails = job->thumbnails;
        documents = job->documents;
    }

    for (const FileHandlePtr& document : documents) {
        std::vector<std::string> recordingIds;
        // A document whose header cannot be read or has no name is left out, and the others are
        // still listed.
        std::optional<engine::Json> header = ReadManuscriptHeaderFromFile(document, recordingIds);
        if (!header) continue;
        const std::string id = (*header)["id"].is_string() ? (*header)["id"].get<std::string>() : std::string();

        // The store's answers may come on any thread.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        // The flag, the paths and the mutex are shared with the callback instead of being locals,
        // because an answer may come after the wait has timed out and this turn of the loop is
        // over.
        auto folderPaths = std::make_shared<std::vector<std::string>>();
        auto pathsMutex = std::make_shared<std::mutex>();
        wrapper->RequestFiles(id, "*.*", StoreTimeoutSeconds, [answered, folderPaths, pathsMutex](std::vector<std::string> paths) {
            {
                std::lock_guard lock(*pathsMutex);
                *folderPaths = std::move(paths);
            }
            *answered = true;
        });
        // Documents are handled one after another, each with up to two such waits, so a slow store
        // delays the listing in proportion to their number.
        engine::Routine waitFolder = WaitWhile([answered] { return !answered->load(); });
        co_await waitFolder;
        std::vector<std::string> toDownload;
        {
            std::lock_guard lock(*pathsMutex);
            toDownload = *folderPaths;
        }
        auto downloaded = std::make_shared<std::atomic<bool>>(false);
        wrapper->DownloadFiles(toDownload, StoreTimeoutSeconds, [downloaded](std::vector<std::string>) { *downloaded = true; });
        engine::Routine waitDownload = WaitWhile([downloaded] { return !downloaded->load(); });
        co_await waitDownload;

        std::vector<FileHandlePtr> wavs = wrapper->ListFiles(id, "*.wav");
        std::vector<FileHandlePtr> phonemes = wrapper->ListFiles(id, "*.phonemes");
        // In a remote store a manuscript is listed only when each recording named in its document
        // has a wav file here. A local store is not checked.
        if (wrapper->IsRemote() && !ValidateVoiceRecordings(recordingIds, wavs)) continue;

        FileHandlePtr thumbnail;
        for (const FileHandlePtr& png : thumbnails) {
            if (png && png->NameWithoutExtension() == id) {
                thumbnail = png;
                break;
            }
        }
        // When two documents carry the same id, the first one listed wins. Testing before the
        // object is created means there is nothing to undo.
        if (allManuscripts.count(id)) continue;
        Manuscript* manuscript = nullptr;
        try {
            // Must come before Initialize's arguments are evaluated: creating the object may set
            // up the hub that eventHandler.Get() returns. The name is known to be non-empty text,
            // as the header reader has checked it.
            manuscript = CreateManuscriptObject((*header)["name"].get<std::string>());
            manuscript->Initialize(std::make_shared<engine::Json>(std::move(*header)), document, thumbnail, std::move(wavs),
                                   std::move(phonemes), wrapper, eventHandler.Get(), ActiveDrawerGetter());
            // Added only after Initialize has succeeded, so a manuscript that failed halfway is
            // not found by id and can be destroyed in the catch.
            AddToLibrary(manuscript);
        } catch (const std::exception& e) {
            CrashHelp::Report(CLASS_NAME, "Unable to list manuscript " + document->FullName() + ": " + e.what(), e);
            DestroyManuscriptObject(manuscript);
        }
    }

    const engine::Json headers = ManuscriptsJson();
    // Cleared before the callback, so a new listing started from inside it does not wait for this
    // one.
    isListingManuscripts = false;
    if (onComplete) onComplete(headers);
}

// Gives copies of the headers in library order. Entries whose object is gone or has no header are
// left out, so the array can be shorter than order.
engine::Json ManuscriptManager::ManuscriptsJson() const {
    engine::Json headers = engine::Json::array();
    for (const std::string& id : order) {
        auto it = allManuscripts.find(id);
        if (it == allManuscripts.end() || !it->second || !it->second->JsonToken) continue;
        headers.push_back(*it->second->JsonToken);
    }
    return headers;
}

// Returns nothing both for an unreadable document, which is reported, and for one without a name,
// which is passed over quietly. Recording ids are appended to the caller's list, which should be
// empty at the start and may be partly filled on failure.
std::optional<engine::Json> ManuscriptManager::ReadManuscriptHeaderFromFile(const FileHandlePtr& file,
                                                                           std::vector<std::string>& voicerecordingIDs) {
    try {
        if (!file) throw std::invalid_argument("No manuscript document");
        std::optional<std::string> text = file->GetText();
        if (!text) throw IOException("Unable to read manuscript document " + file->FullName());
        engine::Json values = engine::Json::object();
        engine::Json features = engine::Json::object();
        HeaderReader reader(values, features, voicerecordingIDs);
        const bool completed = engine::Json::sax_parse(*text, &reader);
        // A false result is normal when the reader stopped itself at the contents or after the
        // recordings; without that flag it means the document could not be read.
        if (!completed && !reader.stopped) throw std::runtime_error("Unreadable manuscript document " + file->FullName());

        engine::Json header = engine::Json::object();
        for (const char* key : HEADER_KEYS) {
            auto it = values.find(key);
            if (it != values.end()) {
                header[key] = *it;
            } else {
                // A document with just a name gets "-1" as its length and empty text for the other
                // missing members.
                header[key] = std::string(key) == "lengthSeconds" ? NO_LENGTH : "";
            }
        }
        header["featureConfig"] = std::move(features);
        const engine::Json& name = header["name"];
        if (!name.is_string() || name.get<std::string>().empty()) return std::nullopt;
        return header;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        return std::nullopt;
    }
}

// Compares file names without their extension: id "r1" needs "r1.wav". An empty id list passes,
// and extra wav files do not matter.
bool ManuscriptManager::ValidateVoiceRecordings(const std::vector<std::string>& ids, const std::vector<FileHandlePtr>& wavFiles) {
    for (const std::string& id : ids) {
        bool found = false;
        for (const FileHandlePtr& wav : wavFiles) {
            if (wav && wav->NameWithoutExtension() == id) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// The id serves as a folder name and, with a suffix, as a file name in the store.
// "template.welcome" passes; "a..b", ".a", "a/b" and ids longer than 64 characters do not. Letters
// are compared by plain ranges, so the result does not depend on the locale.
bool ManuscriptManager::IsManuscriptIdForm(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // Dots inside, as the shipped templates' ids have ("template.welcome"); never first, last or
    // two together, so the id stays one plain file name.
    if (id.front() == '.' || id.back() == '.' || id.find("..") != std::string::npos) return false;
    for (char c : id) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// ---- lookup ----

Manuscript* ManuscriptManager::GetManuscript(const std::string& id) const {
    // Null for an unknown id, and also when the entry's object no longer exists.
    auto it = allManuscripts.find(id);
    return it == allManuscripts.end() ? nullptr : it->second.Get();
}

FileHandlePtr ManuscriptManager::GetManuscriptThumbnail(const std::string& manuscriptId) {
    Manuscript* manuscript = GetManuscript(manuscriptId);
    // The file is looked up at each call, so a picture that has been removed since the listing
    // gives null.
    if (!manuscript || !manuscript->ThumbnailPath || !manuscript->ThumbnailPath->Exists()) return nullptr;
    return manuscript->ThumbnailPath;
}

bool ManuscriptManager::IsManuscriptValid(const std::string& id) const {
    Manuscript* manuscript = GetManuscript(id);
    return manuscript && manuscript->IsValid;
}

void ManuscriptManager::PrepareManuscript(const std::string& id, Manuscript::PrepareCallback OnComplete) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) {
        // An unknown id is answered inside this call, so a caller waiting on the callback is not
        // left hanging.
        if (OnComplete) OnComplete(false, nullptr, engine::Json());
        return;
    }
    manuscript->PrepareManuscript(std::move(OnComplete));
}

// Asks the store as well as the library, since a document can be there without being listed, for
// example when its header has no name. Before the first listing there is no store, and only the
// library counts.
bool ManuscriptManager::IsIdTaken(const std::string& id) const {
    if (allManuscripts.count(id)) return true;
    if (!fileWrapper) return false;
    return fileWrapper->FindFile("", id + Manuscript::ManuscriptObjectDefix) != nullptr ||
           !fileWrapper->ListFiles(id, "*").empty();
}

// ---- the active manuscript ----

Manuscript* ManuscriptManager::GetActiveManuscript() const { return activeManuscript.Get(); }

bool ManuscriptManager::IsManuscriptActive() const {
    Manuscript* m = GetActiveManuscript();
    // False during an update as well, so this is stricter than GetActiveManuscript() being
    // non-null.
    return m && m->IsActive && !m->IsUpdating;
}

std::string ManuscriptManager::GetActiveManuscriptID() const {
    Manuscript* m = GetActiveManuscript();
    return m ? m->ID : std::string();
}

std::int32_t ManuscriptManager::GetSelectedIndex() const {
    Manuscript* m = GetActiveManuscript();
    return m ? m->SelectedIndex : -1;
}

bool ManuscriptManager::IsPlaybackRunning() const {
    Manuscript* m = GetActiveManuscript();
    return m && m->IsPlaybackRunning;
}

std::string ManuscriptManager::GetManuscriptName() const {
    Manuscript* m = GetActiveManuscript();
    return m ? m->Name : std::string();
}

std::string ManuscriptManager::GetCreationTime() const {
    Manuscript* m = GetActiveManuscript();
    return m ? m->CreationTime : std::string();
}

std::int32_t ManuscriptManager::GetInstructionsCount() const {
    Manuscript* m = GetActiveManuscript();
    return m ? m->TrackLength() : 0;
}

std::int32_t ManuscriptManager::GetPlayLength() const {
    Manuscript* m = GetActiveManuscript();
    // Without an open manuscript the length is -1, which keeps it apart from an empty manuscript;
    // GetInstructionsCount gives 0 in both cases.
    return m ? m->GetPlayTimeMS() : -1;
}

PlayableContainerPtr ManuscriptManager::GetSelectedContainer() const {
    Manuscript* m = GetActiveManuscript();
    // A negative index means no selection. The upper bound is left to IsValidAtIndex, because the
    // selection may no longer fit the track.
    if (!m || m->SelectedIndex < 0 || !m->IsValidAtIndex(m->SelectedIndex)) return nullptr;
    return m->GetPlayableContainerAtIndex(m->SelectedIndex);
}

PlayableContainerPtr ManuscriptManager::GetContainerAtIndex(std::int32_t index) const {
    Manuscript* m = GetActiveManuscript();
    if (!m || index < 0 || index >= m->TrackLength()) return nullptr;
    return m->GetPlayableContainerAtIndex(index);
}

void ManuscriptManager::StartPlayback(bool isSharingExport, ISubtitleDrawer* subtitleDrawer, PlayHeadCallback UIUpdate) {
    // With no manuscript open nothing starts and UIUpdate is not called.
    if (Manuscript* m = GetActiveManuscript()) m->StartPlayback(isSharingExport, subtitleDrawer, std::move(UIUpdate));
}

void ManuscriptManager::StopPlayback() {
    if (Manuscript* m = GetActiveManuscript()) m->StopPlayback();
}

// Needs both an open manuscript and a media service. If either is missing, the callback gets the
// error object at once; the log entry is written only when the service is what is missing.
void ManuscriptManager::StartRecodingVoice(std::int32_t index, bool useTextLength, bool calibrating,
                                           ISubtitleDrawer* subtitleDrawer,
                                           std::function<void(const engine::Json&)> OnRecordingComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        if (!media) engine::Log::Error("No voice recording service is installed");
        if (OnRecordingComplete) {
            // The nested braces make a JSON object, since each inner pair begins with text.
            OnRecordingComplete({{"error", true}, {"displayError", true}, {"message", "Could not record voice."}});
        }
        return;
    }
    media->StartRecodingVoice(*m, index, useTextLength, calibrating, subtitleDrawer, std::move(OnRecordingComplete));
}

void ManuscriptManager::StopRecordingVoice(std::int32_t index) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (m && media) media->StopRecordingVoice(*m, index);
}

void ManuscriptManager::SetUserTexture(std::int32_t index, const std::string& path, const std::string& message,
                                       std::function<void(const engine::Json&)> OnComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        if (!media) engine::Log::Error("No user picture service is installed");
        if (OnComplete) OnComplete({{"error", true}, {"displayError", true}, {"message", "Could not select a picture."}});
        return;
    }
    media->SetUserTexture(*m, index, path, message, std::move(OnComplete));
}

void ManuscriptManager::ImportAudioFile(std::int32_t index, const std::string& file,
                                        std::function<void(bool, const std::string&)> OnComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        if (!media) engine::Log::Error("No audio import service is installed");
        // The message ends with a full stop on purpose: the audio import state shows such text as
        // it is, and wraps any other text as a file name in a sentence of its own.
        if (OnComplete) OnComplete(false, "Could not import the audio file.");
        return;
    }
    media->ImportAudioFile(*m, index, file, std::move(OnComplete));
}

void ManuscriptManager::PlayInstructionAtIndex(std::int32_t index, ISubtitleDrawer* subtitleDrawer, bool playBackgroundTracks) {
    if (Manuscript* m = GetActiveManuscript()) m->PlayInstructionAtIndex(index, subtitleDrawer, playBackgroundTracks);
}

void ManuscriptManager::PreviewSound(const std::string& type, const std::string& id, DoneCallback onComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        // The page waits on this answer: without a manuscript there is nothing to preview.
        if (onComplete) onComplete(false);
        return;
    }
    media->PreviewSound(*m, type, id, std::move(onComplete));
}

void ManuscriptManager::PreviewTTSVoice(const std::string& id, const std::string& text, const std::string& voiceEffect,
                                        float volume, DoneCallback onComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        if (onComplete) onComplete(false);
        return;
    }
    // The service returns a routine here, unlike PreviewSound, and it is run as a routine of this
    // component.
    StartRoutine(media->PreviewTTSVoice(*m, id, text, voiceEffect, volume, std::move(onComplete)));
}

void ManuscriptManager::StopPreviewSound() {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (m && media) media->StopPreviewSound(*m);
}

engine::Routine ManuscriptManager::SetAspectRatio(qv::AspectRatio aspect) {
    // The reference is copied into the coroutine's frame, so the change keeps to this manuscript
    // even if another becomes active in the meantime.
    engine::Ref<Manuscript> active = activeManuscript;
    if (!active) co_return;
    engine::Routine change = active->SetAspectRatio(aspect);
    co_await change;
}

ISubtitleDrawer* ManuscriptManager::GetHardcodedSubsDrawer() const { return hardcodedSubsDrawer.Get(); }

ISubtitleDrawer* ManuscriptManager::GetOverlaySubsDrawer() const { return overlaySubsDrawer.Get(); }

ISubtitleDrawer* ManuscriptManager::GetActiveSubtitleDrawer() const { return activeSubtitleDrawer.Get(); }

// The previous drawer is cleared and switched off before the new one is switched on, so two are
// not showing at once. Null just turns the current one off; passing the current drawer again
// clears it and leaves it on.
void ManuscriptManager::SetSubtitleDrawer(ISubtitleDrawer* drawer) {
    if (ISubtitleDrawer* previous = activeSubtitleDrawer.Get()) {
        previous->ClearSubtitle();
        previous->ToggleDrawer(false);
    }
    activeSubtitleDrawer = drawer;
    if (ISubtitleDrawer* current = activeSubtitleDrawer.Get()) {
        current->ClearSubtitle();
        current->ToggleDrawer(true);
    }
}

// ---- activation ----

bool ManuscriptManager::ActivateManuscript(const std::string& id, ManuscriptLoadState* loadState) {
    try {
        Manuscript* manuscript = GetManuscript(id);
        if (!manuscript) return false;
        // Activating the open manuscript again is refused: the load state, if given, is set to
        // ManuscriptInactive and the manuscript itself stays open.
        if (manuscript == GetActiveManuscript()) {
            if (loadState) loadState->SetState(ManuscriptLoadingState::ManuscriptInactive);
            engine::Log::Error("Trying to activate already active manuscript");
            return false;
        }
        if (!manuscript->ActivateManuscript(loadState)) return false;
        // Set only after the manuscript has accepted. While its ActivateManuscript runs,
        // GetActiveManuscript() still gives the earlier value, and a refusal or an exception
        // leaves that value in place.
        activeManuscript = manuscript;
        return true;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        return false;
    }
}

// Asks the catalogue for content by name and hands the result to onArrival, with null when there
// is no catalogue or the content failed to load, so the manuscript hears of the failure too.
void ManuscriptManager::LoadAnimatorContent(Manuscript* manuscript, ManuscriptLoadState* loadState, const std::string& name,
                                            std::function<void(Manuscript*, ContentInstance*)> onArrival) {
    engine::Ref<Manuscript> target(manuscript);
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!catalogue) {
        engine::Log::Warning("Unable to load " + name + ": no content catalogue");
        onArrival(manuscript, nullptr);
        return;
    }
    catalogue->InstantiateContent(loadState, name, [target, onArrival, name](ContentInstance* instance) {
        if (!instance) engine::Log::Warning("Unable to load manuscript animator controller! (" + name + ")");
        // The answer may come later, when the manuscript has already been destroyed; it is then
        // dropped.
        if (target) onArrival(target.Get(), instance);
    });
}

// Requests the animators the build settings allow. The Quorvane animator and the extras go
// together under one setting and the Dovina animator has its own, so a build can have either, both
// or neither.
void ManuscriptManager::LoadSupportData(const std::string& id, ManuscriptLoadState* loadState) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) return;
    if (!activeBuildSetting.ExcludeQuorvaneAnimator) {
        LoadAnimatorContent(manuscript, loadState, QUORVANE_ANIMATOR, [](Manuscript* m, ContentInstance* instance) {
            m->OnQuorvaneAnimatorLoaded(dynamic_cast<AnimatorInstance*>(instance));
        });
        LoadAnimatorContent(manuscript, loadState, EXTRAS_ANIMATOR, [](Manuscript* m, ContentInstance* instance) {
            // The cast gives null both for a failed load and for content of another type. The
            // character database is built only when there is an animator, so the manuscript
            // receives either both or two nulls.
            auto* animator = dynamic_cast<AnimatorInstance*>(instance);
            std::shared_ptr<ExtraCharacterDatabase> database;
            if (animator) {
                database = std::make_shared<ExtraCharacterDatabase>();
                database->LoadExtras();
            }
            m->OnExtrasLoaded(animator, std::move(database));
        });
    }
    if (activeBuildSetting.IncludeDovinaAnimator) {
        LoadAnimatorContent(manuscript, loadState, DOVINA_ANIMATOR, [](Manuscript* m, ContentInstance* instance) {
            m->OnDovinaAnimatorLoaded(dynamic_cast<AnimatorInstance*>(instance));
        });
    }
}

// Mirrors LoadSupportData by testing the same two settings, so a change to the conditions or
// content names in one has to be made in the other.
void ManuscriptManager::UnloadSupportData(const std::string& id, ManuscriptLoadState* /*loadState*/) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) return;
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!activeBuildSetting.ExcludeQuorvaneAnimator) {
        if (catalogue) catalogue->UnloadContentInstance(QUORVANE_ANIMATOR);
        // Runs even without a catalogue, so the manuscript lets go of its animator in any case.
        manuscript->UnloadAnimator();
        if (catalogue) catalogue->UnloadContentInstance(EXTRAS_ANIMATOR);
        manuscript->UnloadExtras();
    }
    if (activeBuildSetting.IncludeDovinaAnimator) {
        if (catalogue) catalogue->UnloadContentInstance(DOVINA_ANIMATOR);
        manuscript->UnloadDovinaAnimator();
    }
}

void ManuscriptManager::UnloadManuscript(const std::string& id, ManuscriptLoadState* loadState) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) return;
    try {
        if (manuscript != GetActiveManuscript()) engine::Log::Error("Trying to unload inactive manuscript!");
        if (Manuscript* active = GetActiveManuscript()) active->Unload(loadState);
        // Only the shown text is cleared; the drawer stays selected until SetSubtitleDrawer
        // changes it.
        if (ISubtitleDrawer* drawer = activeSubtitleDrawer.Get()) drawer->ClearSubtitle();
        // Comes after Unload, so code called during the unloading still finds the manuscript
        // through GetActiveManuscript(). From here on a listing may rebuild the library again.
        activeManuscript = {};
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
}

} // namespace qv
