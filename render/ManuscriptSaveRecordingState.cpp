/*
 * Makes one complete save attempt out of one state entry. The payload's id fetches the stashed
 * film, the save handler turns the title into a save action, and that action's callback settles
 * the promise. Both early exits reject with an empty object, and every path feeds SaveCompleted
 * last, so the state is left whether or not a film was written.
 */
#include "render/ManuscriptSaveRecordingState.h"

#include "render/RenderCaptureStorage.h"

#include "host/startup/CaptureRenderingService.h"

#include "engine/Log.h"
#include "engine/JsonParse.h"

#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

ManuscriptSaveRecordingState::ManuscriptSaveRecordingState(IManuscriptStateHost* host_, ManuscriptManager* manager_,
                                                           ChangeManuscriptStateFn changeState_)
    : ManuscriptBaseState(ManuscriptState::SaveRecordingState, host_, manager_, std::move(changeState_)) {}

void ManuscriptSaveRecordingState::EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json&) {
    // Gives an empty string for a payload that is no object, a missing key or a value that is no
    // string: {"id": 7} counts as having no id and is rejected below.
    const auto text = [&jsonData](const char* key) {
        auto it = jsonData.is_object() ? jsonData.find(key) : jsonData.end();
        return jsonData.is_object() && it != jsonData.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string id = text("id");
    RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage();
    std::shared_ptr<FileContainer> film = storage && !id.empty() ? storage->RetrieveStash(id) : nullptr;
    if (!film) {
        Reject(promise, engine::Json::object());
        Feed(ManuscriptAction::SaveCompleted);
        return;
    }
    const std::string title = text("title");
    FilmSaveHandler::SaveAction save = saveHandler.SaveFile(DIALOG_TITLE, title.empty() ? DEFAULT_NAME : title, "mp4", DEFAULT_NAME);
    if (!save) {
        Reject(promise, engine::Json::object());
        Feed(ManuscriptAction::SaveCompleted);
        return;
    }
    FilmSaveHandler* handler = &saveHandler;
    // The promise is captured by reference, so the action has to answer before EnterState returns;
    // the film is captured by shared pointer and outlives its stash entry.
    save(*film, [&promise, film, handler](FilmSaveHandler::Status status, const std::string& answer) {
        engine::Json parsed = engine::ParseJson(answer, false);
        // The page gets an object in either outcome, even when the answer does not parse to one.
        if (!parsed.is_object()) parsed = engine::Json::object();
        if (status != FilmSaveHandler::Status::Success) {
            engine::Log::Error("Failed to save video");
            Reject(promise, parsed);
            return;
        }
        if (const auto& subtitles = film->GetSubtitleFile(); subtitles && !subtitles->empty()) {
            std::error_code ec;
            if (fs::is_regular_file(*subtitles, ec)) {
                const fs::path saved(handler->FilePath());
                // The copy keeps the kind of its content: ".srt", or ".vtt" for WebVTT.
                const std::string extension = fs::path(*subtitles).extension() == ".vtt" ? ".vtt" : ".srt";
                // Named after the film as saved: "films/Act.mp4" with a ".vtt" source gives
                // "films/Act.vtt". A failed copy is only logged, and the promise still resolves.
                const fs::path srt = saved.parent_path() / (saved.stem().string() + extension);
                fs::copy_file(*subtitles, srt, fs::copy_options::overwrite_existing, ec);
                if (ec) engine::Log::Error("The subtitles could not be saved beside the film: " + ec.message());
                fs::remove(*subtitles, ec);
            }
        }
        engine::Log::Info("Successfully saved video");
        Resolve(promise, parsed);
    });
    // Saved or not, the page cannot come back to this film: its stash and file go.
    storage->DeleteStash(id);
    Feed(ManuscriptAction::SaveCompleted);
}

} // namespace qv
