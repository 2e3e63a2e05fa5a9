// Writes a range or a container to a stream in one line, cut after a
// bounded number of elements:
//
//   LOG(INFO) << "proxies: " << vorl::LogContainer(addresses);   // [a, b, c]
//   out << vorl::LogRange(v.begin(), v.end(), vorl::LogLegacyUpTo100());  // a b c
//
// A policy chooses the opening and closing texts, the separators, the
// element limit and how one element is written (with its own stream
// operator; a pair as "(first, second)"). Elements beyond the limit are
// never visited; "..." marks that some were left out. The logger refers
// to the range, which must stay alive and unchanged until it is written.
#ifndef UTIL_VORL_CONTAINER_LOGGING_H_
#define UTIL_VORL_CONTAINER_LOGGING_H_

#include <stdint.h>

#include <ostream>
#include <utility>

namespace vorl {
namespace internal {

// What every policy shares: writing one element and the ellipsis.
struct LogBase {
  template <typename ElementT>
  void Log(std::ostream& out, const ElementT& element) const {
    out << element;
  }
  template <typename First, typename Second>
  void Log(std::ostream& out, const std::pair<First, Second>& element) const {
    out << "(";
    Log(out, element.first);
    out << ", ";
    Log(out, element.second);
    out << ")";
  }
  void LogEllipsis(std::ostream& out) const { out << "..."; }
};

// [a, b, c]
struct LogShortBase : public LogBase {
  void LogOpening(std::ostream& out) const { out << "["; }
  void LogClosing(std::ostream& out) const { out << "]"; }
  void LogFirstSeparator(std::ostream& out) const { out << ""; }
  void LogSeparator(std::ostream& out) const { out << ", "; }
};

// a b c
struct LogLegacyBase : public LogBase {
  void LogOpening(std::ostream& out) const { out << ""; }
  void LogClosing(std::ostream& out) const { out << ""; }
  void LogFirstSeparator(std::ostream& out) const { out << ""; }
  void LogSeparator(std::ostream& out) const { out << " "; }
};

}  // namespace internal

// The short form, up to a given number of elements.
class LogShortUpToN : public internal::LogShortBase {
 public:
  explicit LogShortUpToN(int64_t max_elements) : max_elements_(max_elements) {}
  int64_t MaxElements() const { return max_elements_; }

 private:
  int64_t max_elements_;
};

// The short form, up to 100 elements; LogContainer's default.
class LogShortUpTo100 : public LogShortUpToN {
 public:
  LogShortUpTo100() : LogShortUpToN(100) {}
};

// The legacy form, up to 100 elements.
class LogLegacyUpTo100 : public internal::LogLegacyBase {
 public:
  int64_t MaxElements() const { return 100; }
};

template <typename IteratorT, typename PolicyT>
void LogRangeToStream(std::ostream& out, IteratorT begin, IteratorT end, const PolicyT& policy) {
  policy.LogOpening(out);
  for (uint64_t i = 0; begin != end && i < static_cast<uint64_t>(policy.MaxElements());
       ++i, ++begin) {
    if (i == 0) {
      policy.LogFirstSeparator(out);
    } else {
      policy.LogSeparator(out);
    }
    policy.Log(out, *begin);
  }
  if (begin != end) {
    policy.LogSeparator(out);
    policy.LogEllipsis(out);
  }
  policy.LogClosing(out);
}

namespace detail {

// A range and a policy, written by the stream operator below.
template <typename IteratorT, typename PolicyT>
class RangeLogger {
 public:
  RangeLogger(const IteratorT& begin, const IteratorT& end, const PolicyT& policy)
      : begin_(begin), end_(end), policy_(policy) {}

  friend std::ostream& operator<<(std::ostream& out, const RangeLogger& range) {
    LogRangeToStream(out, range.begin_, range.end_, range.policy_);
    return out;
  }

 private:
  IteratorT begin_;
  IteratorT end_;
  PolicyT policy_;
};

}  // namespace detail

template <typename IteratorT, typename PolicyT>
detail::RangeLogger<IteratorT, PolicyT> LogRange(const IteratorT& begin, const IteratorT& end,
                                                 const PolicyT& policy) {
  return detail::RangeLogger<IteratorT, PolicyT>(begin, end, policy);
}

template <typename ContainerT, typename PolicyT>
auto LogContainer(const ContainerT& container, const PolicyT& policy) {
  return LogRange(container.begin(), container.end(), policy);
}

template <typename ContainerT>
auto LogContainer(const ContainerT& container) {
  return LogContainer(container, LogShortUpTo100());
}

}  // namespace vorl

#endif  // UTIL_VORL_CONTAINER_LOGGING_H_
