// The JNI side of the Java bridge: static void calls with string arguments into the classes of
// the application's Android side.
#ifdef __ANDROID__
#include "platform/android/JniJavaBridge.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "diagnostics/AndroidLogger.h"
#include "diagnostics/IJavaBridge.h"
#include "diagnostics/JavaBridge.h"

namespace platform {
namespace {

// Detaches a thread that the bridge attached to the VM when that thread ends.
struct ThreadAttachment {
    // Stays null until Env() has attached the thread, so a failed attach is not followed by a
    // detach.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm != nullptr) {
            vm->DetachCurrentThread();
        }
    }
};

// The NDK declares AttachCurrentThread with JNIEnv**, the desktop JDK headers with void**.
template <class Vm>
jint AttachThread(Vm* vm, JNIEnv** env) {
    // The choice must sit in a template: only there does if constexpr drop the call that would not
    // compile against the other header.
    if constexpr (std::is_invocable_v<decltype(&Vm::AttachCurrentThread), Vm*, JNIEnv**, void*>) {
        return vm->AttachCurrentThread(env, nullptr);
    } else {
        return vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
    }
}

// Turns a pending Java exception into a JavaException carrying its toString() text.
[[noreturn]] void ThrowPendingJavaException(JNIEnv* env, const std::string& context) {
    // Class and method lookups must not run while an exception is pending, so it is fetched and
    // cleared first. It is null when the caller saw only a null result; the message is then just
    // the context.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = context;
    if (thrown != nullptr) {
        jclass throwableClass = env->GetObjectClass(thrown);
        jmethodID toString = env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
        if (toString != nullptr) {
            auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            // toString() is Java code and can throw too; that second exception is dropped and the
            // context alone is reported.
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else if (description != nullptr) {
                const char* chars = env->GetStringUTFChars(description, nullptr);
                if (chars != nullptr) {
                    text += ": ";
                    text += chars;
                    env->ReleaseStringUTFChars(description, chars);
                }
                env->DeleteLocalRef(description);
            }
        } else {
            env->ExceptionClear();
        }
        // On an attached native thread no return to Java frees local references, so they are
        // deleted by hand.
        env->DeleteLocalRef(throwableClass);
        env->DeleteLocalRef(thrown);
    }
    throw JavaException(text);
}

// Works through the JNI environment of whichever thread calls, and turns Java failures into
// JavaException. A handle from OpenClass is a JNI local reference, so CallStaticVoid and
// ReleaseClass must get it on the thread that opened it.
class JniJavaBridge final : public IJavaBridge {
public:
    JniJavaBridge(JavaVM* vm, jobject classLoader, jmethodID loadClass)
        : vm_(vm), classLoader_(classLoader), loadClass_(loadClass) {}

    JavaClassHandle OpenClass(std::string_view className) override {
        JNIEnv* env = Env();
        const std::string name(className);
        jclass found = nullptr;
        if (classLoader_ != nullptr) {
            // The application's class loader also finds its classes on threads that the VM did
            // not start, where FindClass only sees the system classes.
            jstring javaName = env->NewStringUTF(name.c_str());
            // loadClass takes the dotted name as it is, such as java.lang.String; FindClass below
            // needs java/lang/String.
            found = static_cast<jclass>(env->CallObjectMethod(classLoader_, loadClass_, javaName));
            env->DeleteLocalRef(javaName);
        } else {
            std::string slashed = name;
            for (char& c : slashed) {
                if (c == '.') {
                    c = '/';
                }
            }
            found = env->FindClass(slashed.c_str());
        }
        if (env->ExceptionCheck() || found == nullptr) {
            ThrowPendingJavaException(env, "Can't open Java class " + name);
        }
        return found;
    }

    void CallStaticVoid(JavaClassHandle javaClass, std::string_view method,
                        std::span<const std::string_view> args) override {
        JNIEnv* env = Env();
        auto cls = static_cast<jclass>(javaClass);
        // The descriptor follows from the argument count alone: two arguments give
        // (Ljava/lang/String;Ljava/lang/String;)V, none gives ()V. The lookup fails unless the
        // class has a static void method taking exactly that many strings.
        std::string signature = "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            signature += "Ljava/lang/String;";
        }
        signature += ")V";
        const std::string methodName(method);
        jmethodID id = env->GetStaticMethodID(cls, methodName.c_str(), signature.c_str());
        if (env->ExceptionCheck() || id == nullptr) {
            ThrowPendingJavaException(env, "Can't find Java method " + methodName + signature);
        }
        std::vector<jvalue> values(args.size());
        std::vector<jstring> strings;
        strings.reserve(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            // A string_view need not end in a null character, which NewStringUTF relies on, hence
            // the copy.
            const std::string text(args[i]);
            strings.push_back(env->NewStringUTF(text.c_str()));
            values[i].l = strings.back();
        }
        env->CallStaticVoidMethodA(cls, id, values.data());
        // DeleteLocalRef is among the few JNI calls allowed while an exception is pending, so the
        // strings can go before the exception is handled.
        const bool failed = env->ExceptionCheck();
        for (jstring s : strings) {
            if (s != nullptr) {
                env->DeleteLocalRef(s);
            }
        }
        if (failed) {
            ThrowPendingJavaException(env, "Java method " + methodName + " threw");
        }
    }

    // Does not attach the thread: an unattached one has no local reference to delete, and Env()
    // could throw out of this noexcept method.
    void ReleaseClass(JavaClassHandle javaClass) noexcept override {
        JNIEnv* env = nullptr;
        if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK && env != nullptr) {
            env->DeleteLocalRef(static_cast<jclass>(javaClass));
        }
    }

private:
    // A JNIEnv belongs to one thread, so it is looked up for each call and not kept in a member.
    JNIEnv* Env() {
        JNIEnv* env = nullptr;
        if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
            return env;
        }
        // Reached only when GetEnv gave no environment, so threads started by Java are not
        // detached by the bridge.
        thread_local ThreadAttachment attachment;
        if (AttachThread(vm_, &env) != JNI_OK || env == nullptr) {
            throw JavaException("Can't attach this thread to the Java VM");
        }
        attachment.vm = vm_;
        return env;
    }

    JavaVM* vm_;
    jobject classLoader_; // global reference, kept for the life of the process
    jmethodID loadClass_;
};

} // namespace

// Asks one of the application's own classes for its class loader. The bridge is installed even
// when that fails, with loader and method both null.
void InstallJniJavaBridge(JavaVM* vm) {
    JNIEnv* env = nullptr;
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
        std::string anchor(AndroidLogger::CLASS_NAME);
        for (char& c : anchor) {
            if (c == '.') {
                c = '/';
            }
        }
        jclass anchorClass = env->FindClass(anchor.c_str());
        jclass classClass = env->FindClass("java/lang/Class");
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        if (!env->ExceptionCheck() && anchorClass && classClass && loaderClass) {
            jmethodID getClassLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
            loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
            jobject local = getClassLoader ? env->CallObjectMethod(anchorClass, getClassLoader) : nullptr;
            if (!env->ExceptionCheck() && local != nullptr && loadClass != nullptr) {
                // The local reference ends when the native call returns to Java, so the loader
                // needs a global one; loadClass is a method ID, not a reference.
                loader = env->NewGlobalRef(local);
            }
            if (local != nullptr) {
                env->DeleteLocalRef(local);
            }
        }
        // Without the loader the bridge falls back to FindClass, which works on Java threads.
        if (env->ExceptionCheck()) {
            // Left pending, the exception would be thrown in Java once the native call returns.
            env->ExceptionClear();
        }
        for (jclass cls : {anchorClass, classClass, loaderClass}) {
            if (cls != nullptr) {
                env->DeleteLocalRef(cls);
            }
        }
    }
    JavaBridge::Install(std::make_unique<JniJavaBridge>(vm, loader, loader ? loadClass : nullptr));
}

} // namespace platform
#endif
