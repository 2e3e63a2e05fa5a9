// The wall-time library's hooks: the start-up call and the cycle-clock
// rates that convert cycle counts to seconds.
//
//   double seconds = (CycleClock::Now() - start) * WallTime_SPC();
//
// Thread-safe.
#ifndef BASE_WALLTIME_H_
#define BASE_WALLTIME_H_

#include "base/integral_types.h"

// The start-up hook of the wall-time library; there is nothing to set up.
void WallTime_Init();

// Cycle-clock ticks per second, truncated.
int64 WallTime_CPS();

// Seconds per cycle-clock tick.
double WallTime_SPC();

#endif  // BASE_WALLTIME_H_
