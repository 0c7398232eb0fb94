// The asset-archive load handler of the load commands: loaded, failed and aborted loads.
#include "content/ContentLoadCommand.h"
#include "engine/AssetArchive.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each case loads one file with a fresh handler and compares the end state and whether a bundle is
// there. The same good file is used twice, so that the abort alone makes the difference between
// Finished and Abort.
TEST(AsynchLoadHandlerTest, LoadsFailsOrAborts) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("qv_asynch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tools::AssetArchiveWriter().AddText("FacialAnimations", "json", "{}").Save(dir / "faces.facialanimation");
    std::ofstream(dir / "junk.facialanimation") << "not an archive";
    struct Case {
        const char* file;
        bool abort;
        LoadHandlerState state;
        bool bundle;
    };
    const Case cases[] = {
        {"faces.facialanimation", false, LoadHandlerState::Finished, true},
        {"faces.facialanimation", true, LoadHandlerState::Abort, false},
        {"junk.facialanimation", false, LoadHandlerState::Error, false},
        {"missing.facialanimation", false, LoadHandlerState::Error, false},
    };
    for (const Case& c : cases) {
        AsynchLoadHandler handler;
        EXPECT_EQ(handler.GetContext().GetState(), LoadHandlerState::Idle);
        // Has to exist before Load starts, or the error line would be missed.
        engine::LogCapture log;
        auto file = std::make_shared<NormalFileHandle>(dir / c.file);
        engine::Routine load = handler.Load(file);
        int steps = 0;
        // The step limit turns a load that never ends into a failed check on Done instead of a
        // hanging test. Yielding gives the worker thread time to parse.
        while (load.Step() && steps < 10000) {
            ++steps;
            // Set after the first step, so the abort meets a load that has begun but not ended.
            if (c.abort) handler.GetContext().SetState(LoadHandlerState::Abort);
            std::this_thread::yield();
        }
        EXPECT_TRUE(load.Done()) << c.file;
        EXPECT_EQ(handler.GetContext().GetState(), c.state) << c.file;
        EXPECT_EQ(handler.Bundle() != nullptr, c.bundle) << c.file;
        if (c.state == LoadHandlerState::Error) {
            EXPECT_TRUE(log.Contains("Cant read: " + file->FullName())) << c.file;
        }
        // Only the case that finished comes in here, and the test unloads the bundle itself.
        if (auto bundle = handler.Bundle()) {
            EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"FacialAnimations"});
            bundle->Unload(true);
        }
    }
    fs::remove_all(dir);
}

// Holds the worker inside its parse, aborts, and expects the load to end while the worker is still
// held. A load that waited for its worker could not end, because the worker is released only
// later.
TEST(AsynchLoadHandlerTest, AnAbortDoesNotWaitForAParseInProgress) {
    const fs::path dir = fs::temp_directory_path() / ("qv_asynch_abort_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tools::AssetArchiveWriter().AddText("FacialAnimations", "json", "{}").Save(dir / "slow.facialanimation");
    // Both flags are shared pointers because the worker's hook uses them too and may still run
    // when this function's own variables are gone.
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto parsing = std::make_shared<std::atomic<bool>>(false);
    // The worker stays inside its parse until the test lets it go.
    engine::AssetArchive::SetAsyncParseHookForTesting([released, parsing] {
        parsing->store(true);
        while (!released->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Counted now and compared later, so archives left loaded by other tests do not matter.
    const std::size_t loadedBefore = engine::AssetArchive::GetAllLoadedArchives().size();
    {
        // The handler and the routine are destroyed at the end of this block, before the worker is
        // let go, so nobody is left to take its archive.
        AsynchLoadHandler handler;
        engine::Routine load = handler.Load(std::make_shared<NormalFileHandle>(dir / "slow.facialanimation"));
        for (int i = 0; i < 100000 && !parsing->load(); ++i) {
            load.Step();
            std::this_thread::yield();
        }
        // Without this the abort might come before the parse has begun, and the test would not
        // show what its name says.
        ASSERT_TRUE(parsing->load());
        handler.GetContext().SetState(LoadHandlerState::Abort);
        for (int i = 0; i < 3 && !load.Done(); ++i) load.Step();
        EXPECT_TRUE(load.Done());  // while the worker is still parsing
        EXPECT_EQ(handler.Bundle(), nullptr);
    }
    // The hook is removed before the flag is set, so that later loads do not enter it.
    engine::AssetArchive::SetAsyncParseHookForTesting({});
    released->store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine::AssetArchive::GetAllLoadedArchives().size() != loadedBefore && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count may have matched at once, before the worker had registered its archive. The pause
    // gives a late one time to show up before the final check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine::AssetArchive::GetAllLoadedArchives().size(), loadedBefore);  // what it read was dropped
    fs::remove_all(dir);
}

} // namespace
} // namespace qv
