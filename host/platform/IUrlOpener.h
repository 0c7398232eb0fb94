#pragma once
// Opening a web address in the desktop's browser (or the app that handles it).
#include <string>

namespace qv {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Only called with addresses that IsOpenableAddress accepts. False when it could not be handed on.
    virtual bool OpenUrl(const std::string& address) = 0;

    // A well-formed http or https address: scheme, "//", a host (name, IPv4 or bracketed IPv6)
    // with an optional port, then an optional path, query and fragment; printable ASCII only.
    // Addresses with user info ("user@host") are refused: they disguise the real host.
    static bool IsOpenableAddress(const std::string& address);
};

} // namespace qv
