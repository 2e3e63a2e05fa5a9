#include "util/utf8/internal/utf8case.h"

#include <stdint.h>
#include <string.h>

#include <array>
#include <string>

#include "base/logging.h"
#include "util/utf8/internal/offsetmap.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"

namespace {

constexpr std::array<uint8_t, 128> MakeAsciiToLowerTbl() {
  std::array<uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}

constexpr std::array<uint8_t, 128> MakeAsciiChangedTbl() {
  std::array<uint8_t, 128> t{};
  for (int i = 'A'; i <= 'Z'; ++i) t[i] = 1;
  return t;
}

constexpr std::array<uint8_t, 128> AsciiToLowerTbl = MakeAsciiToLowerTbl();
constexpr std::array<uint8_t, 128> AsciiChangedTbl = MakeAsciiChangedTbl();

// Lowercases the leading ASCII of src into dst, whole aligned words at a
// time. Returns kExitDoAgain when it stopped at a non-ASCII byte with at
// least four bytes left, kExitOK when at most three remain for the tables.
int UTF8AsciiToLowerInternal(StringPiece src, StringPiece dst, int* bytes_consumed,
                             int* bytes_filled, int* chars_changed) {
  *bytes_consumed = 0;
  *bytes_filled = 0;
  *chars_changed = 0;
  if (dst.size() < src.size()) return kExitDstSpaceFull;
  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(src.data());
  const uint8_t* const end = begin + src.size();
  const uint8_t* s = begin;
  uint8_t* d = reinterpret_cast<uint8_t*>(const_cast<char*>(dst.data()));
  int changed = 0;
  while (s < end && (reinterpret_cast<uintptr_t>(d) & 3) != 0 && *s < 0x80) {
    *d++ = AsciiToLowerTbl[*s];
    changed += AsciiChangedTbl[*s];
    ++s;
  }
  while (end - s > 3) {
    uint32_t w;
    memcpy(&w, s, sizeof w);
    if ((w & 0x80808080u) != 0) break;
    if ((w & 0xA0A0A0A0u) == 0x20202020u) {
      memcpy(d, &w, sizeof w);  // no byte can be an uppercase letter
    } else {
      for (int k = 0; k < 4; ++k) {
        d[k] = AsciiToLowerTbl[s[k]];
        changed += AsciiChangedTbl[s[k]];
      }
    }
    s += 4;
    d += 4;
  }
  *bytes_consumed = static_cast<int>(s - begin);
  *bytes_filled = *bytes_consumed;
  *chars_changed = changed;
  return end - s > 3 ? kExitDoAgain : kExitOK;
}

// The ASCII loop and replace runs of st, in turn, until neither hands
// back.
int LowerOrFoldRuns(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                    int* bytes_consumed, int* bytes_filled, int* chars_changed,
                    OffsetMap* offsetmap) {
  int total_consumed = 0, total_filled = 0, total_changed = 0;
  int e = kExitOK;
  do {
    int consumed, filled, changed;
    if (!istr.empty()) {
      e = UTF8AsciiToLowerInternal(istr, ostr, &consumed, &filled, &changed);
      istr.remove_prefix(consumed);
      ostr.remove_prefix(filled);
      total_consumed += consumed;
      total_filled += filled;
      total_changed += changed;
      if (offsetmap != nullptr) offsetmap->Copy(filled);
    }
    if (!istr.empty()) {
      e = UTF8GenericReplaceInternal(st, istr, ostr, false, &consumed, &filled, &changed,
                                     offsetmap);
      istr.remove_prefix(consumed);
      ostr.remove_prefix(filled);
      total_consumed += consumed;
      total_filled += filled;
      total_changed += changed;
    }
  } while (e == kExitDoAgain);
  *bytes_consumed = total_consumed;
  *bytes_filled = total_filled;
  *chars_changed = total_changed;
  return e;
}

}  // namespace

int UTF8ToLowerReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed, bool lowercase_only,
                       bool is_katakana, OffsetMap* offsetmap) {
  const UTF8StateMachineObj* st = &utf8cvtlower_obj;
  if (!lowercase_only) st = is_katakana ? &utf8cvtlowerorigja_obj : &utf8cvtlowerorig_obj;
  return LowerOrFoldRuns(st, istr, ostr, bytes_consumed, bytes_filled, chars_changed,
                         offsetmap);
}

int UTF8ToLowerReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed, bool lowercase_only,
                       bool is_katakana) {
  return UTF8ToLowerReplace(istr, ostr, bytes_consumed, bytes_filled, chars_changed,
                            lowercase_only, is_katakana, nullptr);
}

int UTF8ToFoldedReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                        int* bytes_filled, int* chars_changed) {
  return LowerOrFoldRuns(&utf8cvtfolded_obj, istr, ostr, bytes_consumed, bytes_filled,
                         chars_changed, nullptr);
}

int UTF8ToUpperReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed) {
  return UTF8GenericReplace(&utf8cvtupper_obj, istr, ostr, false, bytes_consumed,
                            bytes_filled, chars_changed);
}

int UTF8ToTitleReplace(StringPiece istr, StringPiece ostr, int* bytes_consumed,
                       int* bytes_filled, int* chars_changed) {
  return UTF8GenericReplace(&utf8cvttitle_obj, istr, ostr, false, bytes_consumed,
                            bytes_filled, chars_changed);
}

int UTF8ToLowerShort(const char* src, int len, std::string* out) {
  CHECK_GE(len, 0);
  out->reserve(static_cast<size_t>(len));
  out->resize(static_cast<size_t>(len));
  StringPiece istr(src, static_cast<size_t>(len));
  StringPiece ostr(out->data(), out->size());
  int total_filled = 0, total_changed = 0;
  int e;
  do {
    int consumed, filled, changed;
    e = UTF8GenericReplaceInternal(&utf8cvtlowerorigja_obj, istr, ostr, false, &consumed,
                                   &filled, &changed, nullptr);
    istr.remove_prefix(consumed);
    ostr.remove_prefix(filled);
    total_filled += filled;
    total_changed += changed;
  } while (e == kExitDoAgain);
  out->resize(static_cast<size_t>(total_filled));
  return total_changed;
}
