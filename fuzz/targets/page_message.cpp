// Page messages as the view kit receives them: any text from an opened page goes through the
// page link (limits, shape check, touches, calls, events) and the kit's next update. Whatever a
// message holds, the kit keeps serving the page: a bound call made after it is still answered.
#include "fuzz/FuzzSupport.h"

#include "viewkit/FakePage.h"
#include "viewkit/View.h"
#include "viewkit/ViewKit.h"

#include <memory>
#include <string>

namespace {

struct World {
    World() {
        viewkit::ViewKit::Options options;
        options.serve = false;
        kit = std::make_unique<viewkit::ViewKit>(options);
        if (!kit->Start()) qvfuzz::Fail("the view kit does not start");
        kit->Update();
        listener.ReadyForBindings.Subscribe([this](std::int64_t, const std::string&, bool) {
            view->BindCall("Add", [](int a, int b) { return a + b; });
            view->BindCall("Echo", [](std::string text) { return text; });
            view->BindCall("Nothing", [] {});
        });
        viewkit::ViewSettings settings;
        settings.page = "qvui://UserInterface/index.html";
        view = kit->CreateView(settings, listener);
        if (!view) qvfuzz::Fail("no view");
        kit->Update();
        Reopen();
    }
    // A fresh page now and then keeps the fake page's message log small.
    void Reopen() {
        page = std::make_unique<viewkit::FakePage>(*kit);
        page->OpenAndUpdate(*view);
        if (!page->IsReady()) qvfuzz::Fail("the page does not become ready");
        sent = 0;
    }

    std::unique_ptr<viewkit::ViewKit> kit;
    viewkit::ViewListener listener{1024, 512};
    viewkit::View* view = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
    int sent = 0;
};

World* g_world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 64 * 1024, .leaksPerInput = false});
    g_world = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = *g_world;
    if (++w.sent > 100) w.Reopen();
    w.page->SendRaw(std::string(reinterpret_cast<const char*>(data), size));
    w.kit->Update();
    w.page->ClearEvents();
    if (w.page->ClosedByProgram()) {
        w.Reopen();
        return 0;
    }
    // The page may have used any id itself: look for the answer among what comes after the call.
    const std::size_t before = w.page->Messages().size();
    const std::int64_t id = w.page->SendCall("Add", engine::Json::array({20, 22}));
    std::optional<engine::Json> answer;
    for (int i = 0; i < 8 && !answer; ++i) {
        w.kit->Update();
        const auto messages = w.page->Messages();
        for (std::size_t k = before; k < messages.size(); ++k) {
            const auto& m = messages[k];
            if (m.is_object() && m.value("type", "") == "result" && m.contains("id") && m["id"] == id) answer = m;
        }
    }
    qvfuzz::Check(answer.has_value(), "after a page message the kit no longer answers the page's calls");
    qvfuzz::Check(!answer->contains("error") && answer->value("value", engine::Json()) == 42,
                  "after a page message a call is answered wrongly: " + answer->dump());
    return 0;
}
