/*
 * Pins down two rules for stored languages: deleting the record leaves its file on disk, with a
 * log line only if the file exists, and a stored built-in language is replaced while a downloaded
 * one stays. Records are built directly, without a database.
 */
#include "content/LanguageContent.h"

#include "content/tests/ContentTestUtil.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv {
namespace {

TEST(LanguageRecordTest, LanguagesAreNeitherListedNorDeleted) {
    test::TempFolder folder;
    const auto path = folder.path / "fr.lang";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // handle is made for it.
    std::ofstream(path) << "dictionary";
    auto file = std::make_shared<NormalFileHandle>(path.string());
    LanguageContent stored("lang.fr", file, ContentLocation::DocumentsPath);
    EXPECT_EQ(stored.ID, "lang.fr");
    EXPECT_EQ(stored.GetContentType(), ResourceType::Language);
    EXPECT_TRUE(stored.Validate());
    EXPECT_TRUE(stored.GetJsonRepresentation().is_null());

    engine::LogCapture log;
    stored.DeleteBundle();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(log.Contains("We do not delete language files at the moment!"));

    // Without a file there is nothing to warn about.
    log.Clear();
    LanguageContent gone("lang.de", std::make_shared<NormalFileHandle>((folder.path / "missing").string()),
                         ContentLocation::DocumentsPath);
    gone.DeleteBundle();
    EXPECT_FALSE(log.Contains("We do not delete"));
}

TEST(LanguageRecordTest, ABuiltInLanguageGivesWayToAnIncomingOne) {
    LanguageContent builtin("lang.fr", nullptr, ContentLocation::BuiltinPath);
    LanguageContent downloaded("lang.fr", nullptr, ContentLocation::DocumentsPath);
    // The object called is the stored record and the argument the incoming one, so swapping them
    // changes the answer.
    EXPECT_EQ(builtin.CompareVersions(downloaded), VersionResult::DeleteExistingContent);
    EXPECT_EQ(downloaded.CompareVersions(builtin), VersionResult::KeepExistingContent);
    // Equal locations are no reason to replace: the stored download stays.
    EXPECT_EQ(downloaded.CompareVersions(downloaded), VersionResult::KeepExistingContent);
}

} // namespace
} // namespace qv
