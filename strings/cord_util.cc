#include "strings/cord_util.h"

#include <stdarg.h>
#include <string.h>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/ascii_ctype.h"
#include "strings/cord_reader.h"
#include "strings/escaping.h"
#include "strings/hex.h"

namespace {

inline size_t Size(StringPiece p) { return static_cast<size_t>(p.size()); }

// The source's next contiguous bytes; false at the end.
bool PeekFragment(strings::ByteSource* source, StringPiece* fragment) {
  *fragment = source->Peek();
  return !fragment->empty();
}

void DeleteString(StringPiece, void* arg) { delete static_cast<std::string*>(arg); }

// The bytes of src with every byte for which needs_change holds mapped by
// map; fragments without such a byte move unchanged (shared when large).
Cord CordCaseHelper(const Cord& src, bool (*needs_change)(unsigned char),
                    char (*map)(unsigned char)) {
  Cord result;
  CordByteSink sink(&result);
  CordReader reader(src);
  StringPiece fragment;
  while (PeekFragment(&reader, &fragment)) {
    bool change = false;
    for (char c : fragment) {
      if (needs_change(static_cast<unsigned char>(c))) {
        change = true;
        break;
      }
    }
    if (!change) {
      reader.CopyTo(&sink, Size(fragment));
      continue;
    }
    std::string mapped(fragment.data(), Size(fragment));
    for (char& c : mapped) c = map(static_cast<unsigned char>(c));
    result.Append(CordFromStringDestructive(&mapped));
    reader.Skip(Size(fragment));
  }
  return result;
}

}  // namespace

namespace strings {

void AlphaNumCord::Append1(Cord* dst, const AlphaNumCord& a) {
  if (a.is_cord()) {
    dst->Append(*a.cord_);
  } else {
    dst->Append(a.alpha_.Piece());
  }
}

void AlphaNumCord::Append2(Cord* dst, const AlphaNumCord& a, const AlphaNumCord& b) {
  Append1(dst, a);
  Append1(dst, b);
}

void AlphaNumCord::Append4(Cord* dst, const AlphaNumCord& a, const AlphaNumCord& b,
                           const AlphaNumCord& c, const AlphaNumCord& d) {
  Append1(dst, a);
  Append1(dst, b);
  Append1(dst, c);
  Append1(dst, d);
}

void BytesCEscape(ByteSource* source, ByteSink* sink) {
  StringPiece fragment;
  while (PeekFragment(source, &fragment)) {
    // Escaping only ever lengthens: an unchanged length means nothing
    // needed escaping, and the fragment passes on as it is.
    if (CEscapedLength(fragment) == Size(fragment)) {
      source->CopyTo(sink, Size(fragment));
      continue;
    }
    const std::string escaped = CEscape(fragment);
    sink->Append(escaped.data(), escaped.size());
    source->Skip(Size(fragment));
  }
}

bool BytesCUnescape(ByteSource* source, ByteSink* sink) {
  // Bytes held back because an escape may continue in the next fragment
  // (or is cut short so far).
  std::string pending;
  std::string unescaped;
  StringPiece fragment;
  while (PeekFragment(source, &fragment)) {
    const size_t n = Size(fragment);
    const bool doubtful = source->Available() > n &&
                          ascii_isxdigit(static_cast<unsigned char>(fragment[n - 1]));
    if (!pending.empty()) {
      pending.append(fragment.data(), n);
      if (!doubtful && CUnescape(pending, &unescaped)) {
        sink->Append(unescaped.data(), unescaped.size());
        pending.clear();
      }
      source->Skip(n);
      continue;
    }
    if (doubtful || !CUnescape(fragment, &unescaped)) {
      pending.assign(fragment.data(), n);
      source->Skip(n);
      continue;
    }
    if (unescaped.size() == n) {  // nothing was escaped: pass it on
      source->CopyTo(sink, n);
    } else {
      sink->Append(unescaped.data(), unescaped.size());
      source->Skip(n);
    }
  }
  return pending.empty();
}

void BytesToHex(ByteSource* source, ByteSink* sink) {
  StringPiece fragment;
  std::string hex;
  while (PeekFragment(source, &fragment)) {
    hex.resize(2 * Size(fragment));
    b2a_hex(reinterpret_cast<const unsigned char*>(fragment.data()), &hex[0],
            fragment.size());
    sink->Append(hex.data(), hex.size());
    source->Skip(Size(fragment));
  }
}

}  // namespace strings

Cord UpperCord(const Cord& src) {
  return CordCaseHelper(src, ascii_islower, ascii_toupper);
}

Cord LowerCord(const Cord& src) {
  return CordCaseHelper(src, ascii_isupper, ascii_tolower);
}

Cord CordCEscape(const Cord& src) {
  Cord result;
  CordReader reader(src);
  CordByteSink sink(&result);
  strings::BytesCEscape(&reader, &sink);
  return result;
}

std::string CordCEscapeString(const Cord& src) {
  std::string result;
  result.reserve(2 * src.size());
  CordReader reader(src);
  strings::StringByteSink sink(&result);
  strings::BytesCEscape(&reader, &sink);
  return result;
}

bool CordCUnescape(const Cord& src, Cord* dst) {
  dst->Clear();
  CordReader reader(src);
  CordByteSink sink(dst);
  return strings::BytesCUnescape(&reader, &sink);
}

bool CordCUnescapeString(const Cord& src, std::string* dst) {
  dst->clear();
  dst->reserve(2 * src.size());
  CordReader reader(src);
  strings::StringByteSink sink(dst);
  return strings::BytesCUnescape(&reader, &sink);
}

Cord CordToHex(const Cord& src) {
  Cord result;
  CordReader reader(src);
  CordByteSink sink(&result);
  strings::BytesToHex(&reader, &sink);
  return result;
}

std::string CordToHexString(const Cord& src) {
  std::string result;
  result.reserve(2 * src.size());
  CordReader reader(src);
  strings::StringByteSink sink(&result);
  strings::BytesToHex(&reader, &sink);
  return result;
}

Cord TruncateIfLong(const Cord& c, size_t max_size) {
  Cord result(c);
  const size_t size = c.size();
  if (size > max_size) {
    result.RemoveSuffix(size - max_size);
    result.Append(StrCat("...(length ", size, ")"));
  }
  return result;
}

Cord CordFromStringDestructive(std::string* s) {
  Cord result;
  if (s->size() < 16) {
    result.Append(*s);
    s->clear();
    return result;
  }
  std::string* owned = new std::string;
  owned->swap(*s);
  result.AppendExternalMemory(*owned, owned, DeleteString);
  return result;
}

int CordFind(const Cord& cord, char c) {
  CordReader reader(cord);
  StringPiece fragment;
  size_t offset = 0;
  while (reader.ReadFragment(&fragment)) {
    const void* hit = memchr(fragment.data(), c, Size(fragment));
    if (hit != nullptr) {
      return static_cast<int>(offset + static_cast<size_t>(static_cast<const char*>(hit) -
                                                           fragment.data()));
    }
    offset += Size(fragment);
  }
  return -1;
}

int CordCompare(const Cord& cord, StringPiece s) {
  CordReader reader(cord);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) {
    const StringPiece next = s.substr(0, Size(fragment));
    const int c = fragment.compare(next);
    if (c != 0) return c;
    s.remove_prefix(next.size());
  }
  return s.empty() ? 0 : -1;
}

bool CordEquals(const Cord& cord, StringPiece s) {
  return cord.size() == Size(s) && CordCompare(cord, s) == 0;
}

bool Cord::StartsWith(const Cord& x) const {
  return size() >= x.size() && ComparePrefix(x, x.size()) == 0;
}

bool Cord::StartsWith(StringPiece x) const {
  return size() >= Size(x) && ComparePrefix(x, Size(x)) == 0;
}

bool Cord::EndsWith(const Cord& x) const {
  if (size() < x.size()) return false;
  Cord tail(*this);
  tail.RemovePrefix(size() - x.size());
  return tail == x;
}

bool Cord::EndsWith(StringPiece x) const {
  if (size() < Size(x)) return false;
  Cord tail(*this);
  tail.RemovePrefix(size() - Size(x));
  return tail.CompareTo(x) == 0;
}

void Cord::AppendF(const char* format, ...) {
  std::string text;
  va_list ap;
  va_start(ap, format);
  StringAppendV(&text, format, ap);
  va_end(ap);
  Append(text);
}

void CordResize(Cord* cord, size_t n, char fill) {
  if (n < cord->size()) {
    cord->RemoveSuffix(cord->size() - n);
  }
  while (cord->size() < n) {
    char* region;
    size_t got;
    cord->GetAppendRegion(&region, &got, n - cord->size());
    memset(region, fill, got);
  }
  CHECK_EQ(cord->size(), n);
}

void CordSetByte(Cord* cord, size_t pos, char c) {
  CHECK(cord);
  CHECK_LT(pos, cord->size());
  Cord rest(*cord);
  rest.RemovePrefix(pos + 1);
  cord->RemoveSuffix(cord->size() - pos);
  cord->Append(StringPiece(&c, 1));
  cord->Append(rest);
}

Cord CordPrefixSuccessor(const Cord& x) {
  Cord result;
  if (x.empty()) return result;
  StringPiece flat;
  if (x.GetFlat(&flat)) {
    size_t i = Size(flat);
    while (i > 0 && static_cast<unsigned char>(flat[i - 1]) == 0xff) --i;
    if (i == 0) return result;
    result.Append(flat.substr(0, i - 1));
    const char next = static_cast<char>(flat[i - 1] + 1);
    result.Append(StringPiece(&next, 1));
    return result;
  }
  size_t i = x.size();
  while (i > 0 && static_cast<unsigned char>(x.Get(i - 1)) == 0xff) --i;
  if (i == 0) return result;
  const char next = static_cast<char>(x.Get(i - 1) + 1);
  result = x;
  result.RemoveSuffix(x.size() - (i - 1));
  result.Append(StringPiece(&next, 1));
  return result;
}

Cord CordImmediateSuccessor(const Cord& x) {
  Cord result(x);
  const char zero = '\0';
  result.Append(StringPiece(&zero, 1));
  return result;
}
