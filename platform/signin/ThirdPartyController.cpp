/*
 * Runs one third-party sign-in at a time in a modal view. RedirectToThirdParty puts a fresh random
 * state into the address, opens the view and watches its navigations; the handler picks out the
 * redirect that belongs to this sign-in and stores its pairs. The next Update closes the view and
 * settles the promise with them. Cancelling and a second sign-in call close through the same
 * method, which clears the expected redirect and the state.
 */
#include "platform/signin/ThirdPartyController.h"

#include "host/screen/NativeScreenUtils.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"
#include "host/startup/UIViewObject.h"

#include "engine/Log.h"

#include <array>
#include <cmath>
#include <random>
#include <string_view>

namespace qv {
namespace {

constexpr std::array<std::string_view, 4> kResultKeys = {"id_token=", "access_token=", "error=", "code="};
// Longer addresses are not read for a result (a sign-in redirect is far shorter).
constexpr std::size_t kMaxAddressLength = 16 * 1024;

bool IsSeparator(char c) { return c == '&' || c == '?' || c == '#'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Broken escapes are kept as they are and '+' becomes a space. "a%2Fb+c" gives "a/b c": '2' is 2,
// 'F' is 15, and 2 * 16 + 15 = 47 is '/'.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
    return out;
}

// 32 hex digits of 4 bits each, drawn anew for each sign-in, so that an answer meant for an
// earlier one does not match.
std::string NewState() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string state;
    for (int i = 0; i < 32; ++i) state.push_back("0123456789abcdef"[digit(device)]);
    return state;
}

} // namespace

void ThirdPartyController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    mainView->BindFunc("RedirectToThirdParty", [this](const std::string& url) { return RedirectToThirdParty(url); });
    mainView->BindAction("CancelThirdParty", [this] { CancelThirdParty(); });
}

// A key counts only right after '&', '?' or '#' and with at least one character behind it:
// "cb?code=x" matches, "cb?barcode=x" and "cb?code=" do not.
bool ThirdPartyController::CarriesResult(const std::string& url) {
    if (url.size() > kMaxAddressLength) return false;
    for (std::string_view key : kResultKeys) {
        // Starting at 2 keeps at - 1 inside the text. Moving on by one after a miss finds a later,
        // proper match, as in "cb?barcode=1&code=2".
        for (std::size_t at = url.find(key, 2); at != std::string::npos; at = url.find(key, at + 1)) {
            if (IsSeparator(url[at - 1]) && at + key.size() < url.size()) return true;
        }
    }
    return false;
}

// Reads from the earliest result key to the end of the address, so pairs standing before it are
// left out: "cb#state=s1&code=xy&scope=a" gives code and scope. Values stay percent-encoded, and a
// name given twice keeps its last value.
engine::Json ThirdPartyController::ResultPairs(const std::string& url) {
    engine::Json pairs = engine::Json::object();
    std::size_t start = std::string::npos;
    for (std::string_view key : kResultKeys) {
        const std::size_t at = url.find(key);
        if (at != std::string::npos && at + key.size() < url.size() && at < start) start = at;
    }
    if (start == std::string::npos) return pairs;
    const std::string_view text = std::string_view(url).substr(start);
    std::size_t begin = 0;
    // A trailing '&' leaves begin equal to the size and gives one empty part, which has no '=' and
    // is skipped; after the last part begin is size + 1 and the loop ends.
    while (begin <= text.size()) {
        std::size_t end = text.find('&', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(begin, end - begin);
        const std::size_t equals = part.find('=');
        if (equals != std::string_view::npos) {
            std::string_view value = part.substr(equals + 1);
            value = value.substr(0, value.find('='));
            pairs[std::string(part.substr(0, equals))] = std::string(value);
        }
        begin = end + 1;
    }
    return pairs;
}

// Searches query and fragment alike, decodes only the value, and lets the last of several equal
// names win. nullopt means that the name is absent or the address too long; an empty string means
// that the name is there without a value.
std::optional<std::string> ThirdPartyController::PairValue(const std::string& url, const std::string& key) {
    const std::size_t query = url.find_first_of("?#");
    if (query == std::string::npos || url.size() > kMaxAddressLength) return std::nullopt;
    std::optional<std::string> found;
    std::size_t begin = query + 1;
    while (begin <= url.size()) {
        std::size_t end = url.find_first_of("&?#", begin);
        if (end == std::string::npos) end = url.size();
        const std::string_view part = std::string_view(url).substr(begin, end - begin);
        const std::size_t equals = part.find('=');
        if (equals != std::string_view::npos && part.substr(0, equals) == key) {
            found = PercentDecode(part.substr(equals + 1));
        }
        begin = end + 1;
    }
    return found;
}

// Sets state in the query, ahead of any fragment. The first state pair is replaced in place and
// further ones are dropped: "x?state=1&p=2&state=3#f" with "9" becomes "x?state=9&p=2#f", and "x"
// becomes "x?state=9".
std::string ThirdPartyController::WithState(const std::string& url, const std::string& state) {
    const std::size_t hash = url.find('#');
    std::string head = url.substr(0, hash);
    const std::string tail = hash == std::string::npos ? std::string() : url.substr(hash);
    const std::size_t query = head.find('?');
    std::string rebuilt;
    bool replaced = false;
    if (query != std::string::npos) {
        rebuilt = head.substr(0, query + 1);
        std::size_t begin = query + 1;
        bool first = true;
        while (begin <= head.size()) {
            std::size_t end = head.find('&', begin);
            if (end == std::string::npos) end = head.size();
            std::string part = head.substr(begin, end - begin);
            if (part.rfind("state=", 0) == 0 || part == "state") {
                if (replaced) {
                    begin = end + 1;
                    continue;
                }
                part = "state=" + state;
                replaced = true;
            }
            if (!part.empty()) {
                if (!first) rebuilt += '&';
                rebuilt += part;
                first = false;
            }
            begin = end + 1;
        }
        // first is still true after an empty query, so "x?" becomes "x?state=9" without a stray
        // '&'.
        if (!replaced) rebuilt += (first ? "" : "&") + std::string("state=") + state;
    } else {
        rebuilt = head + "?state=" + state;
    }
    return rebuilt + tail;
}

// Shortens an address for the log: codes and tokens stand in the query or fragment, so neither is
// written out, and the rest is cut at 512 characters.
std::string ThirdPartyController::WithoutQuery(const std::string& url) {
    return url.substr(0, std::min(url.find_first_of("?#"), std::min<std::size_t>(url.size(), 512)));
}

bool ThirdPartyController::IsOurRedirect(const std::string& url) const {
    // expectedRedirect_ is empty while no sign-in is open; without the first test an empty prefix
    // would match every address.
    if (expectedRedirect_.empty() || url.compare(0, expectedRedirect_.size(), expectedRedirect_) != 0) return false;
    // Only the address itself or below it: https://app/cb must not admit https://app/cb.evil/.
    if (url.size() == expectedRedirect_.size() || expectedRedirect_.back() == '/') return true;
    const char next = url[expectedRedirect_.size()];
    return next == '?' || next == '#' || next == '/';
}

void ThirdPartyController::Reject(JSPromise& answer, const std::string& reason) {
    engine::Log::Warning("ThirdPartyController: " + reason);
    answer.Reject(engine::Json{{"status", "failure"}, {"reason", reason}});
}

std::string ThirdPartyController::RedirectToThirdParty(const std::string& url) {
    JSPromise answer(mainView ? mainView->GetUIViewWrapper() : nullptr);
    // A sign-in still open is cancelled first, which settles its promise before the members are
    // overwritten below.
    if (viewCreated) CloseThirdPartyView(false, engine::Json{{"status", "cancelled"}});
    const std::optional<std::string> redirect = url.size() > kMaxAddressLength ? std::nullopt : PairValue(url, "redirect_uri");
    // Without a redirect_uri the answer could not be recognised later, so no view is opened.
    if (!redirect || redirect->empty()) {
        Reject(answer, "the sign-in address names no redirect_uri");
        return answer.ToJsonString();
    }
    if (!modalView) {
        Reject(answer, "there is no modal view for the sign-in page");
        return answer.ToJsonString();
    }
    promise = answer;
    expectedRedirect_ = *redirect;
    state_ = NewState();
    engine::Log::Info("Starting modal view!");
    if (mainView) mainView->SetFocus(false);
    modalView->CreateView(WithState(url, state_));
    modalView->SetFocus(true);
    urlHandler_ = modalView->AddURLRequestHandler(
        [this](const std::string& address, viewkit::NavigationResponse& response) { OnURLRequestHandler(address, response); });
    const ScreenData display = NativeScreenUtils::GetNativeDisplayData(true);
    if (UIViewObject* view = modalView->GetUIViewWrapper()) {
        // Moves the view down by 5 percent of the display height, rounded towards zero: 1334
        // pixels give 66.7, so 66.
        view->Move(0, static_cast<std::int32_t>(std::trunc(static_cast<double>(display.pixelHeight) * 0.05)));
    }
    viewCreated = true;
    return answer.ToJsonString();
}

void ThirdPartyController::OnURLRequestHandler(const std::string& url, viewkit::NavigationResponse& response) {
    // An address under interceptURL is allowed before the redirect check and so is not read as an
    // answer. The empty test matters because every address starts with an empty string.
    if (!interceptURL.empty() && url.rfind(interceptURL, 0) == 0) {
        response.Allow();
        return;
    }
    if (viewCreated && IsOurRedirect(url) && CarriesResult(url)) {
        // A missing state is nullopt, which differs from the string and is refused too. The
        // sign-in stays open and can still be answered.
        if (PairValue(url, "state") != state_) {
            // Our own redirect with someone else's state: a forged or replayed answer.
            engine::Log::Warning("ThirdPartyController: refused a sign-in answer to " + WithoutQuery(url) +
                                 " without this sign-in's state");
            response.Deny();
            return;
        }
        engine::Log::Info("ThirdParty response: " + WithoutQuery(url));
        // Closed at the next frame: the view that raised this request must outlive it.
        if (!answered_) answered_ = ResultPairs(url);
        response.Deny();
        return;
    }
    response.Allow();
}

void ThirdPartyController::Update() {
    if (!answered_) return;
    // Moved out before closing, because CloseThirdPartyView resets answered_ itself while it holds
    // the result by reference.
    const engine::Json result = std::move(*answered_);
    answered_.reset();
    if (viewCreated) CloseThirdPartyView(true, result);
}

// Without an open view this logs an error and leaves the promise alone; the sign-in's fields are
// reset either way.
void ThirdPartyController::CloseThirdPartyView(bool success, const engine::Json& response) {
    if (viewCreated) {
        if (promise && !promise->IsResolved()) {
            if (success) {
                promise->Resolve(response);
            } else {
                promise->Reject(response);
            }
        }
        if (modalView) {
            // The handler goes first, so that navigations during the teardown no longer reach this
            // object.
            modalView->RemoveURLRequestHandler(urlHandler_);
            if (mainView) mainView->SetFocus(true);
            modalView->SetFocus(false);
            modalView->DestroyView();
        }
    } else {
        engine::Log::Error("Trying to destroy already destroyed view!");
    }
    urlHandler_ = 0;
    answered_.reset();
    expectedRedirect_.clear();
    state_.clear();
    viewCreated = false;
}

void ThirdPartyController::CancelThirdParty() { CloseThirdPartyView(false, engine::Json{{"status", "cancelled"}}); }

} // namespace qv
