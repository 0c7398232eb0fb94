#pragma once
// The enumerations shared by content records, live instances and the content databases.
#include <cstdint>

namespace qv {

// Where a content file lives.
enum class ContentLocation : std::int32_t {
    BuiltinPath = 0,   // shipped inside the application package
    DocumentsPath = 1, // installed into the application's storage
};

// The kind of a record or of a live instance.
enum class ResourceType : std::int32_t {
    Scene = 0,
    Actor = 1,
    Sound = 2,
    Music = 3,
    Animator = 4,
    Voice = 5,
    Expression = 6,
    Database = 7,
    Location = 8,
    Invalid = 9,
    Language = 10,
    Incomplete = 11,
    Action = 12,
    Video = 13,
    Plot = 14,
};

// What the stored record answers when a record with the same id arrives.
enum class VersionResult : std::int32_t {
    KeepExistingContent = 0,
    DeleteExistingContent = 1,
    ContentIsEqual = 2,
};

// Install and download state of a content id.
enum class ContentState : std::int32_t {
    Pending = 0,
    Downloading = 1,
    Downloaded = 2,
    FinishedWithErrors = 3,
    Installed = 4,
    Cancelled = 5,
    NotInstalled = 6,
    OutDated = 7,
    Backgrounded = 8,
};

// The two parts of a music piece.
enum class MusicClipType : std::int32_t {
    Intro = 0,
    Loop = 1,
};

} // namespace qv
