#include "stats/ravlin/util/tag_util.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <string.h>

#include <algorithm>

#include "base/cpuid/cpuid.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/rate_limited_logging.h"
#include "stats/ravlin/common/tag_constants.h"
#include "strings/base64.h"
#include "util/coding/endian.h"
#include "util/hash/cairn_hash.h"
#include "util/vorl/comparators.h"
#include "util/vorl/stl_util.h"
#include "vosk/voskletlib/vosklet_info.h"

namespace stats_ravlin {
namespace util {
namespace {

using common::kTagDelimiter;
using common::kTagKeyDelimiter;

// Each entry holds its byte where the byte is legal and '_' elsewhere.
unsigned char g_legal_tag_key_chars[256];
unsigned char g_legal_tag_value_chars[256];
TavrelOnceType g_legal_chars_filled = TAVREL_ONCE_INIT;

void FillLegalServiceTagCharacters() {
  memset(g_legal_tag_key_chars, '_', sizeof(g_legal_tag_key_chars));
  memset(g_legal_tag_value_chars, '_', sizeof(g_legal_tag_value_chars));
  for (int c = 0x20; c <= 0x7E; ++c) g_legal_tag_value_chars[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) g_legal_tag_key_chars[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) g_legal_tag_key_chars[c] = static_cast<unsigned char>(c);
  for (int c = '0'; c <= '9'; ++c) g_legal_tag_key_chars[c] = static_cast<unsigned char>(c);
  for (const char* p = "+*_"; *p != '\0'; ++p) {
    g_legal_tag_key_chars[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(*p);
  }
}

inline const unsigned char* KeyTable() {
  TavrelOnceInit(&g_legal_chars_filled, &FillLegalServiceTagCharacters);
  return g_legal_tag_key_chars;
}
inline const unsigned char* ValueTable() {
  TavrelOnceInit(&g_legal_chars_filled, &FillLegalServiceTagCharacters);
  return g_legal_tag_value_chars;
}

// Replaces every byte through the table.
void MapBytes(const unsigned char* table, const char* source, char* destination, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    destination[i] = static_cast<char>(table[static_cast<unsigned char>(source[i])]);
  }
}

// ---- Legality checks, sixteen bytes at a time. Bytes are compared as
// signed values, so 0x80-0xFF (negative) fall outside every legal range.

inline __m128i InRange(__m128i x, char lo, char hi) {
  return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(lo - 1))),
                       _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(hi + 1))));
}

// Bit i set: byte i of the chunk is legal.
inline int ValueChunkMask(__m128i x) { return _mm_movemask_epi8(InRange(x, 0x20, 0x7E)); }

inline int KeyChunkMask(__m128i x) {
  const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
  __m128i ok = InRange(lower, 'a', 'z');
  ok = _mm_or_si128(ok, InRange(x, '0', '9'));
  ok = _mm_or_si128(ok, InRange(x, '*', '+'));
  ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8('_')));
  return _mm_movemask_epi8(ok);
}

inline bool ValueByteLegal(unsigned char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Whether every byte of s is legal: sixteen bytes at a time (the last
// chunk overlapping the one before), or byte by byte for a shorter text.
template <typename ChunkMask, typename ByteLegal>
inline bool AllLegal(StringPiece s, ChunkMask chunk_mask, ByteLegal byte_legal) {
  const char* p = s.data();
  const size_t n = static_cast<size_t>(s.size());
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) {
      if (!byte_legal(static_cast<unsigned char>(p[i]))) return false;
    }
    return true;
  }
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (chunk_mask(Load(p + i)) != 0xFFFF) return false;
  }
  return i == n || chunk_mask(Load(p + n - 16)) == 0xFFFF;
}

// The first delimiter in [p, end), or end, with the legality of the bytes
// before it, in one pass.
template <typename ChunkMask, typename ByteLegal>
inline internal::TagScan Scan(const char* p, const char* end, char delimiter,
                              ChunkMask chunk_mask, ByteLegal byte_legal) {
  const __m128i d = _mm_set1_epi8(delimiter);
  bool legal = true;
  for (; end - p >= 16; p += 16) {
    const __m128i x = Load(p);
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(x, d));
    const int illegal = ~chunk_mask(x) & 0xFFFF;
    if (found != 0) {
      const int before = found & -found;  // lowest set bit
      return {p + __builtin_ctz(found), legal && (illegal & (before - 1)) == 0};
    }
    legal = legal && illegal == 0;
  }
  for (; p < end; ++p) {
    if (*p == delimiter) break;
    legal = legal && byte_legal(static_cast<unsigned char>(*p));
  }
  return {p, legal};
}

// ---- Warnings, one site each.

void WarnSplitSizesDiffer() {
  LOG_FIRST_N(WARNING, 10) << "Ravlin Util: services->size() != tags->size().";
}

void WarnSplitMalformed(StringPiece tracking_tags) {
  LOG_FIRST_N(WARNING, 10) << "Ravlin Util: Malformed tracking_tag: " << tracking_tags;
}

// The split itself; the vectors must have the same size.
template <typename Alloc>
bool SplitTrackingTagsInternal(StringPiece tracking_tags,
                               std::vector<StringPiece, Alloc>* services,
                               std::vector<StringPiece, Alloc>* tags) {
  CHECK(services->size() == tags->size());
  if (tracking_tags.empty()) return true;
  const char* const data = tracking_tags.data();
  const size_t size = static_cast<size_t>(tracking_tags.size());
  // Byte positions fit 31 bits: tag strings are shorter than 2^31 bytes.
  const int64 delimiters = std::count(data, data + size, kTagKeyDelimiter);
  if (data[0] != kTagDelimiter || delimiters == 0) {
    WarnSplitMalformed(tracking_tags);
    return false;
  }
  services->reserve(services->size() + delimiters);
  tags->reserve(tags->size() + delimiters);
  int64 count = 1;
  size_t p = 0;
  for (;;) {
    const void* k = memchr(data + p, kTagKeyDelimiter, size - p);
    if (k == nullptr) {
      WarnSplitMalformed(tracking_tags);
      return false;
    }
    const size_t key_end = static_cast<const char*>(k) - data;
    services->push_back(StringPiece(data + p + 1, key_end - p - 1));
    const size_t value_start = key_end + 1;
    const void* next = memchr(data + value_start, kTagDelimiter, size - value_start);
    const size_t value_end = next == nullptr ? size : static_cast<const char*>(next) - data;
    if (next != nullptr) ++count;
    tags->push_back(StringPiece(data + value_start, value_end - value_start));
    if (next == nullptr) break;
    p = value_end;
  }
  if (count != delimiters) {
    WarnSplitMalformed(tracking_tags);
    return false;
  }
  return true;
}

template <typename Key, typename Value>
void AppendTag(const Key& key, const Value& value, std::string* tags) {
  tags->push_back(kTagDelimiter);
  tags->append(key.data(), key.size());
  tags->push_back(kTagKeyDelimiter);
  tags->append(value.data(), value.size());
}

template <typename Pair>
std::string JoinTrackingTagsTemplated(vorl::ArraySlice<Pair> pairs) {
  size_t size = 0;
  for (const Pair& p : pairs) {
    if (!p.first.empty()) size += p.first.size() + p.second.size() + 2;
  }
  std::string tags;
  tags.reserve(size);
  for (const Pair& p : pairs) {
    if (!p.first.empty()) AppendTag(p.first, p.second, &tags);
  }
  return tags;
}

template <typename String>
void MakeKeyLegalImpl(String* key) {
  MapBytes(KeyTable(), key->data(), key->data(), key->size());
}

template <typename String>
void MakeValueLegalImpl(String* value) {
  MapBytes(ValueTable(), value->data(), value->data(), value->size());
}

}  // namespace

template <typename Alloc>
bool SplitTrackingTags(StringPiece tags, std::vector<StringPiece, Alloc>* services,
                       std::vector<StringPiece, Alloc>* values) {
  if (services->size() != values->size()) {
    WarnSplitSizesDiffer();
    return false;
  }
  return SplitTrackingTagsInternal(tags, services, values);
}

template bool SplitTrackingTags(StringPiece, std::vector<StringPiece>*,
                                std::vector<StringPiece>*);
template bool SplitTrackingTags(StringPiece,
                                std::vector<StringPiece, STLCountingAllocator<StringPiece>>*,
                                std::vector<StringPiece, STLCountingAllocator<StringPiece>>*);

bool SplitTrackingTags(StringPiece tags, std::vector<std::string>* services,
                       std::vector<std::string>* values) {
  if (services->size() != values->size()) {
    LOG_FIRST_N(WARNING, 10) << "Ravlin Util: services->size() != tags->size().";
    return false;
  }
  std::vector<StringPiece> key_views, value_views;
  const bool ok = SplitTrackingTagsInternal(tags, &key_views, &value_views);
  services->reserve(services->size() + key_views.size());
  values->reserve(values->size() + value_views.size());
  for (size_t i = 0; i < key_views.size(); ++i) {
    services->push_back(key_views[i].ToString());
    values->push_back(value_views[i].ToString());
  }
  if (!ok) {
    LOG_FIRST_N(WARNING, 10) << "Ravlin Util: Malformed tracking_tag: " << tags;
    return false;
  }
  return true;
}

uint64 FindTagByKey(uint64 start, StringPiece tags, StringPiece key, StringPiece* value) {
  const uint64 size = static_cast<uint64>(tags.size());
  const uint64 key_size = static_cast<uint64>(key.size());
  if (size < start + key_size + 2) return StringPiece::npos;
  // A match needs the key and its 0x03 after the 0x02: only this prefix
  // can hold the 0x02.
  const uint64 limit = size - key_size - 1;
  const char* const data = tags.data();
  for (uint64 p = start; p < limit;) {
    const void* found = memchr(data + p, kTagDelimiter, limit - p);
    if (found == nullptr) break;
    p = static_cast<const char*>(found) - data;
    if (memcmp(data + p + 1, key.data(), key_size) == 0 &&
        data[p + 1 + key_size] == kTagKeyDelimiter) {
      const uint64 value_start = p + key_size + 2;
      const void* next = memchr(data + value_start, kTagDelimiter, size - value_start);
      const uint64 value_end = next == nullptr ? size : static_cast<const char*>(next) - data;
      *value = StringPiece(data + value_start, value_end - value_start);
      return p + 1;
    }
    ++p;
  }
  return StringPiece::npos;
}

bool IsDuplicateTag(StringPiece key, StringPiece value, StringPiece tags) {
  StringPiece found;
  for (uint64 position = FindTagByKey(0, tags, key, &found); position != StringPiece::npos;
       position = FindTagByKey(position + key.size() + found.size() + 1, tags, key, &found)) {
    if (found == value) return true;
  }
  return false;
}

void AppendTags(vorl::ArraySlice<StringPiece> keys, vorl::ArraySlice<StringPiece> values,
                std::string* tags) {
  if (keys.size() != values.size()) {
    LOG_FIRST_N(WARNING, 10) << "Ravlin Util: services->size() != tags->size().";
    return;
  }
  size_t size = tags->size();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].empty()) size += keys[i].size() + values[i].size() + 2;
  }
  tags->reserve(size);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].empty()) AppendTag(keys[i], values[i], tags);
  }
}

std::string JoinTrackingTags(vorl::ArraySlice<StringPiece> keys,
                             vorl::ArraySlice<StringPiece> values) {
  std::string tags;
  AppendTags(keys, values, &tags);
  return tags;
}

std::string JoinTrackingTags(vorl::ArraySlice<std::pair<std::string, std::string>> pairs) {
  return JoinTrackingTagsTemplated(pairs);
}

std::string JoinTrackingTags(vorl::ArraySlice<std::pair<StringPiece, StringPiece>> pairs) {
  return JoinTrackingTagsTemplated(pairs);
}

void AddTrackingTag(StringPiece key, StringPiece value, std::string* tags) {
  AppendTag(key, value, tags);
}

bool RemoveTagsForService(StringPiece service, std::string* tags) {
  if (StringPiece(*tags).find(service) == StringPiece::npos) return false;
  std::vector<StringPiece> keys, values;
  if (!SplitTrackingTags(*tags, &keys, &values)) return false;
  std::vector<StringPiece> kept_keys, kept_values;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != service) {
      kept_keys.push_back(keys[i]);
      kept_values.push_back(values[i]);
    }
  }
  if (kept_keys.size() == keys.size()) return false;
  *tags = JoinTrackingTags(kept_keys, kept_values);
  return true;
}

std::string SortTags(StringPiece tags) {
  std::vector<StringPiece> keys, values;
  if (!SplitTrackingTags(tags, &keys, &values)) return std::string();
  const size_t first = !keys.empty() && keys[0] == common::kCIDService ? 1 : 0;
  if (keys.size() == first) return tags.ToString();
  std::vector<std::pair<StringPiece, StringPiece>> pairs;
  pairs.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(keys[i], values[i]);
  std::stable_sort(pairs.begin() + first, pairs.end(),
                   vorl::OrderBy<vorl::First, vorl::Less>());
  std::string sorted;
  sorted.reserve(static_cast<size_t>(tags.size()));
  for (const auto& pair : pairs) AppendTag(pair.first, pair.second, &sorted);
  return sorted;
}

bool TagKeyIsLegal(StringPiece key) {
  const unsigned char* table = KeyTable();
  return AllLegal(key, KeyChunkMask, [table](unsigned char c) { return table[c] == c; });
}

bool TagValueIsLegal(StringPiece value) { return AllLegal(value, ValueChunkMask, ValueByteLegal); }

namespace {

// ScanValue thirty-two bytes at a time, for long values.
__attribute__((target("avx2"))) internal::TagScan ScanValueAvx2(const char* p,
                                                                const char* end) {
  const __m256i delimiter = _mm256_set1_epi8(kTagDelimiter);
  const __m256i below = _mm256_set1_epi8(0x1F);
  const __m256i above = _mm256_set1_epi8(0x7F);
  bool legal = true;
  for (; end - p >= 32; p += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const uint32 found = static_cast<uint32>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, delimiter)));
    const __m256i ok = _mm256_and_si256(_mm256_cmpgt_epi8(x, below), _mm256_cmpgt_epi8(above, x));
    const uint32 illegal = ~static_cast<uint32>(_mm256_movemask_epi8(ok));
    if (found != 0) {
      const uint32 before = found & (0u - found);
      return {p + __builtin_ctz(found), legal && (illegal & (before - 1)) == 0};
    }
    legal = legal && illegal == 0;
  }
  internal::TagScan rest = Scan(p, end, kTagDelimiter, ValueChunkMask, ValueByteLegal);
  rest.legal = rest.legal && legal;
  return rest;
}

}  // namespace

namespace internal {

TagScan ScanKey(const char* p, const char* end) {
  const unsigned char* table = KeyTable();
  return Scan(p, end, kTagKeyDelimiter, KeyChunkMask,
              [table](unsigned char c) { return table[c] == c; });
}

TagScan ScanValue(const char* p, const char* end) {
  static const bool avx2 = base::TestCPUFeature(base::AVX2);
  if (avx2 && end - p >= 64) return ScanValueAvx2(p, end);
  return Scan(p, end, kTagDelimiter, ValueChunkMask, ValueByteLegal);
}

}  // namespace internal

bool TagSetIsLegal(StringPiece tags) {
  if (tags.empty()) return true;
  if (tags[0] != kTagDelimiter) return false;
  const unsigned char* key_table = KeyTable();
  const char* p = tags.data() + 1;
  const char* const end = tags.data() + tags.size();
  for (;;) {
    // In a key, up to its 0x03.
    for (;;) {
      if (p == end) return false;
      const unsigned char c = static_cast<unsigned char>(*p++);
      if (c == kTagKeyDelimiter) break;
      if (key_table[c] != c) return false;
    }
    // In a value, up to the next 0x02 or the end.
    const char* next = static_cast<const char*>(memchr(p, kTagDelimiter, end - p));
    if (!TagValueIsLegal(StringPiece(p, (next == nullptr ? end : next) - p))) return false;
    if (next == nullptr) return true;
    p = next + 1;
  }
}

void MakeTagSetLegal(std::string* tags) {
  if (tags->empty()) return;
  const unsigned char* key_table = KeyTable();
  const unsigned char* value_table = ValueTable();
  char* p = &(*tags)[0];
  const size_t n = tags->size();
  p[0] = kTagDelimiter;
  bool in_key = true;
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == (in_key ? kTagKeyDelimiter : kTagDelimiter)) {
      in_key = !in_key;
    } else {
      p[i] = static_cast<char>((in_key ? key_table : value_table)[c]);
    }
  }
  if (!in_key) return;
  // The last tag has no 0x03.
  if (tags->back() == kTagDelimiter) {
    tags->pop_back();
  } else {
    tags->back() = kTagKeyDelimiter;
  }
}

void MakeTagKeyLegal(std::string* key) { MakeKeyLegalImpl(key); }
void MakeTagKeyLegal(ArenaString* key) { MakeKeyLegalImpl(key); }
void MakeTagKeyLegal(char* key, size_t length) { MapBytes(KeyTable(), key, key, length); }
void CopyAndMakeTagKeyLegal(char* destination, const char* source, size_t length) {
  MapBytes(KeyTable(), source, destination, length);
}

void MakeTagValueLegal(std::string* value) { MakeValueLegalImpl(value); }
void MakeTagValueLegal(ArenaString* value) { MakeValueLegalImpl(value); }
void MakeTagValueLegal(char* value, size_t length) {
  MapBytes(ValueTable(), value, value, length);
}
void CopyAndMakeTagValueLegal(char* destination, const char* source, size_t length) {
  MapBytes(ValueTable(), source, destination, length);
}

std::string GetJobID() {
  std::string user, job;
  int32 task = 0;
  if (!vosk::VoskletInfo::GetTaskInfo(&user, &job, &task)) return "unknown";
  uint64 h = util_hash::CairnHash64(user.data(), user.size());
  h = util_hash::CairnHash64WithSeed(job.data(), job.size(), h);
  const uint64 little = LittleEndian::FromHost64(h);
  std::string encoded;
  strings::WebSafeBase64Escape(StringPiece(reinterpret_cast<const char*>(&little), sizeof(little)),
                      &encoded);
  return vosk::VoskletInfo::VoskCell() + encoded;
}

}  // namespace util
}  // namespace stats_ravlin
