// The main function of every test binary, and the run-time skip of
// testing/skip.h, which needs doctest's run state.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#define DOCTEST_CONFIG_NO_SHORT_MACRO_NAMES
#include <doctest/doctest.h>

#include <iostream>
#include <string>

#include "testing/skip.h"

namespace testing {

// doctest has no run-time skip: the case is let off as one allowed to
// fail, with doctest's own output for it silenced in favour of our line. A
// case whose checks have already failed is left as it is, to fail.
void SkipRestOfTestCase(const std::string& reason) {
  doctest::detail::ContextState* const state = doctest::detail::g_cs;
  if (state == nullptr || state->currentTest == nullptr) return;
  // The registry's entries are const only to keep their order, which
  // these flags do not touch.
  auto* const test = const_cast<doctest::detail::TestCase*>(state->currentTest);
  if (state->numAssertsFailedCurrentTest_atomic != 0 || test->m_no_output) return;
  test->m_may_fail = true;
  test->m_no_output = true;
  std::cout << "[doctest] skipped: " << test->m_name << ": " << reason << std::endl;
}

}  // namespace testing
