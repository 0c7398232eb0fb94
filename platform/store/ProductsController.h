#pragma once
// The content store's controller: owns the single download API, binds the store's page calls,
// turns the page's JSON texts into downloads, cancels, status queries and uninstalls, lists the
// installed content, checks the page's product list against it, updates the stored page script
// and pumps the downloads once per physics step. Main thread only.
#include "engine/Json.h"
#include "engine/Routine.h"
#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"
#include "platform/download/ContentDownloadType.h"
#include "platform/download/DownloadAPIBase.h"
#include "platform/download/DownloadDatabase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class DownloadAPIBase;

class ProductsController : public InterfaceControllerBase {
public:
    // How long "GetContent" waits for the catalogue before it gives up.
    static constexpr double CONTENT_WAIT_SECONDS = 120.0;
    // The setting that lists the SHA-256 digests (hex, separated by commas or blanks) of page
    // scripts the program accepts as updates. Empty: no update is accepted.
    inline static const char* TRUSTED_UI_DIGESTS_SETTING = "QV_TRUSTED_UI_DIGESTS";

    static inline std::unique_ptr<DownloadAPIBase> downloadAPI;

    // Creates the download API and subscribes it to the application-event hub (which must be
    // provided); a second call replaces neither.
    static void InitializeStoreController();
    // Unsubscribes and ends the download API (program exit, tests).
    static void ShutdownStoreController();

    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;
    void FixedUpdate() override;

    // The bound calls.
    std::string GetContent();
    std::string InstallUI(const std::string& text);
    std::string StatusForThisProduct(const std::string& productId);
    void DownloadContent(const std::string& text, bool progress);
    void UpdateContent(const std::string& text, bool progress);
    // Refuses shipped content with a viewkit::CallError the page sees.
    void UninstallProduct(const std::string& text);
    // Whether a catalogue holds the id as content that came with the program.
    static bool IsShipped(const std::string& id);
    void DownloadCCItem(const std::string& text, bool progress);
    void DownloadVoice(const std::string& text, bool progress);
    void DownloadLanguage(const std::string& text, bool progress);
    void CancelDownload(const std::string& text);

    // The page's list with "backgroundEnabled" defaulted to false and "type" set to the call's
    // kind. Throws std::invalid_argument unless the text is a JSON array of objects.
    static engine::Json ParseDownloadData(const std::string& text, ContentDownloadType contentType);
    // Errors of StartDownload are reported, not thrown.
    static void StartProductDownload(const engine::Json& list, DownloadAPIBase* api, const DownloadDatabase& database,
                                     std::function<void()> onComplete);

    // The stored page script the page is served from.
    static std::string PersistentUIPath();
    static std::vector<std::string> TrustedUIDigests();
    // Lower-case hex SHA-256 of a file; empty when it cannot be read.
    static std::string Sha256OfFile(const std::string& path);

private:
    engine::Routine GetContentRoutine(JSPromise promise);
    void CheckContentAgainstPurcahsesCallback(const engine::Json& report);
    void Download(const std::string& text, bool progress, ContentDownloadType type, const DownloadDatabase& database);
    static void FinishUIInstall(JSPromise promise, const engine::Json& list);

    static inline std::vector<std::uint64_t> subscriptions_;
};

} // namespace qv
