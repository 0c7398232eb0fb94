#pragma once
// Objects and classes on the Java side of the seam. On a phone they wrap JNI references; on
// Linux only what a test or the program registers exists (see Jni and FakeJavaClass).
#include "native/JavaValue.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace native {

class JavaObject {
public:
    virtual ~JavaObject() = default;

    virtual std::string ClassName() const = 0;  // slash form
    virtual bool HasMethod(std::string_view name, std::string_view signature) const = 0;
    // Called with arguments already checked against the signature.
    virtual JavaValue Call(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) = 0;
    // Throws JavaException when there is no such field.
    virtual JavaValue GetField(const std::string& name, const std::string& signature) const;
};

class JavaClass {
public:
    virtual ~JavaClass() = default;

    virtual std::string Name() const = 0;  // slash form, e.g. "com/quorvane/remoteconfig/RemoteConfig"
    virtual bool HasStaticMethod(std::string_view name, std::string_view signature) const = 0;
    // Instance methods; the constructor is "<init>".
    virtual bool HasMethod(std::string_view name, std::string_view signature) const = 0;
    virtual JavaValue CallStatic(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) = 0;
    virtual JavaObjectRef NewObject(const std::string& signature, const std::vector<JavaValue>& args) = 0;
};
using JavaClassRef = std::shared_ptr<JavaClass>;

// An object that implements a Java interface on our side: Java calls its methods, possibly on a
// thread of its own, and the handler receives the method name and the arguments. Handlers that
// touch application state hand the call to the main thread (CallbackQueue) first.
class JavaProxy : public JavaObject {
public:
    using Handler = std::function<JavaValue(const std::string& method, const std::vector<JavaValue>& args)>;

    // interfaceName in Java's dotted form, e.g. "com.quorvane.remoteconfig.RemoteConfig$GetValueListener".
    JavaProxy(std::string interfaceName, Handler handler);

    const std::string& InterfaceName() const { return interfaceName_; }
    bool Implements(std::string_view interfaceName) const;  // dotted or slash form

    std::string ClassName() const override;
    bool HasMethod(std::string_view name, std::string_view signature) const override;
    JavaValue Call(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) override;
    // What the Java side does when it calls back: no signature needed.
    JavaValue Invoke(const std::string& method, const std::vector<JavaValue>& args);

private:
    std::string interfaceName_;
    Handler handler_;
};

// "com.a.B$C" and "com/a/B$C" both give "com/a/B$C".
std::string JavaSlashName(std::string_view name);

} // namespace native
