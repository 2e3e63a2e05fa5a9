// Test-only natives of SignalsInJvm.java: start the process inside a JVM,
// run a thread, the threaded logger and the CPU profiler there, and fault in
// native code. Never part of a deliverable.
#include <jni.h>
#include <signal.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "base/cpu_profiler.h"
#include "base/init_tavrel.h"
#include "base/logger.h"
#include "base/logging.h"
#include "thread/thread.h"

namespace {

void* SegvDisposition() {
  struct sigaction action;
  sigaction(SIGSEGV, nullptr, &action);
  return reinterpret_cast<void*>(action.sa_sigaction);
}

__attribute__((noinline)) void NativeFaultAt0x10() {
  volatile uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void LogFromThread(int lines) {
  for (int i = 0; i < lines; ++i) LOG(INFO) << "line " << i << " from a thread in a JVM";
}

}  // namespace

// Runs start-up with "SignalsInJvm" and args as the argument vector;
// true when it replaced the JVM's SIGSEGV handler.
extern "C" JNIEXPORT jboolean JNICALL Java_SignalsInJvm_initTavrel(JNIEnv* env, jclass,
                                                                   jobjectArray args) {
  std::vector<std::string> strings = {"SignalsInJvm"};
  const jsize n = env->GetArrayLength(args);
  for (jsize i = 0; i < n; ++i) {
    jstring arg = static_cast<jstring>(env->GetObjectArrayElement(args, i));
    const char* chars = env->GetStringUTFChars(arg, nullptr);
    if (chars == nullptr) return JNI_FALSE;
    strings.emplace_back(chars);
    env->ReleaseStringUTFChars(arg, chars);
    env->DeleteLocalRef(arg);
  }
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  int argc = static_cast<int>(strings.size());
  char** argv = pointers.data();
  void* const before = SegvDisposition();
  InitTavrelExceptChangeRootAndUser("signals in a JVM", &argc, &argv, true);
  return SegvDisposition() != before ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_SignalsInJvm_faultInNative(JNIEnv*, jclass) {
  NativeFaultAt0x10();
}

// Starts the CPU profiler writing to path; true on success.
extern "C" JNIEXPORT jboolean JNICALL Java_SignalsInJvm_startProfiler(JNIEnv* env, jclass,
                                                                     jstring path) {
  const char* chars = env->GetStringUTFChars(path, nullptr);
  if (chars == nullptr) return JNI_FALSE;
  const int started = ProfilerStart(chars);
  env->ReleaseStringUTFChars(path, chars);
  return started != 0 ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_SignalsInJvm_stopProfiler(JNIEnv*, jclass) {
  ProfilerStop();
}

// Logs lines from a joined thread::Thread (a started one makes sure the
// process watchers run) and from the caller, then flushes the logs.
extern "C" JNIEXPORT void JNICALL Java_SignalsInJvm_logFromThreads(JNIEnv*, jclass,
                                                                   jint lines) {
  ClosureThread thread(thread::Options().set_joinable(true), "jvmlog",
                       NewPermanentCallback(&LogFromThread, static_cast<int>(lines)));
  thread.Start();
  thread.Join();
  LOG(INFO) << "logged " << lines << " lines from a thread in a JVM";
  FlushLogFiles(base_logging::INFO);
}
