#include "net/proto2/public/descriptor.h"

#include "base/logging.h"
#include "base/mutex.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/public/descriptor_database.h"

namespace proto2 {
namespace {

// Created on first use and never freed; registrations run at load time,
// lookups from any thread.
Mutex* GeneratedPoolMutex() {
  static Mutex* mu = new Mutex;
  return mu;
}

EncodedDescriptorDatabase* generated_database_ = nullptr;  // guarded by GeneratedPoolMutex()

}  // namespace

void DescriptorPool::InternalAddGeneratedFile(const void* encoded_file_descriptor, int size) {
  // The records are parsed with the descriptor schema's own classes, whose
  // file registers itself here first: make sure that has happened before
  // the lock is taken.
  FileDescriptorProto::default_instance();
  MutexLock lock(GeneratedPoolMutex());
  if (generated_database_ == nullptr) generated_database_ = new EncodedDescriptorDatabase;
  CHECK(generated_database_->Add(encoded_file_descriptor, size));
}

}  // namespace proto2
