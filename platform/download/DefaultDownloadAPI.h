#pragma once
// The download API that runs plain web downloads inside the program: each call becomes a session
// on a scene object of its own; at most MAX_SESSIONS run at once, each with at most
// MAX_DOWNLOADS_PER_SESSION transfers. The application events change nothing in running downloads.
#include "platform/download/DownloadAPIBase.h"

namespace engine {
class Scene;
}

namespace qv {

class DefaultDownloadAPI : public DownloadAPIBase {
public:
    static inline int MAX_SESSIONS = 2;
    static inline int MAX_DOWNLOADS_PER_SESSION = 2;

    // Sessions are made in the scene that is current when a download starts, unless one is given.
    explicit DefaultDownloadAPI(engine::Scene* scene = nullptr) : scene_(scene) {}
    // Ends the sessions still there.
    ~DefaultDownloadAPI() override;

    bool IsRunningSessions() const override;
    void StartDownload(const engine::Json& downloadData, const DownloadDatabase& contentDatabase,
                       std::function<void()> onComplete) override;
    void UpdateDownloader() override;
    std::unique_ptr<RequestFactoryBase> GetRequestFactory() override;

protected:
    const char* ClassName() const override { return "DefaultDownloadAPI"; }

private:
    void SessionFinished(const engine::Ref<SessionBase>& session, const std::function<void()>& onComplete);
    // The page's status of an element that was refused: not installed, with the reason.
    static engine::Json Refusal(const engine::Json& element, const std::string& reason);
    engine::Scene* Scene() const;

    engine::Scene* scene_ = nullptr;
};

} // namespace qv
