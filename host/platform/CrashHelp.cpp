/*
 * Turns failures and breadcrumbs into text, hands the text to an installed callback and then
 * writes it to the engine log. The Report overloads all end in the one taking a pointer; the
 * exception_ptr form rethrows to get there. The callback slots are read without a lock, so they
 * have to be filled before other threads report. Separately, MethodName cuts a compiler's function
 * signature down to "Type::Method", which LogStack uses to name its caller.
 */
#include "host/platform/CrashHelp.h"

#include "engine/Log.h"
#include "host/platform/TracedException.h"

#include <cxxabi.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qv {

namespace {

// Written once at start-up before other threads exist, read afterwards.
CrashHelp::LogCallbackFn& LogCallbackSlot() {
    // Built on first use, so a report made during static initialization finds an empty callback
    // rather than an unconstructed one.
    static CrashHelp::LogCallbackFn callback;
    return callback;
}

CrashHelp::BreadcrumbCallbackFn& BreadcrumbCallbackSlot() {
    static CrashHelp::BreadcrumbCallbackFn callback;
    return callback;
}

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, so it is released with free; when it fails, the raw
    // name is used.
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// Position of the last "::" outside <...> and (...), or npos.
size_t LastScopeSeparator(std::string_view s) {
    // Scans from the right, so closing brackets raise the depth. In "A<b::c>::d" the inner "::"
    // lies at depth 1 and is passed over; the result is 7.
    int depth = 0;
    for (size_t i = s.size(); i-- > 1;) {
        char c = s[i];
        if (c == '>' || c == ')') ++depth;
        else if (c == '<' || c == '(') --depth;
        else if (depth == 0 && c == ':' && s[i - 1] == ':') return i - 1;
    }
    return std::string_view::npos;
}

} // namespace

void CrashHelp::SetLogCallback(LogCallbackFn callback) { LogCallbackSlot() = std::move(callback); }

void CrashHelp::SetBreadcrumbCallback(BreadcrumbCallbackFn callback) { BreadcrumbCallbackSlot() = std::move(callback); }

void CrashHelp::Report(std::string_view fromClass, std::string_view text, const std::exception* e) {
    std::string cls(fromClass);
    std::string report(text);
    if (e) report += " OS: " + SystemDescription() + " Stacktrace: " + StackTraceOf(*e);
    // An empty std::function tests false here, whereas calling it would throw. The callback runs
    // before the log line, so if it throws, that line is not written.
    if (auto& callback = LogCallbackSlot()) callback(cls, report, e);
    engine::Log::Error("[" + cls + "] " + report);
}

void CrashHelp::Report(std::string_view fromClass, std::string_view text, std::exception_ptr e) {
    if (!e) {
        Report(fromClass, text, static_cast<const std::exception*>(nullptr));
        return;
    }
    try {
        // Rethrowing is the standard way to look inside an exception_ptr; e keeps the object alive
        // while Report uses its address.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Report(fromClass, text, &ex);
    } catch (...) {
        Report(fromClass, text, static_cast<const std::exception*>(nullptr));
    }
}

void CrashHelp::LeaveBreadcrumb(std::string_view message) {
    std::string m(message);
    if (auto& callback = BreadcrumbCallbackSlot()) callback(m);
    engine::Log::Info("(Breadcrumb)[" + m + "]");
}

std::string CrashHelp::LogStack(std::source_location where) {
    std::string name = MethodName(where.function_name());
    size_t sep = name.rfind("::");
    std::string method = sep == std::string::npos ? name : name.substr(sep + 2);
    if (method == "LogStack") return "";
    return name;
}

// "void qv::Scene::Load(int) const" shrinks to "void qv::Scene::Load", then "qv::Scene::Load", and
// gives "Scene::Load". With no scope the type stays empty, so "int main()" gives "::main".
std::string CrashHelp::MethodName(std::string_view sig) {
    // GCC appends template arguments as " [with T = int]"; they go first because the later steps
    // look at the end of the text.
    if (size_t with = sig.find(" [with "); with != std::string_view::npos) sig = sig.substr(0, with);
    // A lambda reports the method it was written in.
    while (sig.size() > 2 && sig.back() == '>') {
        size_t lambda = sig.rfind("::<lambda");
        if (lambda == std::string_view::npos) break;
        sig = sig.substr(0, lambda);
    }
    // Drop trailing qualifiers, then the parameter list.
    for (bool changed = true; changed;) {
        // Qualifiers can be stacked, so passes repeat until one removes nothing: "F() const &"
        // loses " &" in the first pass and " const" in the second.
        changed = false;
        for (std::string_view q : {" const", " volatile", " &&", " &", " noexcept"}) {
            if (sig.size() > q.size() && sig.substr(sig.size() - q.size()) == q) {
                sig.remove_suffix(q.size());
                changed = true;
            }
        }
    }
    if (!sig.empty() && sig.back() == ')') {
        // Counting from the end finds the bracket that opens the whole list: "F(void (*)(int))" is
        // cut to "F", not at the inner "(int)".
        int depth = 0;
        for (size_t i = sig.size(); i-- > 0;) {
            if (sig[i] == ')') ++depth;
            else if (sig[i] == '(' && --depth == 0) {
                sig = sig.substr(0, i);
                break;
            }
        }
    }
    // Drop the return type: everything up to the last space outside template arguments.
    int depth = 0;
    // In "void A<int, long>::F" the blank after the comma is at depth 1 and does not count, so the
    // cut falls after "void".
    for (size_t i = sig.size(); i-- > 0;) {
        char c = sig[i];
        if (c == '>' || c == ')') ++depth;
        else if (c == '<' || c == '(') --depth;
        else if (c == ' ' && depth == 0) {
            sig = sig.substr(i + 1);
            break;
        }
    }
    std::string_view type, method = sig;
    if (size_t sep = LastScopeSeparator(sig); sep != std::string_view::npos) {
        std::string_view scope = sig.substr(0, sep);
        method = sig.substr(sep + 2);
        // A second search inside the scope drops outer namespaces, leaving "Scene" from
        // "qv::Scene".
        size_t outer = LastScopeSeparator(scope);
        type = outer == std::string_view::npos ? scope : scope.substr(outer + 2);
    }
    return std::string(type) + "::" + std::string(method);
}

std::string CrashHelp::SystemDescription() {
    struct utsname u {};
    if (::uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

std::string CrashHelp::StackTraceOf(const std::exception& e) {
    if (auto traced = dynamic_cast<const TracedException*>(&e)) return traced->StackTrace();
    // typeid on a reference to a polymorphic type gives the thrown type, so a runtime_error passed
    // as std::exception is still named as such.
    return Demangle(typeid(e).name()) + ": " + e.what();
}

} // namespace qv
