#pragma once
// Saving to the phone's gallery and its share sheet, through the Java class MediaShareIntents.
// Each call passes the Java layer a request id after the activity; the outcome comes back later
// as resolved JSON of the native callbacks, naming that id as "requestId", and completes that
// call only. Every call completes exactly once: an answer that cannot be read ends the oldest
// wait with a failure, and a call that cannot reach the Java layer, or that is still pending when
// the program stops, fails. Main thread only.
#include "render/IFileHandler.h"

#include <cstddef>
#include <string>

namespace qv {

class AndroidNativeSharing {
public:
    static constexpr const char* MEDIA_CLASS = "com.quorvane.quorvaneactivities.MediaShareIntents";
    // The member of the resolved JSON that names the call it answers.
    static constexpr const char* REQUEST_ID = "requestId";
    using Completion = IFileHandler::Completion;

    static void ShareText(const std::string& text, const std::string& subject, Completion callback = {});
    static void SaveImage(const std::string& imagePath, const std::string& mimeType, Completion callback = {});
    static void SaveVideo(const std::string& videoPath, const std::string& mimeType, const std::string& title,
                          Completion callback = {});
    static void ShareImage(const std::string& imagePath, const std::string& mimeType, Completion callback = {});
    static void ShareVideo(const std::string& videoPath, const std::string& mimeType, Completion callback = {});

    // Calls waiting for their answer.
    static std::size_t Pending();
    // Fails every waiting call (the program stops; tests).
    static void FailPending(const std::string& message);
};

} // namespace qv
