/*
 * Stores raw return addresses when the exception is constructed and turns them into text only when
 * StackTrace is called. Throwing therefore costs no symbol lookup.
 */
#include "host/platform/TracedException.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qv {

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence free as the deleter. A name that is not
    // mangled, such as a C function's, gives a nonzero status and is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

} // namespace

TracedException::TracedException(const std::string& message) : std::runtime_error(message) {
    // On a deeper stack the outermost frames are lost; at most 63 addresses remain after this
    // constructor's own.
    void* buffer[64];
    int n = ::backtrace(buffer, 64);
    // Frame 0 is this constructor.
    for (int i = 1; i < n; ++i) frames_.push_back(buffer[i]);
}

std::string TracedException::StackTrace() const {
    std::string out;
    for (void* frame : frames_) {
        Dl_info info{};
        std::string name;
        if (::dladdr(frame, &info) && info.dli_sname) {
            name = Demangle(info.dli_sname);
        } else if (info.dli_fname && info.dli_fbase) {
            // Symbols of the executable itself are only named when it exports them; module and
            // offset still let addr2line find the function.
            std::string module = info.dli_fname;
            // Without a slash, npos + 1 wraps to 0 and the whole name stays. A frame at 0x5010 in
            // "/opt/app/host" based at 0x4000 prints as "host+0x1010".
            module = module.substr(module.find_last_of('/') + 1);
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%zx",
                          static_cast<size_t>(static_cast<char*>(frame) - static_cast<char*>(info.dli_fbase)));
            name = module + offset;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%p", frame);
            name = text;
        }
        out += "  at " + name + "\n";
    }
    return out;
}

} // namespace qv
