// Sign-in through the platform: the wrapper's answer settles the page's promise once.
#include "platform/signin/AuthController.h"
#include "platform/signin/DesktopAuthWrapper.h"
#include "platform/signin/tests/SignInFixture.h"

namespace qv {
namespace {

// Keeps each completion so that the test answers it, as the platform would later.
class FakeAuthWrapper : public AuthWrapper {
public:
    // One sign-in request as the wrapper got it. The argument is the address for "apple" and the
    // client id for "google", so both calls fit one type.
    struct Asked {
        std::string operation;
        std::string argument;
        Completion completion;
    };
    // Static because AuthController builds the wrapper through a factory and the test never names
    // the instance. It points at the running fixture's vector and must be set before a sign-in
    // call reaches the fake.
    static inline std::vector<Asked>* asked = nullptr;
    void SignInWithApple(const std::string& authUrl, Completion callback) override {
        asked->push_back({"apple", authUrl, std::move(callback)});
    }
    void SignInWithGoogle(const std::string& clientId, Completion callback) override {
        asked->push_back({"google", clientId, std::move(callback)});
    }
};

class PlatformSignIn : public test::SignInFixture {
protected:
    // With fake false the factory is an empty std::function, and the controller then ends up with
    // a DesktopAuthWrapper. The factory is assigned before the controller exists, so it is in
    // place whenever the controller asks for a wrapper.
    void Start(bool fake) {
        FakeAuthWrapper::asked = &asked;
        AuthController::CreateAuthWrapper = fake ? std::function([] { return std::unique_ptr<AuthWrapper>(new FakeAuthWrapper); })
                                                 : std::function<std::unique_ptr<AuthWrapper>()>();
        controller = scene.CreateObject("Controllers")->AddComponent<AuthController>();
        controller->SetupViews(mainView, modalView);
        Frames(1);
        OpenPage();
    }
    // Both statics outlive the fixture: a factory left behind would give the fake to later tests,
    // and the pointer would lead into a destroyed vector.
    void TearDown() override {
        AuthController::CreateAuthWrapper = nullptr;
        FakeAuthWrapper::asked = nullptr;
        SignInFixture::TearDown();
    }
    std::vector<FakeAuthWrapper::Asked> asked;
    AuthController* controller = nullptr;
};

TEST_F(PlatformSignIn, TheWrappersAnswerSettlesThePromiseOnce) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const std::int64_t apple = PromiseOf(page->Call("SignInWithApple", {"https://appleid.example/auth"}));
    const std::int64_t google = PromiseOf(page->Call("SignInWithGoogle", {"client-7"}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].operation, "apple");
    EXPECT_EQ(asked[0].argument, "https://appleid.example/auth");
    EXPECT_EQ(asked[1].argument, "client-7");
    // No completion has run yet, so the promise must still be open.
    EXPECT_TRUE(Answers(apple).empty());

    // The same completion is called twice with opposite results. The first settles the promise;
    // the second, with the reason "late", must leave no trace, so one answer with the first data
    // remains.
    asked[0].completion(true, {{"status", "success"}, {"id_token", "tok"}});
    asked[0].completion(false, {{"status", "failure"}, {"reason", "late"}});
    // A completion with false becomes a rejection that carries the wrapper's data unchanged.
    asked[1].completion(false, {{"status", "failure"}, {"reason", "The user canceled."}});
    Frames(2);
    const auto a = Answers(apple);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], (std::pair<std::string, engine::Json>{"_promiseResolved", {{"status", "success"}, {"id_token", "tok"}}}));
    const auto g = Answers(google);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0], (std::pair<std::string, engine::Json>{"_promiseRejected", {{"status", "failure"}, {"reason", "The user canceled."}}}));
}

TEST_F(PlatformSignIn, TheDesktopSaysItHasNone) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // The page's call below is thus answered by the desktop wrapper itself, whose fixed reason
    // arrives as an ordinary rejection.
    ASSERT_NE(dynamic_cast<DesktopAuthWrapper*>(controller->authWrapper.get()), nullptr);
    const std::int64_t id = PromiseOf(page->Call("SignInWithGoogle", {"client-7"}));
    Frames(1);
    const auto answers = Answers(id);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (std::pair<std::string, engine::Json>{
                              "_promiseRejected", {{"status", "failure"}, {"reason", DesktopAuthWrapper::Reason}}}));
}

} // namespace
} // namespace qv
