// Typed values from environment variables, read with the flag library's
// text rules (base/commandlineflags_ops.h):
//
//   DEFINE_bool(logtostderr, BoolFromEnv("TAVREL_LOGTOSTDERR", false), ...);
//
// An unset variable gives the default. A value that does not parse is
// reported as "ERROR: error parsing env variable '<name>' with value
// '<text>'" and the process exits with status 1 (through
// CommandLineFlagsExitInternal; when that exit is caught the result is zero).
// Safe at load time, before main.
#ifndef BASE_COMMANDLINEFLAGS_ENV_H_
#define BASE_COMMANDLINEFLAGS_ENV_H_

#include "base/integral_types.h"

bool BoolFromEnv(const char* name, bool default_value);
int32 Int32FromEnv(const char* name, int32 default_value);
int64 Int64FromEnv(const char* name, int64 default_value);
uint64 Uint64FromEnv(const char* name, uint64 default_value);
double DoubleFromEnv(const char* name, double default_value);

// The variable's text, or default_value itself when it is unset.
const char* StringFromEnv(const char* name, const char* default_value);

#endif  // BASE_COMMANDLINEFLAGS_ENV_H_
