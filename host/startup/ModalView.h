#pragma once
// A second, transparent view on top of the main view, for outside pages (sign-in pages). Its
// camera stays off until a page is opened; it never raises keyboard or orientation events.
#include "host/startup/MainView.h"

namespace qv {

class ModalView : public MainView {
public:
    // Opens the address; does nothing while a view is open.
    void CreateView(const std::string& address) override;
    void DestroyView() override;
    void InternalUpdate() override;

    bool CameraEnabled() const { return cameraEnabled_; }

    void Awake() override;

private:
    bool cameraEnabled_ = false;
};

} // namespace qv
