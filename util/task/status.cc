#include "util/task/status.h"

#include <assert.h>
#include <stdio.h>

#include <ostream>
#include <string>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "strings/escaping.h"
#include "util/symbolize/symbol_map.h"
#include "util/task/error_space.h"
#include "util/task/status_fields.h"
#include "util/task/status_payload.h"
#include "util/utf8/internal/unilib.h"

DEFINE_bool(util_status_save_stack_trace, false,
            "Save and display the full stack trace of the point of error");

namespace util {

constinit Status::Rep Status::global_reps[3] = {
    {true, 0, 0, 0, nullptr, nullptr, nullptr},
    {true, 0, 1, 0, nullptr, nullptr, nullptr},
    {true, 0, 2, 0, nullptr, nullptr, nullptr},
};

// The load-time self-check of the three static statuses.
class InitChecker {
 public:
  InitChecker() {
    Check(Status::OK, 0, "", error::OK);
    Check(Status::CANCELLED, 1, "", error::CANCELLED);
    Check(Status::UNKNOWN, 2, "", error::UNKNOWN);
  }

 private:
  static void Check(const Status& s, int code, const std::string& msg, int canonical_code) {
    assert(s.ok() == (code == 0));
    assert(s.error_code() == code);
    assert(s.error_space() == Status::canonical_space());
    assert(s.error_message() == msg);
    assert(s.ToCanonical().error_code() == canonical_code);
  }
};

namespace {

const InitChecker init_checker;

// The generic space is registered before any module initialiser runs.
struct CreateCanonicalSpace {
  CreateCanonicalSpace() { Status::canonical_space(); }
} create_canonical_space;

// Appends " stack: " and one line per frame of the current stack.
void AppendStackTrace(std::string* message) {
  void* stack[20];
  const int depth = GetStackTrace(stack, 20, 2);
  message->append(" stack: ");
  const SymbolMap* symbols = SymbolMap::GetCached();
  for (int i = 0; i < depth; ++i) {
    const uint64_t address = reinterpret_cast<uint64_t>(stack[i]);
    char line[40];
    snprintf(line, sizeof line, "    @ 0x%08llx ", static_cast<unsigned long long>(address));
    message->append(line);
    const char* name = symbols->GetSymbolAtPosition(address - 1);
    message->append(name != nullptr ? name : "(unknown)");
    message->push_back('\n');
  }
}

}  // namespace

Status::Status(error::Code code, StringPiece msg)
    : rep_(code == error::OK ? &global_reps[0]
                             : NewRep(canonical_space(), code, msg, nullptr, 0)) {}

Status::Status(const ErrorSpace* space, int code, StringPiece msg) : rep_(&global_reps[0]) {
  CHECK(space != __null);
  if (code != 0) rep_ = NewRep(space, code, msg, nullptr, 0);
}

Status::Status(const ErrorSpace* space, int code, StringPiece msg,
               const InternalStatusPayload& payload)
    : rep_(&global_reps[0]) {
  CHECK(space != __null);
  if (code != 0) rep_ = NewRep(space, code, msg, new InternalStatusPayload(payload), 0);
}

Status::Status(const StatusFields& fields) : rep_(&global_reps[0]) { RestoreFrom(fields); }

void Status::UnrefSlow(Rep* r) {
  CHECK(!r->is_global);
  // The last owner frees without an atomic decrement.
  if (base::subtle::Acquire_Load(&r->ref) != 1 &&
      base::subtle::Barrier_AtomicIncrement(&r->ref, -1) != 0) {
    return;
  }
  delete r->payload;
  delete r->message;
  delete r;
}

Status::Rep* Status::NewRep(const ErrorSpace* space, int code, StringPiece msg,
                            InternalStatusPayload* payload, int canonical_code) {
  CHECK(space != __null);
  CHECK(code != 0);
  Rep* rep = new Rep{false, 1, 0, 0, nullptr, nullptr, nullptr};
  ResetRep(rep, space, code, msg, payload, canonical_code);
  return rep;
}

void Status::ResetRep(Rep* rep, const ErrorSpace* space, int code, StringPiece msg,
                      InternalStatusPayload* payload, int canonical_code) {
  CHECK(code != 0);
  CHECK(rep != nullptr);
  CHECK(!rep->is_global);
  CHECK_EQ(rep->ref, 1);
  CHECK(space != canonical_space() || canonical_code == 0);
  if (!UniLib::IsStructurallyValid(msg)) {
    LOG(WARNING) << "status message is not UTF-8: " << strings::CHexEscape(msg) << "\n"
                 << CurrentStackTrace();
  }
  rep->code = code;
  rep->space = space;
  rep->canonical_code = canonical_code;
  if (rep->message != nullptr) {
    // Leaves the text alone when msg is the representation's own.
    if (StringPiece(*rep->message) != msg) rep->message->assign(msg.data(), msg.size());
  } else {
    rep->message = new std::string(msg.data(), msg.size());
  }
  if (FLAGS_util_status_save_stack_trace) AppendStackTrace(rep->message);
  if (payload != rep->payload) {
    delete rep->payload;
    rep->payload = payload;
  }
}

bool Status::IsCanonicalSpace(const ErrorSpace* space) const {
  return space == nullptr || space == canonical_space();
}

void Status::InternalSet(const ErrorSpace* space, int code, StringPiece msg,
                         InternalStatusPayload* payload, int canonical_code) {
  CHECK(space != __null);
  if (code == 0) {
    Clear();
    delete payload;
    return;
  }
  if (!rep_->is_global && base::subtle::Acquire_Load(&rep_->ref) == 1) {
    ResetRep(rep_, space, code, msg, payload, canonical_code);
  } else {
    // The new representation is built before the old one is released: msg
    // may be the old one's text.
    Rep* old = rep_;
    rep_ = NewRep(space, code, msg, payload, canonical_code);
    Unref(old);
  }
}

void Status::SetError(const ErrorSpace* space, int code, StringPiece msg) {
  InternalSet(space, code, msg, nullptr, 0);
}

void Status::SetErrorWithMessageSet(const ErrorSpace* space, int code, StringPiece msg,
                                    const InternalStatusPayload* set) {
  if (code == 0) {
    Clear();
    return;
  }
  if (set != nullptr && set == rep_->payload && !rep_->is_global &&
      base::subtle::Acquire_Load(&rep_->ref) == 1) {
    ResetRep(rep_, space, code, msg, rep_->payload, 0);
    return;
  }
  // Copied before anything changes: set may belong to this status.
  InternalStatusPayload* copy = set != nullptr ? new InternalStatusPayload(*set) : nullptr;
  InternalSet(space, code, msg, copy, 0);
}

void Status::Clear() {
  Rep* old = rep_;
  rep_ = &global_reps[0];
  Unref(old);
}

void Status::PrepareToModify() {
  CHECK(!ok());
  if (!rep_->is_global && base::subtle::Acquire_Load(&rep_->ref) == 1) return;
  InternalStatusPayload* payload =
      rep_->payload != nullptr ? new InternalStatusPayload(*rep_->payload) : nullptr;
  Rep* old = rep_;
  rep_ = NewRep(error_space(), old->code, error_message(), payload, old->canonical_code);
  Unref(old);
}

int Status::RawCanonicalCode() const {
  if (rep_->canonical_code > 0) return rep_->canonical_code;
  if (IsCanonicalSpace(rep_->space)) return rep_->code;
  return rep_->space->CanonicalCode(*this);
}

error::Code Status::CanonicalCode() const { return MapToLocalCode(RawCanonicalCode()); }

void Status::SetCanonicalCode(int code) {
  if (IsCanonicalSpace(rep_->space)) return;
  PrepareToModify();
  rep_->canonical_code = code;
}

Status Status::ToCanonical() const {
  if (ok()) return Status();
  const int code = RawCanonicalCode();
  if (code == 0) return Status();
  InternalStatusPayload* payload =
      rep_->payload != nullptr ? new InternalStatusPayload(*rep_->payload) : nullptr;
  return Status(NewRep(canonical_space(), code, error_message(), payload, 0));
}

bool Status::Matches(const Status& x) const {
  return error_code() == x.error_code() && error_space() == x.error_space() &&
         RawCanonicalCode() == x.RawCanonicalCode();
}

void Status::CheckMatches(const Status& x) const {
  CHECK(Matches(x)) << ToString() << " does not match " << x.ToString();
}

Status Status::StripMessage() const {
  if (ok()) return Status();
  return Status(NewRep(error_space(), rep_->code, StringPiece(), nullptr, 0));
}

std::string Status::ToString() const {
  if (ok()) return "OK";
  const ErrorSpace* space = error_space();
  std::string text = space->SpaceName();
  text.append("::");
  text.append(space->String(rep_->code));
  text.append(": ");
  text.append(error_message());
  if (rep_->payload != nullptr) {
    std::string payload;
    rep_->payload->ToShortASCII(&payload);
    text.push_back(' ');
    text.append(payload);
  }
  return text;
}

bool Status::operator==(const Status& x) const {
  if (rep_ == x.rep_) return true;
  if (error_code() != x.error_code() || error_space() != x.error_space() ||
      error_message() != x.error_message() || RawCanonicalCode() != x.RawCanonicalCode()) {
    return false;
  }
  if ((rep_->payload == nullptr) != (x.rep_->payload == nullptr)) return false;
  return rep_->payload == nullptr || rep_->payload->EqualsSlow(*x.rep_->payload);
}

void Status::SaveTo(StatusFields* fields) const {
  *fields = StatusFields();
  if (ok()) return;
  fields->has_code = true;
  fields->code = rep_->code;
  fields->has_space = true;
  fields->space = error_space()->SpaceName();
  if (!IsCanonicalSpace(rep_->space)) {
    fields->has_canonical_code = true;
    fields->canonical_code = RawCanonicalCode();
  }
  if (!error_message().empty()) {
    fields->has_message = true;
    fields->message = error_message();
  }
  if (rep_->payload != nullptr) {
    fields->has_message_set = true;
    fields->message_set = rep_->payload->SerializeAsString();
  }
}

void Status::RestoreFrom(const StatusFields& fields) {
  const int code = fields.has_code ? fields.code : 0;
  if (code == 0) {
    Clear();
    return;
  }
  const std::string& space_name = fields.has_space ? fields.space : EmptyString();
  const ErrorSpace* space = ErrorSpace::Find(space_name);
  InternalStatusPayload* payload = nullptr;
  if (fields.has_payload) {
    payload = NewPayloadFromTypedMessage(fields.payload_type_id, fields.payload_message);
  } else if (fields.has_message_set) {
    payload = new InternalStatusPayload;
    payload->ParseFromString(fields.message_set);
  }
  int canonical_code;
  if (fields.has_canonical_code && !(space != nullptr && IsCanonicalSpace(space))) {
    canonical_code = fields.canonical_code;
  } else {
    canonical_code = space != nullptr ? 0 : error::UNKNOWN;
  }
  const std::string& message = fields.has_message ? fields.message : EmptyString();
  if (space != nullptr) {
    InternalSet(space, code, message, payload, canonical_code);
    return;
  }
  std::string text = "invalid status ";
  text.append(space_name);
  text.append("::");
  text.append(std::to_string(code));
  text.append(": ");
  text.append(message);
  InternalSet(canonical_space(), canonical_code, text, payload, 0);
}

InternalStatusPayload* Status::NewPayloadFromTypedMessage(int type_id, StringPiece message) {
  InternalStatusPayload* payload = new InternalStatusPayload;
  payload->AddItem(type_id, message);
  return payload;
}

std::ostream& operator<<(std::ostream& os, const Status& x) { return os << x.ToString(); }

Status Annotate(const Status& s, StringPiece msg) {
  if (s.ok()) return s;
  std::string message = s.error_message();
  message.append("; ");
  message.append(msg.data(), msg.size());
  if (s.message_set() != nullptr) {
    return Status(s.error_space(), s.error_code(), message, *s.message_set());
  }
  return Status(s.error_space(), s.error_code(), message);
}

}  // namespace util
