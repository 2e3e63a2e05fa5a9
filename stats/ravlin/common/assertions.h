// The stats context's soft assertions. A failed RAVLIN_DCHECK is counted
// and, for the first 99 failures and then at every power of two, reported
// as "[file:line] Failed RAVLIN_DCHECK(...)" at severity DFATAL; the check
// returns its result so that the caller takes its failure branch:
//
//   if (!RAVLIN_DCHECK(entry != nullptr)) return false;
//   if (!RAVLIN_DCHECK_EQ(data->refcount(), 0)) ...
//   RAVLIN_LOG_DFATAL() << "unexpected aggregation " << type;
//
// A DFATAL line stops the process while exit on DFATAL is on (the default,
// base/log_message.h); with it off the call returns. MakeAssertionsFatal
// makes every reported failure stop the process.
//
// Thread-safe.
#ifndef STATS_RAVLIN_COMMON_ASSERTIONS_H_
#define STATS_RAVLIN_COMMON_ASSERTIONS_H_

#include <functional>
#include <sstream>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"

namespace stats_ravlin {
namespace common {

// From now on every reported assertion fails a CHECK. Nothing undoes it.
void MakeAssertionsFatal();
bool AssertionsAreFatal();

// Failed assertions since the process started, reported or not.
int64 NumAssertionFailures();

namespace internal {

// Counts one failure; true when it is to be reported.
bool ShouldLogError();
// Reports one failure text.
void LogRavlinAssertion(StringPiece message);

void DoDcheckHelper(const char* file, int line, const char* text);

inline bool DoDcheck(bool condition, const char* file, int line,
                     const char* text) {
  if (PREDICT_FALSE(!condition)) DoDcheckHelper(file, line, text);
  return condition;
}

// Builds "[file:line] Failed RAVLIN_DCHECK a op b (va vs vb)" only when the
// failure is to be reported.
template <typename A, typename B>
ATTRIBUTE_NOINLINE void HandleFailedCheckPredicate(const A& a, const B& b,
                                                   const char* op,
                                                   const char* file, int line,
                                                   const char* a_text,
                                                   const char* b_text) {
  if (!ShouldLogError()) return;
  std::ostringstream out;
  out << "[" << file << ":" << line << "] Failed RAVLIN_DCHECK " << a_text
      << " " << op << " " << b_text << " (" << a << " vs " << b << ")";
  LogRavlinAssertion(out.str());
}

template <typename A, typename B, typename Predicate>
inline bool DoDcheckPredicate(const A& a, const B& b, Predicate predicate,
                              const char* op, const char* file, int line,
                              const char* a_text, const char* b_text) {
  const bool result = predicate(a, b);
  if (PREDICT_FALSE(!result)) {
    HandleFailedCheckPredicate(a, b, op, file, line, a_text, b_text);
  }
  return result;
}

// Collects the text of RAVLIN_LOG_DFATAL() and reports it when destroyed.
class RavlinDfatalLogger {
 public:
  RavlinDfatalLogger(const char* file, int line) : file_(file), line_(line) {}
  ~RavlinDfatalLogger();
  RavlinDfatalLogger(const RavlinDfatalLogger&) = delete;
  RavlinDfatalLogger& operator=(const RavlinDfatalLogger&) = delete;

  std::ostream& stream() { return out_; }

 private:
  const char* const file_;
  const int line_;
  std::ostringstream out_;
};

}  // namespace internal
}  // namespace common
}  // namespace stats_ravlin

#define RAVLIN_DCHECK(condition)                             \
  ::stats_ravlin::common::internal::DoDcheck((condition), __FILE__, __LINE__, \
                                             #condition)

#define RAVLIN_DCHECK_PREDICATE(a, b, predicate, op)                 \
  ::stats_ravlin::common::internal::DoDcheckPredicate(              \
      (a), (b), predicate, op, __FILE__, __LINE__, #a, #b)

#define RAVLIN_DCHECK_EQ(a, b) RAVLIN_DCHECK_PREDICATE(a, b, std::equal_to<>(), "==")
#define RAVLIN_DCHECK_NE(a, b) RAVLIN_DCHECK_PREDICATE(a, b, std::not_equal_to<>(), "!=")
#define RAVLIN_DCHECK_LT(a, b) RAVLIN_DCHECK_PREDICATE(a, b, std::less<>(), "<")
#define RAVLIN_DCHECK_LE(a, b) RAVLIN_DCHECK_PREDICATE(a, b, std::less_equal<>(), "<=")
#define RAVLIN_DCHECK_GE(a, b) RAVLIN_DCHECK_PREDICATE(a, b, std::greater_equal<>(), ">=")

#define RAVLIN_LOG_DFATAL() \
  ::stats_ravlin::common::internal::RavlinDfatalLogger(__FILE__, __LINE__).stream()

#endif  // STATS_RAVLIN_COMMON_ASSERTIONS_H_
