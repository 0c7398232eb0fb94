/*
 * Looks up each call by name and signature, records it, and answers with the stored function or a
 * default for the signature's return type. FakeJavaClass does this for static calls and
 * constructors and leaves instance methods to its prototype object. In both classes a mutex guards
 * the maps and the record, but answers run after it is released, so they may call back into the
 * same object. Methods and constructors have to be declared before use: an undeclared one throws a
 * JavaException and leaves no record.
 */
#include "native/FakeJavaClass.h"

#include "native/Jni.h"

#include <utility>

namespace native {

namespace {
std::vector<JavaCall> Filter(const std::vector<JavaCall>& calls, const std::string& method) {
    std::vector<JavaCall> found;
    for (const auto& call : calls) {
        if (call.method == method) found.push_back(call);
    }
    return found;
}

JavaValue Answer(const JavaAnswer& answer, const std::string& signature, const std::vector<JavaValue>& args) {
    // With no answer set, the return part of the signature decides: "(I)Z" gives false.
    if (answer) return answer(args);
    return JavaValue::DefaultFor(JavaSignature::Parse(signature).result);
}
} // namespace

FakeJavaObject::FakeJavaObject(std::string className) : className_(JavaSlashName(className)) {}

FakeJavaObject& FakeJavaObject::Method(std::string name, std::string signature, JavaAnswer answer) {
    JavaSignature::Parse(signature);
    std::lock_guard lock(mutex_);
    // Declaring the same name and signature again replaces the answer, while overloads with other
    // signatures stay apart.
    methods_[{std::move(name), std::move(signature)}] = std::move(answer);
    return *this;
}

FakeJavaObject& FakeJavaObject::Field(std::string name, JavaValue value) {
    std::lock_guard lock(mutex_);
    fields_[std::move(name)] = std::move(value);
    return *this;
}

std::vector<JavaCall> FakeJavaObject::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Calls() returns a copy, so the filtering needs no lock.
std::vector<JavaCall> FakeJavaObject::CallsOf(const std::string& method) const { return Filter(Calls(), method); }

bool FakeJavaObject::HasMethod(std::string_view name, std::string_view signature) const {
    std::lock_guard lock(mutex_);
    return methods_.count({std::string(name), std::string(signature)}) > 0;
}

JavaValue FakeJavaObject::Call(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) {
    JavaAnswer answer;
    {
        std::lock_guard lock(mutex_);
        auto it = methods_.find({name, signature});
        if (it == methods_.end()) throw JavaException("java.lang.NoSuchMethodError: " + name + signature + " in " + className_);
        // The answer is copied, so declaring the method again from another thread cannot destroy
        // it while it runs. The call is recorded before the answer runs: it counts even if the
        // answer throws.
        answer = it->second;
        calls_.push_back({name, signature, args, std::this_thread::get_id()});
    }
    return Answer(answer, signature, args);
}

JavaValue FakeJavaObject::GetField(const std::string& name, const std::string& signature) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(name);
    // Fields are found by name alone; the signature matters just for the base class's version.
    if (it == fields_.end()) return JavaObject::GetField(name, signature);
    return it->second;
}

FakeJavaClass::FakeJavaClass(std::string name)
    : name_(JavaSlashName(name)), prototype_(std::make_shared<FakeJavaObject>(name_)) {}

// Destroying a std::thread that is still joinable ends the process, and the work may still use
// this object, so the threads are joined before the members go.
FakeJavaClass::~FakeJavaClass() { JoinJavaThreads(); }

FakeJavaClass& FakeJavaClass::StaticMethod(std::string name, std::string signature, JavaAnswer answer) {
    JavaSignature::Parse(signature);
    std::lock_guard lock(mutex_);
    statics_[{std::move(name), std::move(signature)}] = std::move(answer);
    return *this;
}

FakeJavaClass& FakeJavaClass::Constructor(std::string signature,
                                          std::function<JavaObjectRef(const std::vector<JavaValue>&)> make) {
    // Constructors are keyed by signature alone: "(I)V" is accepted, "(I)I" throws.
    if (JavaSignature::Parse(signature).result.kind != 'V') throw JavaException("A constructor returns void: " + signature);
    std::lock_guard lock(mutex_);
    constructors_[std::move(signature)] = std::move(make);
    return *this;
}

std::vector<JavaCall> FakeJavaClass::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<JavaCall> FakeJavaClass::CallsOf(const std::string& method) const { return Filter(Calls(), method); }

void FakeJavaClass::RunOnJavaThread(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // Nothing here catches an exception from work; one that leaves the thread's function ends the
    // process.
    threads_.emplace_back([work = std::move(work)] {
        Jni::AttachCurrentThread();
        work();
        Jni::DetachCurrentThread();
    });
}

void FakeJavaClass::JoinJavaThreads() {
    // The list is swapped out under the lock and joined without it, because a running thread may
    // need the same lock to call this class. Threads started after the swap wait for the next
    // join.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

bool FakeJavaClass::HasStaticMethod(std::string_view name, std::string_view signature) const {
    std::lock_guard lock(mutex_);
    return statics_.count({std::string(name), std::string(signature)}) > 0;
}

bool FakeJavaClass::HasMethod(std::string_view name, std::string_view signature) const {
    // JNI looks a constructor up as a method named "<init>"; those have their own map here, and
    // other names are asked of the prototype.
    if (name == "<init>") {
        std::lock_guard lock(mutex_);
        return constructors_.count(std::string(signature)) > 0;
    }
    return prototype_->HasMethod(name, signature);
}

JavaValue FakeJavaClass::CallStatic(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args) {
    JavaAnswer answer;
    {
        std::lock_guard lock(mutex_);
        auto it = statics_.find({name, signature});
        if (it == statics_.end()) throw JavaException("java.lang.NoSuchMethodError: " + name + signature + " in " + name_);
        answer = it->second;
        calls_.push_back({name, signature, args, std::this_thread::get_id()});
    }
    return Answer(answer, signature, args);
}

JavaObjectRef FakeJavaClass::NewObject(const std::string& signature, const std::vector<JavaValue>& args) {
    std::function<JavaObjectRef(const std::vector<JavaValue>&)> make;
    {
        std::lock_guard lock(mutex_);
        auto it = constructors_.find(signature);
        if (it == constructors_.end()) throw JavaException("java.lang.NoSuchMethodError: <init>" + signature + " in " + name_);
        make = it->second;
        calls_.push_back({"<init>", signature, args, std::this_thread::get_id()});
    }
    // Without a factory no new object is made: two constructions return the same pointer.
    return make ? make(args) : prototype_;
}

} // namespace native
