#include "base/walltime.h"

#include "base/cycleclock.h"

void WallTime_Init() {}

int64 WallTime_CPS() { return static_cast<int64>(CycleClock::Frequency()); }

double WallTime_SPC() { return 1.0 / CycleClock::Frequency(); }
