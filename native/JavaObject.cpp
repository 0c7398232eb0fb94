/*
 * Supplies the default field lookup, the name normaliser, and a proxy whose Call and Invoke both
 * end in one handler, the signature being dropped on the way.
 */
#include "native/JavaObject.h"

#include <algorithm>
#include <utility>

namespace native {

JavaValue JavaObject::GetField(const std::string& name, const std::string&) const {
    throw JavaException("java.lang.NoSuchFieldError: " + name + " in " + ClassName());
}

std::string JavaSlashName(std::string_view name) {
    std::string slash(name);
    std::replace(slash.begin(), slash.end(), '.', '/');
    return slash;
}

JavaProxy::JavaProxy(std::string interfaceName, Handler handler)
    : interfaceName_(std::move(interfaceName)), handler_(std::move(handler)) {}

// Both sides are normalised, so dotted and slash forms compare equal.
bool JavaProxy::Implements(std::string_view interfaceName) const {
    return JavaSlashName(interfaceName) == JavaSlashName(interfaceName_);
}

std::string JavaProxy::ClassName() const { return JavaSlashName(interfaceName_); }

// Names are left to the handler, so no lookup is refused here.
bool JavaProxy::HasMethod(std::string_view, std::string_view) const { return true; }

JavaValue JavaProxy::Call(const std::string& name, const std::string&, const std::vector<JavaValue>& args) {
    return Invoke(name, args);
}

JavaValue JavaProxy::Invoke(const std::string& method, const std::vector<JavaValue>& args) {
    // Calling an empty std::function would throw std::bad_function_call; null is returned instead.
    if (!handler_) return {};
    return handler_(method, args);
}

} // namespace native
