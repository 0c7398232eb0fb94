#pragma once
// A seekable read-only stream over shared bytes; it keeps the bytes alive.
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

namespace qv {

class BytesStream : public std::istream {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit BytesStream(std::shared_ptr<const Bytes> bytes) : std::istream(nullptr), buffer_(std::move(bytes)) {
        rdbuf(&buffer_);
    }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {
            // The get area is only ever read from.
            char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes_->data()));
            setg(begin, begin, begin + bytes_->size());
        }

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
            const off_type base = dir == std::ios_base::beg   ? 0
                                  : dir == std::ios_base::cur ? gptr() - eback()
                                                              : egptr() - eback();
            return seekpos(pos_type(base + off), which);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
            const off_type at = off_type(pos);
            if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
            setg(eback(), eback() + at, egptr());
            return pos;
        }

    private:
        std::shared_ptr<const Bytes> bytes_;
    };
    Buffer buffer_;
};

} // namespace qv
