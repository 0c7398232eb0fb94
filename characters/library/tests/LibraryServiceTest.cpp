// The character library service before any listing: no registry, nothing registered, and a
// downloaded item with no open character changes nothing.
#include "characters/library/CharacterObjectManager.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LibraryService, BeforeTheFirstListingNothingIsRegistered) {
    engine::Scene scene;
    auto* library = scene.CreateObject("CharacterLibrary")->AddComponent<CharacterObjectManager>();
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
    EXPECT_FALSE(library->IsUpdatingCharacter());
    EXPECT_EQ(library->GetCharacterReference("abc"), nullptr);
    EXPECT_EQ(library->GetAllCharacterTemplates(), engine::Json::array());
    library->ItemDownloaded("model.female.hair.cut");
    engine::Json answer;
    library->SetCharacterAnimation("wave", [&](const engine::Json& a) { answer = a; });
    EXPECT_EQ(answer, (engine::Json{{"status", "failure"}}));
}

} // namespace
} // namespace qv
