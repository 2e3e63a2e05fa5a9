// The crypto tests' oracle programs: small Java programs under
// crypto/testdata that print what the JDK's providers compute over
// deterministic fixtures, one result per line.
#ifndef CRYPTO_JAVA_ORACLE_H_
#define CRYPTO_JAVA_ORACLE_H_

#include <stddef.h>

#include <string>

#include "testing/command.h"
#include "testing/temp_dir.h"

namespace crypto_test {

// Byte i of a fixture: (i * mul + add) mod 256, as the Java programs make it.
inline std::string Fixture(size_t n, int mul, int add) {
  std::string b(n, 0);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<char>(static_cast<int>(i) * mul + add);
  return b;
}

// Compiles crypto/testdata/<program>.java into dir and runs it with args;
// its standard output, empty when it did not run.
inline std::string RunJavaOracle(const testing::TempDir& dir, const std::string& program,
                                 const std::string& args = "") {
  return testing::CommandOutput(std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " +
                                QUARROW_CRYPTO_TESTDATA + "/" + program + ".java && " +
                                QUARROW_JAVA + " -cp " + dir.path() + " " + program +
                                (args.empty() ? "" : " " + args));
}

}  // namespace crypto_test

#endif  // CRYPTO_JAVA_ORACLE_H_
