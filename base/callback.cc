#include "base/callback.h"

#include "base/logging.h"

void CallbackUtils_::FailIsRepeatable(const char* name) {
  LOG(FATAL) << "A " << name
             << " made with NewCallback() is not a repeatable callback!";
}
