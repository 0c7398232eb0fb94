#pragma once
// Recording stand-ins for classes and objects of the Java layer: they answer declared methods,
// record every call with its arguments and thread, and can call back into a proxy from a thread
// of their own, the way the Java side answers listeners.
#include "native/JavaObject.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace native {

struct JavaCall {
    std::string method;
    std::string signature;
    std::vector<JavaValue> args;
    std::thread::id thread;
};

// Gets the call's arguments; returns the result (checked against the signature by Jni).
using JavaAnswer = std::function<JavaValue(const std::vector<JavaValue>& args)>;

class FakeJavaObject : public JavaObject {
public:
    explicit FakeJavaObject(std::string className);

    // Declares an instance method; without an answer it returns zero, false or null.
    FakeJavaObject& Method(std::string name, std::string signature, JavaAnswer answer = {});
    FakeJavaObject& Field(std::string name, JavaValue value);

    std::vector<JavaCall> Calls() const;
    std::vector<JavaCall> CallsOf(const std::string& method) const;

    std::string ClassName() const override { return className_; }
    bool HasMethod(std::string_view name, std::string_view signature) const override;
    JavaValue Call(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) override;
    JavaValue GetField(const std::string& name, const std::string& signature) const override;

private:
    std::string className_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, JavaAnswer> methods_;
    std::map<std::string, JavaValue> fields_;
    std::vector<JavaCall> calls_;
};

class FakeJavaClass : public JavaClass {
public:
    explicit FakeJavaClass(std::string name);  // dotted or slash form
    ~FakeJavaClass() override;                  // joins its Java threads

    FakeJavaClass& StaticMethod(std::string name, std::string signature, JavaAnswer answer = {});
    // Without a factory the constructor gives a FakeJavaObject with the methods of Prototype().
    FakeJavaClass& Constructor(std::string signature, std::function<JavaObjectRef(const std::vector<JavaValue>&)> make = {});
    // The instance methods that GetMethodID finds on this class; objects the default constructor
    // makes share it (its calls are recorded there).
    const std::shared_ptr<FakeJavaObject>& Prototype() const { return prototype_; }

    // Static calls and constructions ("<init>").
    std::vector<JavaCall> Calls() const;
    std::vector<JavaCall> CallsOf(const std::string& method) const;

    // Runs work on a new thread, as the Java side answering later; JoinJavaThreads waits for all.
    void RunOnJavaThread(std::function<void()> work);
    void JoinJavaThreads();

    std::string Name() const override { return name_; }
    bool HasStaticMethod(std::string_view name, std::string_view signature) const override;
    bool HasMethod(std::string_view name, std::string_view signature) const override;
    JavaValue CallStatic(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) override;
    JavaObjectRef NewObject(const std::string& signature, const std::vector<JavaValue>& args) override;

private:
    std::string name_;
    std::shared_ptr<FakeJavaObject> prototype_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, JavaAnswer> statics_;
    std::map<std::string, std::function<JavaObjectRef(const std::vector<JavaValue>&)>> constructors_;
    std::vector<JavaCall> calls_;
    std::vector<std::thread> threads_;
};

} // namespace native
