#include "manuscript/ManuscriptManager.h"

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
namespace {

constexpr const char* CLASS_NAME = "ManuscriptManager";
constexpr const char* HEADER_KEYS[] = {"id", "name", "dateCreated", "dateUpdated", "thumbnail", "aspectRatio", "lengthSeconds"};
constexpr const char* NO_LENGTH = "-1";
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(100);
constexpr const char* QUORVANE_ANIMATOR = "ManuscriptAnimatorController";
constexpr const char* DOVINA_ANIMATOR = "DovinaManuscriptAnimatorController";
constexpr const char* EXTRAS_ANIMATOR = "ExtrasAnimatorController";

ManuscriptManager::SubscriberFactory& SlashCommandFactory() {
    static ManuscriptManager::SubscriberFactory factory;
    return factory;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool HasExtensionPart(const FileHandlePtr& file, const char* part) { return file && Contains(file->Extension(), part); }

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
        if (std::isfinite(d) && d >= -9.2233720368547748e18 && d < 9.2233720368547748e18 && d == std::trunc(d)) {
            return static_cast<std::int64_t>(d);
        }
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t used = 0;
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
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        throw std::runtime_error("Unreadable manuscript document at " + std::to_string(position) + ": " + e.what());
    }

private:
    enum class Mode { Scan, HeaderValue, Features, Recordings };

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
                header_[pendingKey_] = text;
                mode_ = Mode::Scan;
                return true;
            case Mode::Features:
                if (depth_ == 0) return EndBlock();
                if (isKey) {
                    if (depth_ == 1) pendingName_ = text;
                    return true;
                }
                return Value(engine::Json(text));
            case Mode::Recordings:
                if (depth_ == 0) return EndBlock();
                if (!isKey) recordings_.push_back(text);
                return true;
            case Mode::Scan:
                break;
        }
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
        if (Contains(text, "voicerecordings")) {
            BeginBlock(Mode::Recordings, text);
            return true;
        }
        if (EndsReading(text)) return Stop();
        return true;
    }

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
                header_[pendingKey_] = value.is_string() ? value : engine::Json();
                mode_ = Mode::Scan;
                return true;
            case Mode::Features:
                if (depth_ == 0) return EndBlock();
                if (depth_ == 1 && pendingName_) {
                    features_[*pendingName_] = value.is_null() ? engine::Json() : engine::Json(FeatureInteger(value));
                    pendingName_.reset();
                }
                return true;
            case Mode::Recordings:
                if (depth_ == 0) return EndBlock();
                if (depth_ == 1) recordings_.push_back(value.is_string() ? value.get<std::string>() : value.dump());
                return true;
            case Mode::Scan:
                return true;
        }
        return true;
    }

    bool Open() {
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

bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), t = target.begin();
    for (; b != base.end() && !b->empty(); ++b, ++t) {
        if (t == target.end() || *t != *b) return false;
    }
    return t != target.end();
}

engine::Json ErrorStatus(const std::string& message) { return {{"status", "error"}, {"message", message}}; }

engine::Json ExportAnswer(bool success, const std::string& text) {
    if (success) return text.empty() ? engine::Json::object() : engine::Json{{"path", text}};
    return text.empty() ? engine::Json::object() : ErrorStatus(text);
}

// Frame by frame while the condition holds, for at most the listing's wait.
template <class F>
engine::Routine WaitWhile(F condition) {
    const double giveUp = engine::Time::RealtimeSinceStartup() + ManuscriptManager::ListingWaitSeconds;
    while (condition() && engine::Time::RealtimeSinceStartup() < giveUp) co_await engine::NextFrame{};
}

} // namespace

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

IManuscriptMedia* ManuscriptManager::Media() {
    if (!mediaService && MediaServiceFactory()) {
        ownedMediaService = MediaServiceFactory()();
        mediaService = ownedMediaService.get();
    }
    return mediaService;
}

void ManuscriptManager::Start() {
    std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    if (BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr) activeBuildSetting = *active;
}

void ManuscriptManager::OnDestroy() {
    *alive = false;
    if (eventHandler && slashCommandHandler) eventHandler->Unsubscribe(slashCommandHandler.get());
}

void ManuscriptManager::ConnectChangeHandlers() {
    engine::Object* parent = GetScene().Find("Manuscripts", true);
    if (!parent) parent = GetScene().CreateObject("Manuscripts");
    manuscriptsParent = parent;
    if (!eventHandler) eventHandler = GetObject().AddComponent<ManuscriptEvents>();
    eventHandler->Initialize();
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
    if (!manuscriptsParent) ConnectChangeHandlers();
    return &manuscriptsParent->GetTransform();
}

Manuscript* ManuscriptManager::CreateManuscriptObject(const std::string& name) {
    engine::Object* object = GetScene().CreateObject(name, ManuscriptsParent());
    return object->AddComponent<Manuscript>();
}

void ManuscriptManager::AddToLibrary(Manuscript* manuscript) {
    if (!allManuscripts.count(manuscript->ID)) order.push_back(manuscript->ID);
    allManuscripts[manuscript->ID] = manuscript;
}

void ManuscriptManager::DestroyManuscriptObject(Manuscript* manuscript) {
    if (manuscript) GetScene().Destroy(&manuscript->GetObject());
}

Manuscript::SubtitleDrawerGetter ManuscriptManager::ActiveDrawerGetter() {
    engine::Ref<ManuscriptManager> self(this);
    return [self]() -> ISubtitleDrawer* { return self ? self->GetActiveSubtitleDrawer() : nullptr; };
}

// ---- listing ----

std::vector<ContentBase*> ManuscriptManager::TemplateManuscripts() const {
    if (templateSource) return templateSource();
    return {};
}

void ManuscriptManager::ListManuscripts(IFileWrapper* wrapper, ISubtitleDrawer* hardSubs, ISubtitleDrawer* overlaySubs,
                                        ListCallback OnComplete) {
    fileWrapper = wrapper;
    hardcodedSubsDrawer = hardSubs;
    overlaySubsDrawer = overlaySubs;
    StartRoutine(ListingRoutine(wrapper, std::move(OnComplete)));
}

void ManuscriptManager::ListingWorker(std::shared_ptr<ListingJob> job) {
    IFileWrapper& store = *job->store;
    const auto waitAnswers = [&job](auto pending) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<float>(StoreTimeoutSeconds + 1.f);
        while (pending() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(POLL_INTERVAL);
    };
    try {
        store.AttachState();
        job->outstanding = 2;
        for (const char* filter : {"*.png", "*.quordoc"}) {
            store.RequestFiles("", filter, StoreTimeoutSeconds, [job](std::vector<std::string> paths) {
                {
                    std::lock_guard lock(job->mutex);
                    job->remotePaths.insert(job->remotePaths.end(), paths.begin(), paths.end());
                }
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

        job->downloading = true;
        store.DownloadFiles(paths, StoreTimeoutSeconds, [job](std::vector<std::string>) { job->downloading = false; });
        waitAnswers([&job] { return job->downloading.load(); });

        std::vector<FileHandlePtr> thumbnails = store.ListFiles("", "*.png");
        std::vector<FileHandlePtr> documents = store.ListFiles("", "*.quordoc");
        {
            std::lock_guard lock(job->mutex);
            job->thumbnails = std::move(thumbnails);
            job->documents = std::move(documents);
        }
        store.DetachState();
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Listing the manuscript store failed: ") + e.what(), e);
        try {
            store.DetachState();
        } catch (...) {
        }
    }
    job->done = true;
}

engine::Routine ManuscriptManager::ListingRoutine(IFileWrapper* wrapper, ListCallback onComplete) {
    engine::Routine waitForOthers = WaitWhile([this] {
        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        return isListingManuscripts || (catalogue && catalogue->IsLoadingContent());
    });
    co_await waitForOthers;
    isListingManuscripts = true;
    engine::Routine waitForActive = WaitWhile([this] { return static_cast<bool>(activeManuscript); });
    co_await waitForActive;

    if (activeManuscript || !wrapper) {
        if (activeManuscript) engine::Log::Error("A manuscript stayed open: the library is listed as it is");
        isListingManuscripts = false;
        if (onComplete) onComplete(ManuscriptsJson());
        co_return;
    }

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
        std::optional<engine::Json> header = ReadManuscriptHeaderFromFile(document, recordingIds);
        if (!header) continue;
        const std::string id = (*header)["id"].is_string() ? (*header)["id"].get<std::string>() : std::string();

        // The store's answers may come on any thread.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto folderPaths = std::make_shared<std::vector<std::string>>();
        auto pathsMutex = std::make_shared<std::mutex>();
        wrapper->RequestFiles(id, "*.*", StoreTimeoutSeconds, [answered, folderPaths, pathsMutex](std::vector<std::string> paths) {
            {
                std::lock_guard lock(*pathsMutex);
                *folderPaths = std::move(paths);
            }
            *answered = true;
        });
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
        if (wrapper->IsRemote() && !ValidateVoiceRecordings(recordingIds, wavs)) continue;

        FileHandlePtr thumbnail;
        for (const FileHandlePtr& png : thumbnails) {
            if (png && png->NameWithoutExtension() == id) {
                thumbnail = png;
                break;
            }
        }
        if (allManuscripts.count(id)) continue;
        Manuscript* manuscript = nullptr;
        try {
            manuscript = CreateManuscriptObject((*header)["name"].get<std::string>());
            manuscript->Initialize(std::make_shared<engine::Json>(std::move(*header)), document, thumbnail, std::move(wavs),
                                   std::move(phonemes), wrapper, eventHandler.Get(), ActiveDrawerGetter());
            AddToLibrary(manuscript);
        } catch (const std::exception& e) {
            CrashHelp::Report(CLASS_NAME, "Unable to list manuscript " + document->FullName() + ": " + e.what(), e);
            DestroyManuscriptObject(manuscript);
        }
    }

    const engine::Json headers = ManuscriptsJson();
    isListingManuscripts = false;
    if (onComplete) onComplete(headers);
}

engine::Json ManuscriptManager::ManuscriptsJson() const {
    engine::Json headers = engine::Json::array();
    for (const std::string& id : order) {
        auto it = allManuscripts.find(id);
        if (it == allManuscripts.end() || !it->second || !it->second->JsonToken) continue;
        headers.push_back(*it->second->JsonToken);
    }
    return headers;
}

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
        if (!completed && !reader.stopped) throw std::runtime_error("Unreadable manuscript document " + file->FullName());

        engine::Json header = engine::Json::object();
        for (const char* key : HEADER_KEYS) {
            auto it = values.find(key);
            if (it != values.end()) {
                header[key] = *it;
            } else {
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

bool ManuscriptManager::IsManuscriptIdForm(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// ---- lookup ----

Manuscript* ManuscriptManager::GetManuscript(const std::string& id) const {
    auto it = allManuscripts.find(id);
    return it == allManuscripts.end() ? nullptr : it->second.Get();
}

FileHandlePtr ManuscriptManager::GetManuscriptThumbnail(const std::string& manuscriptId) {
    Manuscript* manuscript = GetManuscript(manuscriptId);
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
        if (OnComplete) OnComplete(false, nullptr, engine::Json());
        return;
    }
    manuscript->PrepareManuscript(std::move(OnComplete));
}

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
    return m ? m->GetPlayTimeMS() : -1;
}

PlayableContainerPtr ManuscriptManager::GetSelectedContainer() const {
    Manuscript* m = GetActiveManuscript();
    if (!m || m->SelectedIndex < 0 || !m->IsValidAtIndex(m->SelectedIndex)) return nullptr;
    return m->GetPlayableContainerAtIndex(m->SelectedIndex);
}

PlayableContainerPtr ManuscriptManager::GetContainerAtIndex(std::int32_t index) const {
    Manuscript* m = GetActiveManuscript();
    if (!m || index < 0 || index >= m->TrackLength()) return nullptr;
    return m->GetPlayableContainerAtIndex(index);
}

void ManuscriptManager::StartPlayback(bool isSharingExport, ISubtitleDrawer* subtitleDrawer, PlayHeadCallback UIUpdate) {
    if (Manuscript* m = GetActiveManuscript()) m->StartPlayback(isSharingExport, subtitleDrawer, std::move(UIUpdate));
}

void ManuscriptManager::StopPlayback() {
    if (Manuscript* m = GetActiveManuscript()) m->StopPlayback();
}

void ManuscriptManager::StartRecodingVoice(std::int32_t index, bool useTextLength, bool calibrating,
                                           ISubtitleDrawer* subtitleDrawer,
                                           std::function<void(const engine::Json&)> OnRecordingComplete) {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (!m || !media) {
        if (!media) engine::Log::Error("No voice recording service is installed");
        if (OnRecordingComplete) {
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
    StartRoutine(media->PreviewTTSVoice(*m, id, text, voiceEffect, volume, std::move(onComplete)));
}

void ManuscriptManager::StopPreviewSound() {
    Manuscript* m = GetActiveManuscript();
    IManuscriptMedia* media = Media();
    if (m && media) media->StopPreviewSound(*m);
}

engine::Routine ManuscriptManager::SetAspectRatio(qv::AspectRatio aspect) {
    engine::Ref<Manuscript> active = activeManuscript;
    if (!active) co_return;
    engine::Routine change = active->SetAspectRatio(aspect);
    co_await change;
}

ISubtitleDrawer* ManuscriptManager::GetHardcodedSubsDrawer() const { return hardcodedSubsDrawer.Get(); }

ISubtitleDrawer* ManuscriptManager::GetOverlaySubsDrawer() const { return overlaySubsDrawer.Get(); }

ISubtitleDrawer* ManuscriptManager::GetActiveSubtitleDrawer() const { return activeSubtitleDrawer.Get(); }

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
        if (manuscript == GetActiveManuscript()) {
            if (loadState) loadState->SetState(ManuscriptLoadingState::ManuscriptInactive);
            engine::Log::Error("Trying to activate already active manuscript");
            return false;
        }
        if (!manuscript->ActivateManuscript(loadState)) return false;
        activeManuscript = manuscript;
        return true;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        return false;
    }
}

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
        if (target) onArrival(target.Get(), instance);
    });
}

void ManuscriptManager::LoadSupportData(const std::string& id, ManuscriptLoadState* loadState) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) return;
    if (!activeBuildSetting.ExcludeQuorvaneAnimator) {
        LoadAnimatorContent(manuscript, loadState, QUORVANE_ANIMATOR, [](Manuscript* m, ContentInstance* instance) {
            m->OnQuorvaneAnimatorLoaded(dynamic_cast<AnimatorInstance*>(instance));
        });
        LoadAnimatorContent(manuscript, loadState, EXTRAS_ANIMATOR, [](Manuscript* m, ContentInstance* instance) {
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

void ManuscriptManager::UnloadSupportData(const std::string& id, ManuscriptLoadState* /*loadState*/) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) return;
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!activeBuildSetting.ExcludeQuorvaneAnimator) {
        if (catalogue) catalogue->UnloadContentInstance(QUORVANE_ANIMATOR);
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
        if (ISubtitleDrawer* drawer = activeSubtitleDrawer.Get()) drawer->ClearSubtitle();
        activeManuscript = {};
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
}

// ---- library changes ----

std::optional<engine::Json> ManuscriptManager::CreateManuscriptFromJson(const std::string& json) {
    Manuscript* manuscript = nullptr;
    try {
        auto document = std::make_shared<engine::Json>(engine::ParseJson(json));
        if (!document->is_object()) throw std::invalid_argument("A manuscript document must be an object");
        const engine::Json& idValue = document->value("id", engine::Json());
        const std::string id = idValue.is_string() ? idValue.get<std::string>() : std::string();
        if (!IsManuscriptIdForm(id)) {
            engine::Log::Error("Refusing a manuscript id that is no file name: " + id);
            return std::nullopt;
        }
        if (!fileWrapper) throw std::logic_error("The manuscripts were never listed: there is no store");
        // A document of that id already in the store is someone's manuscript.
        if (IsIdTaken(id)) return std::nullopt;
        FileHandlePtr file = fileWrapper->CreateFile(id + Manuscript::ManuscriptObjectDefix);
        manuscript = CreateManuscriptObject(document->value("name", std::string()));
        engine::Log::Info("Initialize Manuscript");
        manuscript->Initialize(document, file, nullptr, {}, {}, fileWrapper, eventHandler.Get(), ActiveDrawerGetter());
        engine::Log::Info("Save Manuscript");
        manuscript->SaveManuscript(document.get());
        manuscript->UnloadSerializedInstructions();
        AddToLibrary(manuscript);
        return *manuscript->JsonToken;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Unable to create manuscript: ") + e.what(), e);
        DestroyManuscriptObject(manuscript);
        return std::nullopt;
    }
}

void ManuscriptManager::DuplicateManuscript(const std::string& id, JSPromise promise) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) {
        promise.Reject(engine::Json::object());
        return;
    }
    try {
        Manuscript* copy = manuscript->Duplicate(fileWrapper ? fileWrapper : manuscript->GetFileWrapper(), eventHandler.Get(),
                                                 ActiveDrawerGetter());
        AddToLibrary(copy);
        promise.Resolve(*copy->JsonToken);
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Unable to duplicate manuscript ") + id + ": " + e.what(), e);
        constexpr std::string_view noSpace = "Not enough disk space";
        promise.Reject(std::string_view(e.what()).find(noSpace) != std::string_view::npos
                           ? engine::Json{{"error", true}, {"message", std::string(noSpace)}}
                           : engine::Json::object());
    }
}

void ManuscriptManager::RemoveManuscript(const std::string& id) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) {
        engine::Log::Warning("WARNING! trying to delete manucript that does not exist");
        return;
    }
    // The editor and playback of an open manuscript read its files and its object: it is closed first.
    if (IsInSession(*manuscript)) {
        engine::Log::Error("Refusing to delete the open manuscript " + id + ": close it first");
        return;
    }
    manuscript->Delete();
    allManuscripts.erase(id);
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
}

bool ManuscriptManager::IsInSession(const Manuscript& manuscript) const {
    return &manuscript == GetActiveManuscript() || manuscript.GetLoadState() != nullptr;
}

void ManuscriptManager::ClearManuscripts() {
    allManuscripts.clear();
    order.clear();
}

void ManuscriptManager::MovePlots(const std::string& sourceDirectory, IFileWrapper* target) { MovePlotsIn(sourceDirectory, target, 0); }

void ManuscriptManager::MovePlotsIn(const std::string& sourceDirectory, IFileWrapper* target, int depth) {
    namespace fs = std::filesystem;
    if (!target || depth > MaxMoveDepth) return;
    std::error_code ec;
    if (!fs::is_directory(sourceDirectory, ec)) return;
    const auto moveInto = [target](const fs::path& from, const std::string& name) {
        FileHandlePtr destination = target->CreateFile(name);
        NormalFileHandle source(from);
        source.CopyFile(*destination);
        source.Delete();
    };
    std::vector<fs::path> documents, folders;
    for (const auto& item : fs::directory_iterator(sourceDirectory, ec)) {
        if (item.is_regular_file() && item.path().extension() == Manuscript::ManuscriptObjectDefix) documents.push_back(item.path());
        if (item.is_directory() && !item.is_symlink()) folders.push_back(item.path());
    }
    std::sort(documents.begin(), documents.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& document : documents) {
        const std::string id = document.stem().string();
        if (!IsSafeRelativePath(id, false)) continue;
        try {
            if (target->FindFile("", document.filename().string())) {
                engine::Log::Warning("Not moving " + document.string() + ": the store has that manuscript");
                continue;
            }
            moveInto(document, document.filename().string());
            const fs::path thumbnail = fs::path(document).replace_extension(Manuscript::ManuscriptThumbnailDefix);
            if (fs::is_regular_file(thumbnail, ec)) moveInto(thumbnail, thumbnail.filename().string());
            const fs::path folder = document.parent_path() / id;
            if (!fs::is_directory(folder, ec)) continue;
            target->CreateDirectory(id);
            for (const auto& item : fs::directory_iterator(folder, ec)) {
                const std::string extension = item.path().extension().string();
                if (item.is_regular_file() && (extension == ".wav" || extension == ".phonemes")) {
                    moveInto(item.path(), id + "/" + item.path().filename().string());
                }
            }
            fs::remove_all(folder, ec);
            folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
        } catch (const std::exception& e) {
            CrashHelp::Report(CLASS_NAME, "Unable to move " + document.string() + ": " + e.what(), e);
        }
    }
    for (const fs::path& folder : folders) MovePlotsIn(folder.string(), target, depth + 1);
}

// ---- requests from the page ----

void ManuscriptManager::AddManuscriptAction(const UpdatePacketPtr& packet) {
    if (!packet) return;
    Manuscript* active = GetActiveManuscript();
    if (active && active->IsActive) {
        active->AddPacketToQueue(packet);
        return;
    }
    if (packet->CanOperateOutside && packet->PacketType == UpdatePacketType::Export) {
        ExportManuscript(packet);
    } else if (packet->CanOperateOutside && packet->PacketType == UpdatePacketType::Import) {
        ImportManuscript(packet);
    } else {
        packet->Complete(false, engine::Json::object(), nullptr);
    }
}

IManuscriptPackage* ManuscriptManager::ProgramPackageService() { return IManuscriptPackage::Current(); }

void ManuscriptManager::ExportManuscript(const UpdatePacketPtr& packet) {
    std::string id = packet->Arg<std::string>("id").value_or("");
    if (id.empty() && packet->JSONToken && packet->JSONToken->is_object()) {
        const engine::Json value = packet->JSONToken->value("id", engine::Json());
        if (value.is_string()) id = value.get<std::string>();
    }
    Manuscript* manuscript = GetManuscript(id);
    IFileWrapper* store = manuscript ? manuscript->GetFileWrapper() : nullptr;
    if (!manuscript || !store) {
        packet->Complete(false, engine::Json::object(), nullptr);
        return;
    }
    if (!packageService) {
        engine::Log::Error("No manuscript package service is installed");
        packet->Complete(false, engine::Json::object(), nullptr);
        return;
    }
    engine::Ref<Manuscript> target(manuscript);
    // The text is the written file on success (the page says where it went), the reason otherwise.
    packageService->ExportManuscript(*manuscript, *store, [packet, target](bool success, const std::string& text) {
        packet->Complete(success, ExportAnswer(success, text), target.Get());
    });
}

void ManuscriptManager::ExportManuscriptPDF(const std::string& id, JSPromise promise) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript || !packageService) {
        if (manuscript) engine::Log::Error("No manuscript package service is installed");
        promise.Reject(engine::Json::object());
        return;
    }
    packageService->ExportManuscriptAsPDF(*manuscript, [promise](bool success, const std::string& text) mutable {
        if (success) {
            promise.Resolve(ExportAnswer(true, text));
        } else {
            promise.Reject(ExportAnswer(false, text));
        }
    });
}

void ManuscriptManager::ImportManuscript(const UpdatePacketPtr& packet) {
    if (!packageService) {
        engine::Log::Error("No manuscript package service is installed");
        packet->Complete(false, ErrorStatus("Importing is not available."), nullptr);
        return;
    }
    Manuscript* prepared = CreateManuscriptObject("Imported manuscript");
    const std::string folder =
        (std::filesystem::path(FilePaths::TemporaryCachePath()) / engine::Guid::NewGuid().ToString('N')).string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        DestroyManuscriptObject(prepared);
        packet->Complete(false, ErrorStatus("Unable to make a folder for the import: " + ec.message()), nullptr);
        return;
    }
    engine::Ref<ManuscriptManager> self(this);
    engine::Ref<Manuscript> preparedRef(prepared);
    packageService->ImportManuscript(prepared, folder,
                                     [self, packet, preparedRef, folder](bool success, const std::string& message,
                                                                         std::vector<FileHandlePtr> files) {
                                         if (!self) {
                                             std::error_code ignored;
                                             std::filesystem::remove_all(folder, ignored);
                                             packet->Complete(false, ErrorStatus("The library is gone."), nullptr);
                                             return;
                                         }
                                         self->FinishImport(packet, preparedRef, folder, success, message, std::move(files));
                                     });
}

std::optional<std::string> ManuscriptManager::CheckUnpackedFiles(const std::string& folder,
                                                                  const std::vector<FileHandlePtr>& files) const {
    const ManuscriptPackageArchive::Limits limits;
    if (files.size() > limits.maxEntries) return "The package holds too many files.";
    std::int64_t total = 0;
    for (const FileHandlePtr& file : files) {
        if (!file) return "The package lists a file that is missing.";
        if (!IsInside(folder, file->FullName())) return "The package holds a file outside its folder.";
        const std::int64_t length = file->Exists() ? file->Length() : 0;
        if (length < 0 || length > limits.maxEntryBytes) return "The package holds a file that is too large.";
        total += length;
        if (total > limits.maxTotalBytes) return "The package is too large.";
    }
    return std::nullopt;
}

void ManuscriptManager::FinishImport(const UpdatePacketPtr& packet, engine::Ref<Manuscript> preparedRef,
                                     const std::string& folder, bool success, const std::string& message,
                                     std::vector<FileHandlePtr> files) {
    Manuscript* result = nullptr;
    std::optional<engine::Json> status;  // set on failure
    std::string writtenId;
    try {
        if (!success) {
            status = ErrorStatus(message);
        } else if (std::optional<std::string> refusal = CheckUnpackedFiles(folder, files)) {
            status = ErrorStatus(*refusal);
        } else if (!fileWrapper || !preparedRef) {
            status = ErrorStatus("The manuscripts were never listed.");
        }

        FileHandlePtr document;
        std::optional<engine::Json> header;
        std::vector<std::string> recordingIds;
        if (!status) {
            for (const FileHandlePtr& file : files) {
                if (HasExtensionPart(file, ".quordoc")) {
                    document = file;
                    break;
                }
            }
            if (document) header = ReadManuscriptHeaderFromFile(document, recordingIds);
            if (!header) status = ErrorStatus("Imported plot has no readable manuscript.");
        }
        std::string id;
        if (!status) {
            id = (*header)["id"].is_string() ? (*header)["id"].get<std::string>() : std::string();
            if (!IsManuscriptIdForm(id)) status = ErrorStatus("Imported plot has an invalid id.");
        }

        std::vector<FileHandlePtr> wavs, phonemes, pictures, characters;
        FileHandlePtr thumbnail;
        if (!status) {
            const std::string thumbnailName = document->NameWithoutExtension() + ".png";
            for (const FileHandlePtr& file : files) {
                if (Contains(file->FullName(), "customcharacters")) {
                    characters.push_back(file);
                    continue;
                }
                if (file->Name() == thumbnailName && !thumbnail && file->FullName() != document->FullName() &&
                    std::filesystem::path(file->FullName()).parent_path() == std::filesystem::path(document->FullName()).parent_path()) {
                    thumbnail = file;
                }
                if (HasExtensionPart(file, ".wav")) wavs.push_back(file);
                if (HasExtensionPart(file, ".phonemes")) phonemes.push_back(file);
                if (HasExtensionPart(file, ".png") || HasExtensionPart(file, ".jpg") || HasExtensionPart(file, ".jpeg")) {
                    if (file != thumbnail) pictures.push_back(file);
                }
            }
            if (!ValidateVoiceRecordings(recordingIds, wavs)) status = ErrorStatus("Imported plot has missing voice recordings.");
            // Everything lands in one flat folder: two files of one name would overwrite each other.
            std::vector<std::string> names;
            for (const auto* list : {&wavs, &phonemes, &pictures}) {
                for (const FileHandlePtr& file : *list) names.push_back(file->Name());
            }
            std::sort(names.begin(), names.end());
            if (!status && std::adjacent_find(names.begin(), names.end()) != names.end()) {
                status = ErrorStatus("Imported plot holds two files of the same name.");
            }
            for (const std::string& name : names) {
                if (!status && !IsSafeRelativePath(name, false)) status = ErrorStatus("Imported plot holds a file with an invalid name.");
            }
        }

        if (!status) {
            // Characters of the package: never over one the user has.
            for (const FileHandlePtr& file : characters) {
                if (file->Extension() != ".qcd") continue;
                if (!characterLibrary) {
                    engine::Log::Error("No character library: the package's character " + file->Name() + " is left out");
                    continue;
                }
                if (!IsSafeRelativePath(file->Name(), false) || characterLibrary->HasCharacterFile(file->Name())) {
                    engine::Log::Warning("Imported character " + file->Name() + " exists already and is kept as it is");
                    continue;
                }
                FileHandlePtr characterThumbnail;
                const std::string pngName = file->NameWithoutExtension() + ".png";
                for (const FileHandlePtr& other : characters) {
                    if (other->Name() == pngName) characterThumbnail = other;
                }
                characterLibrary->AddCharacterFileExternal(file, characterThumbnail);
            }

            // A taken id imports under a new one, as a copy does.
            const bool taken = IsIdTaken(id);
            const std::string targetId = taken ? engine::Guid::NewGuid().ToString('D') : id;
            writtenId = targetId;
            FileHandlePtr storedDocument = fileWrapper->CreateFile(targetId + Manuscript::ManuscriptObjectDefix);
            document->CopyFile(*storedDocument);
            FileHandlePtr storedThumbnail;
            if (thumbnail && thumbnail->Exists()) {
                storedThumbnail = fileWrapper->CreateFile(targetId + Manuscript::ManuscriptThumbnailDefix);
                thumbnail->CopyFile(*storedThumbnail);
            }
            std::vector<FileHandlePtr> storedWavs, storedPhonemes;
            if (!wavs.empty() || !phonemes.empty() || !pictures.empty()) fileWrapper->CreateDirectory(targetId);
            const auto copyInto = [&](const FileHandlePtr& source) {
                FileHandlePtr target = fileWrapper->CreateFile(targetId + "/" + source->Name());
                source->CopyFile(*target);
                return target;
            };
            for (const FileHandlePtr& file : wavs) storedWavs.push_back(copyInto(file));
            for (const FileHandlePtr& file : phonemes) storedPhonemes.push_back(copyInto(file));
            for (const FileHandlePtr& file : pictures) copyInto(file);

            auto storedHeader = std::make_shared<engine::Json>(*header);
            (*storedHeader)["id"] = targetId;
            if (taken) {
                (*storedHeader)["thumbnail"] =
                    storedThumbnail ? std::string(Manuscript::THUMBNAIL_MARKER) + targetId + Manuscript::ManuscriptThumbnailDefix : "";
            }
            Manuscript* prepared = preparedRef.Get();
            prepared->Initialize(storedHeader, storedDocument, storedThumbnail, std::move(storedWavs), std::move(storedPhonemes),
                                 fileWrapper, eventHandler.Get(), ActiveDrawerGetter());
            if (taken) {
                prepared->Rename((*header)["name"].get<std::string>() + " (copy)");
            } else {
                prepared->GetObject().SetName(prepared->Name);
            }
            AddToLibrary(prepared);
            result = prepared;
        }
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Import failed: ") + e.what(), e);
        status = ErrorStatus(std::string("Import failed: ") + e.what());
        if (!writtenId.empty() && fileWrapper) {
            // What was copied goes again: a failed import leaves the store as it was.
            if (FileHandlePtr doc = fileWrapper->FindFile("", writtenId + Manuscript::ManuscriptObjectDefix)) doc->Delete();
            if (FileHandlePtr png = fileWrapper->FindFile("", writtenId + Manuscript::ManuscriptThumbnailDefix)) png->Delete();
            fileWrapper->DeleteDirectory(writtenId);
        }
        if (result) {
            allManuscripts.erase(result->ID);
            order.erase(std::remove(order.begin(), order.end(), result->ID), order.end());
            result = nullptr;
        }
    }

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!result) {
        if (preparedRef) DestroyManuscriptObject(preparedRef.Get());
        packet->Complete(false, status ? *status : ErrorStatus("Import failed."), nullptr);
        return;
    }
    packet->Complete(true, {{"status", "success"}, {"message", message}, {"id", result->ID}}, result);
}

} // namespace qv
