#pragma once
// The real creator item catalogue over the shipped item set, and helpers to look at the
// characters built from it.
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/tests/CreatorCatalogueFixture.h"
#include "characters/object/CharacterObject.h"
#include "tools/builtin_content/CreatorItemSet.h"

namespace qv::test {

class ShippedCharacterFixture : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        for (const tools::BuiltinFile& file : tools::CreatorItemSet::Files()) WriteBytes(packed / file.path, file.bytes);
        AddItems();
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    // Items of a test's own beside the shipped ones, written before the catalogue starts.
    virtual void AddItems() {}

    ExtendedJObject Template(const std::string& gender) const {
        const auto it = catalogue->baseTemplates.find(gender);
        EXPECT_NE(it, catalogue->baseTemplates.end()) << gender;
        return it == catalogue->baseTemplates.end() ? ExtendedJObject() : it->second;
    }

    std::unique_ptr<CharacterObject> Make(const std::string& gender, UpdateCharacterMode mode = UpdateCharacterMode::CreatorMode) {
        auto character = std::make_unique<CharacterObject>(*catalogue, "skeleton." + gender + ".avatar.default", mode);
        character->UpdateCharacterTemplate(Template(gender));
        return character;
    }

    // Pooled textures handed out and not yet back.
    static int TexturesInUse() {
        int n = 0;
        for (auto* pool : {&GraphicsMemoryPool::smallTexturePool(), &GraphicsMemoryPool::smallTexturePoolWithAlpha(),
                           &GraphicsMemoryPool::mediumTexturePoolWithAlpha(), &GraphicsMemoryPool::largeTexturePool()}) {
            for (const auto& item : pool->itemArray) n += item->InUse ? 1 : 0;
        }
        return n;
    }

    // The references of every item that holds any.
    std::map<std::string, int> ItemReferences() const {
        std::map<std::string, int> out;
        for (const auto& [id, record] : catalogue->AvailableContent) {
            if (record && record->ReferenceCount) out[id] = record->ReferenceCount;
        }
        return out;
    }
};

} // namespace qv::test
