// Tag strings: the flat form in which a stats-context tag set travels and
// is stored. A tag string is the byte 0x02, a key, the byte 0x03 and a
// value, repeated, with no lengths and no escapes; a CID tag, when present,
// comes first. These functions read, build, search, sort and sanitise tag
// strings:
//
//   std::vector<StringPiece> keys, values;
//   if (!SplitTrackingTags(tags, &keys, &values)) ...    // malformed
//   std::string joined = JoinTrackingTags(keys, values);
//   MakeTagSetLegal(&joined);                             // TagSetIsLegal now
//
// Legal key bytes are 'A'-'Z', 'a'-'z', '0'-'9', '+', '*' and '_'; legal
// value bytes are 0x20 to 0x7E. The sanitisers replace every other byte by
// '_' and keep the length. Keys are also called services, and values tags,
// in some names and in the warnings.
//
// Reentrant; no locks. The two warnings (vector sizes that differ, a
// malformed string) are logged only the first 10 times at each site.
#ifndef STATS_RAVLIN_UTIL_TAG_UTIL_H_
#define STATS_RAVLIN_UTIL_TAG_UTIL_H_

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "base/arena-inl.h"
#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "util/vorl/array_slice.h"

namespace stats_ravlin {
namespace util {

// A string allocated in an arena, sanitised in place like a standard one.
using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char, UnsafeArena>>;

// Appends the pairs of a tag string to the two vectors, as views into it.
// False for a malformed string (some pairs may have been appended) and,
// with nothing appended, for vectors of different sizes. Instantiated for
// the standard allocator and for STLCountingAllocator.
template <typename Alloc>
bool SplitTrackingTags(StringPiece tags, std::vector<StringPiece, Alloc>* services,
                       std::vector<StringPiece, Alloc>* values);
// The same with copies; the pairs read before a fault are appended too.
bool SplitTrackingTags(StringPiece tags, std::vector<std::string>* services,
                       std::vector<std::string>* values);

// The position of the first byte of the first tag with exactly this key
// whose 0x02 is at or after start, with its value; StringPiece::npos when
// there is none.
uint64 FindTagByKey(uint64 start, StringPiece tags, StringPiece key, StringPiece* value);
inline uint64 FindTagByService(uint64 start, StringPiece tags, StringPiece service,
                               StringPiece* value) {
  return FindTagByKey(start, tags, service, value);
}

// Whether some tag has exactly this key and this value.
bool IsDuplicateTag(StringPiece key, StringPiece value, StringPiece tags);

// Appends the pairs whose key is not empty; nothing at all (and a warning)
// when the two slices differ in length. No legality or duplicate test.
void AppendTags(vorl::ArraySlice<StringPiece> keys, vorl::ArraySlice<StringPiece> values,
                std::string* tags);
std::string JoinTrackingTags(vorl::ArraySlice<StringPiece> keys,
                             vorl::ArraySlice<StringPiece> values);
std::string JoinTrackingTags(vorl::ArraySlice<std::pair<std::string, std::string>> pairs);
std::string JoinTrackingTags(vorl::ArraySlice<std::pair<StringPiece, StringPiece>> pairs);
// Appends one tag, whatever its key.
void AddTrackingTag(StringPiece key, StringPiece value, std::string* tags);

// Removes every tag with this key; true when one was removed. A malformed
// string is left as it is (false): rebuilding it would lose its unread
// tail.
bool RemoveTagsForService(StringPiece service, std::string* tags);

// The tags in stable order of their keys, a leading CID tag kept first;
// the empty string for a malformed input.
std::string SortTags(StringPiece tags);

bool TagKeyIsLegal(StringPiece key);
bool TagValueIsLegal(StringPiece value);
bool TagSetIsLegal(StringPiece tags);

// Makes the string pass TagSetIsLegal; its length stays or drops by one.
void MakeTagSetLegal(std::string* tags);

void MakeTagKeyLegal(std::string* key);
void MakeTagKeyLegal(ArenaString* key);
void MakeTagKeyLegal(char* key, size_t length);
// Copies length bytes from source to destination, sanitising each.
void CopyAndMakeTagKeyLegal(char* destination, const char* source, size_t length);
void MakeTagValueLegal(std::string* value);
void MakeTagValueLegal(ArenaString* value);
void MakeTagValueLegal(char* value, size_t length);
void CopyAndMakeTagValueLegal(char* destination, const char* source, size_t length);

namespace internal {

// One pass of a tag reader: the first delimiter at or after p (end when
// there is none) and whether every byte before it is legal. ScanKey stops
// at 0x03 and checks key bytes, ScanValue stops at 0x02 and checks value
// bytes.
struct TagScan {
  const char* stop;
  bool legal;
};
TagScan ScanKey(const char* p, const char* end);
TagScan ScanValue(const char* p, const char* end);

}  // namespace internal

// The job id of the default tags: the task's cell followed by 11 URL-safe
// Base64 characters of a hash of its user and job, or "unknown" outside a
// cluster task.
std::string GetJobID();

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_TAG_UTIL_H_
