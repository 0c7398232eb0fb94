#pragma once
// The JNI-shaped entry to the phone's Java layer: classes found by name, methods looked up by
// name and signature, calls with typed arguments. On Linux the Android classes are absent, so
// FindClass answers null and callers take their fallbacks; RegisterClass installs a stand-in
// (FakeJavaClass in tests).
#include "native/JavaObject.h"
#include "native/JavaValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace native {

// A looked-up method; false when the lookup failed (the JNI null id).
struct JavaMethodId {
    JavaClassRef owner;
    std::string name;
    std::string signature;
    JavaSignature parsed;
    bool isStatic = false;

    explicit operator bool() const { return owner != nullptr; }
};

class Jni {
public:
    // "com/a/B" or "com.a.B"; null when no such class exists.
    static JavaClassRef FindClass(std::string_view name);

    // Null id when the class is null, the signature is malformed (also logged) or the class has
    // no such method; callers log their own texts.
    static JavaMethodId GetStaticMethodID(const JavaClassRef& cls, std::string_view name, std::string_view signature);
    static JavaMethodId GetMethodID(const JavaClassRef& cls, std::string_view name, std::string_view signature);

    // Calls throw JavaException for a null id or object, for arguments that do not fit the
    // signature, and for whatever the Java side throws.
    static JavaValue CallStatic(const JavaMethodId& method, const std::vector<JavaValue>& args = {});
    static JavaValue Call(const JavaObjectRef& object, const JavaMethodId& method, const std::vector<JavaValue>& args = {});
    static JavaObjectRef NewObject(const JavaMethodId& constructor, const std::vector<JavaValue>& args = {});

    // By name, for one-off calls; a missing method throws JavaException (NoSuchMethodError).
    static JavaValue CallStatic(const JavaClassRef& cls, std::string_view name, std::string_view signature,
                                const std::vector<JavaValue>& args = {});
    static JavaValue Call(const JavaObjectRef& object, std::string_view name, std::string_view signature,
                          const std::vector<JavaValue>& args = {});

    static JavaValue GetField(const JavaObjectRef& object, std::string_view name, std::string_view signature);

    // The stand-ins known to FindClass. Registering a class of a known name replaces it.
    static void RegisterClass(JavaClassRef cls);
    static void UnregisterClass(std::string_view name);
    static void ClearClasses();

    // Worker threads attach before they call Java and detach when done; nothing here enforces it,
    // a stand-in may check it.
    static void AttachCurrentThread();
    static void DetachCurrentThread();
    static bool IsCurrentThreadAttached();
};

} // namespace native
