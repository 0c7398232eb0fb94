#pragma once
// A started kit that serves its pages over the loopback, with one view on the main page, for
// tests that talk to it through real sockets.
#include "TestClient.h"
#include "TestUtil.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace viewkit::testing {

struct ServedView {
    explicit ServedView(ViewKit::Options options = {}) : kit(options) {}

    // Starts the kit and makes the view; bind, when set, runs as the program's
    // ready-for-bindings handler.
    bool Start(std::function<void(View&)> bind = {})
    {
        if (!kit.Start()) return false;
        kit.Update();
        if (bind) {
            listener.ReadyForBindings.Subscribe(
                [this, bind](std::int64_t, const std::string&, bool) { bind(*listener.GetView()); });
        }
        ViewSettings s;
        s.page = "qvui://UserInterface/index.html";
        view = kit.CreateView(s, listener);
        kit.Update();
        return view != nullptr;
    }

    // The page's hello on ws, then the kit pumped until the view is ready for bindings.
    bool Open(WsClient& ws)
    {
        ws.Hello({{"view", view->Id()}});
        return PumpUntil(kit, [&] { return view->IsReadyForBindings(); });
    }

    // The next message on ws; the kit answers only while it is pumped, so this reads on another
    // thread meanwhile.
    std::string Read(WsClient& ws)
    {
        auto reply = std::async(std::launch::async, [&] { return ws.Read(); });
        EXPECT_TRUE(PumpUntil(kit, [&] { return reply.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
        return reply.get();
    }

    ViewKit kit;
    ViewListener listener{800, 600};
    View* view = nullptr;
};

} // namespace viewkit::testing
