// HtmlTag: reads one HTML tag out of raw, possibly broken, document text
// and gives access to its name and attributes; HtmlTagAttrValue is one
// attribute, kept as offsets into the text.
//
//   HtmlTag tag;
//   const char* next = tag.ReadTag(text, len, /*copy=*/false);
//   if (next != nullptr && tag.GetAttr("href") != nullptr) ...
//
// Built for scanning large documents: the end of a tag is found by a
// byte-class scanner that never allocates, attributes are split only when
// one is asked for (at most 32 per tag; later ones are ignored), and
// values are decoded (character references; tab and line breaks in href
// and src) only when read. Without copy the tag points into the caller's
// text, which must outlive it. Every read, Clear or CopyFrom invalidates
// values obtained before.
//
// A tag belongs to one thread at a time: even its look-ups advance lazy
// reading. The static scanner is safe from any thread.
#ifndef WEBUTIL_HTML_HTML_TAG_H_
#define WEBUTIL_HTML_HTML_TAG_H_

#include <memory>
#include <string>

#include "base/macros.h"
#include "strings/stringpiece.h"

class UnsafeArena;

class HtmlTagAttrValue {
 public:
  HtmlTagAttrValue() = default;

  // The name; the first form asserts that the record is set.
  const char* attr(int* len) const;
  StringPiece attr() const;
  // The decoded value (not always NUL-terminated), or null without one.
  const char* value(int* len) const { return GetValueWithGivenTermination(false, len); }
  const char* NULTerminatedValue() const;
  const char* GetValueWithGivenTermination(bool nul_terminated, int* len) const;

  // Name comparisons ignoring ASCII case.
  bool AttrIs(const char* name, int len) const;
  bool AttrStartsWith(const char* prefix, int len) const;

  void Set(UnsafeArena* arena, const char* buf, int attr_start, int attr_len, int value_start,
           int value_len);
  const char* buf() const { return buf_; }

  // Reads the attribute at input inside the tag text at tag_start; returns
  // the start of the next attribute, or null after the last one.
  const char* ReadAttributeValuePair(const char* input, const char* tag_start,
                                     UnsafeArena* arena);

 private:
  friend class HtmlTag;

  UnsafeArena* arena_ = nullptr;
  const char* buf_ = nullptr;
  int attr_start_ = -1;
  int attr_len_ = 0;
  int value_start_ = -1;  // -1: no "="
  int value_len_ = 0;
};

class HtmlTag {
 public:
  enum TagType {
    kNoTag = 0,
    kStartTag = 1,
    kEndTag = 2,  // the name starts with "/"
    kEmptyElementTag = 3,
    kComment = 5,  // the name is "!--"
  };
  enum HowToSet { kNoOverwrite = 1, kOverwrite = 2 };

  // One document's scanning state: once a comment is seen without its
  // "-->", every later comment of the document ends at its first ">".
  struct PerDocState {
    bool unterminated_comment = false;
  };

  static const char kNoValue[];
  static const int kNoValueLen = 0;
  static const int kMaxAttrs = 32;

  HtmlTag();
  ~HtmlTag();

  void Clear();
  void Swap(HtmlTag* other);
  void CopyFrom(const HtmlTag* other);

  // The byte after the tag at s, or null when s holds no complete tag.
  // Never allocates.
  static const char* ReadToEndOfTag(const char* s, int len, const char** tagname,
                                    int* tagname_len);
  static const char* ReadToEndOfTagInternal(const char* s, int len, const char** tagname,
                                            int* tagname_len, PerDocState* state);
  // The byte after the comment whose body starts at p, or null.
  static const char* ReadComment(const char* p, const char* end, PerDocState* state);

  const char* ReadTag(const char* s, int len, bool copy);
  const char* ReadTag(StringPiece s, bool copy) {
    return ReadTag(s.data(), static_cast<int>(s.size()), copy);
  }
  void ReadTagGivenEnd(const char* tag_start, int tag_len, const char* tagname_start,
                       int tagname_len, bool copy);
  // Starts reading attributes at s for a tag whose name was set by
  // program; returns the byte after the tag's end, or null.
  const char* ReadAttributes(const char* s, int len, const char* unused);

  const char* tag(int* len) const {
    *len = taglen_;
    return tag_;
  }
  StringPiece tag() const { return tag_ == nullptr ? StringPiece() : StringPiece(tag_, taglen_); }
  const char* tagname(int* len) const {
    *len = tagname_len_;
    return tagname_start_;
  }
  StringPiece tagname() const {
    return tagname_len_ < 0 ? StringPiece() : StringPiece(tagname_start_, tagname_len_);
  }
  TagType type() const { return type_; }
  bool is_comment() const { return type_ == kComment; }
  bool IsEmptyElement() const { return type_ == kEmptyElementTag; }

  // The attributes; both finish lazy reading first.
  const HtmlTagAttrValue* begin();
  const HtmlTagAttrValue* end();

  // Index of the first attribute of that name (ASCII case ignored), or -1.
  int GetAttrInfoWithLen(const char* attr, int len);
  const HtmlTagAttrValue* GetAttrInfo(const char* name);
  // The decoded value, NUL-terminated; kNoValue without a value, null
  // when missing.
  const char* GetAttr(const char* name);
  StringPiece GetAttr(StringPiece name);
  // As GetAttr, NUL-terminated only when the value had to be decoded.
  const char* GetAttrFastWithLen(const char* name, int len, int* value_len);
  const char* GetAttrFast(const char* name, int* value_len);

  void set_tagname_withlen(const char* name, int len);
  void set_tagname(StringPiece name) { set_tagname_withlen(name.data(), name.size()); }
  void set_tagname_withlen_nocopy(const char* name, int len);
  void set_tagname_without_setting_type(const char* name, int len);

  // A null value sets an attribute without a value. False when the name
  // exists and how is kNoOverwrite, or the tag already holds 32.
  bool SetAttrValue(const char* name, int name_len, const char* value, int value_len,
                    HowToSet how);
  // Removes every attribute of that name; false when there was none.
  bool ClearAttrWithLen(const char* attr, int len);
  int ClearAttrsWithPrefix(const char* prefix, int len);

  // The tag as text. Raw values are written back as they stood, quoted as
  // needed; a value holding both quote kinds and blanks, ">" or a leading
  // quote is written in double quotes with its double quotes as &quot;, so
  // that it cannot add attributes or end the tag.
  void AppendTagToString(std::string* out);

 private:
  void SetType();
  void FinishLazyRead();
  // Reads the next attribute into the next entry.
  void ReadNextAttr();

  int taglen_ = -1;
  const char* tag_ = nullptr;
  const char* tagname_start_ = nullptr;
  int tagname_len_ = -1;
  TagType type_ = kNoTag;
  std::unique_ptr<UnsafeArena> arena_;
  const char* attr_read_pos_ = nullptr;
  const char* attr_end_ = nullptr;  // end of the text attributes are read from
  HtmlTagAttrValue attrs_[kMaxAttrs];
  int attrs_used_ = 0;

  DISALLOW_COPY_AND_ASSIGN(HtmlTag);
};

#endif  // WEBUTIL_HTML_HTML_TAG_H_
