/*
 * Checks how image filters follow one another on a timeline: which filter is in force at an index
 * and which post-processing volume the scene shows for it. Ids become actions through the factory,
 * and an action with a volume takes it from the one source provided globally, here a test class
 * that makes volumes on first use. Helper functions replay the playhead's move to an index and the
 * editor's selection, and the tests compare the names of the volumes shown.
 */
#include "staging/DefaultFilterAction.h"
#include "staging/FilterFactory.h"
#include "staging/FilterOptions.h"
#include "staging/FilterType.h"
#include "staging/IPostProcessingVolumeSource.h"
#include "staging/NoneFilterAction.h"
#include "staging/PPFilterAction.h"

#include "engine/Object.h"
#include "engine/PostProcessVolume.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv::test {
namespace {

// The renderer's volumes: made under one parent on first use, the same one afterwards, switched
// off until a filter turns them on.
class VolumeSource : public IPostProcessingVolumeSource {
public:
    // The source registers itself globally and the destructor withdraws it, so that tests after
    // this one do not reach a dead object through the static interface.
    explicit VolumeSource(engine::Scene& scene) : scene(scene) {
        parent = scene.CreateObject("PostProcessing");
        IPostProcessingVolumeSource::Provide(this);
    }
    ~VolumeSource() override { IPostProcessingVolumeSource::Provide(nullptr); }

    engine::PostProcessVolume* GetVolume(const std::string& name) override {
        ++lookups;
        // Presence of the key decides; the mapped bool is not read, so a volume is taken away with
        // erase and not by setting false.
        if (name == "Unknown" || held.count(name) == 0) return nullptr;
        // operator[] leaves a null entry on the first request, which the check below turns into a
        // new volume; later requests return the same pointer.
        auto& volume = volumes[name];
        if (volume == nullptr) {
            volume = scene.CreateObject(name, &parent->GetTransform())->AddComponent<engine::PostProcessVolume>();
            volume->SetWeight(1.0f);
            volume->SetEnabled(false);
        }
        return volume;
    }

    // The volumes that show now.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (engine::PostProcessVolume* volume : engine::PostProcessVolume::Active()) {
            names.push_back(volume->GetObject().Name());
        }
        return names;
    }

    engine::Scene& scene;
    engine::Object* parent;
    std::map<std::string, engine::PostProcessVolume*> volumes;
    std::map<std::string, bool> held = {{"BlackAndWhiteFilter", true}, {"SepiaFilter", true}, {"BlurFilter", true},
                                        {"BloomFilter", true},         {"SeventiesFilter", true}, {"VignetteFilter", true}};
    int lookups = 0;
};

using Names = std::vector<std::string>;

FilterActionList FiltersOf(const std::vector<int>& ids) {
    FilterActionList list;
    for (int id : ids) list.push_back(FilterFactory::GetFilterAction(engine::Json{{"id", id}}));
    return list;
}

// What the playhead does on entering an index.
void Enter(const FilterActionList& filters, std::size_t index) {
    // GetLastOverride looks before the index, so it gives the filter that was in force until now,
    // or null at index 0. If the entry entered is no override, that filter must stay on.
    FilterActionBase::ToggleFilterIfNeeded(FilterActionBase::GetLastOverride(filters, index), filters[index].get());
}

// What selecting an index in the editor does.
void Select(const FilterActionList& filters, std::size_t index) {
    // A selection can jump either way, so nothing is assumed about what shows: the filters all go
    // off, then the one in force is applied. index + 1 makes the search include the selected entry
    // itself.
    FilterFactory::Reset(filters);
    if (FilterActionBase* last = FilterActionBase::GetLastOverride(filters, index + 1)) last->Apply();
}

constexpr int NONE = 0, DEFAULT = 1, SEPIA = 3, BLUR = 4;

class ImageFilterTest : public ::testing::Test {
protected:
    engine::Scene scene;
    VolumeSource source{scene};
};

// DEFAULT at index 3 is an override without a volume: it ends the sepia set at index 0 and shows
// nothing, while the NONE entries between leave it on.
TEST_F(ImageFilterTest, FilterStaysInForceUntilAnotherOverride) {
    FilterActionList filters = FiltersOf({SEPIA, NONE, NONE, DEFAULT, BLUR});
    const std::vector<Names> shownAfter = {{"SepiaFilter"}, {"SepiaFilter"}, {"SepiaFilter"}, {}, {"BlurFilter"}};
    for (std::size_t i = 0; i < filters.size(); ++i) {
        Enter(filters, i);
        EXPECT_EQ(source.Shown(), shownAfter[i]) << "index " << i;
    }
}

TEST_F(ImageFilterTest, SelectingShowsTheFilterInForceThere) {
    FilterActionList filters = FiltersOf({SEPIA, NONE, NONE, DEFAULT, BLUR});
    const std::vector<Names> shown = {{"SepiaFilter"}, {"SepiaFilter"}, {"SepiaFilter"}, {}, {"BlurFilter"}};
    // Out of order, as the editor selects.
    for (std::size_t i : {4u, 2u, 3u, 0u, 1u}) {
        Select(filters, i);
        EXPECT_EQ(source.Shown(), shown[i]) << "index " << i;
    }
}

// The old and the new action hold the same volume, so switching the old one off after the new one
// is on would leave nothing showing.
TEST_F(ImageFilterTest, SameFilterOnConsecutiveIndexesEndsOn) {
    FilterActionList filters = FiltersOf({BLUR, BLUR});
    Enter(filters, 0);
    Enter(filters, 1);
    EXPECT_EQ(source.Shown(), Names{"BlurFilter"});
    // Both actions share the renderer's one volume.
    EXPECT_EQ(static_cast<PPFilterAction*>(filters[0].get())->Volume(),
              static_cast<PPFilterAction*>(filters[1].get())->Volume());
}

TEST_F(ImageFilterTest, ClosingSwitchesEveryVolumeOff) {
    FilterActionList filters = FiltersOf({2, 3, 4, 5, 6, 7});
    // Apply does not switch other filters off, so all six volumes, ids 2 to 7, show at once.
    for (auto& filter : filters) filter->Apply();
    EXPECT_EQ(source.Shown().size(), 6u);
    FilterFactory::Reset(filters);
    EXPECT_TRUE(source.Shown().empty());
}

struct KindCase {
    int id;
    const char* volume;  // nullptr: no volume
    bool isOverride;
};

// Ids 9 and -3 lie outside the listed 0 to 7 and become the none kind. Id 1 stands apart: an
// override that has no volume.
TEST_F(ImageFilterTest, EveryIdGetsItsKindAndVolume) {
    const std::vector<KindCase> cases = {
        {0, nullptr, false},           {1, nullptr, true},         {2, "BlackAndWhiteFilter", true},
        {3, "SepiaFilter", true},      {4, "BlurFilter", true},    {5, "BloomFilter", true},
        {6, "SeventiesFilter", true},  {7, "VignetteFilter", true}, {9, nullptr, false},
        {-3, nullptr, false},
    };
    for (const KindCase& c : cases) {
        auto action = FilterFactory::GetFilterActionByType(c.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->IsOverride(), c.isOverride) << c.id;
        auto* pp = dynamic_cast<PPFilterAction*>(action.get());
        EXPECT_EQ(pp != nullptr, c.volume != nullptr) << c.id;
        if (pp) {
            ASSERT_NE(pp->Volume(), nullptr) << c.id;
            EXPECT_EQ(pp->Volume()->GetObject().Name(), c.volume);
            EXPECT_EQ(dynamic_cast<PPFilterAction*>(pp->Clone().get())->Volume(), pp->Volume());
        } else if (c.isOverride) {
            EXPECT_NE(dynamic_cast<DefaultFilterAction*>(action.get()), nullptr) << c.id;
        } else {
            EXPECT_NE(dynamic_cast<NoneFilterAction*>(action.get()), nullptr) << c.id;
        }
    }
}

TEST_F(ImageFilterTest, IdNineBehavesAsNone) {
    FilterActionList filters = FiltersOf({SEPIA, 9});
    Enter(filters, 0);
    Enter(filters, 1);
    EXPECT_EQ(source.Shown(), Names{"SepiaFilter"});
}

// A null value, an object without "id" and a bare string give an action that overrides nothing, so
// the filter before it stays.
TEST_F(ImageFilterTest, NoFilterParameterKeepsTheFilterInForce) {
    for (const engine::Json& filter : {engine::Json(), engine::Json::object(), engine::Json("x")}) {
        EXPECT_FALSE(FilterFactory::GetFilterAction(filter)->IsOverride()) << filter.dump();
    }
}

TEST_F(ImageFilterTest, IdsThatFitNoIntAreNoFilter) {
    // A fraction is truncated as before; what no int holds is no filter, and never wraps onto one.
    EXPECT_NE(dynamic_cast<PPFilterAction*>(FilterFactory::GetFilterAction(engine::Json{{"id", 3.9}}).get()), nullptr);
    // A plain cast would go wrong here: 0x100000003 cut to 32 bits is 3, which is sepia, and the
    // largest unsigned value would become -1. FilterOptions has to agree with the factory, or the
    // selected filter listed would differ from the one applied.
    for (const engine::Json& id : {engine::Json(1e300), engine::Json(-1e300), engine::Json(std::nan("")),
                                   engine::Json(std::int64_t{0x100000003}), engine::Json(std::uint64_t{18446744073709551615u})}) {
        auto action = FilterFactory::GetFilterAction(engine::Json{{"id", id}});
        EXPECT_NE(dynamic_cast<NoneFilterAction*>(action.get()), nullptr) << id.dump();
        EXPECT_EQ(FilterOptions(engine::Json{{"id", id}}).SerializeToJObject()["selectedFilter"]["id"], 0) << id.dump();
    }
    EXPECT_EQ(FilterOptions(engine::Json{{"id", 4.5}}).SerializeToJObject()["selectedFilter"]["name"], "Blur");
}

TEST_F(ImageFilterTest, VolumeTheRendererDoesNotHoldDoesNothing) {
    // Taken away before the action is made, so the action can find no volume at any time; Apply
    // and Reset then have to cope without one.
    source.held.erase("SepiaFilter");
    auto action = FilterFactory::GetFilterActionByType(SEPIA);
    ASSERT_NE(dynamic_cast<PPFilterAction*>(action.get()), nullptr);
    action->Apply();
    action->Reset();
    EXPECT_TRUE(source.Shown().empty());

    IPostProcessingVolumeSource::Provide(nullptr);  // no renderer at all
    auto orphan = FilterFactory::GetFilterActionByType(BLUR);
    orphan->Apply();
    EXPECT_TRUE(source.Shown().empty());
}

// No source is provided here; NONE and DEFAULT have no volume to look up. An index past the end,
// such as 99, searches the whole list, and null means that no override comes before.
TEST(LastOverrideTest, LooksOnlyBeforeTheIndex) {
    FilterActionList filters = FiltersOf({NONE, DEFAULT, NONE});
    EXPECT_EQ(FilterActionBase::GetLastOverride(filters, 0), nullptr);
    EXPECT_EQ(FilterActionBase::GetLastOverride(filters, 1), nullptr);
    EXPECT_EQ(FilterActionBase::GetLastOverride(filters, 2), filters[1].get());
    EXPECT_EQ(FilterActionBase::GetLastOverride(filters, 3), filters[1].get());
    EXPECT_EQ(FilterActionBase::GetLastOverride(filters, 99), filters[1].get());
}

TEST(FilterOptionsTest, ListsAllEightFiltersAndTheSelectedOne) {
    const engine::Json expectedFilters = engine::Json::parse(R"([
      {"id": 0, "name": "None"}, {"id": 1, "name": "Default"}, {"id": 2, "name": "Black and White"},
      {"id": 3, "name": "Sepia"}, {"id": 4, "name": "Blur"}, {"id": 5, "name": "Bloom"},
      {"id": 6, "name": "Seventies"}, {"id": 7, "name": "Vignette"}])");
    struct Row {
        engine::Json parameter;
        engine::Json selected;
    };
    const std::vector<Row> rows = {
        {engine::Json{{"id", 3}}, engine::Json{{"id", 3}, {"name", "Sepia"}}},
        {engine::Json{{"id", 7}}, engine::Json{{"id", 7}, {"name", "Vignette"}}},
        {engine::Json(), engine::Json{{"id", 0}, {"name", "None"}}},
        {engine::Json{{"id", 9}}, engine::Json{{"id", 0}, {"name", "None"}}},
    };
    for (const Row& row : rows) {
        const engine::Json json = FilterOptions(row.parameter).SerializeToJObject();
        ASSERT_EQ(json.size(), 2u);
        EXPECT_EQ(json.begin().key(), "filters");
        // Comparing dumps makes the order of the list count too, not just its contents.
        EXPECT_EQ(json["filters"].dump(), expectedFilters.dump());
        EXPECT_EQ(json["selectedFilter"].dump(), row.selected.dump()) << row.parameter.dump();
    }
    EXPECT_EQ(FilterOptions(FilterType::Blur).SerializeToJObject()["selectedFilter"]["name"], "Blur");
}

} // namespace
} // namespace qv::test
