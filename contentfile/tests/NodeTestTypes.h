/*
 * Defines a fixture component with fields of many kinds, a second component that lists clusters,
 * and the function that ties their members to serialized names. Content can reach these members
 * under the names TestTint, TestPreset, FixtureScript and GridHolder once RegisterTestTypes has
 * run, so call it before reading such content. The registry is shared, and repeated calls register
 * nothing more.
 */
#pragma once
// Components and types that the node tests' content names, registered once in the shared registry.
#include <memory>
#include <string>
#include <vector>

#include "contentfile/GridCluster.h"
#include "contentfile/SerializedTypes.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Gradient.h"
#include "engine/Scene.h"

namespace qv::test {

struct Tint {
    float strength = 0.0f;
    std::string label;
};

struct Preset {
    std::int32_t level = 0;
    std::string title;
};

class FixtureScript : public engine::Component {
public:
    void Awake() override { awoken = true; }

    // Starts as "unset", so a title that was not read can be told from one read as empty.
    std::string title = "unset";
    std::int32_t count = 0;
    std::uint32_t flags = 0;
    float speed = 0.0f;
    double precise = 0.0;
    bool enabled = false;
    std::vector<std::uint8_t> blob;
    Tint tint;
    std::shared_ptr<Preset> preset;
    std::vector<std::string> names;
    std::vector<Tint> tints;
    // Plain pointers: the script refers to these transforms and does not own them.
    std::vector<engine::Transform*> targets;
    engine::Gradient gradient;
    std::vector<WeightTable> weights;
    std::shared_ptr<GridCluster> grid;
    // Left out of the registration below, so a true value comes from Awake and not from a
    // serialized field.
    bool awoken = false;
};

// Holds clusters in array slots, as a scene's grid component does.
class GridHolder : public engine::Component {
public:
    std::vector<std::shared_ptr<GridCluster>> clusters;
};

inline void RegisterTestTypes() {
    // A function-local static is initialised once, even if several threads arrive together, so the
    // lambda runs a single time.
    static const bool done = [] {
        using A = SerializedAssemblyType;
        auto& r = TypeRegistry::Shared();
        // Tint goes in as a value, as FixtureScript holds it directly; Preset, held through a
        // shared_ptr, goes in as a class.
        r.Value<Tint>(A::CURRENT, "TestTint").Field("strength", &Tint::strength).Field("label", &Tint::label);
        r.Class<Preset>(A::CURRENT, "TestPreset").Field("level", &Preset::level).Field("title", &Preset::title);
        r.Component<FixtureScript>(A::CURRENT, "FixtureScript")
            .Field("title", &FixtureScript::title)
            .Field("count", &FixtureScript::count)
            .Field("flags", &FixtureScript::flags)
            .Field("speed", &FixtureScript::speed)
            .Field("precise", &FixtureScript::precise)
            .Field("enabled", &FixtureScript::enabled)
            .Field("blob", &FixtureScript::blob)
            .Field("tint", &FixtureScript::tint)
            .Field("preset", &FixtureScript::preset)
            .Field("names", &FixtureScript::names)
            .Field("tints", &FixtureScript::tints)
            .Field("targets", &FixtureScript::targets)
            .Field("gradient", &FixtureScript::gradient)
            .Field("weights", &FixtureScript::weights)
            .Field("grid", &FixtureScript::grid);
        r.Component<GridHolder>(A::CURRENT, "GridHolder").Field("clusters", &GridHolder::clusters);
        return true;
    }();
    (void)done;
}

} // namespace qv::test
