/*
 * Lets tests drive the content database frame by frame, with commands whose duration and ending
 * are scripted. A test pushes ScriptedCommand objects into a request, queues an update on the
 * fixture's database, steps frames, then looks at the stored records, the completion count and the
 * shared CommandLog. RunCommand and LoadRecord take a shorter path: they step a command's routine
 * themselves and catch its report, with no update involved. The fixture's database and loop exist
 * only between SetUp and TearDown, and a CommandLog must outlive the commands that write to it.
 */
#pragma once
// A scene with a running loop, a test database over ContentBase, and scripted load commands and
// records for the database, update and request tests.
#include "content/ContentDatabaseVersionControl.h"
#include "content/ContentLoaderBase.h"
#include "content/ContentLoadRequest.h"
#include "content/ContentLoaderFactory.h"
#include "content/DatabaseUpdateObject.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// A record whose validity and instantiation the test decides.
class TestRecord : public ContentBase {
public:
    TestRecord(std::string id, std::uint32_t crc, FileHandlePtr file = nullptr,
               ContentLocation location = ContentLocation::BuiltinPath, bool valid = true)
        : ContentBase(std::move(file), location), valid_(valid) {
        ID = std::move(id);
        // The update tests rely on this value: a stored record with checksum 7 makes a command for
        // the same id and checksum 7 unnecessary, while one with checksum 8 runs and replaces it.
        CRC32Checksum = crc;
        Type = ResourceType::Scene;
    }
    bool Validate() const override { return valid_; }
    engine::Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return Type; }
    // Counts the request at once, then passes plain values to a static coroutine. The routine
    // therefore holds no pointer to this record, and changing framesToCreate or deliver later
    // affects only the next request.
    engine::Routine CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) override {
        ++creations;
        return Create(framesToCreate, deliver, std::move(callback));
    }

    int framesToCreate = 0;
    // When false, the callback is still called, but with a null instance.
    bool deliver = true;
    int creations = 0;

private:
    static engine::Routine Create(int frames, bool deliver, InstanceCallback callback) {
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
        callback(deliver ? std::make_unique<ContentInstance>(ResourceType::Scene) : nullptr);
        co_await engine::NextFrame{}; // the callback is not the end of the routine
    }
    bool valid_;
};

class DerivedTestRecord : public TestRecord {
public:
    using TestRecord::TestRecord;
};

class TestDatabase : public ContentLoaderBase<ContentBase> {
public:
    // Notes the load type before the record is settled, so the list also holds types whose record
    // was then turned down.
    bool VersionControlBundle(const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType type) override {
        loadedTypes.push_back(type);
        return SettleLoadedRecord<ContentBase>(*this, id, std::move(record));
    }
    void ContentLoadComplete() override { ++completions; }
    // The back pointer has to be set first, because the move into the queue leaves this pointer
    // empty.
    void UpdateDatabase(UpdatePtr update) override {
        update->SetContentDatabase(this);
        AddDatabaseUpdate(std::move(update));
    }
    bool DatabaseReady() const override { return !IsLoadingContent(); }
    void DeleteExternalResources() override {
        if (onDelete) onDelete();
    }

    int completions = 0;
    std::function<void()> onDelete;
    std::vector<ContentLoadType> loadedTypes;
};

// What the scripted commands did, frame by frame.
struct CommandLog {
    struct Entry {
        std::string id;
        std::int64_t frame;
        bool start;
    };
    std::vector<Entry> entries;
    // Raised when a command starts and lowered before it reports or throws, so a failing command
    // is not left counted as running.
    int running = 0;
    int mostRunning = 0;
    std::vector<std::string> Started() const {
        std::vector<std::string> ids;
        for (const auto& e : entries) if (e.start) ids.push_back(e.id);
        return ids;
    }
    // Gives the first start logged for the id, or -1 if it never started; tests use -1 to show
    // that a command was skipped.
    std::int64_t StartFrame(const std::string& id) const {
        for (const auto& e : entries) if (e.start && e.id == id) return e.frame;
        return -1;
    }
    std::int64_t EndFrame(const std::string& id) const {
        for (const auto& e : entries) if (!e.start && e.id == id) return e.frame;
        return -1;
    }
};

// ReportNull calls the completion handler without a record, ReportNothing ends without calling it,
// and Throw leaves the routine by an exception.
enum class Outcome { Report, ReportNothing, Throw, ReportNull };

class ScriptedCommand : public ContentLoadCommand<ContentBase> {
public:
    // The steps include the first one: 1 finishes in the frame it starts, 3 waits for two further
    // frames. The log may be null, and then nothing is recorded.
    ScriptedCommand(std::string id, std::uint32_t crc, LoadPriority priority, CommandLog* log, int steps = 1,
                    Outcome outcome = Outcome::Report)
        : ContentLoadCommand<ContentBase>(std::move(id), crc, priority), log_(log), steps_(steps), outcome_(outcome) {}
    engine::Routine LoadContent() override { return Run(this); }

private:
    // The coroutine keeps a bare pointer to the command, so the command must stay alive until the
    // routine has ended.
    static engine::Routine Run(ScriptedCommand* self) {
        self->IsActive = true;
        if (self->log_) {
            self->log_->entries.push_back({self->ID(), engine::Time::FrameCount(), true});
            self->log_->mostRunning = std::max(self->log_->mostRunning, ++self->log_->running);
        }
        for (int i = 1; i < self->steps_; ++i) co_await engine::NextFrame{};
        // The end is logged before the outcome is acted on, so a command that throws has an end
        // entry too.
        if (self->log_) {
            self->log_->entries.push_back({self->ID(), engine::Time::FrameCount(), false});
            --self->log_->running;
        }
        switch (self->outcome_) {
        case Outcome::Report:
            self->Report(self->ID(), std::make_shared<TestRecord>(self->ID(), self->Checksum()), ContentLoadType::Bundle);
            break;
        case Outcome::ReportNull:
            self->Report(self->ID(), nullptr, ContentLoadType::Bundle);
            break;
        case Outcome::ReportNothing:
            break;
        case Outcome::Throw:
            throw std::runtime_error("broken container");
        }
    }
    CommandLog* log_;
    int steps_;
    Outcome outcome_;
};

// What a load command reported: how often, and the last id, record and load type.
struct CommandReport {
    int calls = 0;
    std::string id;
    std::shared_ptr<ContentBase> record;
    ContentLoadType type = ContentLoadType::None;
    int steps = 0;  // the routine's steps until it ended
};

// Runs a load command's routine to its end, `between` its steps (frames, for commands that wait
// for workers), given up after `limit`.
inline CommandReport RunCommand(ContentLoadCommand<ContentBase>& command, const std::function<void()>& between = {},
                                std::chrono::seconds limit = std::chrono::seconds(10)) {
    CommandReport r;
    // Set before LoadContent so that a report made in the very first step is caught. The handler
    // refers to the local result, so the command must not report after this function returns.
    command.ContentLoadedCompletionHandler(
        [&](const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType type, LoadPriority) {
            ++r.calls;
            r.id = id;
            r.record = std::move(record);
            r.type = type;
        });
    engine::Routine routine = command.LoadContent();
    const auto until = std::chrono::steady_clock::now() + limit;
    // Counts before stepping: a routine that ends in its first Step gives 1. The time limit is
    // looked at only between steps, so it cannot cut short a step that blocks; when it runs out,
    // whatever was reported so far is returned.
    while (++r.steps, routine.Step() && std::chrono::steady_clock::now() < until) {
        if (between) between();
    }
    return r;
}

// A scene with one object carrying the database, and a loop stepped frame by frame.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        loop = std::make_unique<engine::Loop>(scene);
        stepper = std::make_unique<engine::FrameStepper>(*loop);
        engine::Object* object = scene.CreateObject("Database");
        db = object->AddComponent<TestDatabase>();
        db->Init(false);
        db->SetMaxJobs(64);
    }
    // Objects go while the loop still exists, and the stepper goes before the loop it was built
    // on.
    void TearDown() override {
        scene.DestroyAll();
        stepper.reset();
        loop.reset();
    }
    void Frames(int n = 1) { stepper->Step(n); }
    // The record the content loader factory's command reads from a file, frames stepped meanwhile.
    std::shared_ptr<ContentBase> LoadRecord(const std::shared_ptr<ContentFile>& file) {
        ContentLoaderFactory factory;
        auto command = factory.ConstructHandler(nullptr, nullptr, file, LoadPriority::Normal, false);
        // Stays null both when the command reports no record and when it does not report at all.
        std::shared_ptr<ContentBase> got;
        command->ContentLoadedCompletionHandler(
            [&](const std::string&, std::shared_ptr<ContentBase> record, ContentLoadType, LoadPriority) { got = std::move(record); });
        engine::Routine routine = command->LoadContent();
        while (routine.Step()) Frames();
        return got;
    }
    // The live instance the database hands out for an id, within 20 frames.
    ContentInstance* Instantiate(ManuscriptLoadState* state, const std::string& id) {
        ContentInstance* got = nullptr;
        // Kept apart from the pointer because a null instance is a valid answer; only a missing
        // callback fails the expectation below.
        bool called = false;
        db->InstantiateContent(state, id, [&](ContentInstance* i) {
            called = true;
            got = i;
        });
        for (int i = 0; i < 20 && !called; ++i) Frames();
        EXPECT_TRUE(called);
        return got;
    }
    // Steps until the database is idle; false when it is still loading after the limit.
    bool RunUntilIdle(int limit = 500) {
        // Looks before stepping, so a database that is already idle uses no frame.
        for (int i = 0; i < limit; ++i) {
            if (!db->IsLoadingContent()) return true;
            Frames();
        }
        // The last frame may have finished the work, so the state is read once more.
        return !db->IsLoadingContent();
    }

    using Request = ContentLoadRequest<ContentBase>;
    using Update = DatabaseUpdateObject<ContentBase>;

    // Declared before the loop that refers to it, so it is also destroyed after it.
    engine::Scene scene;
    std::unique_ptr<engine::Loop> loop;
    std::unique_ptr<engine::FrameStepper> stepper;
    // Owned by its object in the scene; not to be used after DestroyAll.
    TestDatabase* db = nullptr;
};

} // namespace qv::test
