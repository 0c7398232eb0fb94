/*
 * Turns the end of an install into the state object that the page receives. ReportInstalled picks
 * the outcome from the record and the success flag, and Report adds it to the download's own
 * state, runs InstallAction on success and calls OnInstall last.
 */
#include "content/ContentUpdateBase.h"

#include "content/ContentBase.h"
#include "engine/Log.h"

namespace qv {

ContentUpdateBase::ContentUpdateBase(std::shared_ptr<IDownloadRequest> request, std::string id, std::string destination,
                                     MainView* mainView)
    : productID(std::move(id)), downloadDestination(std::move(destination)), parentRequest(std::move(request)),
      view(mainView) {}

std::mt19937& ContentUpdateBase::Random() {
    // Seeded once, at the first draw, and shared by all install steps.
    static std::mt19937 random{std::random_device{}()};
    return random;
}

bool ContentUpdateBase::GCAfterUpdate() {
    // Both bounds are inclusive, so there are five equally likely values.
    const int draw = std::uniform_int_distribution<int>(0, 4)(Random());
    return draw == 0 || draw == 4;
}

const char* ContentUpdateBase::StatusText(ContentState state) {
    switch (state) {
    case ContentState::Pending: return "pending";
    case ContentState::Downloading: return "downloading";
    case ContentState::Downloaded: return "downloaded";
    case ContentState::Installed: return "installed";
    case ContentState::Cancelled: return "cancelled";
    case ContentState::OutDated: return "out_of_date";
    case ContentState::Backgrounded: return "backgrounded";
    // FinishedWithErrors has no text of its own and reads "not_installed", as NotInstalled does.
    default: return "not_installed";
    }
}

void ContentUpdateBase::ReportInstalled(const ContentBase* record, bool success) {
    if (record && success) {
        const engine::Json entry = record->GetJsonRepresentation();
        Report(ContentState::Installed, &entry);
    } else {
        Report(ContentState::FinishedWithErrors, nullptr);
    }
}

void ContentUpdateBase::Report(ContentState status, const engine::Json* contentData) {
    // Without a callback InstallAction is not run either.
    if (!OnInstall) return;
    engine::Json state = parentRequest ? parentRequest->GetFormattedState() : engine::Json::object();
    if (!state.is_object()) state = engine::Json::object();
    state["progress"] = 1.0;
    state["status"] = StatusText(status);
    if (contentData) state["contentData"] = *contentData;
    // The page finds this key in every report, if only as an empty object.
    if (!state.contains("contentData")) state["contentData"] = engine::Json::object();
    // A reason already given by the download is kept; the general text only fills a gap.
    if (status != ContentState::Installed && !state.contains("reason")) {
        state["reason"] = "The downloaded file could not be installed.";
    }
    if (status == ContentState::Installed) {
        engine::Log::Info("Installed: " + productID);
        if (InstallAction) InstallAction();
    } else {
        engine::Log::Warning("Failed to install: " + productID);
    }
    OnInstall(productID, state);
}

} // namespace qv
