/*
 * Turns a wished-for name into a file in the films folder. SaveFile only works out the target and
 * returns an action; the copying happens when that action is called with a finished file. The
 * action copies to a hidden partial file, compares sizes and then renames, so the target name
 * changes hands in one step. It reports through the completion before it returns, and a success
 * also updates the path that FilePath gives.
 */
#include "render/FilmSaveHandler.h"

#include "host/files/FilePaths.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Log.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string Message(const std::string& text) { return engine::Json{{"message", text}}.dump(); }

// Free space below which a failed copy is put down to a full disk.
constexpr std::uintmax_t LOW_SPACE_BYTES = 32u * 1024u * 1024u;

} // namespace

std::string FilmSaveHandler::FilmsFolder() {
    // A setting that is present but empty counts as not set.
    if (const char* folder = std::getenv(FOLDER_SETTING); folder && *folder) return folder;
    return (fs::path(FilePaths::PersistentDataPath()) / FILMS_FOLDER).string();
}

std::optional<std::string> FilmSaveHandler::CleanFileName(const std::string& name) {
    std::string clean;
    // Separators are replaced before the leading dots are stripped, so "../a:b" becomes ".._a_b"
    // and then "_a_b", which cannot lead out of the folder.
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|') {
            clean += '_';
        } else {
            clean += c;
        }
    }
    const auto first = clean.find_first_not_of(". ");
    // Nothing but dots and spaces, or an empty name: the caller picks a substitute.
    if (first == std::string::npos) return std::nullopt;
    clean.erase(0, first);
    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
    if (clean.size() > MAX_NAME) {
        clean.resize(MAX_NAME);
        // Never end inside a UTF-8 sequence.
        while (!clean.empty() && (static_cast<unsigned char>(clean.back()) & 0xC0) == 0x80) clean.pop_back();
        // With its continuation bytes gone, the lead byte goes too: 120 bytes that end in a
        // two-byte letter become 118.
        if (!clean.empty() && static_cast<unsigned char>(clean.back()) >= 0xC0) clean.pop_back();
    }
    if (clean.empty()) return std::nullopt;
    return clean;
}

FilmSaveHandler::SaveAction FilmSaveHandler::SaveFile(const std::string&, const std::string& defaultName,
                                                      const std::string& extension, const std::string& fallback) {
    const std::string folder = FilmsFolder();
    std::string name = CleanFileName(defaultName).value_or(fallback);
    const std::string suffix = "." + extension;
    // The suffix is added once: with "mp4", "clip.mp4" stays and "clip" becomes "clip.mp4". It
    // comes after the length cut, so it cannot be cut off itself.
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) name += suffix;
    const fs::path target = fs::path(folder) / name;
    std::shared_ptr<std::string> last = path;
    // Everything is captured by value and the last path is shared, so the action can outlive this
    // handler.
    return [folder, target, last](const FileContainer& file, const Completion& onDone) {
        const auto done = [&onDone](Status status, const std::string& text) {
            if (onDone) onDone(status, text);
        };
        std::error_code ec;
        const std::string source = file.GetFilePath();
        if (source.empty() || !fs::is_regular_file(source, ec)) {
            done(Status::Failure, Message("There is no file to save."));
            return;
        }
        fs::create_directories(folder, ec);
        // The folder's presence decides, not the result of making it.
        if (!fs::is_directory(folder, ec)) {
            done(Status::Failure, Message("The films folder " + folder + " cannot be made."));
            return;
        }
        // The partial file lies in the target's own folder because a rename cannot cross file
        // systems; the fresh Guid keeps two saves at once apart.
        const fs::path partial = fs::path(folder) / ("." + engine::Guid::NewGuid().ToString('N') + ".partial");
        fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
        // A copy of a different length counts as an input/output error, and the rename below is
        // skipped.
        if (!ec && fs::file_size(partial, ec) != fs::file_size(source, ec)) ec = std::make_error_code(std::errc::io_error);
        if (!ec) fs::rename(partial, target, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            const fs::space_info space = fs::space(folder, ignored);
            // Each call resets the error code, so here it tells whether the space query worked;
            // without an answer only the copy's own error can mean a full disk.
            const bool full = ec == std::errc::no_space_on_device || (!ignored && space.available < LOW_SPACE_BYTES);
            const std::string text = full ? "There is not enough free disk space to save " + target.filename().string() + "."
                                          : "The file could not be saved to " + target.string() + ": " + ec.message();
            engine::Log::Error(text);
            done(Status::Failure, Message(text));
            return;
        }
        *last = target.string();
        done(Status::Success, engine::Json{{"path", target.string()}, {"name", target.filename().string()}}.dump());
    };
}

} // namespace qv
