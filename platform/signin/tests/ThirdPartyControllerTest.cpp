// Outside sign-in pages: what an address yields, and the modal page's redirects against the
// controller: only our redirect with our state answers, once; cancels and a second page.
#include "platform/signin/ThirdPartyController.h"
#include "platform/signin/tests/SignInFixture.h"

#include "host/startup/UIViewObject.h"

namespace qv {
namespace {

TEST(ThirdPartyAddresses, ResultPairsFromTheFirstKeyOn) {
    struct Case {
        const char* url;
        bool carries;
        engine::Json pairs;
    };
    // The first case drops state=1 because pairs begin at the leftmost key, code. The bare
    // "code=abc" gives pairs but carries no result, having no '?', '&' or '#' before the key. In
    // "xcode=1&id_token=t" the pairs start inside xcode, while the address counts as a result
    // through "&id_token". With "code=a=b&flag&code=c" just the final code remains, and flag,
    // without '=', yields no pair. An empty value is no result, and "%20" stays encoded.
    const Case cases[] = {
        {"https://app.example/cb?state=1&code=abc&scope=x", true, {{"code", "abc"}, {"scope", "x"}}},
        {"https://app.example/cb#id_token=eyJ.a.b&expires_in=3600", true, {{"id_token", "eyJ.a.b"}, {"expires_in", "3600"}}},
        {"code=abc&scope=x", false, {{"code", "abc"}, {"scope", "x"}}},
        {"https://app.example/cb?xcode=1&id_token=t", true, {{"code", "1"}, {"id_token", "t"}}},
        {"https://app.example/cb?error=access_denied&error_description=no%20way", true,
         {{"error", "access_denied"}, {"error_description", "no%20way"}}},
        {"https://app.example/cb?code=a=b&flag&code=c", true, {{"code", "c"}}},
        {"https://app.example/cb?code=", false, engine::Json::object()},
        {"https://app.example/cb?nothing=here", false, engine::Json::object()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThirdPartyController::CarriesResult(c.url), c.carries) << c.url;
        EXPECT_EQ(ThirdPartyController::ResultPairs(c.url), c.pairs) << c.url;
    }
    // A value of some 20,000 characters is not accepted as a result, although the key and the '?'
    // are there.
    EXPECT_FALSE(ThirdPartyController::CarriesResult("https://a/cb?code=x" + std::string(20000, 'y')));
}

TEST(ThirdPartyAddresses, StateIsSetOnceAndRedirectsAreDecoded) {
    // The foreign state is replaced where it stands, so the order of the pairs and the fragment
    // survive.
    EXPECT_EQ(ThirdPartyController::WithState("https://id/auth?a=1&state=theirs&b=2#f", "ours"), "https://id/auth?a=1&state=ours&b=2#f");
    EXPECT_EQ(ThirdPartyController::WithState("https://id/auth?a=1", "ours"), "https://id/auth?a=1&state=ours");
    EXPECT_EQ(ThirdPartyController::WithState("https://id/auth", "ours"), "https://id/auth?state=ours");
    // Two state pairs shrink to one; a leftover second value would make it unclear which one the
    // provider returns.
    EXPECT_EQ(ThirdPartyController::WithState("https://id/auth?state=x&state=y", "ours"), "https://id/auth?state=ours");
    // "%3A" and "%2F" come back as ':' and '/', which gives the plain address that later redirects
    // are compared with.
    EXPECT_EQ(ThirdPartyController::PairValue("https://id/auth?redirect_uri=https%3A%2F%2Fapp.example%2Fcb&x=1", "redirect_uri"),
              "https://app.example/cb");
    EXPECT_EQ(ThirdPartyController::PairValue("https://app/cb#id_token=t&state=s", "state"), "s");
    // An absent key gives nullopt, which differs from a key with an empty value.
    EXPECT_EQ(ThirdPartyController::PairValue("https://app/cb", "state"), std::nullopt);
    EXPECT_EQ(ThirdPartyController::WithoutQuery("https://app/cb?code=secret#id_token=t"), "https://app/cb");
}

class ThirdPartyPages : public test::SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves that function alone; without this check
        // the controller would be set up on a view that never came.
        if (HasFatalFailure()) return;
        controller = scene.CreateObject("Controllers")->AddComponent<ThirdPartyController>();
        controller->SetupViews(mainView, modalView);
        OpenPage();
    }
    // Starts an outside page and opens the fake page on the modal view.
    std::int64_t Redirect(const std::string& url) {
        const std::int64_t id = PromiseOf(page->Call("RedirectToThirdParty", {url}));
        // Both conditions are needed, since the view object may be there before it reports itself
        // created. The fake page can be opened once both hold.
        for (int i = 0; i < 20 && !(modalView->GetView() && modalView->viewCreated); ++i) Frame();
        EXPECT_NE(modalView->GetView(), nullptr);
        // The EXPECT above does not return, and a null view must not be dereferenced below.
        if (!modalView->GetView()) return id;
        // Opening a second outside page replaces the fake of the first one here.
        modalPage = std::make_unique<viewkit::FakePage>(kit);
        modalPage->OpenAndUpdate(*modalView->GetView());
        return id;
    }
    // The modal page asks for an address; the controller's answer (allowed) after a few frames.
    std::optional<bool> Navigate(const std::string& url) {
        const std::int64_t id = modalPage->Navigate(url);
        // The answer comes while frames run. If none arrives within 10 frames the result is
        // nullopt, which equals neither true nor false, so a lost answer fails either expectation.
        for (int i = 0; i < 10 && !modalPage->NavigationAnswer(id); ++i) Frame();
        return modalPage->NavigationAnswer(id);
    }

    // The redirect is percent-encoded and a state is already present, so one address exercises
    // both the decoding and the replacement.
    static constexpr const char* kSignInPage =
        "https://id.example/auth?client_id=c&redirect_uri=https%3A%2F%2Fapp.example%2Fcb&state=theirs";
    ThirdPartyController* controller = nullptr;
};

TEST_F(ThirdPartyPages, OnlyOurRedirectWithOurStateAnswersOnceAndNoTokenIsLogged) {
    const std::int64_t id = Redirect(kSignInPage);
    ASSERT_TRUE(controller->viewCreated);
    const std::string state = controller->State();
    ASSERT_EQ(state.size(), 32u);
    EXPECT_NE(state, "theirs");
    EXPECT_EQ(controller->ExpectedRedirect(), "https://app.example/cb");
    ASSERT_NE(modalView->GetUIViewWrapper(), nullptr);
    // The shown address is the requested one with the controller's state in place of "theirs".
    EXPECT_EQ(modalView->GetUIViewWrapper()->Page, ThirdPartyController::WithState(kSignInPage, state));
    EXPECT_EQ(modalView->GetUIViewWrapper()->YPos, 96) << "5% of 1930 pixels, truncated";
    EXPECT_FALSE(mainView->inFocus);
    EXPECT_TRUE(modalView->inFocus);

    // The provider's own pages and foreign addresses with tokens pass and answer nothing.
    EXPECT_EQ(Navigate("https://id.example/consent?step=2"), true);
    // Even the right state does not help on another host: the navigation passes like any foreign
    // one, and the promise stays open.
    EXPECT_EQ(Navigate("https://evil.example/cb?code=stolen1&state=" + state), true);
    // As plain text this address begins with the expected redirect, but the next character is '.',
    // so it lies beside the redirect and not below it.
    EXPECT_EQ(Navigate("https://app.example/cb.evil.example/?code=stolen2&state=" + state), true);
    // Our redirect with another state is refused.
    EXPECT_EQ(Navigate("https://app.example/cb?code=forged&state=theirs"), false);
    // A missing state is refused just like a wrong one.
    EXPECT_EQ(Navigate("https://app.example/cb?code=forged2"), false);
    Frames(3);
    // The refusals neither settle the promise nor close the view, so the real answer can still
    // come.
    EXPECT_TRUE(Answers(id).empty());
    EXPECT_TRUE(controller->viewCreated);

    // The answer is false although the sign-in succeeds: the controller takes the result from the
    // address and the page is not loaded. State stands before code here, so it is absent from the
    // pairs the page receives.
    EXPECT_EQ(Navigate("https://app.example/cb?state=" + state + "&code=secretcode&scope=x"), false);
    Frames(3);
    const auto answers = Answers(id);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "_promiseResolved");
    EXPECT_EQ(answers[0].second, (engine::Json{{"code", "secretcode"}, {"scope", "x"}}));
    EXPECT_FALSE(controller->viewCreated);
    EXPECT_EQ(modalView->GetUIViewWrapper(), nullptr) << "the modal view is gone";
    EXPECT_TRUE(mainView->inFocus);
    EXPECT_FALSE(modalView->inFocus);
    EXPECT_TRUE(Logged("ThirdParty response: https://app.example/cb"));
    // "forged" also covers "forged2", since Logged looks for a part of a line. The state is
    // checked too, as it is what tells a genuine redirect from a forged one.
    for (const char* secret : {"secretcode", "stolen1", "stolen2", "forged", state.c_str()}) {
        EXPECT_FALSE(Logged(secret)) << secret;
    }

    // A closed controller answers nothing more.
    page->Call("CancelThirdParty");
    Frames(2);
    EXPECT_EQ(Answers(id).size(), 1u);
    EXPECT_TRUE(Logged("Trying to destroy already destroyed view!"));
}

TEST_F(ThirdPartyPages, ASecondPageCancelsTheFirstAndIsTheOneShown) {
    const std::int64_t first = Redirect(kSignInPage);
    const std::string firstState = controller->State();
    // Called while the first page is open, with a redirect that is not percent-encoded and ends in
    // a slash.
    const std::int64_t second = Redirect("https://other.example/login?redirect_uri=https://app.example/done/");
    const auto firstAnswers = Answers(first);
    ASSERT_EQ(firstAnswers.size(), 1u);
    EXPECT_EQ(firstAnswers[0], (std::pair<std::string, engine::Json>{"_promiseRejected", {{"status", "cancelled"}}}));
    ASSERT_NE(modalView->GetUIViewWrapper(), nullptr);
    // Searching with rfind from position 0 matches at the very start or not at all, which makes it
    // a prefix test.
    EXPECT_EQ(modalView->GetUIViewWrapper()->Page.rfind("https://other.example/login?", 0), 0u);
    EXPECT_NE(controller->State(), firstState);
    EXPECT_EQ(controller->ExpectedRedirect(), "https://app.example/done/");

    // The first page's state no longer answers; the second one's does, below its redirect.
    EXPECT_EQ(Navigate("https://app.example/done/x?id_token=t1&state=" + firstState), false);
    // Here the result and the state sit in the fragment, and "/done/x" is a path below "/done/".
    EXPECT_EQ(Navigate("https://app.example/done/x#id_token=t2&expires_in=60&state=" + controller->State()), false);
    Frames(3);
    const auto answers = Answers(second);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "_promiseResolved");
    EXPECT_EQ(answers[0].second.at("id_token"), "t2");
    // The second result must not reach the first promise, which keeps its one cancellation.
    EXPECT_EQ(Answers(first).size(), 1u);
}

TEST_F(ThirdPartyPages, CancelRejectsOnceAndAnAddressWithoutRedirectIsRefused) {
    const std::int64_t id = Redirect(kSignInPage);
    page->Call("CancelThirdParty");
    // The second cancel finds no open page: it leaves a log line, and the promise keeps a single
    // rejection.
    page->Call("CancelThirdParty");
    Frames(2);
    const auto answers = Answers(id);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (std::pair<std::string, engine::Json>{"_promiseRejected", {{"status", "cancelled"}}}));
    EXPECT_TRUE(Logged("Trying to destroy already destroyed view!"));
    EXPECT_FALSE(controller->viewCreated);

    // Without a redirect_uri there is no address at which a result could be recognised. The
    // promise is rejected as "failure", not "cancelled", and no modal view opens.
    const std::int64_t refused = PromiseOf(page->Call("RedirectToThirdParty", {"https://id.example/auth?client_id=c"}));
    Frames(2);
    const auto refusal = Answers(refused);
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_EQ(refusal[0].first, "_promiseRejected");
    EXPECT_EQ(refusal[0].second.at("status"), "failure");
    EXPECT_FALSE(controller->viewCreated);
    EXPECT_EQ(modalView->GetUIViewWrapper(), nullptr);
}

TEST_F(ThirdPartyPages, TheInterceptAddressAlwaysPasses) {
    // The address below this prefix carries a code and even the right state, yet it passes as an
    // ordinary request and the sign-in stays open.
    controller->SetInterceptURL("qvui://UserInterface/");
    Redirect(kSignInPage);
    EXPECT_EQ(Navigate("qvui://UserInterface/cb?code=1&state=" + controller->State()), true);
    Frames(2);
    EXPECT_TRUE(controller->viewCreated);
}

} // namespace
} // namespace qv
