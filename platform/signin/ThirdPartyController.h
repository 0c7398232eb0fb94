#pragma once
// Outside sign-in pages in the modal view over the main page. The page's address names where the
// provider sends the user back (redirect_uri); the controller adds a state value of its own and
// takes a result only from an address below that redirect carrying that state. The page gets the
// result's key-value pairs; tokens never reach the log.
#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"

#include "engine/Json.h"
#include "viewkit/Types.h"

#include <optional>
#include <string>

namespace qv {

class ThirdPartyController : public InterfaceControllerBase {
public:
    // Requests below it are always let through.
    std::string interceptURL;
    std::optional<JSPromise> promise;
    bool viewCreated = false;

    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;
    void OnURLRequestHandler(const std::string& url, viewkit::NavigationResponse& response) override;
    void Update() override;

    // A page still open is closed first, its promise rejected as cancelled.
    std::string RedirectToThirdParty(const std::string& url);
    void CancelThirdParty();
    void CloseThirdPartyView(bool success, const engine::Json& response);
    void SetInterceptURL(const std::string& url) { interceptURL = url; }

    // What the open page's result must carry (empty while closed).
    const std::string& ExpectedRedirect() const { return expectedRedirect_; }
    const std::string& State() const { return state_; }

    // The address carries a sign-in result: one of the keys after a '?', '&' or '#'.
    static bool CarriesResult(const std::string& url);
    // The pairs from the leftmost key on, as the address spells them.
    static engine::Json ResultPairs(const std::string& url);
    // The value of a query or fragment pair, percent-decoded; none when absent.
    static std::optional<std::string> PairValue(const std::string& url, const std::string& key);
    // The address with its state pair set to the value (added when it has none).
    static std::string WithState(const std::string& url, const std::string& state);
    // The address without query and fragment, for the log.
    static std::string WithoutQuery(const std::string& url);

private:
    bool IsOurRedirect(const std::string& url) const;
    void Reject(JSPromise& answer, const std::string& reason);

    std::string expectedRedirect_;
    std::string state_;
    viewkit::HandlerId urlHandler_ = 0;
    std::optional<engine::Json> answered_;
};

} // namespace qv
