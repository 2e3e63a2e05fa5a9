// The table-driven UTF-8 engine under every Unicode classification and
// rewriting of this library. A generated state table encodes a property (a
// byte value per character), an acceptance set (how long a prefix holds
// only accepted characters) or a transformation (which characters are
// rewritten into what; the rest is copied). The engine never decodes code
// points: it feeds each byte through the states of the table, and the entry
// reached by the last byte of a character is either the next state or an
// exit code saying what to do.
//
//   int consumed;
//   int e = UTF8GenericScan(&utf8acceptnonsurrogates_obj, text, &consumed);
//   // e == kExitOK and consumed == text.size(): the text is well formed
//
// Replace runs may log their edits into an OffsetMap so that offsets in the
// output can be mapped back to the input. Replace tables are meant for
// structurally valid text: they stop with kExitIllegalStructure at stray,
// overlong, out-of-range or misplaced bytes and at a character cut short,
// but copy encoded surrogates like other characters.
//
// Tables come in two kinds: 8-bit entries (UTF8StateMachineObj, next states
// up to 239) and 16-bit entries (UTF8StateMachineObj_2, next states up to
// 0x7FFF), each with its own entry points. All functions are pure over
// constant tables; any thread. A table of the wrong kind for an entry point
// is a caller error and aborts the process.
#ifndef UTIL_UTF8_INTERNAL_UTF8STATETABLE_H_
#define UTIL_UTF8_INTERNAL_UTF8STATETABLE_H_

#include <stdint.h>

#include "strings/stringpiece.h"

class OffsetMap;

// Exit codes of 8-bit tables. Entry values below kExitIllegalStructure are
// next states.
enum {
  kExitDstSpaceFull = 239,  // never in a table: the output cannot take the rest
  kExitIllegalStructure,    // not well-formed UTF-8
  kExitOK,                  // all input consumed between characters
  kExitReject,              // character not accepted / stops the run
  kExitReplace1,            // overwrite the last output byte with byte 1
  kExitReplace2,            // overwrite the last two output bytes with bytes 2, 1
  kExitReplace3,            // overwrite the last three with bytes 3, 2, 1
  kExitReplace21,           // two input bytes become byte 1
  kExitReplace31,           // three input bytes become byte 1
  kExitReplace32,           // three input bytes become bytes 2, 1
  kExitReplaceOffset1,      // replace through a remap entry, one offset byte
  kExitReplaceOffset2,      // replace through a remap entry, two offset bytes
  kExitReplace1S0,          // overwrite the last byte from the initial state's row
  kExitSpecial,             // as kExitReplaceOffset1, then the sound-mark fix-up
  kExitDoAgain,             // back up one byte; the caller runs its fast path
  kExitRejectAlt,           // as kExitReject
};

// Exit codes of 16-bit tables: 0x8000 + (code - kExitIllegalStructure) for
// the same meanings.
enum {
  kExitDstSpaceFull_2 = 0x7FFF,
  kExitIllegalStructure_2 = 0x8000,
  kExitOK_2,
  kExitReject_2,
  kExitReplace1_2,
  kExitReplace2_2,
  kExitReplace3_2,
  kExitReplace21_2,
  kExitReplace31_2,
  kExitReplace32_2,
  kExitReplaceOffset1_2,
  kExitReplaceOffset2_2,
  kExitReplace1S0_2,
  kExitSpecial_2,
  kExitDoAgain_2,
  kExitRejectAlt_2,
};

// One replacement of a replace table. delete_bytes: low 7 bits, already
// copied output bytes to remove; bit 7 (kReplaceAndResumeFlag) continues in
// the state named after the replacement text. add_bytes: low 7 bits, the
// length of the text; bit 7 (kHtmlPlaintextFlag) marks the plain-text half
// of a pair whose next entry holds the HTML form.
struct RemapEntry {
  uint8_t delete_bytes;
  uint8_t add_bytes;
  uint16_t string_offset;  // start of the text in remap_string
};

enum { kReplaceAndResumeFlag = 0x80, kHtmlPlaintextFlag = 0x80 };

// A constant state table with its header. Property tables have no
// fast_state and max_expand 0; scan tables a fast_state and max_expand 0;
// replace tables max_expand above 0.
struct UTF8StateMachineObj {
  uint32_t state0;       // position of the initial state, in entries
  uint32_t state0_size;  // entries from state0 on that lie between characters
  uint32_t total_size;   // entries in the table (descriptive)
  int max_expand;
  int entry_shift;       // log2 of the entries per state: 8 or 6
  int bytes_per_entry;   // descriptive
  uint32_t losub;        // four copies of the lowest byte the fast loop skips
  uint32_t hiadd;        // four copies of 0x80 minus one past the highest
  const uint8_t* state_table;
  const RemapEntry* remap_base;
  const uint8_t* remap_string;
  const uint8_t* fast_state;  // 256 bytes: 0 where the fast loop may skip
};

// The same with 16-bit entries.
struct UTF8StateMachineObj_2 {
  uint32_t state0;
  uint32_t state0_size;
  uint32_t total_size;
  int max_expand;
  int entry_shift;
  int bytes_per_entry;
  uint32_t losub;
  uint32_t hiadd;
  const uint16_t* state_table;
  const RemapEntry* remap_base;
  const uint8_t* remap_string;
  const uint8_t* fast_state;
};

inline bool IsPropObj(const UTF8StateMachineObj& st) {
  return st.fast_state == nullptr && st.max_expand == 0;
}
inline bool IsScanObj(const UTF8StateMachineObj& st) {
  return st.fast_state != nullptr && st.max_expand == 0;
}
inline bool IsReplaceObj(const UTF8StateMachineObj& st) { return st.max_expand > 0; }
inline bool IsPropObj_2(const UTF8StateMachineObj_2& st) {
  return st.fast_state == nullptr && st.max_expand == 0;
}
inline bool IsScanObj_2(const UTF8StateMachineObj_2& st) {
  return st.fast_state != nullptr && st.max_expand == 0;
}
inline bool IsReplaceObj_2(const UTF8StateMachineObj_2& st) { return st.max_expand > 0; }

// True when the state at tbl lies in the between-characters region: no
// character is in progress there.
inline bool InStateZero(const UTF8StateMachineObj* st, const uint8_t* tbl) {
  const uint8_t* tbl0 = &st->state_table[st->state0];
  return static_cast<uint32_t>(tbl - tbl0) < st->state0_size;
}
inline bool InStateZero_2(const UTF8StateMachineObj_2* st, const uint16_t* tbl) {
  const uint16_t* tbl0 = &st->state_table[st->state0];
  return static_cast<uint32_t>(tbl - tbl0) < st->state0_size;
}

// Property lookups. The first form reads the next character at *src
// (*srclen bytes left), returns its property byte (0: lacks the property)
// and advances past it; a stray, bad or cut-short byte gives 0 and advances
// one byte, nothing left gives 0 and moves nothing. The Has form needs a
// whole valid character at src.
int UTF8GenericProperty(const UTF8StateMachineObj* st, const uint8_t** src, int* srclen);
bool UTF8HasGenericProperty(const UTF8StateMachineObj& st, const char* src);
// The same for tables whose states after a three-byte lead, or after the
// second byte of a four-byte character, are 16 times larger and address
// their final rows by signed relative offsets.
int UTF8GenericPropertyBigOneByte(const UTF8StateMachineObj* st, const uint8_t** src,
                                  int* srclen);
bool UTF8HasGenericPropertyBigOneByte(const UTF8StateMachineObj& st, const char* src);
// 16-bit tables: the low 8 bits of the final entry; the Has form is true
// when the whole entry is nonzero.
int UTF8GenericPropertyTwoByte(const UTF8StateMachineObj_2* st, const uint8_t** src,
                               int* srclen);
bool UTF8HasGenericPropertyTwoByte(const UTF8StateMachineObj_2& st, const char* src);

// Scans. *bytes_consumed is the length of the accepted prefix; the result
// is kExitOK when the whole text was accepted, else the exit code that
// stopped the scan (kExitIllegalStructure for malformed or truncated text,
// kExitReject for a character outside the set). Counts stop at the start
// of the offending character.
int UTF8GenericScan(const UTF8StateMachineObj* st, StringPiece str, int* bytes_consumed);
// As UTF8GenericScan, skipping a pure-ASCII prefix first.
int UTF8GenericScanFastAscii(const UTF8StateMachineObj* st, StringPiece str,
                             int* bytes_consumed);
// 16-bit scan tables: kExitOK, with *bytes_consumed at the first rejected
// character or the end, or kExitIllegalStructure at a bad lead byte or a
// character cut short.
int UTF8GenericScanTwoByte(const UTF8StateMachineObj_2* st, StringPiece str,
                           int* bytes_consumed);

// Replace: rewrites istr into the writable memory ostr (its size is the
// capacity). The counts are cumulative over the inner runs: *bytes_consumed
// input bytes produced the first *bytes_filled output bytes with
// *chars_changed replacements. is_plain_text picks the plain-text half of
// replacement pairs (else their HTML form). A full output ends the call
// with kExitDstSpaceFull before the character that did not fit; an output
// smaller than the input gives kExitDstSpaceFull at once. offsetmap, when
// given, receives the edits. Returns the exit code of the last run.
int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       bool is_plain_text, int* bytes_consumed, int* bytes_filled,
                       int* chars_changed, OffsetMap* offsetmap);
int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       bool is_plain_text, int* bytes_consumed, int* bytes_filled,
                       int* chars_changed);
int UTF8GenericReplace(const UTF8StateMachineObj* st, StringPiece istr, StringPiece ostr,
                       int* bytes_consumed, int* bytes_filled, int* chars_changed);

// The same over 16-bit tables; the result is translated into the 8-bit
// codes above.
int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                              int* bytes_filled, int* chars_changed, OffsetMap* offsetmap);
int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                              int* bytes_filled, int* chars_changed);
int UTF8GenericReplaceTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                              StringPiece ostr, int* bytes_consumed, int* bytes_filled,
                              int* chars_changed);

// One replace run. Unlike the whole-input calls it may return kExitDoAgain
// (kExitDoAgain_2) after a run of unchanged ASCII, so that the caller can
// run its own fast path and call again.
int UTF8GenericReplaceInternal(const UTF8StateMachineObj* st, StringPiece istr,
                               StringPiece ostr, bool is_plain_text, int* bytes_consumed,
                               int* bytes_filled, int* chars_changed, OffsetMap* offsetmap);
int UTF8GenericReplaceInternalTwoByte(const UTF8StateMachineObj_2* st, StringPiece istr,
                                      StringPiece ostr, bool is_plain_text,
                                      int* bytes_consumed, int* bytes_filled,
                                      int* chars_changed, OffsetMap* offsetmap);

// After a replacement wrote a fullwidth katakana (its last byte at
// (*dst)[-1]) for the halfwidth base whose last input byte was c: merges a
// following halfwidth voiced or semi-voiced sound mark into it. Returns the
// input bytes absorbed (0 or 3) and advances *src past them; the output
// never grows, so dstlimit is not consulted.
int DoSpecialFixup(unsigned char c, const unsigned char** src,
                   const unsigned char* srclimit, unsigned char** dst,
                   unsigned char* dstlimit);

#endif  // UTIL_UTF8_INTERNAL_UTF8STATETABLE_H_
