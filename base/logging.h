// Logging and invariant checks: the statements every part of the system
// writes its diagnostics and states its invariants with.
//
//   LOG(INFO) << "listening on port " << port;
//   PLOG(ERROR) << "cannot open " << path;        // appends ": <errno text> [<errno>]"
//   LOG_IF(WARNING, n > limit) << "too many: " << n;
//   LOG(FATAL) << "unreachable";                  // ends the process
//   LOG(QFATAL) << "bad usage";                   // exits with 1, no stack trace
//
//   CHECK(ptr != nullptr) << "while loading " << name;
//   CHECK_EQ(idx, From + 1);     // "Check failed: idx == From + 1 (3 vs. 5) "
//   CHECK_STREQ(a, b);           // "CHECK_STREQ failed: a == b (x vs. y)"
//   Foo* foo = CHECK_NOTNULL(MakeFoo());
//   PCHECK(close(fd) == 0);
//
// A failed check writes one FATAL line with the failure and any text
// streamed after it, prints the stack trace and aborts. A check that passes
// costs its comparison and nothing else; text streamed after a check is
// evaluated only on failure, and each operand exactly once.
//
// Code that must not allocate or lock (signal handlers, allocation hooks,
// the lock and logging code itself) uses base/raw_logging.h instead.
#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include "base/check_op.h"
#include "base/log_message.h"
#include "base/log_severity.h"
#include "base/macros.h"

#define QUARROW_LOG_MESSAGE_INFO ::base_logging::LogMessage(__FILE__, __LINE__)
#define QUARROW_LOG_MESSAGE_WARNING \
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::WARNING)
#define QUARROW_LOG_MESSAGE_ERROR \
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::ERROR)
#define QUARROW_LOG_MESSAGE_FATAL ::base_logging::LogMessageFatal(__FILE__, __LINE__)
#define QUARROW_LOG_MESSAGE_QFATAL \
  ::base_logging::LogMessageQuietlyFatal(__FILE__, __LINE__)

// severity is one of INFO, WARNING, ERROR, FATAL, QFATAL.
#define LOG(severity) QUARROW_LOG_MESSAGE_##severity.stream()
#define LOG_IF(severity, condition) \
  !(condition) ? (void)0 : LogMessageVoidify() & LOG(severity)

#define PLOG(severity) QUARROW_LOG_MESSAGE_##severity.SetPerror().stream()
#define PLOG_IF(severity, condition) \
  !(condition) ? (void)0 : LogMessageVoidify() & PLOG(severity)

#define CHECK(condition)                                            \
  PREDICT_TRUE(condition)                                           \
  ? (void)0                                                         \
  : LogMessageVoidify() &                                           \
        ::base_logging::LogMessageFatal(__FILE__, __LINE__).stream() \
            << "Check failed: " #condition " "

// CHECK that also appends the errno text, as PLOG does.
#define PCHECK(condition)                                                        \
  PREDICT_TRUE(condition)                                                        \
  ? (void)0                                                                      \
  : LogMessageVoidify() &                                                        \
        ::base_logging::LogMessageFatal(__FILE__, __LINE__).SetPerror().stream() \
            << "Check failed: " #condition " "

// The loop body runs only on failure, and never returns from it.
#define QUARROW_CHECK_OP(name, op, val1, val2)                                  \
  while (CheckOpString quarrow_check_result = name##Impl(                       \
             GetReferenceableValue(val1), GetReferenceableValue(val2),          \
             #val1 " " #op " " #val2))                                          \
  ::base_logging::LogMessageFatal(__FILE__, __LINE__, quarrow_check_result).stream()

#define CHECK_EQ(val1, val2) QUARROW_CHECK_OP(Check_EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) QUARROW_CHECK_OP(Check_NE, !=, val1, val2)
#define CHECK_LE(val1, val2) QUARROW_CHECK_OP(Check_LE, <=, val1, val2)
#define CHECK_LT(val1, val2) QUARROW_CHECK_OP(Check_LT, <, val1, val2)
#define CHECK_GE(val1, val2) QUARROW_CHECK_OP(Check_GE, >=, val1, val2)
#define CHECK_GT(val1, val2) QUARROW_CHECK_OP(Check_GT, >, val1, val2)

// C-string contents; the failure text replaces "Check failed: ".
#define QUARROW_CHECK_STROP(func, op, s1, s2)                                  \
  while (CheckOpString quarrow_check_result = func((s1), (s2), #s1 " " #op " " #s2)) \
  ::base_logging::LogMessageFatal(__FILE__, __LINE__).stream()                 \
      << *quarrow_check_result.text_

#define CHECK_STREQ(s1, s2) QUARROW_CHECK_STROP(CheckstrcmptrueImpl, ==, s1, s2)
#define CHECK_STRNE(s1, s2) QUARROW_CHECK_STROP(CheckstrcmpfalseImpl, !=, s1, s2)
#define CHECK_STRCASEEQ(s1, s2) QUARROW_CHECK_STROP(CheckstrcasecmptrueImpl, ==, s1, s2)
#define CHECK_STRCASENE(s1, s2) QUARROW_CHECK_STROP(CheckstrcasecmpfalseImpl, !=, s1, s2)

// Yields p itself (assignable when p is an lvalue) when it is not null.
#define CHECK_NOTNULL(p) CheckNotNull(__FILE__, __LINE__, "'" #p "' Must be non NULL", (p))

#endif  // BASE_LOGGING_H_
