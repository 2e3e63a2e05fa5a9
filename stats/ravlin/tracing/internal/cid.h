// stats_ravlin::CID: the three labels a request carries - the user, the
// isolation class and the service class - as one raw text "user+iso+svc",
// the value of the "cid" tag, with the offsets of its parts, so that it
// travels as one tag value and is read back without parsing each time.
//
//   CID cid;
//   cid.Build("owner", "gold", "batch");     // owns "owner+gold+batch"
//   cid.User();                               // "owner"
//   CID view;
//   view.RawFromStringPieceNoAlloc(tag_value);   // borrows the caller's bytes
//
// The raw text is either owned or borrowed (the NoAlloc and RawFromUser
// setters); borrowed bytes must outlive the CID or its next reset. Lengths
// are 16-bit: a raw text holds at most 32767 bytes, and longer input is cut
// to that. "++" is the empty CID. There is no escaping: a "+" inside a label
// is not marked, so a raw text splits at its first two "+".
//
// A plain value: not thread-safe.
#ifndef STATS_RAVLIN_TRACING_INTERNAL_CID_H_
#define STATS_RAVLIN_TRACING_INTERNAL_CID_H_

#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace stats_ravlin {

class CID {
 public:
  static constexpr char kCIDEmpty[] = "++";
  static constexpr int kCIDEmpty_length = 2;
  // The longest raw text.
  static constexpr int kMaxLength = 32767;

  CID() = default;
  // Build(user).
  explicit CID(StringPiece user) { Build(user); }
  ~CID() { CleanUpData(); }
  CID(const CID&) = delete;
  CID& operator=(const CID&) = delete;

  // An owned raw text with both separators; labels too long for 32767
  // bytes are cut, the service class first, then the isolation class, then
  // the user.
  void Build(StringPiece user);
  void Build(StringPiece user, StringPiece isolation_class);
  void Build(StringPiece user, StringPiece isolation_class, StringPiece service_class);

  // An owned copy of a raw text, split at its first two "+".
  void RawFromStringPiece(const StringPiece& raw);
  // The same, borrowing the bytes.
  void RawFromStringPieceNoAlloc(StringPiece raw);
  // Borrows a bare user: the whole text is the user.
  void RawFromUser(StringPiece user);

  StringPiece RawToStringPiece() const { return StringPiece(data_, total_length_); }
  StringPiece User() const;
  StringPiece IsolationClass() const;
  StringPiece ServiceClass() const;

  // No raw text, or "++".
  bool Empty() const;

  // Makes this CID own a copy of other's raw text and offsets.
  void CopyFrom(const CID& other);
  // Frees owned data and forgets everything.
  void Clear();

  std::string DebugString() const;

  // Sets the offsets and total length for labels of the given lengths
  // (null: 0), cutting to 32767 bytes and writing the cut lengths back.
  void SetOffsets(int* user_length, int* isolation_length, int* service_length);
  // Sets the offsets by searching the raw text for its separators.
  void FindOffsets();
  // Frees owned data and forgets the pointer.
  void CleanUpData();
  void InternalReset();

 private:
  void BuildParts(StringPiece user, const StringPiece* isolation_class,
                  const StringPiece* service_class);

  char* data_ = nullptr;
  int16 we_own_data_ = 0;  // 1 when data_ is an owned array
  int16 isolation_offset_ = 0;
  int16 service_offset_ = 0;
  int16 total_length_ = 0;
};

}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TRACING_INTERNAL_CID_H_
