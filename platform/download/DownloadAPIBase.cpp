#include "platform/download/DownloadAPIBase.h"

#include "content/ContentBase.h"
#include "content/ContentFile.h"
#include "content/ContentUpdateBase.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "host/files/FilePaths.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/ContentServiceProvider.h"
#include "platform/download/RequestBase.h"
#include "platform/download/RequestFactoryBase.h"
#include "platform/download/SessionBase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace qv {

DownloadAPIBase::~DownloadAPIBase() = default;

std::optional<std::string> DownloadAPIBase::TextOf(const engine::Json& element, const char* key) {
    if (!element.is_object()) return std::nullopt;
    const auto it = element.find(key);
    if (it == element.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_boolean()) return it->get<bool>() ? "True" : "False";
    return it->dump();
}

std::uint32_t DownloadAPIBase::ParseChecksum(const std::optional<std::string>& text) {
    return text ? ContentFile::ParseChecksum(*text) : 0u;
}

DownloadAPIBase::RequestItem DownloadAPIBase::ReadRequest(const engine::Json& element) {
    if (!element.is_object()) throw std::invalid_argument("a download request is not an object");
    RequestItem item;
    item.productID = TextOf(element, "id").value_or("");
    if (item.productID.empty()) item.productID = TextOf(element, "productId").value_or("");
    item.downloadSource = TextOf(element, "downloadUrl").value_or("");
    item.checksum = ParseChecksum(TextOf(element, "md5"));
    if (item.checksum == 0) item.checksum = ParseChecksum(TextOf(element, "checksum"));
    const std::optional<std::string> type = TextOf(element, "type");
    if (!type) throw std::invalid_argument("a download request has no \"type\"");
    item.contentType = GetContentType(*type);
    std::string background = TextOf(element, "backgroundEnabled").value_or("");
    std::transform(background.begin(), background.end(), background.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (background == "true") {
        item.backgroundEnabled = true;
    } else if (background == "false") {
        item.backgroundEnabled = false;
    } else {
        throw std::invalid_argument("\"backgroundEnabled\" of a download request is not a boolean");
    }
    return item;
}

ContentDownloadType DownloadAPIBase::GetContentType(const std::string& name) { return SessionBase::GetContentTypeMap(name); }

std::shared_ptr<RequestBase> DownloadAPIBase::CreateRequest(RequestFactoryBase* factory, const DownloadDatabase& database,
                                                            const std::string& productID, const std::string& downloadSource,
                                                            std::uint32_t checksum, ContentDownloadType contentType,
                                                            bool backgroundEnabled, bool reconciled) {
    if (!factory) return nullptr;
    return factory->CreateRequest(productID, downloadSource, checksum, database, contentType, backgroundEnabled, reconciled);
}

void DownloadAPIBase::AddRequestToSession(SessionBase* session, const std::shared_ptr<RequestBase>& request,
                                          const DownloadDatabase& database) {
    if (!session || !request) return;
    const std::string& id = request->ID;
    bool needed = true;
    if (request->ContentType == ContentDownloadType::LanguageDownload) {
        std::error_code ec;
        needed = !std::filesystem::exists(std::filesystem::path(FilePaths::LocalLanguagesPath()) / id, ec);
    }
    if (request->ContentType != ContentDownloadType::UIDownload) {
        bool sameChecksum = false;
        if (ContentBase* record = database.GetContentData(id)) {
            sameChecksum = record->CRC32Checksum == request->Checksum;
            record->ToggleUpdate(!sameChecksum);
            needed = !sameChecksum;
        }
        switch (database.RequestContentStatus(id)) {
        case ContentState::OutDated:
            engine::Log::Info("Attempting to replace outdated content: " + id);
            needed = true;
            break;
        case ContentState::Installed:
            request->ChangeState(ContentState::Installed);
            engine::Log::Info("Up to date content aldready installed: " + id);
            needed = false;
            break;
        default:
            // A record of the same checksum whose file is unusable is fetched again.
            if (sameChecksum) {
                engine::Log::Info("Installed content does not validate, downloading again: " + id);
                needed = true;
            }
            break;
        }
    }
    if (SessionBase* holder = ProductInDownloadSessions(id)) {
        if (const auto existing = holder->FindRequestByID(id)) RaiseStatus(existing->GetFormattedState());
        request->Dispose();
        return;
    }
    if (needed) {
        session->Push(request);
    } else {
        request->Dispose();
    }
}

SessionBase* DownloadAPIBase::ProductInDownloadSessions(const std::string& productID) const {
    for (const auto& ref : activeSessions) {
        SessionBase* session = ref.Get();
        if (session && session->FindRequestByID(productID)) return session;
    }
    return nullptr;
}

void DownloadAPIBase::CancelDownload(const engine::Json& downloadData) {
    if (!downloadData.is_array()) throw std::invalid_argument("the cancel list is not an array");
    if (downloadData.size() > MAX_REQUESTS_PER_CALL) throw std::invalid_argument("the cancel list is too long");
    for (const engine::Json& element : downloadData) {
        const std::string id = TextOf(element, "id").value_or("");
        if (id.empty()) continue;
        if (SessionBase* session = ProductInDownloadSessions(id)) session->CancelDownload(id);
    }
}

std::string DownloadAPIBase::StatusForID(const std::string& productID) const {
    if (productID.empty()) {
        CrashHelp::Report(ClassName(), "productId is null or empty", nullptr);
        return SessionBase::GetStateMap(ContentState::NotInstalled);
    }
    if (SessionBase* session = ProductInDownloadSessions(productID)) {
        if (const auto request = session->FindRequestByID(productID)) return SessionBase::GetStateMap(request->State);
    }
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    return SessionBase::GetStateMap(catalogue ? catalogue->RequestContentStatus(productID) : ContentState::NotInstalled);
}

void DownloadAPIBase::RaiseStatus(const engine::Json& state) const {
    if (IScriptEventSink* view = ActiveMainView.Get()) view->TriggerEvent("bundleStatusChanged", state.dump());
}

void DownloadAPIBase::KeepInstallStep(std::shared_ptr<ContentUpdateBase> step) {
    if (step) installSteps_->push_back(std::move(step));
}

void DownloadAPIBase::ReleaseInstallStep(const ContentUpdateBase* step) {
    // The step is reporting from inside its own call; it is let go in the next frame.
    std::weak_ptr<std::vector<std::shared_ptr<ContentUpdateBase>>> weak = installSteps_;
    engine::MainThread::Post([weak, step] {
        const auto steps = weak.lock();
        if (!steps) return;
        steps->erase(std::remove_if(steps->begin(), steps->end(), [step](const auto& s) { return s.get() == step; }),
                     steps->end());
    });
}

} // namespace qv
