#pragma once
// The result of a capture or a recording: the file, whether it was finished, and what a film
// carries beside it (a thumbnail as Base64 PNG text, a subtitle file). Save and share dialogs ask
// it for the file's type.
#include <optional>
#include <string>

namespace qv {

class FileContainer {
public:
    void SetRecordingComplete(bool complete) { recordingComplete = complete; }
    bool IsRecordingComplete() const { return recordingComplete; }
    void SetThumbnail(std::string base64Png) { encodedThumbnail = std::move(base64Png); }
    const std::string& GetThumbnail() const { return encodedThumbnail; }
    void SetName(std::string fileName) { name = std::move(fileName); }
    const std::string& GetName() const { return name; }
    void SetFilePath(std::string path) { filePath = std::move(path); }
    const std::string& GetFilePath() const { return filePath; }
    void SetSubtitleFile(std::optional<std::string> path) { subtitleFile = std::move(path); }
    const std::optional<std::string>& GetSubtitleFile() const { return subtitleFile; }

    // The file's extension with its dot while the file exists; "none" otherwise.
    std::string GetAssetType() const;
    // By the extension, compared exactly; "application/octet-stream" for anything unknown.
    std::string GetMimeType() const;
    // Removes the file when it exists. Never throws: a failure is logged.
    void Delete();

private:
    bool recordingComplete = false;
    std::string encodedThumbnail;
    std::string name;
    std::string filePath;
    std::optional<std::string> subtitleFile;
};

} // namespace qv
