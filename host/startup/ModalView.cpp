/*
 * Shows an outside page in a second view, reusing the main view's sizing and script calls but with
 * its own opening, closing and frame step. The camera flag follows the opening and closing of the
 * view.
 */
#include "host/startup/ModalView.h"

#include "engine/Log.h"
#include "engine/Object.h"

namespace qv {

void ModalView::Awake() { cameraEnabled_ = false; }

void ModalView::CreateView(const std::string& address) {
    if (view_) return;
    // This flag is what silences the inherited orientation and keyboard events; resizing still
    // works.
    sendEvents = false;
    cameraEnabled_ = true;
    view_ = GetObject().AddComponent<UIViewObject>();
    if (!view_) return;
    view_->SetInputState(viewkit::InputState::Transparent);
    view_->SetDrawAfterPostEffects(viewkit::DrawOrder::Normal);
    view_->UseCameraDimensions = false;
    view_->SetPage(address);
    LocalAppUrl = address;
    UIViewObject* created = view_;
    view_->AddOnViewCreated([this, created] {
        viewCreated = true;
        int width = 0;
        int height = 0;
        // The size goes straight to the view, not into currentWidth and currentHeight; the next
        // DetectOrientation notices the difference and stores it.
        ReadDisplay(width, height);
        created->Resize(width, height);
        if (auto* v = created->View()) v->SetInterceptNavigation(true);
        // Outside pages carry sign-in state in their query: only the address itself is logged.
        engine::Log::Info("Modal view has been created with url:" + created->Page.substr(0, created->Page.find_first_of("?#")));
    });
    view_->SetIsTransparent(true);
    view_->SetSupportClickThrough(true);
    view_->ForceSoftwareRendering = true;
}

void ModalView::DestroyView() {
    cameraEnabled_ = false;
    viewCreated = false;
    if (view_) {
        view_->DestroyView();
        view_ = nullptr;
    }
}

void ModalView::InternalUpdate() {
    // Runs again on each update while the view exists, so the script must bear repetition.
    if (!runtimeScript.empty()) ExecuteScript(runtimeScript);
    DetectOrientation();
}

} // namespace qv
