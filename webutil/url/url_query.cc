// The query of a URL as name-value pairs: the splitter, the decoded and raw
// views, typed getters and edits.

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/c_locale.h"
#include "strings/ascii_ctype.h"
#include "strings/escaping.h"
#include "strings/number_format.h"
#include "strings/numbers.h"
#include "webutil/url/url.h"

namespace {

using webutil_url::Buffer;

enum SplitClass : char {
  kOrdinary = 0,
  kPairSeparator = 1,
  kNameValueSeparator = 2,
  kSpace = 3,
  kEscapeStart = 4,
  kTextEnd = 5,
};

struct Selector {
  char entry[256];
};

constexpr Selector MakeSelector(bool decode) {
  Selector s = {};
  s.entry[0] = kTextEnd;
  s.entry['&'] = kPairSeparator;
  s.entry['='] = kNameValueSeparator;
  if (decode) {
    s.entry['+'] = kSpace;
    s.entry['%'] = kEscapeStart;
  }
  return s;
}

constexpr Selector kDefaultJumpSelector = MakeSelector(true);
constexpr Selector kRawJumpSelector = MakeSelector(false);

const char kEmptyValue[] = "";

bool NameIs(const char* component, StringPiece name) { return StringPiece(component) == name; }

// The value of the n-th pair named name (the first for a negative n), or
// null.
const char* NthValue(const URL::QueryComponentVector& view, StringPiece name, int n) {
  if (n < 0) n = 0;
  for (const auto& pair : view) {
    if (NameIs(pair.first, name) && n-- == 0) return pair.second;
  }
  return nullptr;
}

int Occurrences(const URL::QueryComponentVector& view, StringPiece name) {
  int n = 0;
  for (const auto& pair : view) n += NameIs(pair.first, name) ? 1 : 0;
  return n;
}

// Parses the whole of value with parse (which sets *end), keeping errno.
template <typename T, typename Parse>
T ParseWhole(const char* value, T default_value, const Parse& parse) {
  if (value == nullptr || *value == '\0') return default_value;
  const int saved_errno = errno;
  char* end = nullptr;
  const T result = parse(value, &end);
  errno = saved_errno;
  return *end == '\0' ? result : default_value;
}

}  // namespace

const char* const default_jump_selector = kDefaultJumpSelector.entry;
const char* const raw_jump_selector = kRawJumpSelector.entry;

// ---- Splitting ---------------------------------------------------------------

char* URL::QueryComponentsOpt(char* dst, int len, const char* src, QueryComponentVector* out,
                              const char* selector, KeepEmpty keep) {
  out->reserve(out->size() + 16);
  char* o = dst;
  char* pair_start = dst;
  const char* value = nullptr;
  auto end_pair = [&]() {
    *o = '\0';
    if (o != pair_start || keep == kKeepEmptyComponents) {
      if (value == nullptr && keep == kDropEmptyComponents) value = kEmptyValue;
      out->emplace_back(pair_start, value);
    }
  };
  int i = 0;
  while (i < len - 1) {
    const char c = src[i++];
    *o = c;
    switch (selector[static_cast<unsigned char>(c)]) {
      case kNameValueSeparator:
        if (value == nullptr) {
          *o++ = '\0';
          value = o;
        } else {
          ++o;
        }
        break;
      case kSpace:
        *o++ = ' ';
        break;
      case kEscapeStart:
        if (len - 1 - i >= 2 && ascii_isxdigit(static_cast<unsigned char>(src[i])) &&
            ascii_isxdigit(static_cast<unsigned char>(src[i + 1]))) {
          *o++ = static_cast<char>(strings::hex_digit_to_int(src[i]) * 16 +
                                   strings::hex_digit_to_int(src[i + 1]));
          i += 2;
        } else {
          ++o;
        }
        break;
      case kTextEnd:
        i = len;
        break;
      case kPairSeparator:
        end_pair();
        pair_start = ++o;
        value = nullptr;
        break;
      default:
        ++o;
        break;
    }
  }
  end_pair();
  return o + 1;
}

URL::QueryComponentVector* URL::QueryComponents(char* dst, int len, const char* src,
                                                QueryComponentVector* out, char separator,
                                                char name_value_separator, bool plus_to_space,
                                                bool unescape) {
  char selector[256] = {};
  selector['+'] = plus_to_space ? kSpace : kOrdinary;
  selector['%'] = unescape ? kEscapeStart : kOrdinary;
  selector[static_cast<unsigned char>(separator)] = kPairSeparator;
  if (name_value_separator != '\0') {
    selector[static_cast<unsigned char>(name_value_separator)] = kNameValueSeparator;
  }
  selector[0] = kTextEnd;
  QueryComponentsOpt(dst, len, src, out, selector, kDropEmptyComponents);
  return out;
}

// ---- Views ---------------------------------------------------------------------

void URL::AllocQueryComponentBuf(Buffer* span) const {
  if (span->alloc() < query_.alloc()) arena_->Alloc(query_.alloc(), span);
}

const URL::QueryComponentVector* URL::BuildQueryComponentsLocked() const {
  if (query_components_ != nullptr) return query_components_.get();
  query_components_.reset(new QueryComponentVector);
  if (query_.len() > 1) {
    AllocQueryComponentBuf(&query_component_buf_);
    QueryComponentsOpt(query_component_buf_.ptr(), static_cast<int>(query_.alloc()),
                       query_.ptr() + 1, query_components_.get(), default_jump_selector,
                       kDropEmptyComponents);
  }
  return query_components_.get();
}

const URL::QueryComponentVector* URL::BuildRawQueryComponentsLocked() const {
  if (raw_query_components_ != nullptr) return raw_query_components_.get();
  raw_query_components_.reset(new QueryComponentVector);
  const bool keep_empty = keep_empty_raw_query_components_;
  if (query_.len() > 1 || (keep_empty && query_.len() == 1)) {
    AllocQueryComponentBuf(&raw_query_component_buf_);
    QueryComponentsOpt(raw_query_component_buf_.ptr(), static_cast<int>(query_.alloc()),
                       query_.ptr() + 1, raw_query_components_.get(), raw_jump_selector,
                       keep_empty ? kKeepEmptyComponents : kDropEmptyComponents);
  }
  return raw_query_components_.get();
}

void URL::ResetQueryComponentsLocked() const {
  query_components_.reset();
  raw_query_components_.reset();
  if (query_component_buf_.ptr() != nullptr) query_component_buf_.clear();
  if (raw_query_component_buf_.ptr() != nullptr) raw_query_component_buf_.clear();
}

const URL::QueryComponentVector* URL::QueryComponents() const {
  MutexLock lock(&query_components_lock_);
  return BuildQueryComponentsLocked();
}

const URL::QueryComponentVector* URL::RawQueryComponents() const {
  MutexLock lock(&query_components_lock_);
  return BuildRawQueryComponentsLocked();
}

void URL::ResetQueryComponents() const {
  MutexLock lock(&query_components_lock_);
  ResetQueryComponentsLocked();
}

void URL::QueryComponentsHandleMeta() const {
  MutexLock lock(&query_components_lock_);
  BuildQueryComponentsLocked();
  bool expand = false;
  for (const auto& pair : *query_components_) expand = expand || NameIs(pair.first, "meta");
  while (expand) {
    expand = false;
    std::unique_ptr<QueryComponentVector> expanded(new QueryComponentVector);
    for (const auto& pair : *query_components_) {
      if (!NameIs(pair.first, "meta") || pair.second == nullptr || pair.second[0] == '\0') {
        expanded->push_back(pair);
        continue;
      }
      // The value lies in the decode span; it is split over its own bytes.
      char* value = const_cast<char*>(pair.second);
      const size_t first = expanded->size();
      QueryComponentsOpt(value, static_cast<int>(strlen(value)) + 1, value, expanded.get(),
                         default_jump_selector, kDropEmptyComponents);
      for (size_t i = first; i < expanded->size(); ++i) {
        expand = expand || NameIs((*expanded)[i].first, "meta");
      }
    }
    query_components_ = std::move(expanded);
  }
}

// ---- Getters -------------------------------------------------------------------

const char* URL::GetQueryComponent(StringPiece name) const {
  return GetNthQueryComponent(name, 0);
}

const char* URL::GetNthQueryComponent(StringPiece name, int n) const {
  MutexLock lock(&query_components_lock_);
  return NthValue(*BuildQueryComponentsLocked(), name, n);
}

const char* URL::GetLastQueryComponent(StringPiece name) const {
  MutexLock lock(&query_components_lock_);
  const QueryComponentVector& view = *BuildQueryComponentsLocked();
  for (auto it = view.rbegin(); it != view.rend(); ++it) {
    if (NameIs(it->first, name)) return it->second;
  }
  return nullptr;
}

int URL::GetOccurrencesOfQueryComponent(StringPiece name) const {
  MutexLock lock(&query_components_lock_);
  return Occurrences(*BuildQueryComponentsLocked(), name);
}

const char* URL::GetQueryComponentDefault(StringPiece name, const char* default_value) const {
  const char* value = GetQueryComponent(name);
  return value != nullptr ? value : default_value;
}

int URL::GetIntQueryComponentDefault(StringPiece name, int default_value) const {
  return ParseWhole<int>(GetQueryComponent(name), default_value,
                         [](const char* s, char** end) { return strto32(s, end, 10); });
}

int64 URL::GetInt64QueryComponentDefault(StringPiece name, int64 default_value) const {
  return ParseWhole<int64>(GetQueryComponent(name), default_value,
                           [](const char* s, char** end) { return strto64(s, end, 10); });
}

uint64 URL::GetUint64QueryComponentDefault(StringPiece name, uint64 default_value) const {
  return ParseWhole<uint64>(GetQueryComponent(name), default_value,
                            [](const char* s, char** end) { return strtou64(s, end, 0); });
}

float URL::GetFloatQueryComponentDefault(StringPiece name, float default_value) const {
  return ParseWhole<float>(GetQueryComponent(name), default_value, [](const char* s, char** end) {
    return static_cast<float>(strtod_l(s, end, base::CLocale()));
  });
}

double URL::GetDoubleQueryComponentDefault(StringPiece name, double default_value) const {
  return ParseWhole<double>(GetQueryComponent(name), default_value,
                            [](const char* s, char** end) {
                              return static_cast<double>(strtold_l(s, end, base::CLocale()));
                            });
}

bool URL::GetBoolQueryComponentDefault(StringPiece name, bool default_value) const {
  const char* value = GetQueryComponent(name);
  if (value == nullptr || *value == '\0') return default_value;
  if (strcmp(value, "on") == 0) return true;
  return ParseLeadingBoolValue(value, default_value);
}

const char* URL::GetNthRawQueryComponent(StringPiece name, int n) const {
  MutexLock lock(&query_components_lock_);
  return NthValue(*BuildRawQueryComponentsLocked(), name, n);
}

int URL::GetOccurrencesOfRawQueryComponent(StringPiece name) const {
  MutexLock lock(&query_components_lock_);
  return Occurrences(*BuildRawQueryComponentsLocked(), name);
}

int URL::GetIntRawQueryComponentDefault(StringPiece name, int default_value) const {
  return ParseWhole<int>(GetNthRawQueryComponent(name, 0), default_value,
                         [](const char* s, char** end) { return strto32(s, end, 10); });
}

// ---- Edits ---------------------------------------------------------------------

template <typename Edit>
void URL::EditRawQueryComponents(const Edit& edit) {
  MutexLock lock(&query_components_lock_);
  QueryComponentVector components = *BuildRawQueryComponentsLocked();
  edit(&components);
  ReassembleLocked(components);
}

void URL::AddQueryComponent(const char* name, const char* value) {
  EditRawQueryComponents(
      [name, value](QueryComponentVector* components) { components->emplace_back(name, value); });
}

void URL::AddQueryComponentEscaped(const char* name, const char* value) {
  const std::string escaped = EscapeURL(value);
  AddQueryComponent(name, escaped.c_str());
}

void URL::AddIntQueryComponent(const char* name, int value) {
  char buffer[kFastToBufferSize];
  AddQueryComponent(name, FastIntToBuffer(value, buffer));
}

void URL::SetNthQueryComponent(const char* name, int n, const char* value) {
  EditRawQueryComponents([name, n, value](QueryComponentVector* components) {
    int remaining = n;
    if (remaining >= 0) {
      for (auto& pair : *components) {
        if (strcmp(pair.first, name) == 0 && remaining-- == 0) {
          pair = {name, value};
          return;
        }
      }
    }
    components->emplace_back(name, value);
  });
}

void URL::SetQueryComponent(const char* name, const char* value) {
  SetNthQueryComponent(name, 0, value);
}

void URL::SetNthQueryComponentEscaped(const char* name, int n, const char* value) {
  const std::string escaped = EscapeURL(value);
  SetNthQueryComponent(name, n, escaped.c_str());
}

void URL::SetQueryComponentEscaped(const char* name, const char* value) {
  SetNthQueryComponentEscaped(name, 0, value);
}

void URL::SetIntQueryComponent(const char* name, int value) {
  char buffer[kFastToBufferSize];
  SetQueryComponent(name, FastIntToBuffer(value, buffer));
}

void URL::SetInt64QueryComponent(const char* name, int64 value) {
  char buffer[kFastToBufferSize];
  SetQueryComponent(name, FastInt64ToBuffer(value, buffer));
}

void URL::SetUint64QueryComponent(const char* name, uint64 value) {
  char buffer[kFastToBufferSize];
  SetQueryComponent(name, FastUInt64ToBuffer(value, buffer));
}

bool URL::DeleteNthQueryComponent(const char* name, int n) {
  bool deleted = false;
  EditRawQueryComponents([name, n, &deleted](QueryComponentVector* components) {
    int remaining = n;
    for (auto it = components->begin(); remaining >= 0 && it != components->end(); ++it) {
      if (strcmp(it->first, name) == 0 && remaining-- == 0) {
        components->erase(it);
        deleted = true;
        return;
      }
    }
  });
  return deleted;
}

bool URL::DeleteQueryComponent(const char* name) { return DeleteNthQueryComponent(name, 0); }

int URL::DeleteAllQueryComponents(const char* name) {
  int deleted = 0;
  EditRawQueryComponents([name, &deleted](QueryComponentVector* components) {
    const size_t before = components->size();
    std::erase_if(*components, [name](const std::pair<const char*, const char*>& pair) {
      return strcmp(pair.first, name) == 0;
    });
    deleted = static_cast<int>(before - components->size());
  });
  return deleted;
}

void URL::ReassembleFromRawQueryComponents(const QueryComponentVector* components) {
  MutexLock lock(&query_components_lock_);
  ReassembleLocked(*components);
}

void URL::ReassembleLocked(const QueryComponentVector& components) {
  if (components.empty()) {
    arena_->Clear(&query_);
    ResetQueryComponentsLocked();
    return;
  }
  size_t total = 1;
  for (const auto& pair : components) {
    total += strlen(pair.first) + (pair.second != nullptr ? strlen(pair.second) : 0) + 2;
  }
  // Built aside first: a caller's names and values may lie in the query's
  // own memory, which a new reservation can overwrite.
  std::string text;
  text.reserve(total);
  for (const auto& pair : components) {
    text += text.empty() ? '?' : '&';
    text += pair.first;
    if (pair.second == nullptr && keep_empty_raw_query_components_) continue;
    text += '=';
    if (pair.second != nullptr) text += pair.second;
  }
  arena_->CopyString(text, &query_);
  ResetQueryComponentsLocked();
}
