/*
 * Carries load commands from a priority queue to a report. TakeCommand answers at once for content
 * the database already holds unchanged; other commands become jobs that StepJob advances until
 * their callback reaches OnContentLoaded, and both paths meet in NotifyContentUpdated. They share
 * prioritizedJobs_, a gate that keeps Normal commands queued while Highest ones have yet to
 * report. Set the database before the routine runs, because without one every loaded record is
 * refused.
 */
#pragma once
// One update of a content database: runs its load request, then the load commands in batches of
// at most maxJobs (Highest commands before any Normal one), lets the database decide on every
// loaded record, reports progress and answers per-id handlers. Main thread only.
#include "content/ContentLoadRequest.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "host/platform/CrashHelp.h"
#include "host/helpers/MemHelp.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

template <class T> class ContentLoaderBase;

template <class T>
class DatabaseUpdateObject {
public:
    using Request = ContentLoadRequest<T>;
    using ContentUpdatedDelegate = std::function<void(const std::string& id, T* content, bool success)>;

    // Completions after which a batch gives the frame back.
    static constexpr int kCompletionsPerFrame = 30;

    // maxJobs is raised to at least 1: with 0 a batch would take no command and the loop in
    // ProcessRoutine would never empty the queue.
    DatabaseUpdateObject(std::shared_ptr<Request> request, std::function<void(float)> progressBarEvent,
                         std::function<void(bool)> contentReadyCallback, int maxJobs, bool garbageCollect)
        : request_(std::move(request)), progressBarEvent_(std::move(progressBarEvent)),
          contentReadyCallback_(std::move(contentReadyCallback)), maxJobs_(std::max(1, maxJobs)),
          garbageCollect_(garbageCollect) {}

    void SetContentDatabase(ContentLoaderBase<T>* database) { contentDatabase_ = database; }
    // One handler is kept per id, so a second registration replaces the first, which is then never
    // called.
    void RegisterHandler(const std::string& id, ContentUpdatedDelegate handler) {
        if (!registeredHandlers_) registeredHandlers_.emplace();
        (*registeredHandlers_)[id] = std::move(handler);
    }

    // Sees every report of the update (accepted, refused or unchanged), before the id's handler.
    void SetResultObserver(ContentUpdatedDelegate observer) { resultObserver_ = std::move(observer); }

    // The update; the database's update routine runs it to its end. The update must outlive it.
    engine::Routine Process() { return ProcessRoutine(this); }

    // Hands the command its completion callback and gives its routine.
    engine::Routine InitializeContentJob(const ContentLoadCommandPtr<T>& command) {
        // The callback holds the command weakly; a shared pointer inside a callback that the
        // command itself keeps would make the command own itself and never be freed.
        std::weak_ptr<ContentLoadCommand<T>> weak = command;
        command->ContentLoadedCompletionHandler(
            [this, weak](const std::string& id, std::shared_ptr<T> record, ContentLoadType type, LoadPriority priority) {
                OnContentLoaded(weak.lock(), id, std::move(record), type, priority);
            });
        return command->LoadContent();
    }

    // Progress grows by an equal share per report: with 8 tasks each adds 0.125. A report with an
    // empty id returns first and moves nothing.
    void NotifyContentUpdated(const std::string& id, T* record, bool valid) {
        if (id.empty()) return;
        if (totalNumTasks_ > 0) percent_ += 1.0f / static_cast<float>(totalNumTasks_);
        if (progressBarEvent_) progressBarEvent_(percent_);
        if (resultObserver_) resultObserver_(id, record, valid);
        if (!registeredHandlers_) return;
        auto it = registeredHandlers_->find(id);
        if (it == registeredHandlers_->end()) return;
        // The handler leaves the map before it is called, so it runs once per registration and may
        // register a new handler for the same id from inside the call.
        ContentUpdatedDelegate handler = std::move(it->second);
        registeredHandlers_->erase(it);
        if (handler) handler(id, record, valid);
    }

    // Answers the handlers whose id was never reported with a null record and false. The map is
    // moved out first, so a handler that registers another one does not disturb this loop; the new
    // one stays registered.
    void ClearAllHandlers() {
        if (!registeredHandlers_) return;
        auto handlers = std::move(*registeredHandlers_);
        registeredHandlers_->clear();
        for (auto& [id, handler] : handlers) {
            if (handler) handler(id, nullptr, false);
        }
    }

    int MaxJobs() const { return maxJobs_; }
    int PrioritizedJobs() const { return prioritizedJobs_; }
    int TotalNumTasks() const { return totalNumTasks_; }
    float Percent() const { return percent_; }
    const std::shared_ptr<Request>& GetRequest() const { return request_; }

private:
    // A batch slot. The routine stays empty until the first step, so that errors thrown while it
    // is being made are caught in StepJob too.
    struct Job {
        ContentLoadCommandPtr<T> command;
        engine::Routine routine;
        bool started = false;
    };

    void OnContentLoaded(const ContentLoadCommandPtr<T>& command, const std::string& id, std::shared_ptr<T> record,
                         ContentLoadType type, LoadPriority priority) {
        // The gate counts reports, not successes: a refused or null record of Highest priority
        // lowers it as well, otherwise the Normal commands would go on waiting.
        if (priority == LoadPriority::Highest) --prioritizedJobs_;
        // The raw pointer is taken before the record is moved away, and is followed only after the
        // database accepted the record; after a refusal nothing here keeps the record alive.
        T* kept = record.get();
        const bool accepted = contentDatabase_ && contentDatabase_->VersionControlBundle(id, std::move(record), type);
        const bool valid = accepted && kept && kept->Validate();
        NotifyContentUpdated(id, accepted ? kept : nullptr, valid);
        if (command) command->DoneLoading();
    }

    // One step of a job; an error escaping the command is reported and ends the job.
    bool StepJob(Job& job) {
        try {
            if (!job.started) {
                job.started = true;
                job.routine = InitializeContentJob(job.command);
            }
            return job.routine.Step();
        } catch (const std::exception& e) {
            CrashHelp::Report("DatabaseUpdateObject", "Load of " + job.command->ID() + " failed: " + e.what(), &e);
        } catch (...) {
            CrashHelp::Report("DatabaseUpdateObject", "Load of " + job.command->ID() + " failed", nullptr);
        }
        // Ends the command without a report, so a Highest one leaves the gate closed for
        // ReleaseStuckGate to open. A handler still waiting for the id hears false from
        // ClearAllHandlers.
        job.command->DoneLoading();
        return false;
    }

    // Between batches nothing runs, so a gate still closed while no Highest command is next in the
    // queue could never open: one such command ended without reporting.
    void ReleaseStuckGate(typename Request::CommandQueue& queue) {
        // Must run before a batch is filled. With the gate at 1 and a Normal command on top, the
        // batch would stay empty, nothing would be awaited and the outer loop would spin forever.
        if (prioritizedJobs_ <= 0 || queue.NumItems() == 0) return;
        const ContentLoadCommandPtr<T>& top = queue.Peek();
        if (top && top->Priority == LoadPriority::Highest) return;
        engine::Log::Warning("Load commands of highest priority ended without reporting; going on with the others");
        prioritizedJobs_ = 0;
    }

    // Static with an explicit pointer: the coroutine frame holds only that pointer, not the update
    // itself.
    static engine::Routine ProcessRoutine(DatabaseUpdateObject* self) {
        co_await self->request_->Execute();
        typename Request::CommandQueue* queue = self->request_->GetLoadCommands();
        if (!queue) {
            if (self->contentReadyCallback_) self->contentReadyCallback_(false);
            co_return;
        }
        self->prioritizedJobs_ = self->request_->PrioritizedJobs;
        // Taken before the first Dequeue, because it is the fixed divisor of the progress while
        // the queue shrinks.
        self->totalNumTasks_ = queue->NumItems();

        while (queue->NumItems() > 0) {
            self->ReleaseStuckGate(*queue);
            std::vector<Job> active;
            for (int turn = 0; turn < self->maxJobs_ && queue->NumItems() > 0; ++turn) {
                const ContentLoadCommandPtr<T>& top = queue->Peek();
                // A closed gate uses up the turn without taking anything. With maxJobs 4, two
                // Highest and two Normal commands queued and the gate at 2, the first batch holds
                // the two Highest; once they have reported, the next takes the two Normal ones.
                if (top && top->Priority != LoadPriority::Highest && self->prioritizedJobs_ > 0) continue;
                ContentLoadCommandPtr<T> command;
                std::int32_t priority = 0;
                queue->Dequeue(command, priority);
                if (!command) continue;
                self->TakeCommand(std::move(command), active);
            }

            // The budget is the job count at which the next frame is awaited. For 100 jobs it
            // starts at 100, so the first step already yields; if no job ended, it becomes 70 and
            // the next yield inside the pass comes after 30 completions. Below 30 jobs it turns
            // negative, leaving the yield after each pass.
            long budget = static_cast<long>(active.size());
            while (!active.empty()) {
                for (std::size_t i = 0; i < active.size();) {
                    if (self->StepJob(active[i])) {
                        ++i;
                    } else {
                        // The next job slides into slot i, so the index stays put; advancing it
                        // would skip that job for this pass.
                        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                    if (static_cast<long>(active.size()) <= budget) {
                        co_await engine::NextFrame{};
                        budget = static_cast<long>(active.size()) - kCompletionsPerFrame;
                    }
                }
                if (!active.empty()) co_await engine::NextFrame{};
            }
        }

        if (self->garbageCollect_) MemHelp::CollectAndUnloadResources();
        if (self->contentReadyCallback_) self->contentReadyCallback_(true);
        self->ClearAllHandlers();
        // Comes last, after the ready callback and the remaining handlers; the routine does not
        // touch the update after this call.
        if (self->contentDatabase_) self->contentDatabase_->ContentLoadComplete();
    }

    void TakeCommand(ContentLoadCommandPtr<T> command, std::vector<Job>& active) {
        const std::string& id = command->ID();
        if (contentDatabase_ && contentDatabase_->ContainsContent(id)) {
            T* stored = contentDatabase_->GetContentData(id);
            // An equal checksum means the stored record is reported as it is, with no load and no
            // version decision. Its gate count must drop here, since OnContentLoaded will not run
            // for this command.
            if (stored && stored->CRC32Checksum == command->Checksum()) {
                if (command->Priority == LoadPriority::Highest) --prioritizedJobs_;
                command->DoneLoading();
                NotifyContentUpdated(id, stored, stored->Validate());
                return;
            }
        }
        active.push_back(Job{std::move(command), engine::Routine(), false});
    }

    std::shared_ptr<Request> request_;
    std::function<void(float)> progressBarEvent_;
    std::function<void(bool)> contentReadyCallback_;
    ContentUpdatedDelegate resultObserver_;
    // Not owned; it has to stay valid until the routine has ended.
    ContentLoaderBase<T>* contentDatabase_ = nullptr;
    int maxJobs_;
    // Highest commands that have not reported yet; Normal commands are taken only at zero or
    // below.
    int prioritizedJobs_ = 0;
    bool garbageCollect_;
    // Empty until the first RegisterHandler, which is why readers test the optional before the
    // map.
    std::optional<std::map<std::string, ContentUpdatedDelegate>> registeredHandlers_;
    int totalNumTasks_ = 0;
    float percent_ = 0.0f;
};

} // namespace qv
