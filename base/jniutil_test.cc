#include "base/jniutil.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// A stand-in virtual machine: the few JNI functions the helpers use, over
// one pending-exception mark and one byte array.
struct FakeVM {
  bool exception_pending = false;
  bool described = false;
  bool fail_allocation = false;
  std::string array;  // contents of the one array
  int arrays_made = 0;
  jmethodID method = reinterpret_cast<jmethodID>(0x1234);
};
FakeVM vm;

jmethodID FakeGetMethodID(JNIEnv*, jclass, const char* name, const char*) {
  if (strcmp(name, "missing") == 0) {
    vm.exception_pending = true;
    return nullptr;
  }
  return vm.method;
}
jboolean FakeExceptionCheck(JNIEnv*) { return vm.exception_pending; }
void FakeExceptionDescribe(JNIEnv*) {
  fprintf(stderr, "java.lang.NoSuchMethodError: missing\n");
  vm.exception_pending = false;
  vm.described = true;
}
jbyteArray FakeNewByteArray(JNIEnv*, jsize length) {
  if (vm.fail_allocation) {
    vm.exception_pending = true;
    return nullptr;
  }
  ++vm.arrays_made;
  vm.array.assign(length, '\0');
  return reinterpret_cast<jbyteArray>(&vm.array);
}
void FakeSetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize len,
                            const jbyte* buffer) {
  std::string* target = reinterpret_cast<std::string*>(array);
  if (len > 0) memcpy(&(*target)[start], buffer, len);
}

// An env whose function table holds the fakes above.
class FakeEnv {
 public:
  FakeEnv() {
    memset(&table_, 0, sizeof table_);
    table_.GetMethodID = &FakeGetMethodID;
    table_.ExceptionCheck = &FakeExceptionCheck;
    table_.ExceptionDescribe = &FakeExceptionDescribe;
    table_.NewByteArray = &FakeNewByteArray;
    table_.SetByteArrayRegion = &FakeSetByteArrayRegion;
    env_.functions = &table_;
    vm = FakeVM();
  }
  JNIEnv* env() { return &env_; }

 private:
  JNINativeInterface_ table_;
  JNIEnv env_;
};

TEST_CASE("GetMethodID returns the id when no exception is pending") {
  FakeEnv env;
  EXPECT_EQ(JNIUtil::GetMethodID(env.env(), nullptr, "run", "()V"), vm.method);
  JNIUtil::CheckException(env.env(), "not reached");
}

TEST_CASE("a pending exception is printed, then the process ends") {
  FakeEnv env;
  EXPECT_DEATH(JNIUtil::GetMethodID(env.env(), nullptr, "missing", "()V"),
               "java.lang.NoSuchMethodError: missing\n");
  EXPECT_DEATH(JNIUtil::GetMethodID(env.env(), nullptr, "missing", "()V"),
               "error getting method id ");
  vm.fail_allocation = true;
  EXPECT_DEATH(JNIUtil::MakeJByteArray(env.env(), "abc", 3),
               "failed to create byte array");
}

TEST_CASE("MakeJByteArray copies the bytes from offset 0") {
  FakeEnv env;
  const char data[] = {'a', '\0', 'c', '\xff'};
  jbyteArray array = JNIUtil::MakeJByteArray(env.env(), data, 4);
  EXPECT_EQ(*reinterpret_cast<std::string*>(array), std::string(data, 4));
  array = JNIUtil::MakeJByteArray(env.env(), nullptr, 0);
  EXPECT(reinterpret_cast<std::string*>(array)->empty());
  EXPECT_EQ(vm.arrays_made, 2);
}

}  // namespace
