#pragma once
// The one place through which components report a caught failure. The host installs the crash
// reporter's callbacks at start-up; until then reports are only logged.
#include <cstddef>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace qv {

class CrashHelp {
public:
    // (class name, report text, the exception or nullptr)
    using LogCallbackFn = std::function<void(const std::string&, const std::string&, const std::exception*)>;
    using BreadcrumbCallbackFn = std::function<void(const std::string&)>;

    static void SetLogCallback(LogCallbackFn callback);
    static void SetBreadcrumbCallback(BreadcrumbCallbackFn callback);

    // With an exception the text gets " OS: <system> Stacktrace: <trace>" appended. Never throws
    // by itself; a throwing callback propagates to the caller.
    static void Report(std::string_view fromClass, std::string_view text, const std::exception* e = nullptr);
    static void Report(std::string_view fromClass, std::string_view text, const std::exception& e) {
        Report(fromClass, text, &e);
    }
    // For catch (...): a non-standard exception is reported as one without an object.
    static void Report(std::string_view fromClass, std::string_view text, std::exception_ptr e);
    static void Report(std::string_view fromClass, std::string_view text, std::nullptr_t) {
        Report(fromClass, text, static_cast<const std::exception*>(nullptr));
    }

    static void LeaveBreadcrumb(std::string_view message);

    // "Type::Method" of the caller. C++ has no run-time stack of names, so the caller's own source
    // location stands in for the stack: a wrapper that is itself named LogStack should forward its
    // caller's location; when the location given still names LogStack the result is empty.
    static std::string LogStack(std::source_location where = std::source_location::current());
    // The same from a compiler function signature such as "void qv::Scene::Load(int)".
    static std::string MethodName(std::string_view functionSignature);

    // The system's one-line name and version, e.g. "Linux 6.1.0-18-amd64".
    static std::string SystemDescription();
    // TracedException: its captured frames. Any other exception has no frames: its demangled type
    // name and message stand in, as "<type>: <what>".
    static std::string StackTraceOf(const std::exception& e);
};

} // namespace qv
