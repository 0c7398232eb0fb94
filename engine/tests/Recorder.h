/*
 * Turns component callbacks into lines of text, so that a test can compare the order of events
 * across several objects with a plain list. Each Recorder writes its tag and the event to a
 * Journal that all of them can share, then runs the test's hook if one is set. A test steps the
 * scene, takes the lines and compares them.
 */
#pragma once
// Test helper: a component that writes every callback it gets to a shared journal.
#include "engine/Component.h"
#include "engine/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // Hands over the lines and leaves the journal empty, so the next check sees only what happened
    // since.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public engine::Component {
public:
    // The journal is kept by reference and must outlive the component, whose OnDestroy still
    // writes to it.
    Recorder(Journal& journal, std::string tag, bool everything = false)
        : journal_(journal), tag_(std::move(tag)), everything_(everything) {}

    // Hooks run after their own line is written, so whatever a hook sets off shows up later in the
    // journal. An unset hook is skipped.
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onLateUpdate;
    std::function<void(Recorder&)> onDisable;
    std::function<void(Recorder&)> onDestroy;
    int updates = 0;

    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override {
        // Left out by default, as are the render calls, so that ordinary expectations need not
        // list them.
        if (everything_) Add("FixedUpdate");
    }
    void Update() override {
        // Counted before the hook runs, so onUpdate sees 1 on the first frame.
        ++updates;
        Add("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        Add("LateUpdate");
        if (onLateUpdate) onLateUpdate(*this);
    }
    void OnDisable() override {
        Add("OnDisable");
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override {
        Add("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool focused) override { Add(focused ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationQuit() override { Add("Quit"); }
    void OnPreRender() override {
        if (everything_) Add("OnPreRender");
    }
    void OnPostRender() override {
        if (everything_) Add("OnPostRender");
    }

    // A recorder tagged "a" writes "a:Update". Hooks can call this too, to add lines of their own.
    void Add(const std::string& event) { journal_.Add(tag_ + ":" + event); }
    Journal& GetJournal() { return journal_; }
    const std::string& Tag() const { return tag_; }

private:
    Journal& journal_;
    std::string tag_;
    bool everything_; // also the fixed and render calls
};

using Lines = std::vector<std::string>;

} // namespace enginetest
