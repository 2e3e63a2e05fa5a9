#include "util/utf8/internal/utf8statetable.h"

#include <string.h>

#include <cstdint>

#include "base/logging.h"
#include "util/utf8/internal/offsetmap.h"

namespace {

inline uint32_t LoadLE32(const uint8_t* p) {
  uint32_t w;
  memcpy(&w, p, sizeof w);
  return w;  // x86-64 is little-endian
}

inline bool IsContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// Steps src (and dst, when given) back over the rest of a partial
// character: once, then while above start and on a continuation byte.
template <typename Dst>
inline void BackOverPartial(const uint8_t* start, const uint8_t** src, Dst** dst) {
  do {
    --*src;
    if (dst != nullptr) --*dst;
  } while (*src > start && IsContinuation(**src));
}

}  // namespace

// ---------------------------------------------------------------------------
// Property lookups.

int UTF8GenericProperty(const UTF8StateMachineObj* st, const uint8_t** src, int* srclen) {
  CHECK(IsPropObj(*st));
  if (*srclen <= 0) return 0;
  const uint8_t* lsrc = *src;
  const uint8_t* tbl = &st->state_table[st->state0];
  const int s = st->entry_shift;
  const int n = *srclen;
  const uint8_t c0 = lsrc[0];
  int e;
  int len;
  if (c0 < 0x80) {
    e = tbl[c0];
    len = 1;
  } else if ((c0 & 0xE0) == 0xC0 && n >= 2) {
    e = tbl[(tbl[c0] << s) + lsrc[1]];
    len = 2;
  } else if ((c0 & 0xF0) == 0xE0 && n >= 3) {
    e = tbl[(tbl[(tbl[c0] << s) + lsrc[1]] << s) + lsrc[2]];
    len = 3;
  } else if ((c0 & 0xF8) == 0xF0 && n >= 4) {
    e = tbl[(tbl[(tbl[(tbl[c0] << s) + lsrc[1]] << s) + lsrc[2]] << s) + lsrc[3]];
    len = 4;
  } else {
    e = 0;
    len = 1;
  }
  *src = lsrc + len;
  *srclen = n - len;
  return e;
}

bool UTF8HasGenericProperty(const UTF8StateMachineObj& st, const char* src) {
  CHECK(IsPropObj(st));
  const uint8_t* lsrc = reinterpret_cast<const uint8_t*>(src);
  const uint8_t* tbl = &st.state_table[st.state0];
  const int s = st.entry_shift;
  const uint8_t c0 = lsrc[0];
  int e;
  if (c0 < 0x80) {
    e = tbl[c0];
  } else if ((c0 & 0xE0) == 0xC0) {
    e = tbl[(tbl[c0] << s) + lsrc[1]];
  } else if ((c0 & 0xF0) == 0xE0) {
    e = tbl[(tbl[(tbl[c0] << s) + lsrc[1]] << s) + lsrc[2]];
  } else {
    e = tbl[(tbl[(tbl[(tbl[c0] << s) + lsrc[1]] << s) + lsrc[2]] << s) + lsrc[3]];
  }
  return e != 0;
}

namespace {

// The final entry of a three-byte character (or of the last two bytes of
// a four-byte one) in the layout with large states: base is the large
// state, whose row for byte b holds the signed offset of the final row.
inline int BigFinal(const uint8_t* tbl, int s, int base, uint8_t b, uint8_t last) {
  const int offset = static_cast<int8_t>(tbl[base + b]);
  return tbl[base + offset * (1 << s) + last];
}

}  // namespace

int UTF8GenericPropertyBigOneByte(const UTF8StateMachineObj* st, const uint8_t** src,
                                  int* srclen) {
  CHECK(IsPropObj(*st));
  if (*srclen <= 0) return 0;
  const uint8_t* lsrc = *src;
  const uint8_t* tbl = &st->state_table[st->state0];
  const int s = st->entry_shift;
  const int n = *srclen;
  const uint8_t c0 = lsrc[0];
  int e;
  int len;
  if (c0 < 0x80) {
    e = tbl[c0];
    len = 1;
  } else if ((c0 & 0xE0) == 0xC0 && n >= 2) {
    e = tbl[(tbl[c0] << s) + lsrc[1]];
    len = 2;
  } else if ((c0 & 0xF0) == 0xE0 && n >= 3) {
    e = BigFinal(tbl, s, tbl[c0] << (s + 4), lsrc[1], lsrc[2]);
    len = 3;
  } else if ((c0 & 0xF8) == 0xF0 && n >= 4) {
    e = BigFinal(tbl, s, tbl[(tbl[c0] << s) + lsrc[1]] << (s + 4), lsrc[2], lsrc[3]);
    len = 4;
  } else {
    e = 0;
    len = 1;
  }
  *src = lsrc + len;
  *srclen = n - len;
  return e;
}

bool UTF8HasGenericPropertyBigOneByte(const UTF8StateMachineObj& st, const char* src) {
  const uint8_t* lsrc = reinterpret_cast<const uint8_t*>(src);
  const uint8_t* tbl = &st.state_table[st.state0];
  const int s = st.entry_shift;
  const uint8_t c0 = lsrc[0];
  int e;
  if (c0 < 0x80) {
    e = tbl[c0];
  } else if ((c0 & 0xE0) == 0xC0) {
    e = tbl[(tbl[c0] << s) + lsrc[1]];
  } else if ((c0 & 0xF0) == 0xE0) {
    e = BigFinal(tbl, s, tbl[c0] << (s + 4), lsrc[1], lsrc[2]);
  } else {
    e = BigFinal(tbl, s, tbl[(tbl[c0] << s) + lsrc[1]] << (s + 4), lsrc[2], lsrc[3]);
  }
  return e != 0;
}

namespace {

// The final 16-bit entry of the character at src, which has n bytes
// available; false for a stray or bad lead byte or a character cut short.
inline bool TwoByteFinal(const uint16_t* tbl, int s, const uint8_t* src, int n, int* entry,
                         int* len) {
  const uint8_t c0 = src[0];
  if (c0 < 0x80) {
    *entry = tbl[c0];
    *len = 1;
  } else if ((c0 & 0xE0) == 0xC0 && n >= 2) {
    *entry = tbl[(tbl[c0] << s) + src[1]];
    *len = 2;
  } else if ((c0 & 0xF0) == 0xE0 && n >= 3) {
    *entry = tbl[(tbl[(tbl[c0] << s) + src[1]] << s) + src[2]];
    *len = 3;
  } else if ((c0 & 0xF8) == 0xF0 && n >= 4) {
    *entry = tbl[(tbl[(tbl[(tbl[c0] << s) + src[1]] << s) + src[2]] << s) + src[3]];
    *len = 4;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int UTF8GenericPropertyTwoByte(const UTF8StateMachineObj_2* st, const uint8_t** src,
                               int* srclen) {
  CHECK(IsPropObj_2(*st));
  if (*srclen <= 0) return 0;
  int e, len;
  if (!TwoByteFinal(&st->state_table[st->state0], st->entry_shift, *src, *srclen, &e, &len)) {
    e = 0;
    len = 1;
  }
  *src += len;
  *srclen -= len;
  return e & 0xFF;
}

bool UTF8HasGenericPropertyTwoByte(const UTF8StateMachineObj_2& st, const char* src) {
  int e, len;
  // A whole valid character is present; four bytes is the most it reads.
  if (!TwoByteFinal(&st.state_table[st.state0], st.entry_shift,
                    reinterpret_cast<const uint8_t*>(src), 4, &e, &len)) {
    return false;
  }
  return e != 0;
}

// ---------------------------------------------------------------------------
// Scans.

int UTF8GenericScan(const UTF8StateMachineObj* st, StringPiece str, int* bytes_consumed) {
  CHECK(IsScanObj(*st));
  *bytes_consumed = 0;
  if (str.empty()) return kExitOK;
  const int eshift = st->entry_shift;
  const uint8_t* const isrc = reinterpret_cast<const uint8_t*>(str.data());
  const uint8_t* const srclimit = isrc + str.size();
  const uint8_t* src = isrc;
  const uint8_t* const tbl0 = &st->state_table[st->state0];
  const uint8_t* const fast = st->fast_state;
  const uint32_t losub = st->losub;
  const uint32_t hiadd = st->hiadd;
  int e;
  for (;;) {
    // Eight bytes at a time while all of them are in the skippable range.
    while (srclimit - src >= 8) {
      const uint32_t s0123 = LoadLE32(src);
      const uint32_t s4567 = LoadLE32(src + 4);
      src += 8;
      const uint32_t temp = (s0123 - losub) | (s0123 + hiadd) | (s4567 - losub) | (s4567 + hiadd);
      if ((temp & 0x80808080) != 0) {
        if ((fast[src[-8]] | fast[src[-7]] | fast[src[-6]] | fast[src[-5]]) != 0) {
          src -= 8;
          break;
        }
        if ((fast[src[-4]] | fast[src[-3]] | fast[src[-2]] | fast[src[-1]]) != 0) {
          src -= 4;
          break;
        }
      }
    }
    // Then byte by byte from the initial state.
    const uint8_t* tbl = tbl0;
    e = 0;
    while (src < srclimit) {
      e = tbl[*src++];
      if (e >= kExitIllegalStructure) break;
      tbl = &tbl0[e << eshift];
    }
    if (e >= kExitIllegalStructure) {
      // The byte that gave the code is not accepted, nor is the character
      // it belongs to.
      --src;
      if (!InStateZero(st, tbl)) BackOverPartial<uint8_t>(isrc, &src, nullptr);
    } else if (InStateZero(st, tbl)) {
      e = kExitOK;
    } else {
      e = kExitIllegalStructure;
      BackOverPartial<uint8_t>(isrc, &src, nullptr);
    }
    if (e != kExitDoAgain) break;
  }
  *bytes_consumed = static_cast<int>(src - isrc);
  return e;
}

int UTF8GenericScanFastAscii(const UTF8StateMachineObj* st, StringPiece str,
                             int* bytes_consumed) {
  CHECK(IsScanObj(*st));
  *bytes_consumed = 0;
  if (str.empty()) return kExitOK;
  const uint8_t* const isrc = reinterpret_cast<const uint8_t*>(str.data());
  const uint8_t* const srclimit = isrc + str.size();
  const uint8_t* src = isrc;
  while (srclimit - src >= 8 && ((LoadLE32(src) | LoadLE32(src + 4)) & 0x80808080) == 0) {
    src += 8;
  }
  const int skipped = static_cast<int>(src - isrc);
  int rest = 0;
  const int e = UTF8GenericScan(st, StringPiece(reinterpret_cast<const char*>(src),
                                                static_cast<size_t>(srclimit - src)),
                                &rest);
  *bytes_consumed = skipped + rest;
  return e;
}

int UTF8GenericScanTwoByte(const UTF8StateMachineObj_2* st, StringPiece str,
                           int* bytes_consumed) {
  CHECK(IsScanObj_2(*st));
  const uint8_t* const isrc = reinterpret_cast<const uint8_t*>(str.data());
  const uint8_t* const srclimit = isrc + str.size();
  const uint8_t* src = isrc;
  const uint16_t* const tbl0 = &st->state_table[st->state0];
  int result = kExitOK;
  while (src < srclimit) {
    int e, len;
    if (!TwoByteFinal(tbl0, st->entry_shift, src, static_cast<int>(srclimit - src), &e, &len)) {
      result = kExitIllegalStructure;
      break;
    }
    if (e != 0) {
      CHECK_EQ(e, kExitReject_2);
      break;
    }
    src += len;
  }
  *bytes_consumed = static_cast<int>(src - isrc);
  return result;
}

// ---------------------------------------------------------------------------
// Replace.

int DoSpecialFixup(unsigned char c, const unsigned char** src,
                   const unsigned char* srclimit, unsigned char** dst,
                   unsigned char* /*dstlimit*/) {
  const unsigned char* s = *src;
  unsigned char* d = *dst;
  if (srclimit - s < 3 || s[0] != 0xEF || s[1] != 0xBE) return 0;
  if (s[2] == 0x9E) {  // halfwidth voiced sound mark
    if (c == 0xB3) {  // halfwidth U: VU, U+30F4
      d[-2] = 0x83;
      d[-1] = 0xB4;
    } else if (c == 0x80) {  // halfwidth TA: DA, U+30C0
      d[-2] = 0x83;
      d[-1] = 0x80;
    } else {
      d[-1] += 1;
    }
  } else if (s[2] == 0x9F && c >= 0x8A && c <= 0x8E) {  // semi-voiced HA to HO
    d[-1] += 2;
  } else {
    return 0;
  }
  *src = s + 3;
  return 3;
}

namespace {

// The layout differences between the two table kinds, for the shared
// replace run below.
struct OneByteTables {
  using Obj = UTF8StateMachineObj;
  using Entry = uint8_t;
  static constexpr int kFirstExit = kExitIllegalStructure;
  static bool InRegion(const Obj* st, const Entry* tbl) { return InStateZero(st, tbl); }
  static int Code(int e) { return e; }
};

struct TwoByteTables {
  using Obj = UTF8StateMachineObj_2;
  using Entry = uint16_t;
  static constexpr int kFirstExit = kExitIllegalStructure_2;
  static bool InRegion(const Obj* st, const Entry* tbl) { return InStateZero_2(st, tbl); }
  // Exit codes in the 8-bit numbering.
  static int Code(int e) { return e - kExitIllegalStructure_2 + kExitIllegalStructure; }
};

template <typename K>
int ReplaceRun(const typename K::Obj* st, StringPiece istr, StringPiece ostr,
               bool is_plain_text, int* bytes_consumed, int* bytes_filled, int* chars_changed,
               OffsetMap* offsetmap) {
  using Entry = typename K::Entry;
  constexpr bool kWide = sizeof(Entry) == 2;
  *bytes_consumed = 0;
  *bytes_filled = 0;
  *chars_changed = 0;
  if (ostr.size() < istr.size()) {
    if (offsetmap != nullptr) offsetmap->Copy(0);
    return kWide ? int{kExitDstSpaceFull_2} : int{kExitDstSpaceFull};
  }
  const int eshift = st->entry_shift;
  const int n = 1 << eshift;
  const uint8_t* const isrc = reinterpret_cast<const uint8_t*>(istr.data());
  const uint8_t* const srclimit = isrc + istr.size();
  uint8_t* const idst = reinterpret_cast<uint8_t*>(const_cast<char*>(ostr.data()));
  uint8_t* const dstlimit = idst + ostr.size();
  const uint8_t* src = isrc;
  uint8_t* dst = idst;
  const uint8_t* copystart = isrc;  // the map knows everything before this
  const Entry* const tbl0 = &st->state_table[st->state0];
  int changed = 0;
  int code;  // in the 8-bit numbering, kExitDstSpaceFull for a full output

  const Entry* tbl = tbl0;
  uint8_t c = 0;
  for (;;) {
    // Copy bytes until an exit code.
    int e = 0;
    bool stopped = false;
    bool malformed = false;
    while (src < srclimit) {
      c = *src++;
      // A 64-entry state holds only the continuation bytes: any other byte
      // in the middle of a character would index past its row.
      if (n != 256 && !IsContinuation(c) && !K::InRegion(st, tbl)) {
        malformed = true;
        break;
      }
      e = tbl[c];
      *dst++ = c;
      if (e >= K::kFirstExit) {
        stopped = true;
        break;
      }
      tbl = &tbl0[e << eshift];
    }
    if (malformed) {
      code = kExitIllegalStructure;
      --src;
      BackOverPartial(isrc, &src, &dst);
      break;
    }
    if (!stopped) {
      if (K::InRegion(st, tbl)) {
        code = kExitOK;
      } else {
        code = kExitIllegalStructure;
        BackOverPartial(isrc, &src, &dst);
      }
      break;
    }
    code = K::Code(e);
    // Replacement bytes of the state in which c was read.
    auto row = [&](int k) -> Entry { return tbl[c + k * n]; };
    bool stop = false;
    switch (code) {
      case kExitReplace1:
        dst[-1] = static_cast<uint8_t>(row(1));
        break;
      case kExitReplace2:
        if (kWide) {
          dst[-2] = static_cast<uint8_t>(row(1) >> 8);
        } else {
          dst[-2] = static_cast<uint8_t>(row(2));
        }
        dst[-1] = static_cast<uint8_t>(row(1));
        break;
      case kExitReplace3:
        if (kWide) {
          dst[-3] = static_cast<uint8_t>(row(2));
          dst[-2] = static_cast<uint8_t>(row(1) >> 8);
        } else {
          dst[-3] = static_cast<uint8_t>(row(3));
          dst[-2] = static_cast<uint8_t>(row(2));
        }
        dst[-1] = static_cast<uint8_t>(row(1));
        break;
      case kExitReplace21:
      case kExitReplace31:
      case kExitReplace32: {
        const int drop = code == kExitReplace31 ? 2 : 1;
        dst -= drop;
        if (offsetmap != nullptr) {
          offsetmap->Copy(static_cast<int>(src - copystart) - drop);
          offsetmap->Delete(drop);
        }
        copystart = src;
        if (code == kExitReplace32) {
          dst[-2] = static_cast<uint8_t>(kWide ? row(1) >> 8 : row(2));
        }
        dst[-1] = static_cast<uint8_t>(row(1));
        break;
      }
      case kExitReplace1S0:
        dst[-1] = static_cast<uint8_t>(tbl[c + 256]);
        break;
      case kExitReplaceOffset1:
      case kExitReplaceOffset2:
      case kExitSpecial: {
        if (kWide && code == kExitSpecial) {  // no fix-up in 16-bit tables
          stop = true;
          break;
        }
        // In a 64-entry table the region states keep their bytes in rows
        // 256 and 512 entries on.
        const bool s0 = n != 256 && K::InRegion(st, tbl);
        int offset;
        if (kWide) {
          const Entry v = s0 ? tbl[c + 256] : row(1);
          offset = v & 0xFF;
          if (code == kExitReplaceOffset2) offset += (v >> 8) << 8;
        } else {
          offset = 0;
          if (code == kExitReplaceOffset2) offset = (s0 ? tbl[c + 512] : row(2)) << 8;
          offset += s0 ? tbl[c + 256] : row(1);
        }
        const RemapEntry* re = &st->remap_base[offset];
        const int del = re->delete_bytes & ~kReplaceAndResumeFlag;
        if ((re->add_bytes & kHtmlPlaintextFlag) && !is_plain_text) ++re;
        const int add = re->add_bytes & ~kHtmlPlaintextFlag;
        if ((dstlimit - dst) + del - add < srclimit - src) {
          code = kExitDstSpaceFull;
          stop = true;
          break;
        }
        dst -= del;
        const uint8_t* text = &st->remap_string[re->string_offset];
        memcpy(dst, text, static_cast<size_t>(add));
        dst += add;
        ++changed;
        if (offsetmap != nullptr && add != del) {
          if (add > del) {
            offsetmap->Copy(static_cast<int>(src - copystart));
            offsetmap->Insert(add - del);
          } else {
            offsetmap->Copy(static_cast<int>(src - copystart) + add - del);
            offsetmap->Delete(del - add);
          }
        }
        if (add != del) copystart = src;
        if (re->delete_bytes & kReplaceAndResumeFlag) {
          // Go on in the state named after the text, mid-character.
          int next = text[add];
          if (kWide) next = (next << 8) | text[add + 1];
          tbl = &tbl0[next << eshift];
          continue;
        }
        if (code == kExitSpecial) {
          const int k = DoSpecialFixup(c, &src, srclimit, &dst, dstlimit);
          if (k > 0) {
            if (offsetmap != nullptr) {
              offsetmap->Copy(static_cast<int>(src - copystart) - k);
              offsetmap->Delete(k);
            }
            copystart = src;
          }
        }
        tbl = tbl0;
        continue;
      }
      default:
        stop = true;
        break;
    }
    if (stop) {
      // The byte that gave the code is neither consumed nor written, nor
      // is the character it ends.
      --src;
      --dst;
      if (!K::InRegion(st, tbl)) BackOverPartial(isrc, &src, &dst);
      break;
    }
    ++changed;
    tbl = tbl0;
  }
  if (offsetmap != nullptr && src > copystart) {
    offsetmap->Copy(static_cast<int>(src - copystart));
  }
  *bytes_consumed = static_cast<int>(src - isrc);
  *bytes_filled = static_cast<int>(dst - idst);
  *chars_changed = changed;
  if (code == kExitDstSpaceFull) return kWide ? int{kExitDstSpaceFull_2} : int{kExitDstSpaceFull};
  return kWide ? code - kExitIllegalStructure + kExitIllegalStructure_2 : code;
}

}  // namespace

int UTF8GenericReplaceInternal(const UTF8StateMachineObj* st, StringPiece istr,
                               StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                               int* bytes_filled, int* chars_changed, OffsetMap* offsetmap) {
  const int e = ReplaceRun<OneByteTables>(st, istr, ostr, is_plain_text, bytes_consumed,
                                          bytes_filled, chars_changed, offsetmap);
  CHECK((e != kExitDoAgain) || (*bytes_consumed > 0))
      << "Internal error: GenericReplace source pointer did not advance.";
  return e;
}

int UTF8GenericReplaceInternalTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                                      StringPiece ostr, bool is_plain_text,
                                      int* bytes_consumed, int* bytes_filled,
                                      int* chars_changed, OffsetMap* offsetmap) {
  const int e = ReplaceRun<TwoByteTables>(st, istr, ostr, is_plain_text, bytes_consumed,
                                          bytes_filled, chars_changed, offsetmap);
  CHECK((e != kExitDoAgain_2) || (*bytes_consumed > 0))
      << "Internal error: GenericReplace2 source pointer did not advance.";
  return e;
}

int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       bool is_plain_text, int* bytes_consumed, int* bytes_filled,
                       int* chars_changed, OffsetMap* offsetmap) {
  CHECK(IsReplaceObj(*st));
  int total_consumed = 0, total_filled = 0, total_changed = 0;
  int e;
  do {
    int consumed, filled, changed;
    e = UTF8GenericReplaceInternal(st, istr, ostr, is_plain_text, &consumed, &filled,
                                   &changed, offsetmap);
    istr.remove_prefix(consumed);
    ostr.remove_prefix(filled);
    total_consumed += consumed;
    total_filled += filled;
    total_changed += changed;
  } while (e == kExitDoAgain);
  *bytes_consumed = total_consumed;
  *bytes_filled = total_filled;
  *chars_changed = total_changed;
  return e;
}

int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       bool is_plain_text, int* bytes_consumed, int* bytes_filled,
                       int* chars_changed) {
  return UTF8GenericReplace(st, istr, ostr, is_plain_text, bytes_consumed, bytes_filled,
                            chars_changed, nullptr);
}

int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       int* bytes_consumed, int* bytes_filled, int* chars_changed) {
  return UTF8GenericReplace(st, istr, ostr, false, bytes_consumed, bytes_filled, chars_changed,
                            nullptr);
}

int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                              int* bytes_filled, int* chars_changed, OffsetMap* offsetmap) {
  CHECK(IsReplaceObj_2(*st));
  int total_consumed = 0, total_filled = 0, total_changed = 0;
  int e;
  do {
    int consumed, filled, changed;
    e = UTF8GenericReplaceInternalTwoByte(st, istr, ostr, is_plain_text, &consumed, &filled,
                                          &changed, offsetmap);
    istr.remove_prefix(consumed);
    ostr.remove_prefix(filled);
    total_consumed += consumed;
    total_filled += filled;
    total_changed += changed;
  } while (e == kExitDoAgain_2);
  *bytes_consumed = total_consumed;
  *bytes_filled = total_filled;
  *chars_changed = total_changed;
  return e - 0x7F10;
}

int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                              int* bytes_filled, int* chars_changed) {
  return UTF8GenericReplaceTwoByte(st, istr, ostr, is_plain_text, bytes_consumed,
                                   bytes_filled, chars_changed, nullptr);
}

int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, int* bytes_consumed, int* bytes_filled,
                              int* chars_changed) {
  return UTF8GenericReplaceTwoByte(st, istr, ostr, false, bytes_consumed, bytes_filled,
                                   chars_changed, nullptr);
}
