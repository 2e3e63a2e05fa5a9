// UniLib's case mapping and folding over the drivers of utf8case.h.
#include <string>

#include "base/logging.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/unilib_repair.h"
#include "util/utf8/internal/utf8case.h"
#include "util/utf8/internal/utf8statetable.h"

namespace {

enum class CaseOp { kLower, kLowerHack, kLowerHackKatakana, kUpper, kFolded };

// One driver run of op over in into out.
int RunDriver(CaseOp op, StringPiece in, StringPiece out, int* consumed, int* filled,
              OffsetMap* offsetmap) {
  int changed;
  switch (op) {
    case CaseOp::kLower:
      return UTF8ToLowerReplace(in, out, consumed, filled, &changed, true, false, offsetmap);
    case CaseOp::kLowerHack:
      return UTF8ToLowerReplace(in, out, consumed, filled, &changed, false, false);
    case CaseOp::kLowerHackKatakana:
      return UTF8ToLowerReplace(in, out, consumed, filled, &changed, false, true);
    case CaseOp::kUpper:
      return UTF8ToUpperReplace(in, out, consumed, filled, &changed);
    case CaseOp::kFolded:
      return UTF8ToFoldedReplace(in, out, consumed, filled, &changed);
  }
  return kExitOK;
}

// The first scratch capacity, close to what the result needs.
int InitialCapacity(CaseOp op, int len) {
  switch (op) {
    case CaseOp::kLower:
      return len + 32;
    case CaseOp::kFolded:
      return len + (len >> 4) + 8;
    default:
      return len + 8;
  }
}

std::string ConvertString(CaseOp op, const char* src, int len) {
  CHECK_GE(len, 0);
  std::string repaired;
  StringPiece in = unilib_internal::ValidOrRepaired(StringPiece(src, static_cast<size_t>(len)),
                                                    &repaired);
  std::string result;
  std::string scratch;
  int capacity = InitialCapacity(op, len);
  for (;;) {
    scratch.resize(static_cast<size_t>(capacity));
    int consumed, filled;
    const int e = RunDriver(op, in, StringPiece(scratch.data(), scratch.size()), &consumed,
                            &filled, nullptr);
    result.append(scratch.data(), static_cast<size_t>(filled));
    if (e != kExitDstSpaceFull) return result;
    in.remove_prefix(consumed);
    capacity += capacity / 2;
  }
}

void ConvertBuffer(CaseOp op, const char* src, int len, char* dst, int dst_len,
                   int* bytes_consumed, int* bytes_filled, OffsetMap* offsetmap) {
  CHECK_GE(len, 0);
  CHECK_GE(dst_len, 0);
  std::string repaired;
  RunDriver(op,
            unilib_internal::ValidOrRepaired(StringPiece(src, static_cast<size_t>(len)),
                                             &repaired),
            StringPiece(dst, static_cast<size_t>(dst_len)), bytes_consumed, bytes_filled,
            offsetmap);
}

}  // namespace

namespace UniLib {

void ToLower(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled, OffsetMap* offsetmap) {
  ConvertBuffer(CaseOp::kLower, src, len, dst, dst_len, bytes_consumed, bytes_filled,
                offsetmap);
}

void ToLower(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled) {
  ConvertBuffer(CaseOp::kLower, src, len, dst, dst_len, bytes_consumed, bytes_filled,
                nullptr);
}

std::string ToLower(const char* src, int len) { return ConvertString(CaseOp::kLower, src, len); }

std::string ToLower(const std::string& src) {
  return ToLower(src.data(), static_cast<int>(src.size()));
}

void ToLowerHack(const char* src, int len, bool is_katakana, char* dst, int dst_len,
                 int* bytes_consumed, int* bytes_filled) {
  ConvertBuffer(is_katakana ? CaseOp::kLowerHackKatakana : CaseOp::kLowerHack, src, len, dst,
                dst_len, bytes_consumed, bytes_filled, nullptr);
}

std::string ToLowerHack(const char* src, int len, bool is_katakana) {
  return ConvertString(is_katakana ? CaseOp::kLowerHackKatakana : CaseOp::kLowerHack, src,
                       len);
}

void ToUpper(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
             int* bytes_filled) {
  ConvertBuffer(CaseOp::kUpper, src, len, dst, dst_len, bytes_consumed, bytes_filled,
                nullptr);
}

std::string ToUpper(const char* src, int len) { return ConvertString(CaseOp::kUpper, src, len); }

std::string ToUpper(const std::string& src) {
  return ToUpper(src.data(), static_cast<int>(src.size()));
}

void ToFolded(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
              int* bytes_filled) {
  ConvertBuffer(CaseOp::kFolded, src, len, dst, dst_len, bytes_consumed, bytes_filled,
                nullptr);
}

std::string ToFolded(const char* src, int len) {
  return ConvertString(CaseOp::kFolded, src, len);
}

std::string ToFolded(const std::string& src) {
  return ToFolded(src.data(), static_cast<int>(src.size()));
}

}  // namespace UniLib
