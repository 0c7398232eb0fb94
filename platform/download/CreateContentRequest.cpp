/*
 * Builds a download request and wires up what happens while it runs and after it ends.
 * CreateRequest checks the id and address, picks the destination, attaches handlers that pass
 * status on to the download API, and adds an install step chosen by the kind of content. On
 * completion the file is saved and the step is handed to the API, which keeps it until the install
 * callback releases it. Voices get an extra action that records their checksum; page scripts are
 * only staged and get no install step.
 */
#include "platform/download/CreateContentRequest.h"

#include "characters/items/ContentUpdateCCItem.h"
#include "content/ContentBase.h"
#include "content/ContentUpdateBundle.h"
#include "content/ContentUpdateLanguage.h"
#include "engine/HttpRequest.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/startup/MainView.h"
#include "platform/download/DefaultRequest.h"
#include "platform/download/DownloadAPIBase.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv {

namespace {

// The bound of the voice meta files the catalogue reads.
constexpr std::uintmax_t kMaxVoiceMetaBytes = 1 << 20;

// A voice's files name no checksum, so the one it was downloaded with goes into its meta file:
// the store's update check finds it current now and after a restart.
void KeepVoiceChecksum(IContentManager<ContentBase>* catalogue, const std::string& id, std::uint32_t checksum) {
    // A null catalogue or a checksum of 0 skips the lookup, so 0 is never stored.
    ContentBase* record = catalogue && checksum != 0 ? catalogue->GetContentData(id) : nullptr;
    if (!record || record->Type != ResourceType::Voice) return;
    // The record in memory is updated before the file, so this run sees the new checksum even if
    // writing the file fails below.
    record->CRC32Checksum = checksum;
    if (!record->FilePath || record->FilePath->Internal()) return;
    const std::filesystem::path meta = record->FilePath->InternalPath();
    try {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(meta, ec);
        // The size is checked before parsing, so a file above 1048576 bytes is never read into
        // memory.
        if (ec || size > kMaxVoiceMetaBytes) throw std::runtime_error("unreadable or too large");
        std::ifstream in(meta, std::ios::binary);
        // The last argument turns parse exceptions off; broken text then gives a discarded value,
        // which the object check below refuses.
        engine::Json json = engine::Json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
        if (!json.is_object()) throw std::runtime_error("not a JSON object");
        json["checksum"] = checksum;
        // The new text goes to a neighbouring file that replaces the old one by a rename, so a
        // failure while writing leaves the old meta file whole. The inner block closes the stream
        // before that rename.
        const std::filesystem::path written = meta.string() + ".part";
        {
            std::ofstream out(written, std::ios::binary | std::ios::trunc);
            out << json.dump();
            if (!out.flush()) throw std::runtime_error("cannot be written");
        }
        std::filesystem::rename(written, meta);
    } catch (const std::exception& e) {
        // Failing to keep the checksum is only logged; it does not undo the voice's install.
        engine::Log::Warning("The checksum of the voice " + id + " is not kept in " + meta.string() + ": " + e.what());
    }
}

// Returns null, after logging, when the database that the kind of content needs is not set; the
// caller then leaves the request without an install step.
std::shared_ptr<ContentUpdateBase> MakeInstallStep(const std::shared_ptr<RequestBase>& request,
                                                   const DownloadDatabase& database, MainView* view) {
    const std::string& id = request->ID;
    const std::string& destination = request->DestinationURL;
    switch (request->ContentType) {
    case ContentDownloadType::CCDownload:
        if (database.Items()) return std::make_shared<ContentUpdateCCItem>(request, id, destination, database.Items(), view);
        break;
    case ContentDownloadType::LanguageDownload:
        if (database.Content()) return std::make_shared<ContentUpdateLanguage>(request, id, destination, database.Content(), view);
        break;
    // Voices and ordinary content share the bundle step, and an unknown type lands here too.
    default:
        if (database.Content()) return std::make_shared<ContentUpdateBundle>(request, id, destination, database.Content(), view);
        break;
    }
    engine::Log::Error("No content database takes the download of " + id);
    return nullptr;
}

} // namespace

std::shared_ptr<RequestBase> CreateContentRequest::CreateRequest(const std::string& productID,
                                                                 const std::string& downloadSource, std::uint32_t checksum,
                                                                 const DownloadDatabase& contentDatabase,
                                                                 ContentDownloadType contentType, bool backgroundEnabled,
                                                                 bool reconciled) {
    // Refused ids and addresses never get as far as a request.
    CheckProductId(productID);
    CheckDownloadSource(downloadSource);
    std::string destination = CalculateDestinationPath(productID, downloadSource, checksum, contentType);
    // The page's script is only staged, outside the served page folder: the store bridge checks
    // every file of an update before any of them replaces the live page.
    if (contentType == ContentDownloadType::UIDownload) {
        FilePaths::CreateMissingDirectory(StagedUIFolder());
        destination = StagedUIPath(productID);
    }
    auto request = std::make_shared<DefaultRequest>(downloadSource, destination, productID, checksum, contentType,
                                                    backgroundEnabled, reconciled);
    // The handlers copy this pointer and do not capture the object itself. They do not own the
    // API, so it has to outlive them.
    DownloadAPIBase* api = downloadAPI;
    // The request stores these handlers; a shared pointer inside them would make it keep itself
    // alive.
    std::weak_ptr<DefaultRequest> weak = request;
    const std::string saveTo = destination;
    // Returns false when the request is gone or the file could not be saved. The install step is
    // looked up when the download completes, since it is attached further down, after this handler
    // is set.
    request->SetCompletionHandler([api, weak, saveTo](engine::HttpRequest& download) {
        const auto self = weak.lock();
        if (!self || !self->SaveFileToPersistantStorage(saveTo, download)) return false;
        // The install reports after the request has gone; the API keeps the step until then.
        if (api && self->ContentUpdateObject) api->KeepInstallStep(self->ContentUpdateObject);
        return true;
    });
    // A staged script stops here: it has the completion handler but no progress, status or error
    // handlers.
    if (contentType == ContentDownloadType::UIDownload) return request;

    if (progressUpdates) {
        request->SetProgressHandler([api](const engine::Json& state) {
            if (api) api->RaiseStatus(state);
        });
    }
    // Every state goes to the API, but only the final Downloaded is logged.
    request->SetNotifictions([api, productID](const engine::Json& state, ContentState newState) {
        if (api) api->RaiseStatus(state);
        if (newState == ContentState::Downloaded) engine::Log::Info("Downloaded: " + productID);
    });
    request->SetErrorHandler([weak, productID](const engine::Json&, DownloadStatus status) {
        engine::Log::Warning("Product: " + productID + " With Error: " + DownloadStatusName(status));
        // Only the part that was being written goes: the destination still holds the old content.
        if (const auto self = weak.lock()) {
            try {
                // This form of remove throws on failure, so it is caught here and an undeletable
                // part does not turn an error report into an exception.
                std::filesystem::remove(self->TemporaryPath());
            } catch (const std::exception& e) {
                engine::Log::Warning(e.what());
            }
        }
    });
    // The view stays null when there is no API or the active view is of another type, and the step
    // is made with that null.
    auto* view = api ? dynamic_cast<MainView*>(api->GetActiveMainView()) : nullptr;
    if (auto step = MakeInstallStep(request, contentDatabase, view)) {
        // A voice may also arrive as ordinary content, so the category of its id decides in that
        // case.
        if (contentType == ContentDownloadType::VoiceDownload ||
            (contentType == ContentDownloadType::ContentDownload && GetContentCategory(productID) == "voice")) {
            // The catalogue pointer is copied now because contentDatabase is only a reference and
            // may be gone when the install runs.
            step->RegisterInstallAction([catalogue = contentDatabase.Content(), productID, checksum] {
                KeepVoiceChecksum(catalogue, productID, checksum);
            });
        }
        // The step owns this callback, so it is captured as a raw pointer; a shared one would keep
        // the step alive for good. The release comes after the status, because it may drop the
        // last owner of the step and this callback with it.
        step->RegisterInstallCallback([api, raw = step.get()](const std::string&, const engine::Json& state) {
            if (!api) return;
            api->RaiseStatus(state);
            api->ReleaseInstallStep(raw);
        });
        request->SetContentUpdateObject(std::move(step));
    }
    return request;
}

} // namespace qv
