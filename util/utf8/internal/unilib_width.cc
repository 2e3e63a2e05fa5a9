// UniLib's width conversions: a scan finds the prefix that needs no change,
// which is copied, and a replace run converts the rest.
#include <string.h>

#include <algorithm>
#include <string>

#include "base/logging.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/unilib_repair.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"

namespace {

// Converts valid text; returns the replace run's exit code (kExitOK when
// nothing needed converting, kExitDstSpaceFull also when dst_len < len).
int ConvertValid(const char* src, int len, char* dst, int dst_len, bool is_plain_text,
                 int* bytes_consumed, int* bytes_filled, const UTF8StateMachineObj* scan,
                 const UTF8StateMachineObj* replace) {
  *bytes_consumed = 0;
  *bytes_filled = 0;
  if (dst_len < len) return kExitDstSpaceFull;
  int n;
  UTF8GenericScan(scan, StringPiece(src, static_cast<size_t>(len)), &n);
  if (dst != src && n > 0) memcpy(dst, src, static_cast<size_t>(n));
  *bytes_consumed = n;
  *bytes_filled = n;
  if (n == len) return kExitOK;
  int consumed, filled, changed;
  const int e = UTF8GenericReplace(
      replace, StringPiece(src + n, static_cast<size_t>(len - n)),
      StringPiece(dst + n, static_cast<size_t>(dst_len - n)), is_plain_text, &consumed,
      &filled, &changed);
  *bytes_consumed += consumed;
  *bytes_filled += filled;
  return e;
}

void ApplyWideCompatibility(const char* src, int len, char* dst, int dst_len,
                            bool is_plain_text, int* bytes_consumed, int* bytes_filled,
                            const UTF8StateMachineObj* scan,
                            const UTF8StateMachineObj* replace) {
  CHECK_GE(len, 0);
  CHECK_GE(dst_len, 0);
  std::string repaired;
  const StringPiece text =
      unilib_internal::ValidOrRepaired(StringPiece(src, static_cast<size_t>(len)), &repaired);
  ConvertValid(text.data(), len, dst, dst_len, is_plain_text, bytes_consumed, bytes_filled,
               scan, replace);
}

// The text to convert: src itself when valid, else a repaired copy kept in
// *repaired, after one report.
StringPiece ValidText(const char* src, int len, std::string* repaired) {
  CHECK_GE(len, 0);
  return unilib_internal::ValidOrRepaired(StringPiece(src, static_cast<size_t>(len)), repaired);
}

// The string form of a conversion whose result may be longer than its
// input: a first pass into len bytes, then passes over the unconverted rest
// into scratch buffers of max(32, 2 * len) bytes, doubled after each pass.
std::string ConvertGrowing(StringPiece text, bool is_plain_text,
                           const UTF8StateMachineObj* scan,
                           const UTF8StateMachineObj* replace) {
  const int len = static_cast<int>(text.size());
  std::string result(text.size(), '\0');
  int consumed, filled;
  int e = ConvertValid(text.data(), len, result.data(), len, is_plain_text, &consumed, &filled,
                       scan, replace);
  result.resize(static_cast<size_t>(filled));
  std::string scratch;
  int capacity = std::max(32, 2 * len);
  while (consumed < len && e == kExitDstSpaceFull) {
    scratch.resize(static_cast<size_t>(capacity));
    int c, f;
    e = ConvertValid(text.data() + consumed, len - consumed, scratch.data(), capacity,
                     is_plain_text, &c, &f, scan, replace);
    result.append(scratch.data(), static_cast<size_t>(f));
    consumed += c;
    capacity *= 2;
  }
  return result;
}

}  // namespace

namespace UniLib {

void FullwidthToHalfwidth(const char* src, int len, char* dst, int dst_len,
                          bool is_plain_text, int* bytes_consumed, int* bytes_filled) {
  ApplyWideCompatibility(src, len, dst, dst_len, is_plain_text, bytes_consumed, bytes_filled,
                         &utf8scannotfw_obj, &utf8cvtfw_obj);
}

std::string FullwidthToHalfwidth(const char* src, int len, bool is_plain_text) {
  std::string repaired;
  return ConvertGrowing(ValidText(src, len, &repaired), is_plain_text, &utf8scannotfw_obj,
                        &utf8cvtfw_obj);
}

void FullwidthAlphanumToHalfwidth(const char* src, int len, char* dst, int dst_len,
                                  int* bytes_consumed, int* bytes_filled) {
  ApplyWideCompatibility(src, len, dst, dst_len, true, bytes_consumed, bytes_filled,
                         &utf8scannotfw_an_obj, &utf8cvtfw_an_obj);
}

std::string FullwidthAlphanumToHalfwidth(const char* src, int len) {
  std::string repaired;
  const StringPiece text = ValidText(src, len, &repaired);
  std::string result(text.size(), '\0');
  int consumed, filled;
  ConvertValid(text.data(), static_cast<int>(text.size()), result.data(),
               static_cast<int>(result.size()), true, &consumed, &filled,
               &utf8scannotfw_an_obj, &utf8cvtfw_an_obj);
  result.resize(static_cast<size_t>(filled));
  return result;
}

void FullwidthKatakanaToHalfwidth(const char* src, int len, char* dst, int dst_len,
                                  int* bytes_consumed, int* bytes_filled) {
  ApplyWideCompatibility(src, len, dst, dst_len, true, bytes_consumed, bytes_filled,
                         &utf8scannothwk_obj, &utf8cvthwk_obj);
}

std::string FullwidthKatakanaToHalfwidth(const char* src, int len) {
  std::string repaired;
  return ConvertGrowing(ValidText(src, len, &repaired), true, &utf8scannothwk_obj,
                        &utf8cvthwk_obj);
}

}  // namespace UniLib
