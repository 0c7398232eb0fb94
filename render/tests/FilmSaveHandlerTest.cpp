// The films folder: names the page chooses become plain file names inside it, and a film of the
// same name is replaced only by a complete copy.
#include "render/FilmSaveHandler.h"

#include "host/files/FilePaths.h"

#include "engine/Guid.h"
#include "engine/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Saves small files through a FilmSaveHandler into a fresh folder under the temporary directory
// and checks names, contents and answers. The fixture points the persistent data path at that
// folder and clears the folder setting, and its Save helper turns the handler's callback into a
// returned pair that the test unpacks. Read fetches a saved film's bytes for comparison. The path
// and the environment variable belong to the whole process, so they are cleared again after a
// test.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FilmFolder : public ::testing::Test {
protected:
    // A folder setting inherited from the shell would send films elsewhere, so it is cleared here.
    // The Guid in the folder's name keeps runs apart.
    void SetUp() override {
        root = fs::temp_directory_path() / ("qv-films-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root / "persistent");
        FilePaths::SetPersistentDataPath((root / "persistent").string());
        unsetenv(FilmSaveHandler::FOLDER_SETTING);
    }
    void TearDown() override {
        unsetenv(FilmSaveHandler::FOLDER_SETTING);
        FilePaths::SetPersistentDataPath("");
        fs::remove_all(root);
    }
    // (status, answer) of saving source under name.
    std::pair<FilmSaveHandler::Status, engine::Json> Save(FilmSaveHandler& handler, const fs::path& source, const std::string& name) {
        FileContainer file;
        file.SetFilePath(source.string());
        // Unknown stays in the result if the handler never calls back, and the status checks then
        // fail. The callback writes to this local by reference, so it has to run before Save
        // returns.
        std::pair<FilmSaveHandler::Status, engine::Json> result{FilmSaveHandler::Status::Unknown, nullptr};
        handler.SaveFile("Save", name, "mp4")(file, [&](FilmSaveHandler::Status status, const std::string& text) {
            result = {status, engine::Json::parse(text)};
        });
        return result;
    }
    fs::path root;
};

TEST_F(FilmFolder, NamesBecomePlainFileNames) {
    struct Case {
        const char* name;
        std::optional<std::string> clean;
    };
    // Separators and other special characters turn into underscores, and dots and blanks at the
    // ends go: ../../etc/passwd can be traced as .._.._etc_passwd and then _.._etc_passwd. A name
    // with nothing left, such as two dots, has no clean form.
    const Case cases[] = {
        {"Morning visit", "Morning visit"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"/abs/path", "_abs_path"},
        {"..", std::nullopt},
        {" . ", std::nullopt},
        {"", std::nullopt},
        {".hidden", "hidden"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"line\nbreak", "line_break"},
        {"trailing dots...", "trailing dots"},
    };
    for (const Case& c : cases) EXPECT_EQ(FilmSaveHandler::CleanFileName(c.name), c.clean) << c.name;
    // Long names are cut, never inside a character.
    const std::string longName = std::string(119, 'a') + "\xc3\xa9" + "tail";
    // The accented letter takes bytes 120 and 121, so a cut after 120 bytes would keep half of it;
    // the result ends before it, at 119.
    const auto cut = FilmSaveHandler::CleanFileName(longName);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, std::string(119, 'a'));
}

TEST_F(FilmFolder, AFilmIsCopiedIntoTheFolderAndReplacesItsNamesakeWhole) {
    std::ofstream(root / "film.mp4", std::ios::binary) << "new film";
    FilmSaveHandler handler;
    const fs::path folder = root / "persistent" / "Films";
    EXPECT_EQ(FilmSaveHandler::FilmsFolder(), folder.string());

    auto [status, answer] = Save(handler, root / "film.mp4", "My film");
    ASSERT_EQ(status, FilmSaveHandler::Status::Success) << answer.dump();
    EXPECT_EQ(answer["path"], (folder / "My film.mp4").string());
    EXPECT_EQ(answer["name"], "My film.mp4");
    EXPECT_EQ(handler.FilePath(), (folder / "My film.mp4").string());
    EXPECT_EQ(Read(folder / "My film.mp4"), "new film");

    // A path for a name stays in the folder; the same name again replaces the film.
    std::ofstream(root / "film.mp4", std::ios::binary) << "newer film";
    // The slash becomes an underscore and the leading dots go, giving _My film.mp4; the ending it
    // already has is not added twice.
    std::tie(status, answer) = Save(handler, root / "film.mp4", "../My film.mp4");
    ASSERT_EQ(status, FilmSaveHandler::Status::Success);
    EXPECT_EQ(answer["path"], (folder / "_My film.mp4").string());
    std::tie(status, answer) = Save(handler, root / "film.mp4", "My film");
    EXPECT_EQ(Read(folder / "My film.mp4"), "newer film");

    // Nothing to copy: a failure with its reason, and the film of that name stays.
    std::tie(status, answer) = Save(handler, root / "missing.mp4", "My film");
    EXPECT_EQ(status, FilmSaveHandler::Status::Failure);
    EXPECT_FALSE(answer.value("message", "").empty());
    EXPECT_EQ(Read(folder / "My film.mp4"), "newer film");
    std::size_t left = 0;
    // A true comparison adds 1, so left counts the partial copies.
    for (const auto& entry : fs::directory_iterator(folder)) left += entry.path().extension() == ".partial";
    EXPECT_EQ(left, 0u) << "no partial copy stays behind";

    // The folder the settings name.
    setenv(FilmSaveHandler::FOLDER_SETTING, (root / "elsewhere").c_str(), 1);
    FilmSaveHandler configured;
    // The elsewhere folder does not exist yet, so saving has to create it.
    std::tie(status, answer) = Save(configured, root / "film.mp4", "");
    ASSERT_EQ(status, FilmSaveHandler::Status::Success);
    EXPECT_EQ(answer["path"], (root / "elsewhere" / "quorvane.mp4").string()) << "an empty name saves as the fallback";
}

} // namespace
} // namespace qv
