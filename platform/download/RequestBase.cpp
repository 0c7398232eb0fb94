/*
 * Reports a request's state to its handlers and holds the defaults a concrete request may
 * override. State changes and errors both send the JSON built by GetFormattedState, so whatever
 * that reads has to be set before they are called.
 */
#include "platform/download/RequestBase.h"

#include "content/ContentUpdateBase.h"
#include "platform/download/SessionBase.h"

namespace qv {

int RequestBase::CompareTo(const RequestBase* other) const { return other && other->ID == ID ? 0 : 1; }

void RequestBase::Dispose() {
    OnComplete = nullptr;
    OnProgress = nullptr;
    OnError = nullptr;
    Notify = nullptr;
    // The install step keeps what it needs of the request; dropping it here ends the cycle.
    ContentUpdateObject.reset();
}

bool RequestBase::SaveFileToPersistantStorage(const std::string&, engine::HttpRequest&) { return false; }

void RequestBase::SetProgressExternal(float) {}

// State is stored first because the JSON passed to Notify is built from it. After Dispose the
// state still changes, but no handler is told.
void RequestBase::ChangeState(ContentState state) {
    State = state;
    if (Notify) Notify(GetFormattedState(), state);
}

void RequestBase::Error(DownloadStatus status) {
    if (OnError) OnError(GetFormattedState(), status);
}

engine::Json RequestBase::GetFormattedState() const {
    engine::Json state = engine::Json::object();
    state["productId"] = ID;
    state["status"] = SessionBase::GetStateMap(State);
    state["progress"] = downloadProgress;
    state["type"] = SessionBase::GetContentTypeMap(ContentType);
    state["contentData"] = engine::Json::object();
    if (!FailureReason.empty()) state["reason"] = FailureReason;
    return state;
}

} // namespace qv
