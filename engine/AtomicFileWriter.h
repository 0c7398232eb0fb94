#pragma once
// Replaces a file whole or not at all: the bytes go to a temporary file with a unique name beside
// the target, every write, the flush to disk and the close are checked, and only then is the
// temporary renamed over the target. On any failure the temporary is removed and the old file
// stays as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace engine {

class AtomicFileWriter {
public:
    enum class Step { Open, Write, Sync, Close, Rename };
    // Test seam (a full disk cannot be had on demand): called before each step with the target;
    // a non-zero errno value makes that step fail with it. Empty to remove.
    using FaultHook = std::function<int(Step step, const std::filesystem::path& target)>;
    static void SetFaultHookForTesting(FaultHook hook);

    // suffix ends the temporary's name: "<name>.<random><suffix>".
    explicit AtomicFileWriter(std::filesystem::path target, std::string suffix = ".tmp");
    // Discards an uncommitted temporary.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary. False (with Error) when it cannot be made.
    bool Open();
    // All of the bytes or false; a failed writer stays failed.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target; false (temporary removed) on any failure.
    bool Commit();
    // Removes the temporary; the target is untouched.
    void Discard();

    const std::string& Error() const { return error_; }
    // The errno of the failure, 0 while none.
    int ErrorNumber() const { return errorNumber_; }
    // The disk (or the user's quota) is full.
    bool OutOfSpace() const;
    // What a user is told: NO_SPACE_MESSAGE when that is the cause, else Error().
    std::string UserMessage() const;
    static constexpr const char* NO_SPACE_MESSAGE = "Not enough disk space";
    std::uint64_t BytesWritten() const { return written_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

    // Open, Write, Commit in one call; the reason goes to error when given.
    static bool WriteFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          std::string* error = nullptr, std::string suffix = ".tmp");

private:
    bool Fail(const std::string& what, int errorNumber);

    std::filesystem::path target_;
    std::string suffix_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
    int errorNumber_ = 0;
    std::uint64_t written_ = 0;
    std::string error_;
};

} // namespace engine
