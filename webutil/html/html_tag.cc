#include "webutil/html/html_tag.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "base/arena.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/ascii_ctype.h"
#include "webutil/html/tagutils.h"

namespace {

enum ByteClass : unsigned char {
  kTagNameStart = 1,
  kTagNameRest = 2,
  kAttrNameRest = 4,
  kUnquotedValue = 8,
  kBeforeEmpty = 16,
  kSpace = 32,
  kNeedsQuotes = 64,
};

struct ByteClasses {
  unsigned char bits[256];
};

constexpr ByteClasses MakeByteClasses() {
  ByteClasses t{};
  for (int c = 0; c < 256; ++c) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    unsigned char b = 0;
    if (c == '!' || c == '/' || c == '?' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      b |= kTagNameStart;
    }
    if (c != 0 && !space && c != '/' && c != '>') b |= kTagNameRest;
    if (!space && c != '=' && c != '>') b |= kAttrNameRest;
    if (!space && c != '>') b |= kUnquotedValue;
    if (c == '"' || c == '\'' || c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      b |= kBeforeEmpty;
    }
    if (space) b |= kSpace;
    if (c <= 0x20 || c == '"' || c == '\'' || c == '>' || c == '`' || c >= 0x7F) {
      b |= kNeedsQuotes;
    }
    t.bits[c] = b;
  }
  return t;
}

constexpr ByteClasses kClasses = MakeByteClasses();

inline bool Is(unsigned char c, ByteClass cls) { return (kClasses.bits[c] & cls) != 0; }

// Advances p over bytes of the class, not beyond end.
inline const char* Skip(const char* p, const char* end, ByteClass cls) {
  while (p < end && Is(*p, cls)) ++p;
  return p;
}

inline bool AtEmptyEnd(const char* p, const char* end) {
  return p + 1 < end && p[0] == '/' && p[1] == '>';
}

// The attribute loop of the scanner, from p (just after the tag name):
// the byte after the tag's ">", or null when the text ends first.
const char* ScanAttributes(const char* p, const char* end) {
  for (;;) {
    if (p >= end) return nullptr;
    if (*p == '>') return p + 1;
    if (AtEmptyEnd(p, end)) return p + 2;
    p = Skip(p, end, kSpace);
    while (p < end && *p == '=') ++p;
    p = Skip(p, end, kAttrNameRest);
    p = Skip(p, end, kSpace);
    if (p >= end) return nullptr;
    if (*p != '=') continue;
    p = Skip(p + 1, end, kSpace);
    if (p >= end) return nullptr;
    if (*p == '"' || *p == '\'') {
      const char* close = static_cast<const char*>(memchr(p + 1, *p, end - (p + 1)));
      if (close == nullptr) return nullptr;
      p = close + 1;
    } else {
      p = Skip(p, end, kUnquotedValue);
    }
  }
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b, int len) {
  for (int i = 0; i < len; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// Reads one attribute at input; returns the start of the next attribute,
// or null after the last one. end bounds the scan; a null end leaves the
// tag's own ">" to stop it (every opening quote of a scanned tag has its
// closing quote before that ">").
const char* ReadPair(const char* input, const char* tag_start, const char* end,
                     int* attr_start, int* attr_len, int* value_start, int* value_len) {
  auto skip = [end](const char* p, ByteClass cls) {
    while (p != end && Is(*p, cls)) ++p;
    return p;
  };
  const char* p = input;
  *attr_start = static_cast<int>(input - tag_start);
  while (p != end && *p == '=') ++p;
  p = skip(p, kAttrNameRest);
  *attr_len = static_cast<int>(p - input);
  p = skip(p, kSpace);
  *value_start = -1;
  *value_len = 0;
  if (p != end && *p == '=') {
    p = skip(p + 1, kSpace);
    if (p != end && (*p == '"' || *p == '\'')) {
      const char quote = *p++;
      const char* value = p;
      while (p != end && *p != quote) ++p;
      *value_start = static_cast<int>(value - tag_start);
      *value_len = static_cast<int>(p - value);
      if (p != end) ++p;
    } else {
      const char* value = p;
      p = skip(p, kUnquotedValue);
      *value_start = static_cast<int>(value - tag_start);
      *value_len = static_cast<int>(p - value);
    }
  }
  p = skip(p, kSpace);
  if (p == end || *p == '>' || (p[0] == '/' && p + 1 != end && p[1] == '>')) return nullptr;
  return p;
}

// The quote AppendTagToString puts around a raw value (0: none).
char PickQuote(StringPiece value) {
  if (value.empty()) return '"';
  bool needs = false;
  bool dquote = false;
  bool squote = false;
  for (unsigned char c : value) {
    needs |= Is(c, kNeedsQuotes);
    dquote |= c == '"';
    squote |= c == '\'';
  }
  if (!needs) return 0;
  if (!dquote) return '"';
  if (!squote) return '\'';
  return 0;
}

}  // namespace

// --- HtmlTagAttrValue ---------------------------------------------------------

const char* HtmlTagAttrValue::attr(int* len) const {
  CHECK(buf_ != __null && attr_start_ >= 0);
  *len = attr_len_;
  return buf_ + attr_start_;
}

StringPiece HtmlTagAttrValue::attr() const {
  if (buf_ == nullptr || attr_start_ < 0) return StringPiece();
  return StringPiece(buf_ + attr_start_, attr_len_);
}

const char* HtmlTagAttrValue::NULTerminatedValue() const {
  int len;
  return GetValueWithGivenTermination(true, &len);
}

bool HtmlTagAttrValue::AttrIs(const char* name, int len) const {
  return buf_ != nullptr && attr_start_ >= 0 && attr_len_ == len &&
         EqualsIgnoringAsciiCase(buf_ + attr_start_, name, len);
}

bool HtmlTagAttrValue::AttrStartsWith(const char* prefix, int len) const {
  return buf_ != nullptr && attr_start_ >= 0 && attr_len_ >= len &&
         EqualsIgnoringAsciiCase(buf_ + attr_start_, prefix, len);
}

void HtmlTagAttrValue::Set(UnsafeArena* arena, const char* buf, int attr_start, int attr_len,
                           int value_start, int value_len) {
  arena_ = arena;
  buf_ = buf;
  attr_start_ = attr_start;
  attr_len_ = attr_len;
  value_start_ = value_start;
  value_len_ = value_len;
}

const char* HtmlTagAttrValue::ReadAttributeValuePair(const char* input, const char* tag_start,
                                                     UnsafeArena* arena) {
  CHECK(input >= tag_start);
  CHECK(!ascii_isspace(*input));
  const char* next = ReadPair(input, tag_start, nullptr, &attr_start_, &attr_len_,
                              &value_start_, &value_len_);
  buf_ = tag_start;
  arena_ = arena;
  return next;
}

const char* HtmlTagAttrValue::GetValueWithGivenTermination(bool nul_terminated,
                                                           int* len) const {
  if (value_start_ < 0) {
    *len = 0;
    return nullptr;
  }
  const char* raw = buf_ + value_start_;
  const int n = value_len_;
  const bool uri = AttrIs("href", 4) || AttrIs("src", 3);
  int first = 0;
  for (; first < n; ++first) {
    const char c = raw[first];
    if (c == '&' || (uri && (c == '\t' || c == '\n' || c == '\r'))) break;
  }
  if (first == n) {
    *len = n;
    return nul_terminated ? arena_->MemdupPlusNUL(raw, n) : raw;
  }
  char* out = arena_->Alloc(n + 5);
  memcpy(out, raw, first);
  int decoded = webutil::html::UnescapeString(raw + first, n - first, out + first, n - first + 4);
  int total = first + decoded;
  if (uri) {
    int w = first;
    for (int r = first; r < total; ++r) {
      if (out[r] != '\t' && out[r] != '\n' && out[r] != '\r') out[w++] = out[r];
    }
    total = w;
  }
  out[total] = '\0';
  arena_->Shrink(out, total + 1);
  *len = total;
  return out;
}

// --- HtmlTag ------------------------------------------------------------------

const char HtmlTag::kNoValue[] = "";

HtmlTag::HtmlTag() : arena_(new UnsafeArena(256)) {}

HtmlTag::~HtmlTag() = default;

void HtmlTag::Clear() {
  taglen_ = -1;
  tag_ = nullptr;
  tagname_start_ = nullptr;
  tagname_len_ = -1;
  type_ = kNoTag;
  attr_read_pos_ = nullptr;
  attr_end_ = nullptr;
  attrs_used_ = 0;
  arena_->Reset();
}

void HtmlTag::Swap(HtmlTag* other) {
  std::swap(taglen_, other->taglen_);
  std::swap(tag_, other->tag_);
  std::swap(tagname_start_, other->tagname_start_);
  std::swap(tagname_len_, other->tagname_len_);
  std::swap(type_, other->type_);
  std::swap(arena_, other->arena_);
  std::swap(attr_read_pos_, other->attr_read_pos_);
  std::swap(attr_end_, other->attr_end_);
  const int used = std::max(attrs_used_, other->attrs_used_);
  for (int i = 0; i < used; ++i) std::swap(attrs_[i], other->attrs_[i]);
  std::swap(attrs_used_, other->attrs_used_);
}

void HtmlTag::CopyFrom(const HtmlTag* other) {
  Clear();
  if (other->tag_ != nullptr && other->taglen_ >= 0) {
    tag_ = arena_->Memdup(other->tag_, other->taglen_);
    taglen_ = other->taglen_;
    attr_end_ = tag_ + taglen_;
  }
  if (other->tagname_len_ >= 0) {
    set_tagname_withlen(other->tagname_start_, other->tagname_len_);
  }
  type_ = other->type_;
  if (other->attr_read_pos_ != nullptr) {
    attr_read_pos_ = tag_ + (other->attr_read_pos_ - other->tag_);
  }
  for (int i = 0; i < other->attrs_used_; ++i) {
    CHECK(attrs_used_ < kMaxAttrs);
    const HtmlTagAttrValue& a = other->attrs_[i];
    if (a.buf_ == other->tag_) {
      attrs_[attrs_used_++].Set(arena_.get(), tag_, a.attr_start_, a.attr_len_, a.value_start_,
                                a.value_len_);
    } else {
      int covered = a.attr_start_ + a.attr_len_;
      if (a.value_start_ >= 0) covered = std::max(covered, a.value_start_ + a.value_len_);
      const char* copy = arena_->Memdup(a.buf_, covered);
      attrs_[attrs_used_++].Set(arena_.get(), copy, a.attr_start_, a.attr_len_, a.value_start_,
                                a.value_len_);
    }
  }
}

const char* HtmlTag::ReadToEndOfTag(const char* s, int len, const char** tagname,
                                    int* tagname_len) {
  PerDocState state;
  return ReadToEndOfTagInternal(s, len, tagname, tagname_len, &state);
}

const char* HtmlTag::ReadToEndOfTagInternal(const char* s, int len, const char** tagname,
                                            int* tagname_len, PerDocState* state) {
  if (len < 3 || s[0] != '<') return nullptr;
  const char* end = s + len;
  if (len > 3 && memcmp(s, "<!--", 4) == 0) {
    if (tagname != nullptr && tagname_len != nullptr) {
      *tagname = s + 1;
      *tagname_len = 3;
    }
    return ReadComment(s + 4, end, state);
  }
  if (!Is(s[1], kTagNameStart)) return nullptr;
  const char* p = Skip(s + 2, end, kTagNameRest);
  if (p >= end) return nullptr;
  if (tagname != nullptr && tagname_len != nullptr) {
    *tagname = s + 1;
    *tagname_len = static_cast<int>(p - (s + 1));
  }
  return ScanAttributes(p, end);
}

const char* HtmlTag::ReadComment(const char* p, const char* end, PerDocState* state) {
  if (p > end) return nullptr;
  if (!state->unterminated_comment) {
    const char* close = static_cast<const char*>(memmem(p, end - p, "-->", 3));
    if (close != nullptr) return close + 3;
    state->unterminated_comment = true;
  }
  const char* gt = static_cast<const char*>(memchr(p, '>', end - p));
  return gt != nullptr ? gt + 1 : nullptr;
}

const char* HtmlTag::ReadTag(const char* s, int len, bool copy) {
  if (len <= 0 || s[0] != '<') {
    Clear();
    return nullptr;
  }
  const char* name = nullptr;
  int name_len = -1;
  const char* end = ReadToEndOfTag(s, len, &name, &name_len);
  if (end == nullptr) {
    Clear();
    return nullptr;
  }
  ReadTagGivenEnd(s, static_cast<int>(end - s), name, name_len, copy);
  return end;
}

void HtmlTag::ReadTagGivenEnd(const char* tag_start, int tag_len, const char* tagname_start,
                              int tagname_len, bool copy) {
  Clear();
  CHECK(tag_start && tagname_start && tag_len >= 3);
  CHECK(tagname_start == tag_start + 1);
  if (copy) {
    tag_start = arena_->Memdup(tag_start, tag_len);
    tagname_start = tag_start + 1;
  }
  tag_ = tag_start;
  taglen_ = tag_len;
  attr_end_ = tag_ + taglen_;
  set_tagname_withlen_nocopy(tagname_start, tagname_len);
  if (type_ == kComment) {
    CHECK(attrs_used_ == 0);
    const int comment_start = 4;
    CHECK(comment_start == tagname_start_ + tagname_len_ - tag_);
    int closing = 1;
    if (taglen_ - 3 > 3 && tag_[taglen_ - 3] == '-') {
      closing = 3;
    } else if (taglen_ - 2 > 3 && tag_[taglen_ - 2] == '-') {
      closing = 2;
    }
    const int value_len = std::max(0, taglen_ - closing - comment_start);
    attrs_[0].Set(arena_.get(), tag_, comment_start, 0, comment_start, value_len);
    attrs_used_ = 1;
    return;
  }
  const char* end = tag_ + taglen_;
  const char* p = Skip(tagname_start_ + tagname_len_, end, kSpace);
  attr_read_pos_ = (p >= end || *p == '>' || AtEmptyEnd(p, end)) ? nullptr : p;
  if (type_ == kStartTag && taglen_ >= 2 && tag_[taglen_ - 2] == '/') {
    const char* slash = tag_ + taglen_ - 2;
    if (tagname_start_ + tagname_len_ == slash || Is(slash[-1], kBeforeEmpty)) {
      type_ = kEmptyElementTag;
    }
  }
}

const char* HtmlTag::ReadAttributes(const char* s, int len, const char* /*unused*/) {
  const char* end = s + len;
  const char* p = Skip(s, end, kSpace);
  if (p >= end) return nullptr;
  if (*p == '>') {
    attr_read_pos_ = nullptr;
    return p + 1;
  }
  const char* tag_end = ScanAttributes(p, end);
  if (tag_end == nullptr) {
    attr_read_pos_ = nullptr;
    return nullptr;
  }
  attr_read_pos_ = p;
  if (tag_ == nullptr) tag_ = p;
  attr_end_ = tag_end;
  return tag_end;
}

void HtmlTag::ReadNextAttr() {
  CHECK(tag_);
  HtmlTagAttrValue* v = &attrs_[attrs_used_++];
  attr_read_pos_ = ReadPair(attr_read_pos_, tag_, attr_end_, &v->attr_start_, &v->attr_len_,
                            &v->value_start_, &v->value_len_);
  v->buf_ = tag_;
  v->arena_ = arena_.get();
}

void HtmlTag::FinishLazyRead() {
  while (attr_read_pos_ != nullptr && attrs_used_ < kMaxAttrs) ReadNextAttr();
  attr_read_pos_ = nullptr;
}

const HtmlTagAttrValue* HtmlTag::begin() {
  FinishLazyRead();
  return attrs_;
}

const HtmlTagAttrValue* HtmlTag::end() {
  FinishLazyRead();
  return attrs_ + attrs_used_;
}

int HtmlTag::GetAttrInfoWithLen(const char* attr, int len) {
  CHECK(attr != __null);
  for (int i = 0; i < attrs_used_; ++i) {
    if (attrs_[i].AttrIs(attr, len)) {
      VLOG(5) << "Found HTML-tag attr: '" << StringPiece(attr, len) << "'";
      return i;
    }
  }
  while (attr_read_pos_ != nullptr) {
    if (attrs_used_ == kMaxAttrs) {
      VLOG(1) << "Filled up attr array, for tag at start of: " << tag();
      attr_read_pos_ = nullptr;
      break;
    }
    ReadNextAttr();
    if (attrs_[attrs_used_ - 1].AttrIs(attr, len)) {
      VLOG(5) << "Found HTML-tag attr: '" << StringPiece(attr, len) << "'";
      return attrs_used_ - 1;
    }
  }
  VLOG(5) << "Failed to find HTML-tag attr: '" << StringPiece(attr, len) << "'";
  return -1;
}

const HtmlTagAttrValue* HtmlTag::GetAttrInfo(const char* name) {
  int i = GetAttrInfoWithLen(name, strlen(name));
  return i < 0 ? end() : &attrs_[i];
}

const char* HtmlTag::GetAttr(const char* name) {
  int i = GetAttrInfoWithLen(name, strlen(name));
  if (i < 0) return nullptr;
  if (attrs_[i].value_start_ < 0) return kNoValue;
  return attrs_[i].NULTerminatedValue();
}

StringPiece HtmlTag::GetAttr(StringPiece name) {
  int value_len;
  const char* value = GetAttrFastWithLen(name.data(), name.size(), &value_len);
  return value == nullptr ? StringPiece() : StringPiece(value, value_len);
}

const char* HtmlTag::GetAttrFastWithLen(const char* name, int len, int* value_len) {
  *value_len = 0;
  int i = GetAttrInfoWithLen(name, len);
  if (i < 0) return nullptr;
  if (attrs_[i].value_start_ < 0) return kNoValue;
  return attrs_[i].value(value_len);
}

const char* HtmlTag::GetAttrFast(const char* name, int* value_len) {
  return GetAttrFastWithLen(name, strlen(name), value_len);
}

void HtmlTag::SetType() {
  if (tagname_len_ <= 0) {
    type_ = kNoTag;
  } else if (tagname_start_[0] == '/') {
    type_ = kEndTag;
  } else if (tagname_len_ == 3 && memcmp(tagname_start_, "!--", 3) == 0) {
    type_ = kComment;
  } else {
    type_ = kStartTag;
  }
}

void HtmlTag::set_tagname_withlen(const char* name, int len) {
  tagname_start_ = arena_->MemdupPlusNUL(name, len);
  tagname_len_ = len;
  SetType();
}

void HtmlTag::set_tagname_withlen_nocopy(const char* name, int len) {
  tagname_start_ = name;
  tagname_len_ = len;
  SetType();
}

void HtmlTag::set_tagname_without_setting_type(const char* name, int len) {
  tagname_start_ = arena_->MemdupPlusNUL(name, len);
  tagname_len_ = len;
}

bool HtmlTag::SetAttrValue(const char* name, int name_len, const char* value, int value_len,
                           HowToSet how) {
  int i = GetAttrInfoWithLen(name, name_len);
  if (i < 0) {
    if (attrs_used_ == kMaxAttrs) return false;
    if (attrs_used_ == kMaxAttrs - 1) {
      VLOG(1) << "Attr array full, trying to set " << StringPiece(name, name_len);
    }
    i = attrs_used_++;
  } else if (how == kOverwrite) {
    VLOG(5) << "Replaced HTML-tag attr -- overwrite flag was set";
  } else if (how == kNoOverwrite) {
    VLOG(5) << "Didn't replace HTML-tag attr -- overwrite flag wasn't set";
    return false;
  } else {
    LOG(FATAL) << "Unknown how_to_set value " << static_cast<int>(how);
  }
  const int value_bytes = value != nullptr ? value_len : 0;
  char* buf = arena_->Alloc(name_len + value_bytes);
  memcpy(buf, name, name_len);
  if (value != nullptr) memcpy(buf + name_len, value, value_len);
  attrs_[i].Set(arena_.get(), buf, 0, name_len, value != nullptr ? name_len : -1, value_bytes);
  return true;
}

bool HtmlTag::ClearAttrWithLen(const char* attr, int len) {
  CHECK(attr != __null);
  bool removed = false;
  for (int clear_index = GetAttrInfoWithLen(attr, len); clear_index >= 0;
       clear_index = GetAttrInfoWithLen(attr, len)) {
    const int alen = attrs_used_;
    CHECK(clear_index >= 0 && clear_index < alen);
    attrs_[clear_index] = attrs_[alen - 1];
    --attrs_used_;
    removed = true;
  }
  if (!removed) {
    VLOG(5) << "Couldn't find HTML-tag attr, not erasing: '" << StringPiece(attr, len) << "'";
  }
  return removed;
}

int HtmlTag::ClearAttrsWithPrefix(const char* prefix, int len) {
  FinishLazyRead();
  int count = 0;
  for (int i = 0; i < attrs_used_;) {
    if (attrs_[i].AttrStartsWith(prefix, len)) {
      int name_len;
      const char* name = attrs_[i].attr(&name_len);
      ClearAttrWithLen(name, name_len);
      ++count;
    } else {
      ++i;
    }
  }
  return count;
}

void HtmlTag::AppendTagToString(std::string* out) {
  if (is_comment()) {
    out->append(tag_, taglen_);
    return;
  }
  out->push_back('<');
  if (tagname_len_ > 0) out->append(tagname_start_, tagname_len_);
  FinishLazyRead();
  for (int i = 0; i < attrs_used_; ++i) {
    const HtmlTagAttrValue& a = attrs_[i];
    out->push_back(' ');
    StringPiece name = a.attr();
    out->append(name.data(), name.size());
    if (a.value_start_ < 0) continue;
    StringPiece raw(a.buf_ + a.value_start_, a.value_len_);
    // A name made of "=" would swallow the "=" of its value.
    if (!name.empty() && name[name.size() - 1] == '=') out->push_back(' ');
    out->push_back('=');
    char quote = PickQuote(raw);
    bool ends_unquoted = false;
    if (quote == 0 && !raw.empty()) {
      ends_unquoted = raw[0] == '"' || raw[0] == '\'';
      for (unsigned char c : raw) ends_unquoted |= Is(c, kSpace) || c == '>';
    }
    if (ends_unquoted) {
      // Both quote kinds, and a byte that would end an unquoted value or a
      // leading quote that would open a quoted one.
      out->push_back('"');
      for (char c : raw) {
        if (c == '"') {
          out->append("&quot;");
        } else {
          out->push_back(c);
        }
      }
      out->push_back('"');
      continue;
    }
    if (quote != 0) out->push_back(quote);
    out->append(raw.data(), raw.size());
    if (quote != 0) out->push_back(quote);
  }
  // A "/" that a blank or quote precedes would read back as the end of an
  // empty element: a blank keeps it part of the last attribute.
  const size_t n = out->size();
  if (!IsEmptyElement() && n >= 2 && (*out)[n - 1] == '/' && Is((*out)[n - 2], kBeforeEmpty)) {
    out->push_back(' ');
  }
  out->append(IsEmptyElement() ? " />" : ">");
}
