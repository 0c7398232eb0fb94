// The five named dictionaries of item files through their common handle (each operation, a
// missing key, lists of different lengths as a corrupt file leaves them), their typed index read
// and TryGetValue on such lists, and the bone table's index write.
#include "characters/items/SerializedNamedDictionary.h"
#include "characters/items/SerializedTransformDictionary.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using Item = ICommonDictHandle::Item;
using Keys = std::vector<std::string>;

// One row of the table that lets the same test body run over all five dictionary types. The
// concrete type is hidden in the functions, so a test sees only the common handle and Items.
struct Dictionary {
    std::string name;
    // Gives a new, empty dictionary on each call, so no state passes from one check to the next.
    std::function<std::unique_ptr<ICommonDictHandle>()> make;
    // Three distinct values of the dictionary's type.
    std::vector<Item> values;
    // An item of another type.
    Item foreign;
    // The typed index read and TryGetValue, answered as Items.
    std::function<Item(ICommonDictHandle&, const std::string&)> indexRead;
    std::function<std::pair<bool, Item>(ICommonDictHandle&, const std::string&)> tryGet;
};

// Builds the row for dictionary type D. Its two readers cast the handle back to D, and the cast
// throws for any other type, so they may be used only on dictionaries made by the same row.
template <class D>
Dictionary Named(std::string name, std::vector<Item> values, Item foreign) {
    return Dictionary{
        std::move(name),
        [] { return std::make_unique<D>(); },
        std::move(values),
        std::move(foreign),
        [](ICommonDictHandle& h, const std::string& key) { return Item(dynamic_cast<D&>(h)[key]); },
        [](ICommonDictHandle& h, const std::string& key) {
            // Takes its type from the value list of D and starts out empty. After a miss the tests
            // expect it to turn into an Item without a value.
            typename decltype(D::values)::value_type value;
            const bool found = dynamic_cast<D&>(h).TryGetValue(key, value);
            return std::pair{found, Item(value)};
        }};
}

// Makes three separate objects, so a pointer taken from the wrong slot differs from the right one
// even though the contents are alike.
template <class T>
std::vector<Item> Three() {
    return {Item(std::make_shared<T>()), Item(std::make_shared<T>()), Item(std::make_shared<T>())};
}

class NamedDictionaries : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Hips", "Spine", "Head", "Stray"}) bones.push_back(&scene.CreateObject(name)->GetTransform());
        // The variation dictionary accepts all three kinds of descriptor, so its foreign item
        // cannot be a descriptor and has to be a bone. Stray is used for nothing else in the
        // table.
        const Item bone{engine::Ref<engine::Transform>(bones[3])};
        table = {
            Named<SerializedTransformDictionary>("transform", {Item(bones[0]), Item(bones[1]), Item(bones[2])},
                                                 Item(std::make_shared<GradientDescriptor>())),
            Named<SerializedGradientDictionary>("gradient", Three<GradientDescriptor>(), Item(std::make_shared<TextureDescriptor>())),
            Named<SerializedTextureDictionary>("texture", Three<TextureDescriptor>(), Item(std::make_shared<SetDescriptor>())),
            Named<SerializedVariationDictionary>(
                "variation",
                {Item(std::make_shared<GradientDescriptor>()), Item(std::make_shared<TextureDescriptor>()),
                 Item(std::make_shared<SetDescriptor>())},
                bone),
            Named<SerializedSetDictionary>("set", Three<SetDescriptor>(), Item(std::make_shared<GradientDescriptor>())),
        };
    }

    // Owns the objects behind the raw bone pointers. It is declared first and so destroyed last,
    // after the lists that point into it.
    engine::Scene scene;
    std::vector<engine::Transform*> bones;
    std::vector<Dictionary> table;
};

TEST_F(NamedDictionaries, EachOperationThroughTheCommonHandle) {
    for (const Dictionary& row : table) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ICommonDictHandle> dictionary = row.make();
        ICommonDictHandle& d = *dictionary;
        // Taken once while the dictionary is empty and used to the end of the loop. The later
        // sizes are right only if this follows the dictionary and is not a copy.
        const ICommonDictHandle::Values values = d.GetValues();
        std::vector<std::string>& keys = d.GetKeys();
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(values.size(), 0u);

        // Five adds leave two entries: a and b go in, the second a is ignored, and c and d are
        // refused for their values.
        d.AddItem("a", row.values[0]);
        d.AddItem("b", row.values[1]);
        d.AddItem("a", row.values[2]);
        d.AddItem("c", row.foreign);
        d.AddItem("d", Item());
        EXPECT_EQ(keys, (Keys{"a", "b"})) << "the first value of a key stays; nothing of another type or none is added";
        ASSERT_EQ(values.size(), 2u) << "the value list is the live one";
        EXPECT_EQ(values[0], row.values[0]);
        EXPECT_EQ(values[1], row.values[1]);
        // Reading past the end of the value list gives an Item without a value.
        EXPECT_FALSE(values[2].HasValue());

        EXPECT_TRUE(d.ContainsItem("b"));
        EXPECT_FALSE(d.ContainsItem("missing"));
        EXPECT_EQ(d.GetItem("b"), row.values[1]);
        EXPECT_FALSE(d.GetItem("missing").HasValue());

        // The refused add above left no trace of c, so the key is still free for a value of the
        // right type.
        d.AddItem("c", row.values[2]);
        d.RemoveItem("missing");
        // Removing the first entry moves the rest down in both lists together: b goes from 1 to 0
        // and c from 2 to 1, so each key keeps its value.
        d.RemoveItem("a");
        EXPECT_EQ(keys, (Keys{"b", "c"})) << "the key list is the live one";
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], row.values[1]);
        EXPECT_EQ(values[1], row.values[2]);
        EXPECT_FALSE(d.ContainsItem("a"));

        d.Clear();
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(values.size(), 0u);
        EXPECT_FALSE(d.GetItem("b").HasValue());
    }
}

TEST_F(NamedDictionaries, ListsOfDifferentLengthsAnswerGetItemAsTheyStandAndEmptyOnTheIndexReadAndTryGetValue) {
    for (const Dictionary& row : table) {
        SCOPED_TRACE(row.name);
        for (const bool moreKeys : {true, false}) {
            SCOPED_TRACE(moreKeys ? "a key without a value" : "a value without a key");
            for (const bool byIndex : {true, false}) {
                // Made anew for each of the four combinations, because the read at the end of each
                // one empties the dictionary.
                std::unique_ptr<ICommonDictHandle> dictionary = row.make();
                ICommonDictHandle& d = *dictionary;
                d.AddItem("a", row.values[0]);
                d.AddItem("b", row.values[1]);
                // Both ways start from two pairs. One ends with keys a, b, c against two values,
                // the other with the key a alone against two values.
                if (moreKeys) {
                    d.GetKeys().push_back("c");
                } else {
                    d.GetKeys().pop_back();
                }
                EXPECT_EQ(d.GetItem("a"), row.values[0]);
                EXPECT_FALSE(d.GetItem("c").HasValue()) << "past the end of the values, or no such key";
                EXPECT_EQ(d.GetKeys().size(), moreKeys ? 3u : 1u) << "GetItem empties nothing";
                EXPECT_EQ(d.GetValues().size(), 2u);

                // Even a, which has both its key and its value, is not found: the differing
                // lengths alone decide. Either read also clears both lists, so each needs a
                // dictionary of its own.
                if (byIndex) {
                    EXPECT_FALSE(row.indexRead(d, "a").HasValue());
                } else {
                    EXPECT_EQ(row.tryGet(d, "a"), std::pair(false, Item()));
                }
                EXPECT_TRUE(d.GetKeys().empty());
                EXPECT_EQ(d.GetValues().size(), 0u);
            }
        }
        // The counterpart with lists of equal length: the same reads find the value, and a miss
        // leaves the lists alone.
        std::unique_ptr<ICommonDictHandle> whole = row.make();
        whole->AddItem("a", row.values[0]);
        EXPECT_EQ(row.indexRead(*whole, "a"), row.values[0]);
        EXPECT_EQ(row.tryGet(*whole, "a"), std::pair(true, row.values[0]));
        EXPECT_FALSE(row.indexRead(*whole, "missing").HasValue());
        EXPECT_EQ(row.tryGet(*whole, "missing"), std::pair(false, Item()));
        EXPECT_EQ(whole->GetKeys(), Keys{"a"}) << "a miss on whole lists empties nothing";
    }
}

TEST_F(NamedDictionaries, GetItemOfAWantedTypeIsNoneForAnotherType) {
    SerializedVariationDictionary variations;
    const auto gradient = std::make_shared<GradientDescriptor>();
    variations.Add("warm", gradient);
    // The call has to go through the base handle to reach the GetItem that takes a wanted type;
    // the dictionary has a GetItem of its own.
    const ICommonDictHandle& handle = variations;
    EXPECT_EQ(handle.GetItem<GradientDescriptor>("warm"), gradient);
    // Asking for the base type finds the gradient too, so the match follows inheritance and not
    // the exact type.
    EXPECT_EQ(handle.GetItem<DescriptorBase>("warm"), gradient);
    EXPECT_EQ(handle.GetItem<TextureDescriptor>("warm"), nullptr);
    EXPECT_EQ(handle.GetItem<GradientDescriptor>("missing"), nullptr);
    EXPECT_EQ(variations.GetItem("warm"), gradient) << "the dictionary's own GetItem is typed";

    SerializedTransformDictionary skeleton;
    skeleton.Add("Hips", bones[0]);
    const ICommonDictHandle& bonesHandle = skeleton;
    EXPECT_EQ(bonesHandle.GetItem<engine::Transform>("Hips").Get(), bones[0]);
    EXPECT_EQ(bonesHandle.GetItem<GradientDescriptor>("Hips"), nullptr);
}

TEST_F(NamedDictionaries, TheBoneTablesIndexWriteReplacesAPresentBoneAndAddsNone) {
    SerializedTransformDictionary skeleton;
    skeleton.Add("Hips", bones[0]);
    skeleton.Add("Spine", bones[1]);

    // Indexing the bone table gives a slot that stands for the key. Writing to Hips replaces its
    // bone, while writing to the absent Neck is dropped without adding a key.
    skeleton["Hips"] = bones[2];
    skeleton["Neck"] = bones[3];
    EXPECT_EQ(skeleton["Hips"].Get(), bones[2]);
    EXPECT_EQ(skeleton.GetKeys(), (Keys{"Hips", "Spine"}));
    EXPECT_EQ(skeleton["Neck"].Get(), nullptr);

    // Both sides are slots here, not bones. Spine held another bone until now, so the check shows
    // that the bone itself was carried over.
    skeleton["Spine"] = skeleton["Hips"];
    EXPECT_EQ(skeleton["Spine"].Get(), bones[2]) << "a slot assigned from a slot takes its bone";
    EXPECT_EQ(skeleton["Hips"].Get(), bones[2]);
    // The type is spelled out so that the slot is converted to the bone reference; auto would keep
    // the slot.
    const engine::Ref<engine::Transform> spine = skeleton["Spine"];
    EXPECT_EQ(spine.Get(), bones[2]);

    // Leaves three keys against two values, so Neck is found at index 2 where no value exists.
    skeleton.keys.push_back("Neck");
    skeleton["Neck"] = bones[3];
    // The sizes are read from the lists directly, since an index read on lists of different
    // lengths would itself empty them.
    EXPECT_EQ(skeleton.values.size(), 2u) << "a key past the values gets none";
    EXPECT_EQ(skeleton.keys.size(), 3u) << "the write empties nothing";
}

} // namespace
} // namespace qv
