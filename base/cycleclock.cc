#include "base/cycleclock.h"

#include "base/sysinfo.h"

int CycleClock::g_cycle_clock_shift = 0;

double CycleClock::Frequency() { return CycleClockFrequency(); }
