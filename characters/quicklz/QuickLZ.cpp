/*
 * Packs bytes into QuickLZ blocks and unpacks them. Compress writes a header and lets CompressCore
 * fill the body, or stores the data as it is when that gives up. Decompress checks the header
 * against the bytes at hand and the caller's limit, then returns a stored body directly or runs a
 * Decoder over it. At level 1 a match names a hash slot instead of a distance, so CompressCore and
 * Decoder must fill their tables from the same positions with the same hash; a change to one side
 * needs its twin in the other.
 */
#include "characters/quicklz/QuickLZ.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace qv {
namespace {

// Every 31 items (a literal byte or a match) are preceded by a 32-bit control word: bit i tells
// whether item i is a match; bit 31 marks the word's end.
constexpr std::size_t CWORD_LEN = 4;
// As a word is shifted right item by item, this bit travels down; a word equal to 1 has no items
// left.
constexpr std::uint32_t CWORD_END = 1u << 31;
// The last bytes of a block are always literals: no match starts within them.
constexpr std::ptrdiff_t UNCONDITIONAL_MATCHLEN = 6;
constexpr std::ptrdiff_t UNCOMPRESSED_END = 4;
constexpr std::size_t HASH_VALUES = 4096;
// A match must start at least 3 bytes back: after literals the decoder has hashed only up to dst_
// - 3, the last position whose three bytes it knows.
constexpr std::size_t MIN_OFFSET = 2;
// Below this size the 8-bit header fields suffice: 215 literals need 7 control words, so the block
// is at most 3 + 28 + 215 = 246 bytes.
constexpr std::size_t SMALL_BLOCK = 216;

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t Read24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16;
}
void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Folds 24 bits into a 12-bit slot number. For "abc", read as 0x636261, it is (0x636 ^ 0x636261) &
// 0xFFF = 0x457. The mask works because HASH_VALUES is a power of two.
std::uint32_t HashOf(std::uint32_t threeBytes) { return ((threeBytes >> 12) ^ threeBytes) & (HASH_VALUES - 1); }

// Count of literals before the next match bit of a control word whose lowest bit is clear.
constexpr std::array<std::uint32_t, 16> kLiteralRun = {4, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};

// Decodes one compressed body in a single pass. src_ moves through the block and dst_ through an
// output allocated at its final size; Run moves that output out, so a Decoder serves for one call.
// Only level 1 uses the hash table.
class Decoder {
public:
    Decoder(std::span<const std::uint8_t> block, std::size_t header, int level, std::size_t size)
        : in_(block), src_(header), level_(level), out_(size) {
        // -1 marks a slot nothing was hashed into, as 0 is a valid position here.
        if (level_ == 1) table_.fill(-1);
    }

    std::vector<std::uint8_t> Run() {
        const std::size_t size = out_.size();
        // The same size - 11 that CompressCore computes. It is signed because it goes negative for
        // outputs under 11 bytes, which then consist of tail literals only.
        const std::ptrdiff_t lastMatchStart = static_cast<std::ptrdiff_t>(size) - UNCONDITIONAL_MATCHLEN - UNCOMPRESSED_END - 1;
        // 1 is a used-up word, so the first pass loads the real one.
        std::uint32_t cword = 1;
        for (;;) {
            if (cword == 1) {
                Need(CWORD_LEN, "a control word");
                cword = Read32(&in_[src_]);
                src_ += CWORD_LEN;
            }
            // Match bits are tested before the position, so a match starting exactly at
            // lastMatchStart is still decoded.
            if (cword & 1) {
                cword >>= 1;
                Match();
                continue;
            }
            if (static_cast<std::ptrdiff_t>(dst_) < lastMatchStart) {
                // Takes several literals at once: low bits 0100 give 2 literals before a match,
                // 0000 gives 4. The end marker is itself a set bit, so a run never shifts past it.
                const std::uint32_t n = kLiteralRun[cword & 0xF];
                Need(n, "literals");
                std::memcpy(&out_[dst_], &in_[src_], n);
                cword >>= n;
                dst_ += n;
                src_ += n;
                // dst_ - 3 is the last position whose three bytes are all decoded.
                if (level_ == 1) HashUpTo(static_cast<std::ptrdiff_t>(dst_) - 3);
                continue;
            }
            // The block's end: literals only, their control words skipped.
            while (dst_ < size) {
                // The word is skipped unread, because only literals can follow; CWORD_END alone
                // lasts for 31 more of them.
                if (cword == 1) {
                    src_ += CWORD_LEN;
                    cword = CWORD_END;
                }
                Need(1, "the last literals");
                out_[dst_++] = in_[src_++];
                cword >>= 1;
            }
            return std::move(out_);
        }
    }

private:
    void Need(std::size_t n, const char* what) const {
        // The first test keeps the subtraction from wrapping, since the tail loop moves src_ over
        // a control word without checking.
        if (src_ > in_.size() || in_.size() - src_ < n) {
            throw QuickLZ::Error(std::string("QuickLZ block ends inside ") + what);
        }
    }
    // Up to four bytes at the read position, zeros past the block's end.
    std::uint32_t Fetch() const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4 && src_ + i < in_.size(); ++i) v |= static_cast<std::uint32_t>(in_[src_ + i]) << (8 * i);
        return v;
    }

    void Match() {
        // May look past the match's own bytes or the block's end; Need is applied once the form,
        // and so the real length, is known.
        const std::uint32_t fetch = Fetch();
        std::size_t length = 0;
        std::size_t from = 0;
        if (level_ == 1) {
            Need(2, "a match");
            const std::uint32_t hash = (fetch >> 4) & 0xFFF;
            // The low 4 bits hold the length minus 2, the next 12 the hash. Bytes 0x11 0x00 mean
            // slot 1 and length 3. A zero nibble means that a third byte holds the length.
            if ((fetch & 0xF) != 0) {
                length = (fetch & 0xF) + 2;
                src_ += 2;
            } else {
                Need(3, "a match");
                length = (fetch >> 16) & 0xFF;
                src_ += 3;
            }
            if (table_[hash] < 0) throw QuickLZ::Error("QuickLZ match refers to nothing decoded");
            from = static_cast<std::size_t>(table_[hash]);
        } else {
            std::size_t offset = 0;
            std::size_t used = 0;
            // At level 3 the lowest bits choose among five forms of 1 to 4 bytes, with nearer and
            // shorter matches taking fewer. The byte 0x04 is offset 1, length 3. The last form is
            // the one whose 5-bit length field is zero.
            if ((fetch & 3) == 0) {
                offset = (fetch & 0xFF) >> 2, length = 3, used = 1;
            } else if ((fetch & 2) == 0) {
                offset = (fetch & 0xFFFF) >> 2, length = 3, used = 2;
            } else if ((fetch & 1) == 0) {
                offset = (fetch & 0xFFFF) >> 6, length = ((fetch >> 2) & 15) + 3, used = 2;
            } else if ((fetch & 127) != 3) {
                offset = (fetch >> 7) & 0x1FFFF, length = ((fetch >> 2) & 0x1F) + 2, used = 3;
            } else {
                offset = fetch >> 15, length = ((fetch >> 7) & 255) + 3, used = 4;
            }
            Need(used, "a match");
            src_ += used;
            if (offset == 0 || offset > dst_) throw QuickLZ::Error("QuickLZ match refers to nothing decoded");
            from = dst_ - offset;
        }
        // The length is compared with the space left, not added to dst_, so a large value cannot
        // wrap.
        if (from >= dst_ || length > out_.size() - dst_) throw QuickLZ::Error("QuickLZ match runs past the block's size");
        // Forward, byte by byte: a match may overlap what it writes.
        for (std::size_t i = 0; i < length; ++i) out_[dst_ + i] = out_[from + i];
        dst_ += length;
        if (level_ == 1) {
            HashUpTo(static_cast<std::ptrdiff_t>(dst_ - length));
            // Positions inside the match are passed over, because CompressCore records only the
            // positions where an item starts. Hashing them here would make later slots point
            // elsewhere.
            lastHashed_ = static_cast<std::ptrdiff_t>(dst_) - 1;
        }
    }

    // Level 1 finds matches by the hash of three bytes: every position the compressor hashed is
    // hashed here too, once its three bytes are known.
    void HashUpTo(std::ptrdiff_t last) {
        while (lastHashed_ < last) {
            ++lastHashed_;
            const auto at = static_cast<std::size_t>(lastHashed_);
            table_[HashOf(Read24(&out_[at]))] = lastHashed_;
        }
    }

    std::span<const std::uint8_t> in_;
    std::size_t src_;
    int level_;
    std::vector<std::uint8_t> out_;
    std::size_t dst_ = 0;
    std::array<std::ptrdiff_t, HASH_VALUES> table_{};
    std::ptrdiff_t lastHashed_ = -1;
};

// Level 1. Returns the bytes written into `out` (at least 9), or 0 when the data does not shrink
// enough and is better stored.
std::size_t CompressCore(const std::uint8_t* source, std::uint8_t* destination, std::size_t size) {
    // Positions are kept one past their index: 0 is the empty slot, so, as in the format's own
    // compressor, the very first position is never matched.
    std::array<std::uint32_t, HASH_VALUES> offsets{};
    // The three bytes last seen in each slot, so that a hash collision is told from a real repeat
    // without reading the source again.
    std::array<std::uint32_t, HASH_VALUES> cache{};
    const std::ptrdiff_t lastByte = static_cast<std::ptrdiff_t>(size) - 1;
    const std::ptrdiff_t lastMatchStart = lastByte - UNCONDITIONAL_MATCHLEN - UNCOMPRESSED_END;
    std::size_t src = 0;
    std::size_t cwordAt = 0;
    // Room for the first control word, which can be written only after its 31 items are known;
    // cwordAt remembers the place.
    std::size_t dst = CWORD_LEN;
    std::uint32_t cword = CWORD_END;
    std::uint32_t fetch = 0;
    unsigned literals = 0;
    auto same = [&](std::size_t at, std::size_t n) {
        while (n > 0 && source[at + n] == source[at]) --n;
        return n == 0;
    };
    if (static_cast<std::ptrdiff_t>(src) <= lastMatchStart) fetch = Read24(source + src);
    while (static_cast<std::ptrdiff_t>(src) <= lastMatchStart) {
        // The marker set at the start has moved down to bit 0 after 31 items. One more shift drops
        // it and puts item 0 at bit 0, and a fresh marker goes on top.
        if (cword & 1) {
            // Gives up once over half the input is read and less than about 1/32 is saved: at src
            // 3200 the output may take at most 3100 bytes.
            if (src > (size >> 1) && dst > src - (src >> 5)) return 0;
            Write32(destination + cwordAt, (cword >> 1) | CWORD_END);
            cwordAt = dst;
            dst += CWORD_LEN;
            cword = CWORD_END;
            fetch = Read24(source + src);
        }
        std::uint32_t hash = HashOf(fetch);
        const std::uint32_t cached = fetch ^ cache[hash];
        cache[hash] = fetch;
        const std::uint32_t slot = offsets[hash];
        offsets[hash] = static_cast<std::uint32_t>(src);
        const std::size_t o = slot;
        // An unused cache entry equals three zero bytes, so the slot is tested too. Distance 1 is
        // allowed only inside a run of one byte value: src - 3 to src + 3 must be equal and the
        // last three items literals. The decoder then finds an earlier position of the run in that
        // slot, and copying from there gives the same bytes.
        if (cached == 0 && slot != 0 &&
            (src - o > MIN_OFFSET || (src == o + 1 && literals >= 3 && src > 3 && same(src - 3, 6)))) {
            hash <<= 4;
            cword = (cword >> 1) | CWORD_END;
            // The fourth byte differs, so the length is exactly 3 and the nibble is 3 - 2 = 1.
            if (source[o + 3] != source[src + 3]) {
                destination[dst] = static_cast<std::uint8_t>((3 - 2) | hash);
                destination[dst + 1] = static_cast<std::uint8_t>(hash >> 8);
                src += 3;
                dst += 2;
            } else {
                const std::size_t start = src;
                src += 4;
                if (source[o + (src - start)] == source[src]) {
                    ++src;
                    if (source[o + (src - start)] == source[src]) {
                        // Ends the match so that at least 4 bytes remain as literals, and within
                        // the 255 a length byte can hold. With 100 bytes and start 50, q is 46, so
                        // the match stops before byte 96.
                        const std::size_t q = static_cast<std::size_t>(lastByte - UNCOMPRESSED_END) - start + 1;
                        const std::size_t remaining = std::min<std::size_t>(q, 255);
                        ++src;
                        while (source[o + (src - start)] == source[src] && src - start < remaining) ++src;
                    }
                }
                const std::size_t length = src - start;
                // 17 is the longest length the nibble can hold, as 15. From 18 on the nibble stays
                // 0 and the third byte carries the length itself.
                if (length < 18) {
                    const std::uint32_t code = static_cast<std::uint32_t>(length - 2) | hash;
                    destination[dst] = static_cast<std::uint8_t>(code);
                    destination[dst + 1] = static_cast<std::uint8_t>(code >> 8);
                    dst += 2;
                } else {
                    const std::uint32_t code = static_cast<std::uint32_t>(length << 16) | hash;
                    destination[dst] = static_cast<std::uint8_t>(code);
                    destination[dst + 1] = static_cast<std::uint8_t>(code >> 8);
                    destination[dst + 2] = static_cast<std::uint8_t>(code >> 16);
                    dst += 3;
                }
            }
            fetch = Read24(source + src);
            literals = 0;
        } else {
            ++literals;
            destination[dst++] = source[src++];
            cword >>= 1;
            fetch = Read24(source + src);
        }
    }
    // The last 10 bytes or fewer go out as literals; an input of up to 10 bytes is written
    // entirely here.
    while (static_cast<std::ptrdiff_t>(src) <= lastByte) {
        if (cword & 1) {
            Write32(destination + cwordAt, (cword >> 1) | CWORD_END);
            cwordAt = dst;
            dst += CWORD_LEN;
            cword = CWORD_END;
        }
        destination[dst++] = source[src++];
        cword >>= 1;
    }
    while ((cword & 1) != 1) cword >>= 1;
    // The loop above has slid a part-filled word down until its marker reached bit 0, so its first
    // item lands on bit 0 as in a full word.
    Write32(destination + cwordAt, (cword >> 1) | CWORD_END);
    // A one-byte input uses only 5 bytes here but reports 9, which makes a 12-byte block; the
    // padding is the zeros Compress filled the buffer with.
    return std::max<std::size_t>(dst, 9);
}

} // namespace

std::size_t QuickLZ::HeaderSize(std::span<const std::uint8_t> block) {
    if (block.empty()) throw Error("QuickLZ block is empty");
    const std::size_t header = (block[0] & 2) ? 9 : 3;
    if (block.size() < header) throw Error("QuickLZ block is shorter than its header");
    return header;
}

std::size_t QuickLZ::CompressedSize(std::span<const std::uint8_t> block) {
    return HeaderSize(block) == 9 ? Read32(&block[1]) : block[1];
}

std::size_t QuickLZ::DecompressedSize(std::span<const std::uint8_t> block) {
    return HeaderSize(block) == 9 ? Read32(&block[5]) : block[2];
}

int QuickLZ::Level(std::span<const std::uint8_t> block) {
    // Called only for its checks, so that block[0] exists.
    HeaderSize(block);
    return (block[0] >> 2) & 3;
}

std::vector<std::uint8_t> QuickLZ::Decompress(std::span<const std::uint8_t> block, std::size_t maxSize) {
    const std::size_t header = HeaderSize(block);
    const std::size_t whole = CompressedSize(block);
    const std::size_t size = DecompressedSize(block);
    // whole >= header also keeps the subtraction for stored blocks from wrapping.
    if (whole < header || whole > block.size()) throw Error("QuickLZ block states a size it does not have");
    // Checked before the Decoder allocates its output, so a header alone cannot demand a huge
    // buffer.
    if (size > maxSize) throw Error("QuickLZ block decompresses to " + std::to_string(size) + " bytes, above the limit");
    // Bounds the decoder by the stated size, so it cannot read on into bytes that follow the
    // block.
    const std::span<const std::uint8_t> own = block.first(whole);
    if ((block[0] & 1) == 0) {
        if (whole - header < size) throw Error("QuickLZ stored block is shorter than its size");
        return {own.begin() + static_cast<std::ptrdiff_t>(header), own.begin() + static_cast<std::ptrdiff_t>(header + size)};
    }
    const int level = Level(block);
    if (level != 1 && level != 3) throw Error("QuickLZ level " + std::to_string(level) + " is not supported");
    if (size == 0) return {};
    return Decoder(own, header, level, size).Run();
}

std::vector<std::uint8_t> QuickLZ::Compress(std::span<const std::uint8_t> data) {
    const std::size_t size = data.size();
    // Keeps the sizes within the header's 32-bit fields, stored form included.
    if (size > 0xFFFFFFFFu - 400) throw Error("QuickLZ blocks hold at most 4 GiB");
    const std::size_t header = size < SMALL_BLOCK ? 3 : 9;
    // Literals cost a control bit each: the worst case stays well within size + 400.
    std::vector<std::uint8_t> out(header + size + 400, 0);
    std::size_t body = size == 0 ? 0 : CompressCore(data.data(), out.data() + header, size);
    const bool compressed = body != 0;
    if (!compressed) {
        if (size) std::memcpy(out.data() + header, data.data(), size);
        body = size;
    }
    const std::size_t whole = header + body;
    out.resize(whole);
    std::uint8_t flags = compressed ? 1 : 0;
    if (header == 3) {
        out[1] = static_cast<std::uint8_t>(whole);
        out[2] = static_cast<std::uint8_t>(size);
    } else {
        flags |= 2;
        Write32(&out[1], static_cast<std::uint32_t>(whole));
        Write32(&out[5], static_cast<std::uint32_t>(size));
    }
    // Level 1 and bit 6 are set for stored blocks too: 0x45 is a small compressed block, 0x47 a
    // large one, and empty input gives 0x44, 3, 0.
    out[0] = static_cast<std::uint8_t>(flags | (1 << 2) | (1 << 6));
    return out;
}

} // namespace qv
