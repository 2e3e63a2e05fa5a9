// HtmlTagIndex: a fast index from tag names to numbers. The built-in names
// of HtmlTagEnum are recognised without allocating or hashing, folding
// ASCII case unless the index is made case-sensitive; further names that
// callers register get numbers from 147 on, within this index.
//
//   HtmlTagIndex index;
//   index.FindHtmlTag("DIV", 3);   // 26
//   index.AddHtmlTag("svg");       // 147
//   index.FindHtmlTag("SVG", 3);   // 147
//
// FindHtmlTag is const and may run concurrently with other reads;
// AddHtmlTag and SetCaseSensitive need exclusive access.
#ifndef WEBUTIL_HTML_HTMLTAGINDEX_H_
#define WEBUTIL_HTML_HTMLTAGINDEX_H_

#include <functional>
#include <memory>
#include <string>

#include "base/integral_types.h"
#include "util/hash/hash.h"
#include "util/vorl/dense_hash_map.h"

class HtmlTagIndex {
 public:
  HtmlTagIndex();
  ~HtmlTagIndex();
  HtmlTagIndex(const HtmlTagIndex&) = delete;
  HtmlTagIndex& operator=(const HtmlTagIndex&) = delete;

  // Only before the first AddHtmlTag (fatal afterwards).
  void SetCaseSensitive(bool case_sensitive);

  // The tag's number: 92 for the empty name, 112 for a document-type
  // declaration, 114 for other names starting with "!" or "?", a
  // registered custom number, else 0.
  int FindHtmlTag(const char* name, int len) const;

  // The number of the name, registering it when it is new (names that
  // FindHtmlTag knows are never registered).
  int AddHtmlTag(const char* name, int len);
  int AddHtmlTag(const char* name);

 private:
  typedef dense_hash_map<std::string, int, GoodFastHash<std::string>, std::equal_to<std::string>>
      CustomTags;

  std::string CaseAwareString(const char* name, int length) const;

  bool case_sensitive_fixed_ = false;
  bool case_sensitive_ = false;
  // Per word width 1 to 8: 0x20 in each byte when case is folded, else 0.
  uint32 case_mask_32_[4];
  uint64 case_mask_64_[4];
  int next_custom_ = 147;
  std::unique_ptr<CustomTags> custom_tags_;  // null until the first custom tag
};

#endif  // WEBUTIL_HTML_HTMLTAGINDEX_H_
