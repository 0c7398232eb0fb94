#pragma once
// 128-bit identifier. Bytes are kept in the order they are written in text.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Guid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Guid() = default;
    constexpr explicit Guid(const Bytes& bytes) : bytes_(bytes) {}

    // Random version-4 identifier.
    static Guid NewGuid();
    // The all-zero identifier.
    static constexpr Guid Empty() { return Guid(); }
    bool IsEmpty() const { return *this == Empty(); }

    // Accepts, case-insensitively and with surrounding white space ignored:
    //   N  00000000000000000000000000000000
    //   D  00000000-0000-0000-0000-000000000000
    //   B  {00000000-0000-0000-0000-000000000000}
    //   P  (00000000-0000-0000-0000-000000000000)
    //   X  {0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}}
    // On failure out is left unchanged.
    static bool TryParse(std::string_view text, Guid& out);

    // Format 'N', 'D', 'B', 'P' or 'X' (either case), lower-case hex; any other format throws std::invalid_argument.
    std::string ToString(char format = 'D') const;

    const Bytes& ToBytes() const { return bytes_; }

    constexpr auto operator<=>(const Guid&) const = default;
    constexpr bool operator==(const Guid&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace engine

template <>
struct std::hash<engine::Guid> {
    std::size_t operator()(const engine::Guid& g) const noexcept {
        // The bytes are already uniformly random for generated identifiers; fold them with FNV-1a for parsed ones.
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint8_t b : g.ToBytes()) {
            h ^= b;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};
