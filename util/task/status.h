// util::Status: the result value of the system's newer interfaces. A
// status is either OK or an error made of an error space (a named family
// of codes, util/task/error_space.h), a nonzero code in that space, a
// message and an optional payload. Every space translates its codes into
// the canonical codes of util::error::Code, so callers test errors by
// canonical code (util/task/canonical_errors.h) whatever space made them.
//
//   util::Status Open(const std::string& path) {
//     if (path.empty()) return util::InvalidArgumentError("empty path");
//     ...
//     return util::Status::OK;
//   }
//   util::Status s = Open(p);
//   if (!s.ok()) LOG(ERROR) << s;   // "generic::invalid_argument: empty path"
//
// A status is one pointer to a representation shared by its copies through
// an atomic count. OK, CANCELLED and UNKNOWN are static data, valid before
// any static initialiser runs: making, copying and destroying them touches
// no counter and allocates nothing. A status object is a plain value owned
// by one thread at a time; copies of one status may live in different
// threads.
#ifndef UTIL_TASK_STATUS_H_
#define UTIL_TASK_STATUS_H_

#include <stdint.h>

#include <iosfwd>
#include <string>
#include <type_traits>

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"
#include "util/task/codes.h"

namespace util {

class ErrorSpace;
class InternalStatusPayload;
struct StatusFields;

class Status {
 public:
  // OK.
  constexpr Status() : rep_(&global_reps[0]) {}
  // Code 0 gives OK and drops the message.
  Status(error::Code code, StringPiece msg);
  // space must not be null; code 0 gives OK whatever the space.
  Status(const ErrorSpace* space, int code, StringPiece msg);
  // As above, with a copy of payload for a nonzero code.
  Status(const ErrorSpace* space, int code, StringPiece msg,
         const InternalStatusPayload& payload);

  constexpr Status(const Status& x) : rep_(x.rep_) { Ref(rep_); }
  constexpr Status& operator=(const Status& x) {
    if (rep_ != x.rep_) {
      Ref(x.rep_);
      Rep* old = rep_;
      rep_ = x.rep_;
      Unref(old);
    }
    return *this;
  }
  constexpr ~Status() { Unref(rep_); }

  // The three static statuses.
  static const Status& OK;
  static const Status& CANCELLED;
  static const Status& UNKNOWN;

  bool ok() const { return rep_ == &global_reps[0]; }
  int error_code() const { return rep_->code; }
  // The canonical space for statuses of no other space (OK included).
  const ErrorSpace* error_space() const {
    return rep_->space != nullptr ? rep_->space : canonical_space();
  }
  const std::string& error_message() const {
    return rep_->message != nullptr ? *rep_->message : EmptyString();
  }
  // The payload, or null.
  const InternalStatusPayload* message_set() const { return rep_->payload; }

  // The generic space; created on first use.
  static const ErrorSpace* canonical_space();
  // The shared empty message; created on first use.
  static const std::string& EmptyString();

  // The recorded canonical code if above 0, else the code itself in the
  // canonical space, else the space's translation. Not range-checked.
  int RawCanonicalCode() const;
  // RawCanonicalCode() through util::MapToLocalCode.
  error::Code CanonicalCode() const;
  // Records a canonical code on a status of another space (copy-on-write:
  // earlier copies keep theirs); does nothing in the canonical space.
  void SetCanonicalCode(int code);
  // The canonical-space status of code RawCanonicalCode(), with the
  // message and a copy of the payload; OK if that code is 0.
  Status ToCanonical() const;

  bool Matches(error::Code code) const { return CanonicalCode() == code; }
  // Same code, space and RawCanonicalCode(); messages and payloads aside.
  bool Matches(const Status& x) const;
  // CHECK-fails, with both statuses as text, unless Matches(x).
  void CheckMatches(const Status& x) const;

  // Sets space, code and message, dropping payload and recorded canonical
  // code; code 0 makes the status OK.
  void SetError(const ErrorSpace* space, int code, StringPiece msg);
  // As SetError with the payload replaced by a copy of set (dropped when
  // set is null); set may be this status's own payload.
  void SetErrorWithMessageSet(const ErrorSpace* space, int code, StringPiece msg,
                              const InternalStatusPayload* set);
  void Clear();
  // Takes x if this status is OK; an error already held stays.
  void Update(const Status& x) {
    if (ok()) *this = x;
  }
  // Marks a call site that deliberately discards a status.
  void IgnoreError() const {}

  // Same space and code, empty message, no payload; OK gives OK.
  Status StripMessage() const;

  // "OK", or space name, "::", the space's text of the code, ": ", the
  // message, and a blank and the payload's text when there is one.
  std::string ToString() const;

  // The status as the field values of its wire message, and back. A space
  // unknown here restores as a canonical status whose message names the
  // space and code ("invalid status s::7: ...").
  void SaveTo(StatusFields* fields) const;
  void RestoreFrom(const StatusFields& fields);
  explicit Status(const StatusFields& fields);

  // A payload holding one message-set item; the caller owns it.
  static InternalStatusPayload* NewPayloadFromTypedMessage(int type_id,
                                                           StringPiece message);

  bool operator==(const Status& x) const;
  bool operator!=(const Status& x) const { return !(*this == x); }

 private:
  // The shared representation; see the class comment.
  struct Rep {
    bool is_global;      // one of the static three: never counted or freed
    Atomic32 ref;        // sharing statuses; 0 in the static ones
    int32 code;          // 0 only in the static OK
    int32 canonical_code;  // recorded; 0 means "ask the space"
    const ErrorSpace* space;  // null means the canonical space
    std::string* message;     // owned; null means empty
    InternalStatusPayload* payload;  // owned; null means none
  };

  constexpr explicit Status(Rep* rep) : rep_(rep) {}

  // Whether r is one of the static three, told by its address: the
  // compiler then drops the counting of a status it knows to be static.
  static constexpr bool IsStaticRep(const Rep* r) {
    if (std::is_constant_evaluated()) {
      return r == &global_reps[0] || r == &global_reps[1] || r == &global_reps[2];
    }
    return reinterpret_cast<uintptr_t>(r) - reinterpret_cast<uintptr_t>(&global_reps[0]) <
           sizeof(global_reps);
  }
  static constexpr void Ref(Rep* r) {
    if (!IsStaticRep(r)) base::subtle::NoBarrier_AtomicIncrement(&r->ref, 1);
  }
  static constexpr void Unref(Rep* r) {
    if (!IsStaticRep(r)) UnrefSlow(r);
  }
  static void UnrefSlow(Rep* r);
  static Rep* NewRep(const ErrorSpace* space, int code, StringPiece msg,
                     InternalStatusPayload* payload, int canonical_code);
  static void ResetRep(Rep* rep, const ErrorSpace* space, int code, StringPiece msg,
                       InternalStatusPayload* payload, int canonical_code);
  void InternalSet(const ErrorSpace* space, int code, StringPiece msg,
                   InternalStatusPayload* payload, int canonical_code);
  void PrepareToModify();
  bool IsCanonicalSpace(const ErrorSpace* space) const;

  static Rep global_reps[3];
  static const Status global_ok;
  static const Status global_cancelled;
  static const Status global_unknown;

  Rep* rep_;
};

// Constant data in every unit that includes this header, so that a copy
// of util::Status::OK compiles to storing a constant pointer.
// (Three objects rather than an array: the sanitizers' checks make a
// constexpr array of a type with a destructor fail to compile.)
inline constexpr Status Status::global_ok(&Status::global_reps[0]);
inline constexpr Status Status::global_cancelled(&Status::global_reps[1]);
inline constexpr Status Status::global_unknown(&Status::global_reps[2]);
inline constexpr const Status& Status::OK = Status::global_ok;
inline constexpr const Status& Status::CANCELLED = Status::global_cancelled;
inline constexpr const Status& Status::UNKNOWN = Status::global_unknown;

std::ostream& operator<<(std::ostream& os, const Status& x);

// OK passes through. Otherwise the same space and code, the message
// followed by "; " and msg, and a copy of the payload; a recorded
// canonical code is not carried.
Status Annotate(const Status& s, StringPiece msg);

}  // namespace util

#endif  // UTIL_TASK_STATUS_H_
