// Configuration files: sections of name = value lines with quoting,
// escapes, line continuation and $name, ${name}, $(name) and
// $section::name references to earlier values. A file (or a BIO) loads
// into a table keyed by section and name; lookups return a value or a
// section's values in file order. Lines before any header belong to
// section "default".
//
//   CONF* conf = NCONF_new(nullptr);
//   long error_line;
//   if (!NCONF_load(conf, path, &error_line)) { ... error queued, with "line N" }
//   const char* v = NCONF_get_string(conf, "section", "name");
//   NCONF_free(conf);
//
// Failures queue errors of library 13. A CONF belongs to one thread at a
// time; records returned by lookups stay owned by it.
#ifndef CRYPTO_CONF_CONF_H_
#define CRYPTO_CONF_CONF_H_

#include "crypto/bio/bio.h"
#include "crypto/lhash/lhash.h"
#include "crypto/stack/stack.h"

extern "C" {

// One record per section and per value.
typedef struct conf_value_st {
  char* section;  // owned
  char* name;     // owned; null for a section record
  // A value record's processed value (owned); a section record's list of
  // value records in file order, a stack_st_CONF_VALUE (the list owns no
  // records).
  char* value;
} CONF_VALUE;

DEFINE_STACK_OF(CONF_VALUE)

typedef struct conf_st {
  // Every section and value record, keyed by (section, name).
  _LHASH* data;
} CONF;

// Reasons of library 13.
#define CONF_R_LIST_CANNOT_BE_NULL 100
#define CONF_R_MISSING_CLOSE_SQUARE_BRACKET 101
#define CONF_R_MISSING_EQUAL_SIGN 102
#define CONF_R_NO_CLOSE_BRACE 103
#define CONF_R_UNABLE_TO_CREATE_NEW_SECTION 104
#define CONF_R_VARIABLE_HAS_NO_VALUE 105

// An empty configuration; method must be null.
CONF* NCONF_new(void* method);
void NCONF_free(CONF* conf);
// Loads the file (opened "rb") as NCONF_load_bio does.
int NCONF_load(CONF* conf, const char* filename, long* out_error_line);
// Adds the stream's sections and values to conf; later definitions win.
// On failure conf keeps what came before the failing line, whose number
// goes to *out_error_line and, as "line N", to the queued error.
int NCONF_load_bio(CONF* conf, BIO* bio, long* out_error_line);
// The values of a section in file order, or null.
const stack_st_CONF_VALUE* NCONF_get_section(const CONF* conf, const char* section);
// The value of name in section, or null; there is no fallback.
const char* NCONF_get_string(const CONF* conf, const char* section, const char* name);
// An empty section record, replacing one of the same name.
CONF_VALUE* NCONF_new_section(CONF* conf, const char* section);
CONF_VALUE* CONF_VALUE_new(void);

// Calls list_cb on each sep-separated element of list (null and 0 for an
// empty one), with surrounding white space dropped when remove_whitespace
// is set. A callback result of 0 or less is returned at once; else 1.
int CONF_parse_list(const char* list, char sep, int remove_whitespace,
                    int (*list_cb)(const char* elem, int len, void* usr), void* arg);

}  // extern "C"

#endif  // CRYPTO_CONF_CONF_H_
