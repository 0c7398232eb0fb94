/*
 * Turns a call's later result into an event on the page, matched to the call by a running number.
 * A promise and its copies point at one State, so completing one closes them all. Open call scopes
 * form a stack; a new promise is also listed in the innermost scope, where a failing bound call
 * can find it.
 */
#include "host/startup/JSPromise.h"

#include "host/startup/UIViewObject.h"

#include "viewkit/View.h"

namespace qv {

struct JSPromise::State {
    std::int64_t id = 0;
    UIViewObject* view = nullptr;
    // Tells whether view may still be followed; the plain pointer alone can't show that its object
    // is gone.
    std::weak_ptr<const void> viewAlive;
    bool completed = false;
};

std::int64_t JSPromise::m_NextPromiseId = 1;

namespace {
std::vector<JSPromise::CallScope*>& Scopes() {
    static std::vector<JSPromise::CallScope*> scopes;
    return scopes;
}
} // namespace

JSPromise::CallScope::CallScope() { Scopes().push_back(this); }

JSPromise::CallScope::~CallScope() {
    auto& scopes = Scopes();
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (*it == this) {
            // A reverse iterator's base() lies one element further on, so it is advanced first to
            // erase the matched entry itself.
            scopes.erase(std::next(it).base());
            break;
        }
    }
}

std::vector<JSPromise> JSPromise::CallScope::Created() const { return created_; }

JSPromise::JSPromise(UIViewObject* view) : state_(std::make_shared<State>()) {
    state_->id = m_NextPromiseId++;
    state_->view = view;
    if (view) state_->viewAlive = view->AliveToken();
    // The copy goes through the private constructor, which takes no number and doesn't list itself
    // again.
    if (!Scopes().empty()) Scopes().back()->created_.push_back(JSPromise(state_));
}

std::int64_t JSPromise::Id() const { return state_->id; }

bool JSPromise::IsResolved() const { return state_->completed; }

std::string JSPromise::ToJsonString() const {
    engine::Json answer;
    answer["jsPromiseId"] = state_->id;
    return answer.dump(2);
}

void JSPromise::Resolve(const engine::Json& value) { Complete("_promiseResolved", "resolve", value); }

void JSPromise::Reject(const engine::Json& error) { Complete("_promiseRejected", "reject", error); }

void JSPromise::Complete(const char* event, const char* verb, const engine::Json& data) {
    if (state_->completed) {
        throw InvalidOperationError(std::string("Cannot ") + verb + " promise " + std::to_string(state_->id) +
                                    ", already completed");
    }
    // Set before the event goes out, so a second completion made while it is raised already
    // throws.
    state_->completed = true;
    engine::Json completion;
    completion["id"] = state_->id;
    completion["data"] = data;
    // A view destroyed meanwhile (a restart) never hears of it.
    if (state_->viewAlive.expired() || !state_->view) return;
    if (viewkit::View* view = state_->view->View()) view->TriggerEvent(event, completion.dump(2));
}

} // namespace qv
