#pragma once
// Inputs of an AudioDecoder: each forwards to the native decoder handle it is given.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace qv {

class AudioDataProviderBase {
public:
    virtual ~AudioDataProviderBase() = default;
    // instance: the native decoder handle.
    virtual bool Initialize(void* instance) = 0;
    // True at the end of the stream.
    virtual bool Generate(void* instance, int bufferSize) = 0;
    virtual bool SetPosition(void* instance, int position) = 0;
    virtual void Destroy(void* instance) = 0;
};

// Decodes an Ogg file by path; the native side reads and seeks it itself.
class FileStreamProvider : public AudioDataProviderBase {
public:
    explicit FileStreamProvider(std::string filePath);

    bool Initialize(void* instance) override;
    bool Generate(void* instance, int bufferSize) override;
    bool SetPosition(void* instance, int position) override;
    void Destroy(void* instance) override;

    const std::string& FilePath() const { return filePath_; }

private:
    std::string filePath_;
};

// Pushes `length` bytes of Ogg data from a stream positioned at them, bufferSize bytes per
// step. Cannot seek.
class MemoryStreamProvider : public AudioDataProviderBase {
public:
    static constexpr int INITIAL_READ_SIZE = 8192;

    // stream may be null (then nothing opens).
    MemoryStreamProvider(std::unique_ptr<std::istream> stream, int length);

    bool Initialize(void* instance) override;
    bool Generate(void* instance, int bufferSize) override;
    bool SetPosition(void* instance, int position) override;
    void Destroy(void* instance) override;

    int BytesLeftToRead() const { return bytesLeftToRead_; }

private:
    // Up to count bytes, never more than are left of the Ogg data.
    std::string Read(int count);

    std::unique_ptr<std::istream> stream_;
    int bytesLeftToRead_ = 0;
};

} // namespace qv
