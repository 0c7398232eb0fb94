#pragma once
// An interaction driver for the tests whose rig writes down what the manager asks of it.
#include "animation/actors/InteractionsManager.h"

#include "engine/Object.h"

#include <string>
#include <vector>

namespace qv::test {

// A rig that writes down what the manager asks of it.
class RecordingRig : public InteractionsManager {
public:
    struct Call {
        std::string what;
        std::string partner;
        float t = 0.0f;
    };
    std::vector<Call> calls;
    int inits = 0;

    void Init() override { ++inits; }

    std::vector<float> Progress() const {
        std::vector<float> out;
        for (const Call& c : calls) {
            if (c.what == "update") out.push_back(c.t);
        }
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what ? 1 : 0;
        return n;
    }

protected:
    void InternalSetup(engine::Object* other, const InteractionTypeData& /*type*/) override {
        calls.push_back({"setup", other != nullptr ? other->Name() : std::string(), 0.0f});
    }
    void UpdateInteraction(const InteractionTypeData& /*type*/, float t) override { calls.push_back({"update", {}, t}); }
    void InternalCleanup() override { calls.push_back({"cleanup", {}, 0.0f}); }
};

} // namespace qv::test
