#include "base/dynamic_annotations.h"

extern "C" {

void AnnotateBenignRaceSized(const char*, int, const volatile void*, long,
                             const char*) {}

}  // extern "C"
