#pragma once
// The install step of one download: the downloaded file is loaded as an update of a content
// database like any file at start-up, and the result reaches the page as the download's state.
// Main thread only.
#include "content/ContentTypes.h"
#include "content/IDownloadRequest.h"
#include "engine/Json.h"

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace qv {

class ContentBase;
class MainView;

// Made with std::make_shared: the update reaches the step only while it is alive.
class ContentUpdateBase : public std::enable_shared_from_this<ContentUpdateBase> {
public:
    using InstallCallback = std::function<void(const std::string& productId, const engine::Json& state)>;

    ContentUpdateBase(std::shared_ptr<IDownloadRequest> parentRequest, std::string productID, std::string downloadDestination,
                      MainView* view);
    virtual ~ContentUpdateBase() = default;
    ContentUpdateBase(const ContentUpdateBase&) = delete;
    ContentUpdateBase& operator=(const ContentUpdateBase&) = delete;

    // Queues the install; called once, after the download has finished.
    virtual void Update() = 0;

    void RegisterInstallCallback(InstallCallback callback) { OnInstall = std::move(callback); }
    void RegisterInstallAction(std::function<void()> action) { InstallAction = std::move(action); }
    // Two installs in five collect memory afterwards.
    static bool GCAfterUpdate();
    // The page's text of an install state.
    static const char* StatusText(ContentState state);

    InstallCallback OnInstall;
    std::function<void()> InstallAction;

protected:
    // The download's state with full progress, the status and, when given, the content data,
    // reported to OnInstall. Nothing happens without OnInstall.
    void Report(ContentState status, const engine::Json* contentData);
    // The end of an install: "installed" with the record's entry, or finished with errors.
    void ReportInstalled(const ContentBase* record, bool success);

    std::string productID;
    std::string downloadDestination;
    std::shared_ptr<IDownloadRequest> parentRequest;
    MainView* view = nullptr;

private:
    static std::mt19937& Random();
};

} // namespace qv
