#pragma once
// The engine component that stands for one page view of the kit. It keeps the view's settings
// until the kit makes the view, asks for the view once the kit's system is ready, binds the page
// calls and events that the components of its object declare, and forwards show, hide, move,
// resize, reload and page changes to the living view.
#include "engine/Component.h"
#include "engine/Json.h"
#include "viewkit/Event.h"
#include "viewkit/Types.h"
#include "viewkit/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewkit {
class ViewKit;
}

namespace qv {

// A page-callable name or a page event handler that a component declares for its view.
struct UIBindingEntry {
    std::string name;
    bool isEvent = false;
    viewkit::View::RawCall call;                  // when !isEvent
    viewkit::View::PageEventHandler eventHandler; // when isEvent
};

// Components on a view's object that declare bindings (collected when the view object is added).
class IUIBindingSource {
public:
    virtual ~IUIBindingSource() = default;
    virtual void CollectBindings(std::vector<UIBindingEntry>& entries) = 0;
};

// Components on a view's object that receive every page event when the view intercepts them all.
class IUIPageEventReceiver {
public:
    virtual ~IUIPageEventReceiver() = default;
    virtual void OnPageEvent(const std::string& name, const engine::Json& args) = 0;
};

// The size of the camera whose pixel size a view follows.
class IUIRenderCamera {
public:
    virtual ~IUIRenderCamera() = default;
    virtual int PixelWidth() const = 0;
    virtual int PixelHeight() const = 0;
};

class UIViewObject : public engine::Component {
public:
    UIViewObject();
    ~UIViewObject() override;

    // Settings, read by the kit when it creates the view.
    std::string Page = "about:blank";
    std::int32_t Width = 1024;
    std::int32_t Height = 512;
    std::int32_t XPos = 0;
    std::int32_t YPos = 0;
    float ClickThroughAlphaThreshold = 0.0f;
    bool ClickToFocus = false;
    bool CorrectGamma = false;
    bool EnableBindingAttribute = true;
    bool ScaleToFit = false;
    bool EnableWebGLSupport = false;
    bool IsIndependentOfZBuffer = false;
    bool ForceSoftwareRendering = false;
    bool IgnoreDisplayDensity = false;
    bool EnableViewportMetaTag = false;
    bool ShowJavaScriptDialogs = true;
    bool UseCameraDimensions = true;
    IUIRenderCamera* RenderCamera = nullptr;
    std::string InitialScript;
    std::int32_t MouseX = -1;
    std::int32_t MouseY = -1;

    // Settings that cannot change once the view exists: a different value then throws.
    bool IsTransparent() const { return isTransparent_; }
    void SetIsTransparent(bool value);
    bool SupportClickThrough() const { return supportClickThrough_; }
    void SetSupportClickThrough(bool value);
    viewkit::DrawOrder DrawAfterPostEffects() const { return drawOrder_; }
    void SetDrawAfterPostEffects(viewkit::DrawOrder value);
    bool InterceptAllEvents() const { return interceptAllEvents_; }
    void SetInterceptAllEvents(bool value);

    virtual bool ReceivesInput() const { return receivesInput_; }
    virtual void SetReceivesInput(bool value);
    virtual bool IsSurfaceView() const { return false; }

    viewkit::InputState GetInputState() const { return inputState_; }
    void SetInputState(viewkit::InputState state);
    bool FlipY() const { return flipY_; }
    void SetFlipY(bool value) { flipY_ = value; }
    bool EnableIME() const { return false; }
    void SetEnableIME(bool) {}
    void SetMousePosition(std::int32_t x, std::int32_t y) {
        MouseX = x;
        MouseY = y;
    }

    // A created view whose page still answers.
    bool IsAlive() const;
    viewkit::View* View() const;
    viewkit::ViewListener* Listener() const { return listener_.get(); }
    bool IsReadyForBindings() const { return isReadyForBindings_; }

    void SetPage(const std::string& page);
    void Resize(std::int32_t width, std::int32_t height);
    void Move(std::int32_t x, std::int32_t y);
    void SetShow(bool show);
    void Reload(bool ignoreCache);
    void GoBack();
    void GoForward();

    // Listener events of the same names; nothing happens without a listener.
    viewkit::HandlerId AddOnViewCreated(std::function<void()> handler);
    bool RemoveOnViewCreated(viewkit::HandlerId id);
    viewkit::HandlerId AddOnReadyForBindings(std::function<void(std::int64_t, const std::string&, bool)> handler);
    bool RemoveOnReadyForBindings(viewkit::HandlerId id);

    // Raised at the end of the destruction.
    viewkit::Event<> OnViewDestroyed;

    // Destroys the view and this component.
    void DestroyView();

    // Expires when this component is destroyed; promises hold it to know whether to answer.
    std::weak_ptr<const void> AliveToken() const { return alive_; }

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnSystemReady();
    void SendCreationRequest();
    void HandleReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame);
    void HandleBindingsReleased(bool isMainFrame);
    void Teardown();

    viewkit::ViewKit* kit_ = nullptr;
    std::unique_ptr<viewkit::ViewListener> listener_;
    std::vector<UIBindingEntry> bindings_;
    viewkit::HandlerId readyHandler_ = 0;
    viewkit::HandlerId destroyingHandler_ = 0;
    bool createLater_ = false;
    bool creationRequested_ = false;
    bool subscribing_ = false;
    bool tornDown_ = false;
    bool isReadyForBindings_ = false;
    bool isTransparent_ = false;
    bool supportClickThrough_ = false;
    bool interceptAllEvents_ = false;
    bool receivesInput_ = false;
    bool flipY_ = false;
    viewkit::DrawOrder drawOrder_ = viewkit::DrawOrder::Normal;
    viewkit::InputState inputState_ = viewkit::InputState::Transparent;
    std::shared_ptr<const void> alive_;
};

} // namespace qv
