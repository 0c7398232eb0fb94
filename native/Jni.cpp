/*
 * Keeps a process-wide registry of Java classes and routes calls to them with checks on both
 * sides. A caller finds a class, turns a name and signature into a method id through Lookup, and
 * passes the id on; the overloads taking names do this in one step. Arguments are checked against
 * the parsed signature before the target runs, and method results after it. One mutex guards the
 * registry and is not held during Call, CallStatic or NewObject, so a called method may use the
 * registry itself.
 */
#include "native/Jni.h"

#include "engine/Log.h"

#include <map>
#include <mutex>
#include <utility>

namespace native {
namespace {

std::mutex gMutex;
// Keys are in slash form; inserts, lookups and removals by name go through JavaSlashName, so
// dotted names reach the same entry.
std::map<std::string, JavaClassRef, std::less<>> gClasses;
thread_local bool tAttached = false;

// Failure gives an empty id, not an exception: a malformed signature is also logged, a missing
// class or method is not.
JavaMethodId Lookup(const JavaClassRef& cls, std::string_view name, std::string_view signature, bool isStatic) {
    if (!cls) return {};
    JavaMethodId id;
    try {
        id.parsed = JavaSignature::Parse(signature);
    } catch (const JavaException& e) {
        engine::Log::Error(std::string("Jni: ") + e.what());
        return {};
    }
    const bool found = isStatic ? cls->HasStaticMethod(name, signature) : cls->HasMethod(name, signature);
    if (!found) return {};
    id.owner = cls;
    id.name = std::string(name);
    id.signature = std::string(signature);
    id.isStatic = isStatic;
    return id;
}

// Runs before the target, which may then rely on the count and kinds of its arguments. For "(IF)V"
// an int in second place is reported as argument 1, since numbering starts at 0.
void CheckArguments(const JavaMethodId& method, const std::vector<JavaValue>& args) {
    const auto& wanted = method.parsed.arguments;
    if (args.size() != wanted.size()) {
        throw JavaException("Wrong argument count for " + method.name + method.signature + ": " +
                            std::to_string(args.size()));
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].Fits(wanted[i])) {
            throw JavaException("Argument " + std::to_string(i) + " of " + method.name + method.signature + " is " +
                                args[i].ToString() + ", not " + wanted[i].Descriptor());
        }
    }
}

// The call has already happened when this throws, so its side effects stay.
JavaValue CheckResult(const JavaMethodId& method, JavaValue result) {
    if (!result.Fits(method.parsed.result)) {
        throw JavaException("Result of " + method.name + method.signature + " is " + result.ToString());
    }
    return result;
}

} // namespace

JavaClassRef Jni::FindClass(std::string_view name) {
    std::lock_guard lock(gMutex);
    auto it = gClasses.find(JavaSlashName(name));
    // The shared pointer is copied under the lock, so the class stays alive for the caller even if
    // it is unregistered next.
    return it == gClasses.end() ? nullptr : it->second;
}

JavaMethodId Jni::GetStaticMethodID(const JavaClassRef& cls, std::string_view name, std::string_view signature) {
    return Lookup(cls, name, signature, true);
}

JavaMethodId Jni::GetMethodID(const JavaClassRef& cls, std::string_view name, std::string_view signature) {
    return Lookup(cls, name, signature, false);
}

JavaValue Jni::CallStatic(const JavaMethodId& method, const std::vector<JavaValue>& args) {
    if (!method || !method.isStatic) throw JavaException("CallStatic with a null or instance method id");
    CheckArguments(method, args);
    return CheckResult(method, method.owner->CallStatic(method.name, method.signature, args));
}

JavaValue Jni::Call(const JavaObjectRef& object, const JavaMethodId& method, const std::vector<JavaValue>& args) {
    if (!method || method.isStatic) throw JavaException("Call with a null or static method id");
    if (!object) throw JavaException("java.lang.NullPointerException: " + method.name + " on null");
    CheckArguments(method, args);
    return CheckResult(method, object->Call(method.name, method.signature, args));
}

JavaObjectRef Jni::NewObject(const JavaMethodId& constructor, const std::vector<JavaValue>& args) {
    if (!constructor || constructor.isStatic || constructor.name != "<init>") {
        throw JavaException("NewObject needs a constructor id");
    }
    CheckArguments(constructor, args);
    // No CheckResult here: a JNI constructor signature ends in V, which would accept only null, so
    // the object is tested on its own.
    auto object = constructor.owner->NewObject(constructor.signature, args);
    if (!object) throw JavaException("Constructor of " + constructor.owner->Name() + " gave no object");
    return object;
}

JavaValue Jni::CallStatic(const JavaClassRef& cls, std::string_view name, std::string_view signature,
                          const std::vector<JavaValue>& args) {
    if (!cls) throw JavaException("CallStatic on a null class");
    auto method = GetStaticMethodID(cls, name, signature);
    // Lookup has swallowed the reason, so a malformed signature also ends up as NoSuchMethodError
    // here.
    if (!method) {
        throw JavaException("java.lang.NoSuchMethodError: " + std::string(name) + std::string(signature) + " in " +
                            cls->Name());
    }
    return CallStatic(method, args);
}

JavaValue Jni::Call(const JavaObjectRef& object, std::string_view name, std::string_view signature,
                    const std::vector<JavaValue>& args) {
    if (!object) throw JavaException("java.lang.NullPointerException: " + std::string(name) + " on null");
    if (!object->HasMethod(name, signature)) {
        throw JavaException("java.lang.NoSuchMethodError: " + std::string(name) + std::string(signature) + " in " +
                            object->ClassName());
    }
    JavaMethodId method;
    // The id is filled by hand without an owner, as the object itself receives the call. Unlike in
    // Lookup, a malformed signature throws from here.
    method.parsed = JavaSignature::Parse(signature);
    method.name = std::string(name);
    method.signature = std::string(signature);
    CheckArguments(method, args);
    return CheckResult(method, object->Call(method.name, method.signature, args));
}

JavaValue Jni::GetField(const JavaObjectRef& object, std::string_view name, std::string_view signature) {
    if (!object) throw JavaException("java.lang.NullPointerException: field " + std::string(name) + " of null");
    // A field type has no parentheses, so "I" is parsed as "()I" and read back as the result type.
    JavaSignature parsed = JavaSignature::Parse("()" + std::string(signature));
    JavaValue value = object->GetField(std::string(name), std::string(signature));
    if (!value.Fits(parsed.result)) {
        throw JavaException("Field " + std::string(name) + " is " + value.ToString() + ", not " + std::string(signature));
    }
    return value;
}

void Jni::RegisterClass(JavaClassRef cls) {
    if (!cls) return;
    std::lock_guard lock(gMutex);
    // A class registered under an existing name replaces the former one. std::move is only a cast,
    // so Name() still reads a valid pointer here.
    gClasses[JavaSlashName(cls->Name())] = std::move(cls);
}

void Jni::UnregisterClass(std::string_view name) {
    std::lock_guard lock(gMutex);
    auto it = gClasses.find(JavaSlashName(name));
    if (it != gClasses.end()) gClasses.erase(it);
}

void Jni::ClearClasses() {
    std::lock_guard lock(gMutex);
    gClasses.clear();
}

void Jni::AttachCurrentThread() { tAttached = true; }
void Jni::DetachCurrentThread() { tAttached = false; }
bool Jni::IsCurrentThreadAttached() { return tAttached; }

} // namespace native
