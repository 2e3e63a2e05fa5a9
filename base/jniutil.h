// Helpers for native code that Java calls through JNI: method-id lookup,
// turning a pending Java exception into a fatal error, and copying bytes
// into a new Java byte array. Every pending exception these helpers see
// ends the process after the virtual machine has printed it.
//
//   jmethodID run = JNIUtil::GetMethodID(env, cls, "run", "()V");
//   jbyteArray bytes = JNIUtil::MakeJByteArray(env, data, size);
//
// Usable from any thread attached to the virtual machine, with that
// thread's env.
#ifndef BASE_JNIUTIL_H_
#define BASE_JNIUTIL_H_

#include <jni.h>

#include <string>

#include "base/logging.h"

class JNIUtil {
 public:
  // The method's id; fatal when the lookup left an exception pending.
  static jmethodID GetMethodID(JNIEnv* env, jclass clazz, const char* name,
                               const char* signature) {
    jmethodID id = env->GetMethodID(clazz, name, signature);
    CheckException(env, "error getting method id ");
    return id;
  }

  // Fatal, with message, when a Java exception is pending.
  static void CheckException(JNIEnv* env, std::string message) {
    if (env->ExceptionCheck()) FailWithException(env, std::move(message));
  }

  // Has the virtual machine print (and clear) the pending exception, then
  // logs message at FATAL.
  [[noreturn]] static void FailWithException(JNIEnv* env, std::string message) {
    env->ExceptionDescribe();
    LOG(FATAL) << message;
    __builtin_unreachable();
  }

  // A new Java byte array holding the length bytes at data.
  static jbyteArray MakeJByteArray(JNIEnv* env, const char* data, int length) {
    jbyteArray array = env->NewByteArray(length);
    if (array == nullptr) FailWithException(env, "failed to create byte array");
    env->SetByteArrayRegion(array, 0, length,
                            reinterpret_cast<const jbyte*>(data));
    return array;
  }
};

#endif  // BASE_JNIUTIL_H_
