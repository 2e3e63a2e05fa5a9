#include "base/cycleclock.h"

#include "base/sysinfo.h"

int CycleClock::g_cycle_clock_shift = 0;
int64_t (*CycleClock::g_now_source)() = nullptr;

double CycleClock::Frequency() { return CycleClockFrequency(); }
