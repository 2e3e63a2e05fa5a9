// Runs a shell command for a test or a benchmark that drives an outside
// program (the JDK oracles and baselines) and collects what it printed.
#ifndef TESTING_COMMAND_H_
#define TESTING_COMMAND_H_

#include <string>

namespace testing {

// Runs command through /bin/sh and returns its standard output; empty when
// it cannot be started or exits with a status other than 0.
std::string CommandOutput(const std::string& command);

}  // namespace testing

#endif  // TESTING_COMMAND_H_
