// Puts the process under a locale whose decimal separator is a comma, for
// tests of code that must read and write numbers as in the "C" locale
// whatever setlocale has chosen (as a JVM may have done):
//
//   const testing::ChildResult r = testing::RunInChild([] {
//     if (!testing::UseCommaDecimalLocale()) _exit(2);
//     ... code under test, e.g. ParseDuration("1.5s", &d) ...
//   });
//
// The locale is compiled from the system's locale sources (Debian's
// "locales" package) with localedef into a scratch directory and found
// through LOCPATH. Call it in a child process: it changes the process's
// locale and environment for good.
#ifndef TESTING_LOCALE_H_
#define TESTING_LOCALE_H_

namespace testing {

// True when the comma-decimal locale is now the locale of every category
// (checked by formatting 1.5 as "1,5").
bool UseCommaDecimalLocale();

}  // namespace testing

#endif  // TESTING_LOCALE_H_
