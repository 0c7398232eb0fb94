#pragma once
// The full-screen page over the 3D view: creates the kit's view object on the page address, keeps
// the page sized to the display, reports orientation and keyboard changes, registers the names
// the page may call and raises script events on the page.
#include "host/platform/BuildSetting.h"
#include "host/startup/IScriptEventSink.h"
#include "host/startup/JSPromise.h"
#include "host/platform/RuntimePlatform.h"
#include "host/startup/UIViewObject.h"

#include "engine/Color.h"
#include "engine/Component.h"
#include "viewkit/View.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qv {

enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };
const char* DeviceOrientationName(DeviceOrientation orientation);

class MainView : public engine::Component, public IScriptEventSink {
public:
    using ReadyForBindingsHandler = std::function<void(std::int64_t frameId, const std::string& path, bool isMainFrame)>;
    using URLRequestHandler = std::function<void(const std::string& address, viewkit::NavigationResponse& response)>;

    std::string baseURL;
    int iOSWebSocketPort = 0;
    std::string LocalAppUrl;
    int currentWidth = 0;
    int currentHeight = 0;
    DeviceOrientation currentOrientation = DeviceOrientation::Unknown;
    bool viewCreated = false;
    bool inFocus = false;
    bool sendEvents = false;
    std::string runtimeScript;

    virtual void Init();
    virtual void CreateView(const std::string& queryParameters);
    virtual void DestroyView();
    virtual void InternalUpdate();

    // The screen diagonal in inches is above 6.5; a device reporting 0 dpi counts as a tablet.
    static bool IsTablet(int pixelWidth, int pixelHeight, float dpi);
    static bool IsTablet();
    // The display's dots per inch; the desktop reports the CSS reference resolution.
    static float ScreenDpi();
    static void SetScreenDpi(float dpi);
    // The orientation the display reports, or else the one of its pixel size.
    static DeviceOrientation CurrentDeviceOrientation();
    // The page file of the build setting for the platform.
    static std::string PageFile(const BuildSetting& setting, RuntimePlatform platform, bool isChromebook, bool isTablet);

    const std::string& GetBaseURL() const { return baseURL; }
    UIViewObject* GetUIViewWrapper() const { return view_; }
    viewkit::View* GetView() const { return view_ ? view_->View() : nullptr; }
    void SetFocus(bool focus) { inFocus = focus; }
    void ChangeBackgroundColor(const engine::Color& color) { backgroundColor_ = color; }
    const engine::Color& BackgroundColor() const { return backgroundColor_; }
    void SetPage(const std::string& address);
    void GoBack();
    void GoForward();
    void ExecuteScript(const std::string& code);

    // Page-callable names on the current view (which must exist). A call that throws is reported;
    // a promise it made is rejected with {"error": true, "message": ...} and its text returned,
    // otherwise the page's call fails.
    template <class F>
    void BindAction(const std::string& name, F&& fn) {
        Bind(name, std::function(std::forward<F>(fn)));
    }
    template <class F>
    void BindFunc(const std::string& name, F&& fn) {
        Bind(name, std::function(std::forward<F>(fn)));
    }

    // A call that takes the page's arguments as they come (a JSON array), for calls whose
    // argument may be missing or null; failures are handled like BindFunc's. A viewkit::CallError
    // thrown by fn refuses the page's call.
    void BindRawFunc(const std::string& name, std::function<std::string(const engine::Json& args)> fn);

    void TriggerEvent(const std::string& name) override;
    void TriggerEvent(const std::string& name, const std::string& argument) override;
    void TriggerEvent(const std::string& name, int argument) override;
    void TriggerEvent(const std::string& name, const std::string& argument1, const std::string& argument2) override;
    // "OpenDeepLink" without a link carries null.
    void TriggerEvent(const std::string& name, std::nullptr_t);

    // The view must exist.
    viewkit::HandlerId SetOnReadyForBindingsHandler(ReadyForBindingsHandler handler);
    // Not registered while no view exists (0).
    viewkit::HandlerId AddURLRequestHandler(URLRequestHandler handler);
    void RemoveURLRequestHandler(viewkit::HandlerId id);

    void ResizeUILayer(int width, int height);
    void ToggleTouchKeyboard(bool visible, const viewkit::KeyboardArea& area);
    void DetectOrientation();

    void Update() override;

protected:
    engine::Routine OrientationRoutine(DeviceOrientation orientation, int frameDelay);
    void ReadDisplay(int& width, int& height) const;

    UIViewObject* view_ = nullptr;
    engine::Color backgroundColor_{0.f, 0.f, 0.f, 0.f};

private:
    // A failed bound call: reports it and rejects the promises it made. The text of the first of
    // them, if any.
    static std::optional<std::string> OnBoundCallFailed(const std::string& name, const JSPromise::CallScope& scope,
                                                        std::exception_ptr error);
    static std::string Describe(std::exception_ptr error);

    template <class R, class... A>
    void Bind(const std::string& name, std::function<R(A...)> fn) {
        viewkit::View* view = GetView();
        if (!view) throw std::logic_error("MainView: cannot bind " + name + " without a view");
        view->BindCall(name, std::function<R(A...)>([name, fn = std::move(fn)](A... args) -> R {
            JSPromise::CallScope scope;
            try {
                return fn(args...);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                const std::optional<std::string> promise = OnBoundCallFailed(name, scope, error);
                if constexpr (std::is_same_v<R, std::string>) {
                    if (promise) return *promise;
                }
                throw viewkit::CallError("failed: " + Describe(error));
            }
        }));
    }
};

} // namespace qv
