// The program's saved argument vector, its names, and its usage message.
//
// The first command-line parse records the argument vector (SetArgv);
// start-up sets the usage message that help output prints. Both are written
// during start-up, before other threads read them, and carry no lock:
// ResetArgv must not run while another thread reads them.
#ifndef BASE_COMMANDLINEFLAGS_ARGV_H_
#define BASE_COMMANDLINEFLAGS_ARGV_H_

#include <string>
#include <vector>

#include "base/integral_types.h"

// Records the arguments through ResetArgv, on the first call only.
void SetArgv(int argc, const char** argv);

// Replaces the saved arguments with copies of argv[0..argc-1]; argc must be
// positive.
void ResetArgv(int argc, const char** argv);

// All saved arguments, argv[0] included; empty before the first record.
const std::vector<std::string>& GetArgvs();
// The arguments joined by single blanks; "" before the first record.
const char* GetArgv();
// argv[0]; "UNKNOWN" before the first record.
const char* GetArgv0();
const char* ProgramInvocationName();
// The part of argv[0] after its last '/'.
const char* ProgramInvocationShortName();
// The sum of the bytes of GetArgv(), modulo 2^32.
uint32 GetArgvSum();

// Sets the text that help output prints after the program name. A second
// call is reported ("ERROR: SetUsageMessage() called twice") and exits with
// status 1; when that exit is caught, the first message stays.
void SetUsageMessage(const std::string& usage);
// The usage message, or "Warning: SetUsageMessage() never called".
const char* ProgramUsage();

#endif  // BASE_COMMANDLINEFLAGS_ARGV_H_
