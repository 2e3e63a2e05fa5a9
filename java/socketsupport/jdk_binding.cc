#include "java/socketsupport/jdk_binding.h"

#include <dlfcn.h>

namespace socket_support {
namespace {

// Handles of the JDK's libjava and libnet; set by the start-up.
void* libjava_handle_ = nullptr;
void* libnet_handle_ = nullptr;

}  // namespace

void Shutdown() {
  if (libnet_handle_ != nullptr) {
    dlclose(libnet_handle_);
    libnet_handle_ = nullptr;
  }
  if (libjava_handle_ != nullptr) {
    dlclose(libjava_handle_);
    libjava_handle_ = nullptr;
  }
}

}  // namespace socket_support

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  socket_support::Shutdown();
}
