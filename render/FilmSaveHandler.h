#pragma once
// Saves finished films and animated images where this system keeps them: the films folder (the
// setting QV_FILMS_FOLDER, else "Films" in the persistent data folder), under a file name the page
// chooses. There is no dialog: the default name stands for the name the user typed. A film of
// the same name is replaced only by a complete copy, so a failed save leaves it as it was.
#include "render/FileContainer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class FilmSaveHandler {
public:
    enum class Status { Success, Failure, Unknown };
    // The completion's text is always a JSON object: {"path", "name"} or {"message"}.
    using Completion = std::function<void(Status status, const std::string& jsonText)>;
    using SaveAction = std::function<void(const FileContainer& file, const Completion& onDone)>;

    static constexpr const char* FOLDER_SETTING = "QV_FILMS_FOLDER";
    static constexpr const char* FILMS_FOLDER = "Films";
    static constexpr std::size_t MAX_NAME = 120;

    static std::string FilmsFolder();
    // The name as a plain file name: no folders, no leading dots, no control characters, at most
    // MAX_NAME bytes; none when nothing usable is left.
    static std::optional<std::string> CleanFileName(const std::string& name);

    // The action that copies a file to the films folder as defaultName + "." + extension; title
    // is the dialog's on systems that show one. A name that cleans to nothing saves as fallback.
    SaveAction SaveFile(const std::string& title, const std::string& defaultName, const std::string& extension,
                        const std::string& fallback = "quorvane");
    // The path of the last successful save; empty before one.
    const std::string& FilePath() const { return *path; }

private:
    std::shared_ptr<std::string> path = std::make_shared<std::string>();
};

} // namespace qv
