/*
 * Runs downloads through sessions that live as scene objects. StartDownload turns a JSON list into
 * requests and puts them in the existing session or in a new, queued one; UpdateDownloader starts
 * queued sessions while fewer than MAX_SESSIONS run. Native events are handed on to the sessions,
 * and a session's finish handler leads to SessionFinished, which clears it from the shared lists
 * and runs the callers' completions. A reconcile report rebuilds sessions from the downloads it
 * lists.
 */
#include "platform/iosdownload/iOSDownloadAPI.h"

#include "platform/iosdownload/CreateiOSRequest.h"
#include "platform/iosdownload/DownloadWrappers.h"
#include "platform/iosdownload/iOSDownloadSession.h"

#include "content/ContentTypes.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "platform/download/RequestBase.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qv {

iOSDownloadAPI::iOSDownloadAPI(engine::Scene* scene) : scene_(scene) { AttemptReconcile(); }

iOSDownloadAPI::~iOSDownloadAPI() {
    // The finish handlers hold a pointer to this API, so each is replaced by an empty one before
    // its session is destroyed. Otherwise a session that finishes during its destruction could
    // call into an API half torn down.
    for (const auto& ref : activeSessions) {
        if (SessionBase* session = ref.Get()) {
            session->RegisterFinishHandler([] {});
            session->GetScene().DestroyImmediate(&session->GetObject());
        }
    }
}

engine::Scene* iOSDownloadAPI::Scene() const { return scene_ ? scene_ : engine::Scene::Current(); }

void iOSDownloadAPI::AttemptReconcile() {
    // The flag stays set until DownloadsReconciled clears it, so coming to the foreground while a
    // report is due does not ask for a second one.
    if (!IsReconciling && DownloadWrappers::RequestReconcile(QUORVANE_SESSION_ID)) IsReconciling = true;
}

SessionBase* iOSDownloadAPI::GetExistingSession() const {
    for (const auto& ref : activeSessions) {
        if (SessionBase* session = ref.Get()) return session;
    }
    return nullptr;
}

// A session still waiting in the queue counts too, so this is true as soon as StartDownload has
// made one, before UpdateDownloader starts it.
bool iOSDownloadAPI::IsRunningSessions() const { return numberOfActiveSessions > 0 || !sessions.empty(); }

std::unique_ptr<RequestFactoryBase> iOSDownloadAPI::GetRequestFactory() {
    return std::make_unique<CreateiOSRequest>(this, sendProgressUpdates);
}

// The completions may be null, as for a reconciled session. The finish handler and completions_
// share one list, so a callback added later is still seen when the session ends.
iOSDownloadSession* iOSDownloadAPI::CreateSession(std::shared_ptr<std::vector<std::function<void()>>> completions) {
    engine::Scene* scene = Scene();
    if (!scene) throw std::logic_error("no scene to run downloads in");
    auto* session = scene->CreateObject("native download session")
                        ->AddComponent<iOSDownloadSession>()
                        ->Init(QUORVANE_SESSION_ID, MAX_DOWNLOADS_PER_SESSION, ALLOW_CELLULAR_DOWNLOADS);
    const engine::Ref<SessionBase> ref(static_cast<SessionBase*>(session));
    session->RegisterFinishHandler([this, ref, completions] {
        const std::vector<std::function<void()>> calls = completions ? *completions : std::vector<std::function<void()>>{};
        SessionFinished(ref, calls);
    });
    if (completions) completions_[session] = std::move(completions);
    activeSessions.push_back(ref);
    return session;
}

void iOSDownloadAPI::SessionFinished(const engine::Ref<SessionBase>& ref, const std::vector<std::function<void()>>& completions) {
    SessionBase* session = ref.Get();
    // Only a session that was started counts as running; a reconciled session of finished or
    // failed downloads never was.
    if (counted_.erase(session) > 0) --numberOfActiveSessions;
    completions_.erase(session);
    activeSessions.erase(std::remove_if(activeSessions.begin(), activeSessions.end(),
                                        [session](const auto& r) { return !r.Get() || r.Get() == session; }),
                         activeSessions.end());
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [session](const auto& r) { return !r.Get() || r.Get() == session; }),
                   sessions.end());
    if (session) session->GetScene().Destroy(&session->GetObject());
    // The callbacks run last, when the session is off the lists: one that calls StartDownload no
    // longer finds the finished session to append to.
    for (const auto& onComplete : completions) {
        if (onComplete) onComplete();
    }
}

void iOSDownloadAPI::StartDownload(const engine::Json& downloadData, const DownloadDatabase& contentDatabase,
                                   std::function<void()> onComplete) {
    if (!downloadData.is_array()) throw std::invalid_argument("the download list is not an array");
    if (downloadData.size() > MAX_REQUESTS_PER_CALL) throw std::invalid_argument("the download list is too long");
    // Every element is read and checked before a session is touched.
    std::vector<std::shared_ptr<RequestBase>> requests;
    for (const engine::Json& element : downloadData) {
        const RequestItem item = ReadRequest(element);
        const auto factory = GetRequestFactory();
        requests.push_back(CreateRequest(factory.get(), contentDatabase, item.productID, item.downloadSource, item.checksum,
                                         item.contentType, item.backgroundEnabled, false));
    }

    SessionBase* session = GetExistingSession();
    if (session) {
        if (session->SessionIsInvalid) {
            engine::Log::Warning("Trying to append task to invalidated session");
            session = nullptr;
        } else {
            engine::Log::Info("Appending to existing session");
            // For a reconciled session this lookup makes a null entry, filled on the next line.
            // The handler is registered before the callback is pushed, but it holds the same list:
            // after two StartDownload calls that share a session, both callbacks are in it.
            auto& calls = completions_[session];
            if (!calls) calls = std::make_shared<std::vector<std::function<void()>>>();
            // A session made by a reconcile had no completions; the finish handler reads this list.
            const engine::Ref<SessionBase> ref(session);
            const auto list = calls;
            session->RegisterFinishHandler([this, ref, list] { SessionFinished(ref, *list); });
            calls->push_back(std::move(onComplete));
        }
    } else {
        auto completions = std::make_shared<std::vector<std::function<void()>>>();
        completions->push_back(std::move(onComplete));
        session = CreateSession(std::move(completions));
        // The session is only queued here; its requests are added below, before UpdateDownloader
        // can start it.
        sessions.emplace_back(session);
    }
    if (!session) {
        engine::Log::Warning("No valid session to add download to");
        for (const auto& request : requests) {
            if (request) request->Dispose();
        }
        return;
    }
    for (const auto& request : requests) AddRequestToSession(session, request, contentDatabase);
}

void iOSDownloadAPI::UpdateDownloader() {
    // With MAX_SESSIONS at 1 and two sessions queued, the first starts and the second waits until
    // SessionFinished has lowered the count and this is called again.
    while (!sessions.empty() && numberOfActiveSessions < MAX_SESSIONS) {
        const engine::Ref<SessionBase> ref = sessions.front();
        sessions.pop_front();
        SessionBase* session = ref.Get();
        // A queued session that has since been destroyed is dropped and takes up no slot.
        if (!session) continue;
        // Counted before it runs, so that a session finishing inside Excute is found in counted_
        // and gives its slot back.
        ++numberOfActiveSessions;
        counted_.insert(session);
        session->Excute();
    }
}

template <class F>
void iOSDownloadAPI::ForEachSession(F&& f) {
    // A handler may finish (and remove) a session: the list is copied.
    const auto list = activeSessions;
    // A session destroyed by an earlier handler resolves to null and is skipped; one created
    // meanwhile does not get this event.
    for (const auto& ref : list) {
        if (SessionBase* session = ref.Get()) f(*session);
    }
}

void iOSDownloadAPI::ApplicationBecameActive() {
    ForEachSession([](SessionBase& s) { s.ApplicationBecameActive(); });
}
void iOSDownloadAPI::ApplicationResignedActive() {
    ForEachSession([](SessionBase& s) { s.ApplicationResignedActive(); });
}
void iOSDownloadAPI::ApplicationEnteredBackground() {
    ForEachSession([](SessionBase& s) { s.ApplicationEnteredBackground(); });
}
void iOSDownloadAPI::ApplicationEnteredForeground() {
    AttemptReconcile();
    ForEachSession([](SessionBase& s) { s.ApplicationEnteredForeground(); });
}
void iOSDownloadAPI::ApplicationTerminated() {
    // The sessions hear of the end before their native counterparts are terminated.
    ForEachSession([](SessionBase& s) { s.ApplicationTerminated(); });
    DownloadWrappers::TerminateSessions();
}
void iOSDownloadAPI::DownloadStarted(const std::string& id) {
    ForEachSession([&](SessionBase& s) { s.DownloadStarted(id); });
}
void iOSDownloadAPI::DownloadRemoved(const std::string& id) {
    ForEachSession([&](SessionBase& s) { s.DownloadRemoved(id); });
}
void iOSDownloadAPI::DownloadFinished(const std::string& id) {
    // With no session the loop below does nothing, so the warning is the one trace the event
    // leaves here.
    if (activeSessions.empty()) engine::Log::Warning("finished download without session: " + id);
    ForEachSession([&](SessionBase& s) { s.DownloadFinished(id); });
}
void iOSDownloadAPI::DownloadFailed(const std::string& id) {
    if (activeSessions.empty()) engine::Log::Warning("failed download without session: " + id);
    ForEachSession([&](SessionBase& s) { s.DownloadFailed(id); });
}
void iOSDownloadAPI::DownloadCancelled(const std::string& id) {
    if (activeSessions.empty()) engine::Log::Warning("cancelled download without session: " + id);
    ForEachSession([&](SessionBase& s) { s.DownloadCancelled(id); });
}
void iOSDownloadAPI::DownloadResumed(const std::string& id) {
    ForEachSession([&](SessionBase& s) { s.DownloadResumed(id); });
}
void iOSDownloadAPI::DownloadWroteData(const std::string& id, float progress) {
    ForEachSession([&](SessionBase& s) { s.DownloadWroteData(id, progress); });
}
void iOSDownloadAPI::DownloadSessionBecameInvalid() {
    ForEachSession([](SessionBase& s) { s.DownloadSessionBecameInvalid(); });
}
void iOSDownloadAPI::BackgroundDownloadFinished() {
    ForEachSession([](SessionBase& s) { s.BackgroundDownloadFinished(); });
}
void iOSDownloadAPI::SessionWillBecomeInvalid() {
    ForEachSession([](SessionBase& s) { s.SessionWillBecomeInvalid(); });
}

// Makes one session and fills it with a request per usable element. The count and ids cover just
// the requests that were added, so DownloadsReconciled replays no event for a skipped element. The
// session is made even if no element can be used.
iOSDownloadAPI::Reconciled iOSDownloadAPI::CreateReconciledSession(const engine::Json& array) {
    Reconciled made;
    made.session = CreateSession(nullptr);
    for (const engine::Json& element : array) {
        if (made.count >= static_cast<int>(MAX_REQUESTS_PER_CALL)) {
            engine::Log::Warning("iOSDownloadAPI: the reconcile report lists too many downloads; the rest are left");
            break;
        }
        // Caught per element, so one bad entry costs that entry and not the rest of the report.
        try {
            if (!element.is_object()) throw std::invalid_argument("an element is not an object");
            const std::string id = TextOf(element, "downloadID").value_or("");
            const std::string url = TextOf(element, "downloadUrl").value_or("");
            const engine::Json& sum = element.contains("checksum") ? element.at("checksum") : engine::Json();
            // A missing checksum reads as null and fails here too. 4294967295 passes; 4294967296
            // and -1 are refused, where the cast below would silently change them.
            if (!sum.is_number_unsigned() || sum.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
                throw std::invalid_argument("the checksum of " + id + " is not a 32-bit number");
            }
            // The catalogue has to fit the type: CreateiOSRequest looks for Items() or Content()
            // by that same type and attaches no install step when the one it needs is null.
            const ContentDownloadType type = GetContentType(TextOf(element, "type").value_or(""));
            const DownloadDatabase database = type == ContentDownloadType::CCDownload
                                                  ? DownloadDatabase(CharacterCreatorService::ContentDatabase())
                                                  : DownloadDatabase(ContentServiceProvider::ContentDatabase());
            const auto factory = GetRequestFactory();
            const auto request =
                CreateRequest(factory.get(), database, id, url, static_cast<std::uint32_t>(sum.get<std::uint64_t>()), type, true, true);
            AddRequestToSession(made.session, request, database);
            ++made.count;
            made.ids.push_back(id);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("iOSDownloadAPI: a reconciled download is skipped: ") + e.what());
        }
    }
    return made;
}

void iOSDownloadAPI::DownloadsReconciled(const std::string& jsonData) {
    engine::Json report;
    try {
        // An unreadable report leaves the value null. The lists below then count as absent, yet
        // the report is still accepted and the flag cleared, so a later one can be asked for.
        report = engine::Json::parse(jsonData);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("iOSDownloadAPI: the reconcile report does not read: ") + e.what());
    }
    const auto list = [&report](const char* key) -> const engine::Json* {
        if (!report.is_object()) return nullptr;
        const auto it = report.find(key);
        // An empty list counts as missing, so that no session is made for nothing.
        return it != report.end() && it->is_array() && !it->empty() ? &*it : nullptr;
    };
    if (const engine::Json* downloading = list("downloading")) {
        const Reconciled made = CreateReconciledSession(*downloading);
        made.session->Reconcile(made.count, true);
        for (const auto& request : made.session->LoadedRequests) {
            if (request) request->ChangeState(ContentState::Downloading);
        }
        // Queued like a started one; its Excute does nothing, the native session exists.
        sessions.emplace_back(static_cast<SessionBase*>(made.session));
    }
    // Finished and failed downloads get a session each, apart from the one still transferring.
    // These sessions never enter the queue, and their events are replayed on them directly,
    // because the API's own handlers would reach the other sessions as well.
    for (const char* key : {"finished", "failed"}) {
        const engine::Json* ended = list(key);
        if (!ended) continue;
        const Reconciled made = CreateReconciledSession(*ended);
        made.session->Reconcile(made.count, false);
        for (const std::string& id : made.ids) {
            if (key == std::string("finished")) {
                made.session->DownloadFinished(id);
            } else {
                made.session->DownloadFailed(id);
            }
        }
        made.session->FinalizeSession();
    }
    // Accepted only after the three lists have been taken over into sessions.
    DownloadWrappers::AcceptReconcile(QUORVANE_SESSION_ID);
    IsReconciling = false;
}

} // namespace qv
