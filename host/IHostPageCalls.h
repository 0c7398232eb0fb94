#pragma once
// The host's own page calls, registered on the main view by the host's ready-for-bindings handler
// before any controller's. Without one the host registers only "UIInitialized" and "RestartUI".
namespace qv {

class MainView;
class UserInterface;

class IHostPageCalls {
public:
    virtual ~IHostPageCalls() = default;
    virtual void Bind(UserInterface& host, MainView& view) = 0;
};

} // namespace qv
