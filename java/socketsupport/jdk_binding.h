// The socket support library's binding to the JDK it is loaded into: the
// handles of the JDK's own native libraries, which the library opens at
// start-up and closes when the JVM unloads it.
#ifndef JAVA_SOCKETSUPPORT_JDK_BINDING_H_
#define JAVA_SOCKETSUPPORT_JDK_BINDING_H_

#include <jni.h>

namespace socket_support {

// Closes the libnet handle and then the libjava handle, if open, and clears
// them. Global references and cached ids are not released.
void Shutdown();

}  // namespace socket_support

// The library's unload hook: calls Shutdown().
extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* reserved);

#endif  // JAVA_SOCKETSUPPORT_JDK_BINDING_H_
