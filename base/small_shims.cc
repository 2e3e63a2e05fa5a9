#include "base/small_shims.h"

void DoNothing() {}

SysAllocator::~SysAllocator() {}

void SysAllocator::GetStats(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
}
