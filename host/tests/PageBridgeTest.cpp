// The page bridge with a fake page: promises, the bridge's catching of failing calls, the script
// events and their argument kinds, and the view objects' settings.
#include "UIHostTestSupport.h"

#include "host/platform/CrashHelp.h"
#include "host/startup/JSPromise.h"

#include "engine/Log.h"

#include <stdexcept>

namespace qv {
namespace {

// Runs a MainView against a fake page and checks what passes between the two: promise completions,
// calls bound for the page, script events, keyboard events and the settings of the view objects.
// SetUp brings the view up but opens no page, so a test can first fill bind and then call Open(),
// at which point the ready handler runs it. The page keeps a record of the messages and events it
// received, and the tests read their results from there. Most tests run a frame between sending an
// event and looking for it.
class PageBridge : public testing::KitScene {
protected:
    void SetUp() override {
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // The handler looks at bind when it is called, not when it is registered, so a test may
        // set bind at any time up to Open().
        view->SetOnReadyForBindingsHandler([this](std::int64_t, const std::string&, bool) {
            if (bind) bind(*view);
        });
        // Creation takes some frames. The loop ends as soon as viewCreated is set and gives up
        // after five, and the fatal assertion then keeps the test body from running with a null
        // view.
        for (int i = 0; i < 5 && !view->viewCreated; ++i) Frames(1);
        ASSERT_NE(view->GetView(), nullptr);
    }
    // Needs a live view, because GetView() is dereferenced. The caller owns the page and can still
    // read its events after the view has been destroyed.
    std::unique_ptr<viewkit::FakePage> Open() {
        auto page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        return page;
    }
    std::vector<std::string> EventNames(const viewkit::FakePage& page) {
        std::vector<std::string> names;
        for (const auto& e : page.Events()) names.push_back(e.name);
        return names;
    }

    // Comes from AddComponent and is not deleted by the fixture.
    MainView* view = nullptr;
    // May stay empty. The ready handler tests it first, since calling an empty std::function
    // throws.
    std::function<void(MainView&)> bind;
};

// A promise event carries its payload as JSON text in the first argument, so it is parsed a second
// time here. An event without arguments, or with a first argument that is not text, throws and
// fails the test.
engine::Json Payload(const viewkit::FakePage::ScriptEvent& e) { return engine::Json::parse(e.args.at(0).get<std::string>()); }

TEST_F(PageBridge, PromiseCompletesOnceAndASecondCompletionIsAnError) {
    auto page = Open();
    JSPromise promise(view->GetUIViewWrapper());
    const std::int64_t id = promise.Id();
    EXPECT_EQ(JSPromise::NextPromiseId(), id + 1);
    // Compared as a whole string, so the key, the line breaks and the two-space indent are all
    // part of the check.
    EXPECT_EQ(promise.ToJsonString(), "{\n  \"jsPromiseId\": " + std::to_string(id) + "\n}");
    EXPECT_FALSE(promise.IsResolved());

    promise.Resolve({{"ok", 1}});
    // The promise counts as completed at once, while the event is looked for only after a frame
    // has run.
    EXPECT_TRUE(promise.IsResolved());
    Frames(1);
    auto resolved = page->EventsNamed("_promiseResolved");
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].args.at(0).get<std::string>(),
              "{\n  \"id\": " + std::to_string(id) + ",\n  \"data\": {\n    \"ok\": 1\n  }\n}");

    // A copy taken after completion is completed as well. The error names the operation that was
    // tried, "reject" here and "resolve" below, and not the one that completed the promise.
    JSPromise copy = promise;
    try {
        copy.Reject({});
        FAIL() << "a second completion must throw";
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), ("Cannot reject promise " + std::to_string(id) + ", already completed").c_str());
    }
    try {
        promise.Resolve({});
        FAIL() << "a second completion must throw";
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), ("Cannot resolve promise " + std::to_string(id) + ", already completed").c_str());
    }
    EXPECT_EQ(page->EventsNamed("_promiseResolved").size(), 1u);
    EXPECT_TRUE(page->EventsNamed("_promiseRejected").empty());
}

TEST_F(PageBridge, PromiseNumbersIncreaseByOneWhoeverCreatesThem) {
    // A promise made without a view takes a number too. Each temporary is gone before the next is
    // made, so numbers are not reused: if first is 7, the loop expects 8 to 16.
    const std::int64_t first = JSPromise(nullptr).Id();
    for (int i = 1; i < 10; ++i) EXPECT_EQ(JSPromise(view->GetUIViewWrapper()).Id(), first + i);
}

TEST_F(PageBridge, CompletionBeforeTheReturnedTextReachesThePageFirst) {
    // Completes the promise before returning the text that tells the page its number, so the page
    // receives a completion for a promise it has not heard of yet.
    bind = [](MainView& v) {
        v.BindFunc("Early", [&v]() -> std::string {
            JSPromise p(v.GetUIViewWrapper());
            p.Resolve(engine::Json::object());
            return p.ToJsonString();
        });
    };
    auto page = Open();
    auto result = page->Call("Early");
    ASSERT_TRUE(result.error.empty()) << result.error;
    // The call's value is a JSON string that itself holds JSON text, hence the extraction followed
    // by another parse.
    const std::int64_t id = engine::Json::parse(result.value.get<std::string>())["jsPromiseId"].get<std::int64_t>();
    auto resolved = page->EventsNamed("_promiseResolved");
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(Payload(resolved[0])["id"], id);
    EXPECT_EQ(Payload(resolved[0])["data"], engine::Json::object());
    // The event was sent before the call's answer.
    int eventAt = -1, resultAt = -1, i = 0;
    // Finds the position of both messages in arrival order. A missing result leaves resultAt at -1
    // and fails the comparison below; a missing event would pass it, which is why the count of one
    // is asserted first.
    for (const auto& m : page->Messages()) {
        if (m.value("type", "") == "event" && m.value("name", "") == "_promiseResolved") eventAt = i;
        if (m.value("type", "") == "result") resultAt = i;
        ++i;
    }
    EXPECT_LT(eventAt, resultAt);
}

TEST_F(PageBridge, APromiseOfADestroyedViewCompletesSilently) {
    auto page = Open();
    JSPromise promise(view->GetUIViewWrapper());
    // The promise was given the view object while it existed and is still pending when the view
    // goes away.
    view->DestroyView();
    Frames(2);
    EXPECT_NO_THROW(promise.Resolve({}));
    EXPECT_TRUE(promise.IsResolved());
    EXPECT_TRUE(page->EventsNamed("_promiseResolved").empty());
}

TEST_F(PageBridge, AThrowingCallRejectsThePromiseItMadeAndIsReported) {
    std::vector<std::string> reports;
    // Class and text are joined into one string so that a single prefix check further down covers
    // both.
    CrashHelp::SetLogCallback([&](const std::string& cls, const std::string& text, const std::exception*) {
        reports.push_back(cls + ": " + text);
    });
    bind = [](MainView& v) {
        v.BindFunc("BadJson", [&v](std::string json) -> std::string {
            // The promise has to exist before the parse throws. Only then does the bridge have
            // something to reject, and it can answer the call with that promise's text instead of
            // an error.
            JSPromise p(v.GetUIViewWrapper());
            const engine::Json parsed = engine::Json::parse(json); // throws on bad text
            p.Resolve(parsed);
            return p.ToJsonString();
        });
        // No promise has been made when this throws, so nothing can be rejected and the
        // exception's text goes back as the call's error.
        v.BindFunc("ThrowsFirst", [](std::string) -> std::string { throw std::runtime_error("no promise yet"); });
        // An action returns no text, so the page cannot learn the promise's number from the
        // answer. The call fails and the promise is rejected all the same.
        v.BindAction("ActionThrows", [&v]() {
            JSPromise p(v.GetUIViewWrapper());
            throw std::runtime_error("late");
        });
    };
    auto page = Open();

    auto ok = page->Call("BadJson", {"{\"a\":1}"});
    ASSERT_TRUE(ok.error.empty());
    EXPECT_EQ(page->EventsNamed("_promiseResolved").size(), 1u);
    EXPECT_TRUE(reports.empty());

    auto bad = page->Call("BadJson", {"{nope"});
    ASSERT_TRUE(bad.error.empty()) << "the page gets the promise it can match: " << bad.error;
    const auto id = engine::Json::parse(bad.value.get<std::string>())["jsPromiseId"];
    auto rejected = page->EventsNamed("_promiseRejected");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(Payload(rejected[0])["id"], id);
    EXPECT_EQ(Payload(rejected[0])["data"]["error"], true);
    EXPECT_TRUE(Payload(rejected[0])["data"]["message"].is_string());
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a "starts with" test;
    // whatever follows the prefix is left open.
    EXPECT_EQ(reports[0].rfind("MainView: Bound call BadJson failed", 0), 0u) << reports[0];

    auto first = page->Call("ThrowsFirst", {"x"});
    EXPECT_NE(first.error.find("no promise yet"), std::string::npos) << first.error;
    EXPECT_EQ(reports.size(), 2u);
    // Still the one rejection from BadJson, while the report count has gone up to two.
    EXPECT_EQ(page->EventsNamed("_promiseRejected").size(), 1u);

    auto action = page->Call("ActionThrows");
    EXPECT_FALSE(action.error.empty()) << "a call without a text result fails";
    EXPECT_EQ(page->EventsNamed("_promiseRejected").size(), 2u) << "but its promise does not stay pending";
}

TEST_F(PageBridge, ScriptEventsWithoutAViewAreDropped) {
    auto page = Open();
    view->DestroyView();
    EXPECT_NO_THROW(view->TriggerEvent("BackButtonPressed"));
    EXPECT_NO_THROW(view->TriggerEvent("OpenDeepLink", std::string("x")));
    EXPECT_EQ(view->GetView(), nullptr);
    Frames(1);
    EXPECT_TRUE(page->EventsNamed("BackButtonPressed").empty());
    // Never initialised and never given a view, in contrast to the destroyed one above. Its
    // handler registration answers 0 instead of a usable id.
    MainView* never = scene.CreateObject("Other")->AddComponent<MainView>();
    EXPECT_NO_THROW(never->TriggerEvent("LockUI"));
    EXPECT_EQ(never->AddURLRequestHandler([](const std::string&, viewkit::NavigationResponse&) {}), 0u);
}

TEST_F(PageBridge, TheScriptEventsCarryTheirArgumentKinds) {
    // The kind selects both what is sent and what is expected. EmptyText is kept apart from None
    // because an empty string must arrive as one argument, [""], and not as an empty list.
    enum Kind { None, Text, Json, Integer, TwoTexts, EmptyText };
    const std::vector<std::pair<std::string, Kind>> events = {
        {"_promiseResolved", Json}, {"_promiseRejected", Json},
        {"applicationEnteredBackground", None}, {"applicationEnteredForeground", None},
        {"BackButtonPressed", None}, {"LockUI", None}, {"UnlockUI", None},
        {"OpenDeepLink", Text}, {"OnDeviceTokenChanged", Text}, {"OrientationChanged", Text},
        {"OnKeyboardUp", None}, {"OnKeyboardDown", None}, {"engineStarted", Text},
        {"appBecameActive", EmptyText}, {"appEnteredBackground", EmptyText}, {"appTerminated", EmptyText},
        {"receivedMemoryWarning", EmptyText}, {"SetThumbnail", TwoTexts}, {"UpdateManuscriptSelection", Integer},
        {"StopManuscriptPlaying", None}, {"RenderProgress", Json}, {"SetCharacterThumbnail", TwoTexts},
        {"availableContentChanged", None}, {"muxingStarted", None}, {"bundleStatusChanged", Json},
        {"CheckContentOnStartup", Json}, {"giveAdReward", Json},
    };
    // Pins the table's length, so a row added or lost by accident is noticed.
    ASSERT_EQ(events.size(), 27u);
    auto page = Open();
    // The events are sent in table order with no frame in between. The comparison goes by index,
    // so it also proves that the order is kept and that no extra event slips in.
    for (const auto& [name, kind] : events) {
        switch (kind) {
        case None: view->TriggerEvent(name); break;
        case Text: view->TriggerEvent(name, std::string("qvapp://x")); break;
        case Json: view->TriggerEvent(name, std::string("{\"id\":1}")); break;
        case Integer: view->TriggerEvent(name, 7); break;
        case TwoTexts: view->TriggerEvent(name, std::string("id"), std::string("png")); break;
        case EmptyText: view->TriggerEvent(name, std::string()); break;
        }
    }
    Frames(1);
    const auto got = page->Events();
    // Fatal, because the loop below uses got[i] for each table row.
    ASSERT_EQ(got.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& [name, kind] = events[i];
        const engine::Json& args = got[i].args;
        EXPECT_EQ(got[i].name, name);
        switch (kind) {
        case None: EXPECT_EQ(args, engine::Json::array()) << name; break;
        case Text: EXPECT_EQ(args, engine::Json::array({"qvapp://x"})) << name; break;
        case Json:
            ASSERT_EQ(args.size(), 1u) << name;
            // Extracting a string first shows that the JSON travelled as text and not as an
            // object; parsing it then makes the check independent of spacing.
            EXPECT_EQ(engine::Json::parse(args[0].get<std::string>())["id"], 1) << name;
            break;
        case Integer: EXPECT_EQ(args, engine::Json::array({7})) << name; break;
        case TwoTexts: EXPECT_EQ(args, engine::Json::array({"id", "png"})) << name; break;
        case EmptyText: EXPECT_EQ(args, engine::Json::array({""})) << name; break;
        }
    }
}

TEST_F(PageBridge, KeyboardEventsOnlyForTheFocusedViewThatSendsEvents) {
    auto page = Open();
    // Four toggles give two events: this one comes before the view has focus, the next two count,
    // and the last is sent with sendEvents off.
    view->ToggleTouchKeyboard(true, {});
    view->SetFocus(true);
    view->ToggleTouchKeyboard(true, {});
    view->ToggleTouchKeyboard(false, {});
    view->sendEvents = false;
    view->ToggleTouchKeyboard(true, {});
    Frames(1);
    EXPECT_EQ(EventNames(*page), (std::vector<std::string>{"OnKeyboardUp", "OnKeyboardDown"}));
}

TEST_F(PageBridge, MainViewSettingsAndAddress) {
    EXPECT_EQ(view->baseURL, "qvui://UserInterface/");
    EXPECT_EQ(view->iOSWebSocketPort, 12344);
    // The "?q=1" given to CreateView in SetUp ends up behind the page's name, under baseURL.
    EXPECT_EQ(view->LocalAppUrl, "qvui://UserInterface/desktopWindows.html?q=1");
    UIViewObject* wrapper = view->GetUIViewWrapper();
    EXPECT_TRUE(wrapper->IsTransparent());
    EXPECT_TRUE(wrapper->SupportClickThrough());
    EXPECT_TRUE(wrapper->ReceivesInput());
    EXPECT_EQ(wrapper->DrawAfterPostEffects(), viewkit::DrawOrder::AfterPostEffects);
    EXPECT_TRUE(view->GetView()->InterceptsNavigation());
    EXPECT_EQ(view->currentWidth, 1920);
    EXPECT_EQ(view->currentHeight, 1080);
    // The size kept by the component and the one handed to the view have to agree.
    EXPECT_EQ(view->GetView()->Settings().width, 1920);
}

TEST_F(PageBridge, FixedSettingsRefuseAChangeOnceTheViewExists) {
    UIViewObject* w = view->GetUIViewWrapper();
    EXPECT_NO_THROW(w->SetIsTransparent(true)) << "the same value does nothing";
    // Each change moves one setting away from the value the existing view has, because setting an
    // equal value is accepted without an error, as the line above shows.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[w] { w->SetIsTransparent(false); }, "The transparency of a View can't be modified if it's already been created"},
        {[w] { w->SetSupportClickThrough(false); },
         "The click-through support of a View can't be modified if it's already been created"},
        {[w] { w->SetDrawAfterPostEffects(viewkit::DrawOrder::Normal); },
         "The draw order of a View can't be modified if it's already been created"},
        {[w] { w->SetInterceptAllEvents(true); },
         "Intercepting all events can't be changed if the view has already been created"},
    };
    for (const auto& [change, text] : cases) {
        try {
            change();
            // Records the failure without leaving the loop, so the remaining settings are still
            // tried.
            ADD_FAILURE() << "no error for: " << text;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

TEST_F(PageBridge, AViewWithoutAPageIsNotCreatedAndADisabledOneWaitsUntilEnabled) {
    engine::LogCapture log;
    auto* empty = scene.CreateObject("Empty")->AddComponent<UIViewObject>();
    // Cleared before the first frame runs, since the view is created during frames.
    empty->Page.clear();
    Frames(2);
    EXPECT_EQ(empty->View(), nullptr);
    EXPECT_TRUE(log.Contains("The Page of a view must not be null or empty."));

    auto* later = scene.CreateObject("Later")->AddComponent<UIViewObject>();
    later->Page = "qvui://UserInterface/index.html";
    // Disabled before any frame as well. The page address set earlier is kept and used once the
    // object is enabled.
    later->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(later->View(), nullptr);
    later->SetEnabled(true);
    Frames(2);
    ASSERT_NE(later->View(), nullptr);
    EXPECT_EQ(later->View()->PageAddress(), "qvui://UserInterface/index.html");
    EXPECT_EQ(later->Width, 1920) << "created at the display's pixel size";
}

TEST_F(PageBridge, ViewObjectReportsAliveReadinessAndItsDestruction) {
    UIViewObject* w = view->GetUIViewWrapper();
    // The view has existed since SetUp; being alive depends on a page running in it.
    EXPECT_FALSE(w->IsAlive()) << "no page yet";
    auto page = Open();
    EXPECT_TRUE(w->IsAlive());
    EXPECT_TRUE(w->IsReadyForBindings());
    page->Die();
    Frames(1);
    EXPECT_FALSE(w->IsAlive());
    EXPECT_FALSE(w->IsReadyForBindings());
    int destroyed = 0;
    // Subscribed before DestroyView and counted without running a frame, so the notice must come
    // during the call itself. The pointer w is not used after that.
    w->OnViewDestroyed.Subscribe([&] { ++destroyed; });
    view->DestroyView();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(view->GetUIViewWrapper(), nullptr);
}

TEST_F(PageBridge, ModalViewOpensOnceAndClosesItsCamera) {
    auto* modal = scene.CreateObject("ModalView")->AddComponent<ModalView>();
    modal->Init();
    EXPECT_FALSE(modal->CameraEnabled());
    engine::LogCapture log;
    modal->CreateView("https://sign-in.example/start");
    UIViewObject* first = modal->GetUIViewWrapper();
    // The second address is ignored: the view object stays the same, and the log names the first
    // one.
    modal->CreateView("https://sign-in.example/other");
    EXPECT_EQ(modal->GetUIViewWrapper(), first) << "an open modal view is kept";
    Frames(3);
    ASSERT_NE(modal->GetView(), nullptr);
    EXPECT_TRUE(modal->CameraEnabled());
    EXPECT_TRUE(modal->viewCreated);
    EXPECT_TRUE(log.Contains("Modal view has been created with url:https://sign-in.example/start"));
    modal->SetFocus(true);
    modal->ToggleTouchKeyboard(true, {});
    // Destroyed while focused and without a page ever opened on it. Camera and flags must be reset
    // when the call returns, with no frame in between.
    modal->DestroyView();
    EXPECT_FALSE(modal->CameraEnabled());
    EXPECT_FALSE(modal->viewCreated);
    EXPECT_EQ(modal->GetView(), nullptr);
}

} // namespace
} // namespace qv
