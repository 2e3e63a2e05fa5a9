#include "crypto/conf/conf.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <array>

#include "crypto/buf/buf.h"
#include "crypto/err/err.h"

namespace {

// Character classes: one table of 256 entries drives the whole grammar.
enum : uint16_t {
  kNumber = 1,
  kUpper = 2,
  kLower = 4,
  kEof = 8,
  kWhitespace = 16,
  kEscape = 32,
  kQuote = 64,
  kComment = 128,
  kUnderscore = 256,
  kPunctuation = 512,
  kHighBit = 1024,
  // Variable names inside references.
  kAlphaNumeric = kUpper | kLower | kNumber | kUnderscore,
  // Section and value names.
  kNameCharacter = kAlphaNumeric | kPunctuation,
};

constexpr std::array<uint16_t, 256> MakeClasses() {
  std::array<uint16_t, 256> t{};
  for (int c = '0'; c <= '9'; c++) t[c] = kNumber;
  for (int c = 'A'; c <= 'Z'; c++) t[c] = kUpper;
  for (int c = 'a'; c <= 'z'; c++) t[c] = kLower;
  t[0] = kEof;
  for (int c : {'\t', '\n', '\r', ' '}) t[c] = kWhitespace;
  t['\\'] = kEscape;
  for (int c : {'"', '\'', '`'}) t[c] = kQuote;
  t['#'] = kComment;
  t['_'] = kUnderscore;
  for (int c : {'!', '%', '&', '*', '+', ',', '-', '.', '/', ';', '?', '@', '^', '|', '~'}) {
    t[c] = kPunctuation;
  }
  for (int c = 0x80; c <= 0xff; c++) t[c] = kHighBit;
  return t;
}

constexpr std::array<uint16_t, 256> kClasses = MakeClasses();

// References may not grow a processed value beyond this: they could
// multiply a short file into an unbounded amount of memory.
constexpr size_t kMaxValueLength = 64 * 1024;

constexpr char kDefaultSection[] = "default";

inline bool Is(char c, uint16_t classes) {
  return (kClasses[static_cast<uint8_t>(c)] & classes) != 0;
}

uint32_t conf_value_hash(const void* arg) {
  const CONF_VALUE* v = static_cast<const CONF_VALUE*>(arg);
  return (lh_strhash(v->section) << 2) ^ lh_strhash(v->name);
}

int conf_value_cmp(const void* arg_a, const void* arg_b) {
  const CONF_VALUE* a = static_cast<const CONF_VALUE*>(arg_a);
  const CONF_VALUE* b = static_cast<const CONF_VALUE*>(arg_b);
  if (a->section != b->section) {
    const int i = strcmp(a->section, b->section);
    if (i != 0) return i;
  }
  if (a->name != nullptr && b->name != nullptr) return strcmp(a->name, b->name);
  if (a->name == b->name) return 0;
  return a->name == nullptr ? -1 : 1;
}

stack_st_CONF_VALUE* SectionList(const CONF_VALUE* section) {
  return reinterpret_cast<stack_st_CONF_VALUE*>(section->value);
}

// Frees a record and what it owns; a section's list, not its records.
void value_free(void* arg) {
  CONF_VALUE* v = static_cast<CONF_VALUE*>(arg);
  if (v->name == nullptr) {
    sk_CONF_VALUE_free(SectionList(v));
  } else {
    free(v->value);
  }
  free(v->name);
  free(v->section);
  free(v);
}

CONF_VALUE* get_section(const CONF* conf, const char* section) {
  CONF_VALUE key;
  key.section = const_cast<char*>(section);
  key.name = nullptr;
  key.value = nullptr;
  return static_cast<CONF_VALUE*>(lh_retrieve(conf->data, &key));
}

// Appends value to section's list and stores it in the table; an earlier
// value of the same name leaves both. On failure value is in neither.
bool add_string(CONF* conf, CONF_VALUE* section, CONF_VALUE* value) {
  stack_st_CONF_VALUE* list = SectionList(section);
  value->section = strdup(section->section);
  if (value->section == nullptr || !sk_CONF_VALUE_push(list, value)) return false;
  void* old_value;
  if (!lh_insert(conf->data, &old_value, value)) {
    sk_delete_ptr(reinterpret_cast<_STACK*>(list), value);
    return false;
  }
  if (old_value != nullptr) {
    sk_delete_ptr(reinterpret_cast<_STACK*>(list), old_value);
    value_free(old_value);
  }
  return true;
}

char* eat_ws(char* p) {
  while (Is(*p, kWhitespace) && !Is(*p, kEof)) p++;
  return p;
}

// Past an escape and the character it takes (only itself before the end).
char* scan_esc(char* p) { return Is(p[1], kEof) ? p + 1 : p + 2; }

char* eat_name(char* p) {
  for (;;) {
    if (Is(*p, kEscape)) {
      p = scan_esc(p);
      continue;
    }
    if (!Is(*p, kNameCharacter)) return p;
    p++;
  }
}

char* scan_quote(char* p) {
  const char q = *p;
  p++;
  while (!Is(*p, kEof) && *p != q) {
    if (Is(*p, kEscape)) {
      p++;
      if (Is(*p, kEof)) return p;
    }
    p++;
  }
  if (*p == q) p++;
  return p;
}

// Ends the line at its first # outside quotes and escapes.
void clear_comments(char* p) {
  while (Is(*p, kWhitespace)) p++;
  for (;;) {
    if (Is(*p, kComment)) {
      *p = 0;
      return;
    }
    if (Is(*p, kQuote)) {
      p = scan_quote(p);
      continue;
    }
    if (Is(*p, kEscape)) {
      p = scan_esc(p);
      continue;
    }
    if (Is(*p, kEof)) return;
    p++;
  }
}

// Processes the value text from (quotes, escapes, references looked up in
// section, or only in explicit sections when section is null) into a new
// string that replaces *pto.
bool str_copy(const CONF* conf, const char* section, char** pto, char* from) {
  BUF_MEM* buf = BUF_MEM_new();
  if (buf == nullptr) return false;
  size_t to = 0;
  if (!BUF_MEM_grow(buf, strlen(from) + 1)) {
    BUF_MEM_free(buf);
    return false;
  }

  for (;;) {
    if (Is(*from, kQuote)) {
      const char q = *from;
      from++;
      while (!Is(*from, kEof) && *from != q) {
        if (Is(*from, kEscape)) {
          from++;
          if (Is(*from, kEof)) break;
        }
        buf->data[to++] = *(from++);
      }
      if (*from == q) from++;
    } else if (Is(*from, kEscape)) {
      from++;
      char v = *(from++);
      if (Is(v, kEof)) break;
      if (v == 'r') {
        v = '\r';
      } else if (v == 'n') {
        v = '\n';
      } else if (v == 'b') {
        v = '\b';
      } else if (v == 't') {
        v = '\t';
      }
      buf->data[to++] = v;
    } else if (Is(*from, kEof)) {
      break;
    } else if (*from == '$') {
      char* s = &from[1];
      char close = 0;
      if (*s == '{') {
        close = '}';
      } else if (*s == '(') {
        close = ')';
      }
      if (close != 0) s++;
      const char* ref_section = section;
      char* name = s;
      char* e = s;
      while (Is(*e, kAlphaNumeric)) e++;
      char* section_end = nullptr;
      if (e[0] == ':' && e[1] == ':') {
        ref_section = name;
        section_end = e;
        e += 2;
        name = e;
        while (Is(*e, kAlphaNumeric)) e++;
      }
      // The section and name are terminated in place for the lookup and
      // mended after it.
      const char r = *e;
      char* const name_end = e;
      if (close != 0) {
        if (r != close) {
          TESSEL_PUT_ERROR(CONF, CONF_R_NO_CLOSE_BRACE);
          BUF_MEM_free(buf);
          return false;
        }
        e++;
      }
      *name_end = 0;
      if (section_end != nullptr) *section_end = 0;
      const char* p = NCONF_get_string(conf, ref_section, name);
      if (section_end != nullptr) *section_end = ':';
      *name_end = r;
      if (p == nullptr) {
        TESSEL_PUT_ERROR(CONF, CONF_R_VARIABLE_HAS_NO_VALUE);
        BUF_MEM_free(buf);
        return false;
      }
      // The reference's characters leave the input, the value's enter the
      // output.
      const size_t ref_len = static_cast<size_t>(e - from);
      const size_t new_size = strlen(p) + buf->length - ref_len;
      if (new_size > buf->length && new_size > kMaxValueLength) {
        TESSEL_PUT_ERROR(CONF, ERR_R_OVERFLOW);
        BUF_MEM_free(buf);
        return false;
      }
      if (!BUF_MEM_grow_clean(buf, new_size)) {
        TESSEL_PUT_ERROR(CONF, ERR_R_MALLOC_FAILURE);
        BUF_MEM_free(buf);
        return false;
      }
      while (*p != 0) buf->data[to++] = *(p++);
      from = e;
    } else {
      buf->data[to++] = *(from++);
    }
  }
  buf->data[to] = 0;
  free(*pto);
  *pto = buf->data;
  buf->data = nullptr;
  BUF_MEM_free(buf);
  return true;
}

}  // namespace

extern "C" {

CONF* NCONF_new(void* method) {
  if (method != nullptr) return nullptr;
  CONF* conf = static_cast<CONF*>(malloc(sizeof(CONF)));
  if (conf == nullptr) return nullptr;
  conf->data = lh_new(conf_value_hash, conf_value_cmp);
  if (conf->data == nullptr) {
    free(conf);
    return nullptr;
  }
  return conf;
}

void NCONF_free(CONF* conf) {
  if (conf == nullptr || conf->data == nullptr) return;
  lh_doall(conf->data, value_free);
  lh_free(conf->data);
  free(conf);
}

CONF_VALUE* CONF_VALUE_new(void) {
  CONF_VALUE* v = static_cast<CONF_VALUE*>(calloc(1, sizeof(CONF_VALUE)));
  if (v == nullptr) TESSEL_PUT_ERROR(CONF, ERR_R_MALLOC_FAILURE);
  return v;
}

CONF_VALUE* NCONF_new_section(CONF* conf, const char* section) {
  CONF_VALUE* v = CONF_VALUE_new();
  if (v == nullptr) return nullptr;
  stack_st_CONF_VALUE* list = sk_CONF_VALUE_new_null();
  v->section = strdup(section);
  if (list == nullptr || v->section == nullptr) {
    sk_CONF_VALUE_free(list);
    free(v->section);
    free(v);
    return nullptr;
  }
  v->value = reinterpret_cast<char*>(list);
  void* old_value;
  if (!lh_insert(conf->data, &old_value, v)) {
    value_free(v);
    return nullptr;
  }
  if (old_value != nullptr) value_free(old_value);
  return v;
}

const stack_st_CONF_VALUE* NCONF_get_section(const CONF* conf, const char* section) {
  if (section == nullptr) return nullptr;
  const CONF_VALUE* v = get_section(conf, section);
  return v == nullptr ? nullptr : SectionList(v);
}

const char* NCONF_get_string(const CONF* conf, const char* section, const char* name) {
  if (section == nullptr || name == nullptr) return nullptr;
  CONF_VALUE key;
  key.section = const_cast<char*>(section);
  key.name = const_cast<char*>(name);
  key.value = nullptr;
  const CONF_VALUE* value = static_cast<const CONF_VALUE*>(lh_retrieve(conf->data, &key));
  return value == nullptr ? nullptr : value->value;
}

int NCONF_load_bio(CONF* conf, BIO* in, long* out_error_line) {
  constexpr size_t kPieceSize = 512;
  long eline = 0;
  CONF_VALUE* v = nullptr;
  char* section = nullptr;
  CONF_VALUE* sv = nullptr;
  size_t bufnum = 0;
  bool again = false;

  BUF_MEM* buff = BUF_MEM_new();
  if (buff == nullptr) {
    TESSEL_PUT_ERROR(CONF, ERR_R_BUF_LIB);
    goto err;
  }
  section = strdup(kDefaultSection);
  if (section == nullptr) {
    TESSEL_PUT_ERROR(CONF, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  sv = NCONF_new_section(conf, section);
  if (sv == nullptr) {
    TESSEL_PUT_ERROR(CONF, CONF_R_UNABLE_TO_CREATE_NEW_SECTION);
    goto err;
  }

  for (;;) {
    if (!BUF_MEM_grow(buff, bufnum + kPieceSize)) {
      TESSEL_PUT_ERROR(CONF, ERR_R_BUF_LIB);
      goto err;
    }
    char* p = &buff->data[bufnum];
    *p = 0;
    BIO_gets(in, p, kPieceSize - 1);
    p[kPieceSize - 1] = 0;
    const size_t ii = strlen(p);
    size_t i = ii;
    if (i == 0 && !again) break;
    again = false;
    while (i > 0 && (p[i - 1] == '\r' || p[i - 1] == '\n')) i--;
    if (ii != 0 && i == ii) {
      again = true;  // the physical line goes on in the next piece
    } else {
      p[i] = 0;
      eline++;
    }
    bufnum += i;

    // A backslash at the end, not itself escaped, continues the line.
    if (bufnum >= 1) {
      const char* last = &buff->data[bufnum - 1];
      if (Is(last[0], kEscape) && (bufnum <= 1 || !Is(last[-1], kEscape))) {
        bufnum--;
        again = true;
      }
    }
    if (again) continue;
    bufnum = 0;
    char* buf = buff->data;

    clear_comments(buf);
    char* s = eat_ws(buf);
    if (Is(*s, kEof)) continue;  // a blank line

    if (*s == '[') {
      s++;
      char* start = eat_ws(s);
      char* ss = start;
      char* end;
      for (;;) {
        end = eat_name(ss);
        p = eat_ws(end);
        if (*p == ']') break;
        // Inner white space belongs to the name.
        if (*p != 0 && ss != p) {
          ss = p;
          continue;
        }
        TESSEL_PUT_ERROR(CONF, CONF_R_MISSING_CLOSE_SQUARE_BRACKET);
        goto err;
      }
      *end = 0;
      if (!str_copy(conf, nullptr, &section, start)) goto err;
      sv = get_section(conf, section);
      if (sv == nullptr) sv = NCONF_new_section(conf, section);
      if (sv == nullptr) {
        TESSEL_PUT_ERROR(CONF, CONF_R_UNABLE_TO_CREATE_NEW_SECTION);
        goto err;
      }
      continue;
    }

    char* pname = s;
    char* psection = nullptr;
    char* end = eat_name(s);
    if (end[0] == ':' && end[1] == ':') {
      *end = 0;
      end += 2;
      psection = pname;
      pname = end;
      end = eat_name(end);
    }
    p = eat_ws(end);
    if (*p != '=') {
      TESSEL_PUT_ERROR(CONF, CONF_R_MISSING_EQUAL_SIGN);
      goto err;
    }
    *end = 0;
    p++;
    char* start = eat_ws(p);
    while (!Is(*p, kEof)) p++;
    p--;
    while (p != start && Is(*p, kWhitespace)) p--;
    p++;
    *p = 0;

    v = CONF_VALUE_new();
    if (v == nullptr) goto err;
    if (psection == nullptr) psection = section;
    v->name = strdup(pname);
    if (v->name == nullptr) {
      TESSEL_PUT_ERROR(CONF, ERR_R_MALLOC_FAILURE);
      goto err;
    }
    if (!str_copy(conf, psection, &v->value, start)) goto err;

    CONF_VALUE* tv;
    if (strcmp(psection, section) != 0) {
      tv = get_section(conf, psection);
      if (tv == nullptr) tv = NCONF_new_section(conf, psection);
      if (tv == nullptr) {
        TESSEL_PUT_ERROR(CONF, CONF_R_UNABLE_TO_CREATE_NEW_SECTION);
        goto err;
      }
    } else {
      tv = sv;
    }
    if (!add_string(conf, tv, v)) {
      TESSEL_PUT_ERROR(CONF, ERR_R_MALLOC_FAILURE);
      goto err;
    }
    v = nullptr;
  }
  BUF_MEM_free(buff);
  free(section);
  return 1;

err:
  BUF_MEM_free(buff);
  free(section);
  if (out_error_line != nullptr) *out_error_line = eline;
  char line[24];
  snprintf(line, sizeof(line), "%ld", eline);
  ERR_add_error_data(2, "line ", line);
  if (v != nullptr) {
    free(v->name);
    free(v->value);
    free(v->section);
    free(v);
  }
  return 0;
}

int NCONF_load(CONF* conf, const char* filename, long* out_error_line) {
  BIO* in = BIO_new_file(filename, "rb");
  if (in == nullptr) {
    TESSEL_PUT_ERROR(CONF, ERR_R_SYS_LIB);
    return 0;
  }
  const int ret = NCONF_load_bio(conf, in, out_error_line);
  BIO_free(in);
  return ret;
}

int CONF_parse_list(const char* list, char sep, int remove_whitespace,
                    int (*list_cb)(const char* elem, int len, void* usr), void* arg) {
  if (list == nullptr) {
    TESSEL_PUT_ERROR(CONF, CONF_R_LIST_CANNOT_BE_NULL);
    return 0;
  }
  // White space of the C locale, whatever locale the process runs in.
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  const char* lstart = list;
  for (;;) {
    if (remove_whitespace) {
      while (*lstart != 0 && is_space(*lstart)) lstart++;
    }
    const char* p = strchr(lstart, sep);
    int ret;
    if (p == lstart || *lstart == 0) {
      ret = list_cb(nullptr, 0, arg);
    } else {
      const char* tmpend = p != nullptr ? p - 1 : lstart + strlen(lstart) - 1;
      if (remove_whitespace) {
        while (is_space(*tmpend)) tmpend--;
      }
      ret = list_cb(lstart, static_cast<int>(tmpend - lstart + 1), arg);
    }
    if (ret <= 0) return ret;
    if (p == nullptr) return 1;
    lstart = p + 1;
  }
}

}  // extern "C"
