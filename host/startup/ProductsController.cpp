/*
 * Answers the page's request for the content listing with a promise and fills it from a routine
 * that looks once a frame. The routine waits for the catalogue, asks it and the character
 * creator's catalogue for their content, and joins both answers in one object. If the time limit
 * passes first, the promise is rejected with the reason.
 */
#include "host/startup/ProductsController.h"

#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/JSPromise.h"
#include "host/startup/MainView.h"

#include "engine/Time.h"

#include <memory>
#include <optional>

namespace qv {

void ProductsController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    mainView->BindFunc("GetContent", [this] { return GetContent(); });
}

std::string ProductsController::GetContent() {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    const std::string answer = promise.ToJsonString();
    // The routine gets a copy that shares the completion, so the promise outlives this function.
    StartRoutine(GetContentRoutine(promise));
    return answer;
}

engine::Routine ProductsController::GetContentRoutine(JSPromise promise) {
    // One deadline covers both waits: if the catalogue takes 100 of the 120 seconds to get ready,
    // 20 remain for the answers.
    const double giveUp = engine::Time::RealtimeSinceStartup() + CONTENT_WAIT_SECONDS;
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    while (!catalogue || !catalogue->DatabaseReady()) {
        if (engine::Time::RealtimeSinceStartup() > giveUp) {
            promise.Reject(engine::Json{{"message", catalogue ? "The content catalogue did not finish loading."
                                                              : "No content catalogue is installed."}});
            co_return;
        }
        co_await engine::NextFrame{};
        // Looked up afresh each frame, since the catalogue may be provided while the routine
        // waits.
        catalogue = ContentServiceProvider::ContentDatabase();
    }
    // The catalogues answer through callbacks, which may come in a later frame.
    auto listing = std::make_shared<std::optional<engine::Json>>();
    // The callback shares ownership of the slot, so an answer arriving after the routine gave up
    // still has somewhere valid to go.
    catalogue->GetContentAsJSON("", [listing](const engine::Json& value) { *listing = value; });
    auto items = std::make_shared<std::optional<engine::Json>>();
    if (IContentManager<CCItem>* creator = CharacterCreatorService::ContentDatabase()) {
        creator->GetContentAsJSON("", [items](const engine::Json& value) { *items = value; });
    } else {
        *items = engine::Json::array();
    }
    while (!(listing->has_value() && items->has_value())) {
        if (engine::Time::RealtimeSinceStartup() > giveUp) {
            promise.Reject(engine::Json{{"message", "The content catalogue did not answer."}});
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // A listing that isn't an object is replaced by an empty one. An "items" entry it already has
    // is overwritten below, and a creator answer that isn't an array becomes [].
    engine::Json result = listing->value().is_object() ? listing->value() : engine::Json::object();
    result["items"] = items->value().is_array() ? items->value() : engine::Json::array();
    promise.Resolve(result);
}

} // namespace qv
