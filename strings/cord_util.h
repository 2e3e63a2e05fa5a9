// Everyday helpers on Cords: ASCII case mapping, C escaping and hex dumps
// that keep unchanged stretches shared, comparison with a view, truncation
// for display, resizing and single-byte update, successor keys for range
// scans, and turning a string into a Cord without copying.
//
// The streaming helpers work one fragment at a time, from a CordReader (or
// any ByteSource) into a CordByteSink or StringByteSink (or any ByteSink);
// a fragment that needs no change moves with the source's CopyTo, which
// shares Cord nodes for large fragments. Pure functions of their arguments;
// the usual Cord threading rules apply.
#ifndef STRINGS_CORD_UTIL_H_
#define STRINGS_CORD_UTIL_H_

#include <stddef.h>

#include <string>
#include <type_traits>

#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"

namespace strings {

// An argument of Cord concatenation: anything StrCat takes, or a Cord,
// which is appended as a Cord (sharing large ones).
class AlphaNumCord {
 public:
  template <typename T,
            typename = std::enable_if_t<std::is_constructible_v<AlphaNum, const T&>>>
  AlphaNumCord(const T& value)  // NOLINT: implicit by design
      : alpha_(value), cord_(nullptr) {}
  AlphaNumCord(const Cord& cord)  // NOLINT: implicit by design
      : alpha_(StringPiece()), cord_(&cord) {}

  AlphaNumCord(const AlphaNumCord&) = delete;
  AlphaNumCord& operator=(const AlphaNumCord&) = delete;

  bool is_cord() const { return cord_ != nullptr; }

  static void Append1(Cord* dst, const AlphaNumCord& a);
  static void Append2(Cord* dst, const AlphaNumCord& a, const AlphaNumCord& b);
  static void Append4(Cord* dst, const AlphaNumCord& a, const AlphaNumCord& b,
                      const AlphaNumCord& c, const AlphaNumCord& d);

 private:
  const AlphaNum alpha_;
  const Cord* const cord_;
};

// The C-escaped form of the source's bytes, into sink.
void BytesCEscape(ByteSource* source, ByteSink* sink);
// The C-unescaped form of the source's bytes, into sink; escapes split
// between fragments are joined first. False for a malformed escape; bytes
// after the last good stretch are then not written.
bool BytesCUnescape(ByteSource* source, ByteSink* sink);
// Two lowercase hexadecimal digits per byte, into sink.
void BytesToHex(ByteSource* source, ByteSink* sink);

}  // namespace strings

// ASCII case-mapped copies; other bytes are unchanged.
Cord UpperCord(const Cord& src);
Cord LowerCord(const Cord& src);

Cord CordCEscape(const Cord& src);
std::string CordCEscapeString(const Cord& src);
// False on a malformed escape.
bool CordCUnescape(const Cord& src, Cord* dst);
bool CordCUnescapeString(const Cord& src, std::string* dst);

Cord CordToHex(const Cord& src);
std::string CordToHexString(const Cord& src);

// c itself, or its first max_size bytes followed by "...(length <size>)".
Cord TruncateIfLong(const Cord& c, size_t max_size);

// A Cord of s's bytes, taking over s's buffer instead of copying (for 16
// bytes or more); s is left empty.
Cord CordFromStringDestructive(std::string* s);

// Position of the first c, or -1.
int CordFind(const Cord& cord, char c);

bool CordEquals(const Cord& cord, StringPiece s);
// -1, 0 or +1.
int CordCompare(const Cord& cord, StringPiece s);

// Makes the size n: cuts, or extends with fill bytes.
void CordResize(Cord* cord, size_t n, char fill);
// Replaces byte pos (below the size) by c; the rest stays shared.
void CordSetByte(Cord* cord, size_t pos, char c);

// The smallest value greater than every value starting with x; empty when
// there is none (x empty or all 0xff bytes).
Cord CordPrefixSuccessor(const Cord& x);
// x followed by one zero byte.
Cord CordImmediateSuccessor(const Cord& x);

#endif  // STRINGS_CORD_UTIL_H_
