#include "platform/download/DefaultDownloadAPI.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "platform/download/CreateContentRequest.h"
#include "platform/download/DefaultDownloadSession.h"
#include "platform/download/RequestBase.h"
#include "platform/download/SessionBase.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

DefaultDownloadAPI::~DefaultDownloadAPI() {
    for (const auto& ref : activeSessions) {
        if (SessionBase* session = ref.Get()) {
            session->RegisterFinishHandler([] {});
            session->GetScene().DestroyImmediate(&session->GetObject());
        }
    }
}

engine::Scene* DefaultDownloadAPI::Scene() const { return scene_ ? scene_ : engine::Scene::Current(); }

bool DefaultDownloadAPI::IsRunningSessions() const { return numberOfActiveSessions > 0 || !sessions.empty(); }

std::unique_ptr<RequestFactoryBase> DefaultDownloadAPI::GetRequestFactory() {
    return std::make_unique<CreateContentRequest>(this, sendProgressUpdates);
}

void DefaultDownloadAPI::StartDownload(const engine::Json& downloadData, const DownloadDatabase& contentDatabase,
                                       std::function<void()> onComplete) {
    if (!downloadData.is_array()) throw std::invalid_argument("the download list is not an array");
    if (downloadData.size() > MAX_REQUESTS_PER_CALL) throw std::invalid_argument("the download list is too long");
    engine::Scene* scene = Scene();
    if (!scene) throw std::logic_error("no scene to run downloads in");

    // Every element is read and checked before any is announced to the page. A refused element
    // is told to the page with its reason and the others go on; a caller that waits for the whole
    // list has it refused as a whole.
    std::vector<std::shared_ptr<RequestBase>> requests;
    std::vector<engine::Json> refusals;
    try {
        for (const engine::Json& element : downloadData) {
            try {
                const RequestItem item = ReadRequest(element);
                const auto factory = GetRequestFactory();
                requests.push_back(CreateRequest(factory.get(), contentDatabase, item.productID, item.downloadSource,
                                                 item.checksum, item.contentType, item.backgroundEnabled, false));
            } catch (const std::invalid_argument& e) {
                if (onComplete) throw;
                refusals.push_back(Refusal(element, e.what()));
            }
        }
    } catch (...) {
        for (const auto& request : requests) {
            if (request) request->Dispose();
        }
        throw;
    }
    for (const engine::Json& refusal : refusals) {
        engine::Log::Warning("Download refused: " + refusal["productId"].get<std::string>() + ": " + refusal["reason"].get<std::string>());
        RaiseStatus(refusal);
    }
    if (requests.empty() && !refusals.empty()) return;

    engine::Object* object = scene->CreateObject("download session");
    auto* session = object->AddComponent<DefaultDownloadSession>()->Init(MAX_DOWNLOADS_PER_SESSION);
    const engine::Ref<SessionBase> ref(static_cast<SessionBase*>(session));
    session->RegisterFinishHandler([this, ref, onComplete] { SessionFinished(ref, onComplete); });
    for (const auto& request : requests) AddRequestToSession(session, request, contentDatabase);
    sessions.push_back(ref);
    activeSessions.push_back(ref);
}

engine::Json DefaultDownloadAPI::Refusal(const engine::Json& element, const std::string& reason) {
    engine::Json state = engine::Json::object();
    state["productId"] = TextOf(element, "id").value_or(TextOf(element, "productId").value_or(""));
    state["status"] = SessionBase::GetStateMap(ContentState::NotInstalled);
    state["progress"] = 0;
    state["type"] = TextOf(element, "type").value_or(SessionBase::GetContentTypeMap(ContentDownloadType::UnknownType));
    state["contentData"] = engine::Json::object();
    state["reason"] = reason;
    // Refused before any transfer: the page says "Refused", not that a download failed.
    state["refused"] = true;
    return state;
}

void DefaultDownloadAPI::SessionFinished(const engine::Ref<SessionBase>& ref, const std::function<void()>& onComplete) {
    --numberOfActiveSessions;
    SessionBase* session = ref.Get();
    activeSessions.erase(std::remove_if(activeSessions.begin(), activeSessions.end(),
                                        [session](const auto& r) { return !r.Get() || r.Get() == session; }),
                         activeSessions.end());
    if (session) session->GetScene().Destroy(&session->GetObject());
    if (onComplete) onComplete();
}

void DefaultDownloadAPI::UpdateDownloader() {
    while (!sessions.empty() && numberOfActiveSessions < MAX_SESSIONS) {
        const engine::Ref<SessionBase> ref = sessions.front();
        sessions.pop_front();
        SessionBase* session = ref.Get();
        if (!session) continue; // its object went with the scene
        ++numberOfActiveSessions;
        session->Excute();
    }
}

} // namespace qv
