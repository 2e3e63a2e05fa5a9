// Configuration loading and the comma-list splitter. Properties: every
// value of every section list is the one the lookup returns for its
// section and name, and lives in that section; the splitter's elements lie
// inside the list and never hold the separator.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/bio/bio.h"
#include "crypto/conf/conf.h"
#include "crypto/err/err.h"

namespace {

void CheckRecord(void* arg, void* conf_arg) {
  const CONF_VALUE* v = static_cast<const CONF_VALUE*>(arg);
  const CONF* conf = static_cast<const CONF*>(conf_arg);
  CHECK(v->section != nullptr);
  if (v->name != nullptr) {
    CHECK(NCONF_get_string(conf, v->section, v->name) == v->value);
    return;
  }
  // A section: its values are in the table under their own names.
  const stack_st_CONF_VALUE* list = NCONF_get_section(conf, v->section);
  CHECK(list == reinterpret_cast<const stack_st_CONF_VALUE*>(v->value));
  for (size_t i = 0; i < sk_CONF_VALUE_num(list); i++) {
    const CONF_VALUE* value = sk_CONF_VALUE_value(list, i);
    CHECK(strcmp(value->section, v->section) == 0);
    CHECK(NCONF_get_string(conf, v->section, value->name) == value->value);
  }
}

struct Split {
  const std::string* list;
  size_t elements;
};

int CheckElement(const char* elem, int len, void* arg) {
  Split* split = static_cast<Split*>(arg);
  split->elements++;
  if (elem == nullptr) {
    CHECK(len == 0);
    return 1;
  }
  const char* begin = split->list->c_str();
  CHECK(len > 0 && elem >= begin && elem + len <= begin + split->list->size());
  CHECK(memchr(elem, ',', static_cast<size_t>(len)) == nullptr);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  CONF* conf = NCONF_new(nullptr);
  CHECK(conf != nullptr);
  BIO* bio = BIO_new_mem_buf(data, static_cast<int>(size));
  long error_line = -1;
  if (!NCONF_load_bio(conf, bio, &error_line)) CHECK(error_line >= 0);
  BIO_free(bio);
  lh_doall_arg(conf->data, CheckRecord, conf);
  NCONF_free(conf);

  // The text up to its first zero byte as a list.
  const std::string list(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  size_t separators = 0;
  for (char c : list) separators += c == ',';
  for (int trim = 0; trim < 2; trim++) {
    Split split = {&list, 0};
    CHECK(CONF_parse_list(list.c_str(), ',', trim, CheckElement, &split) == 1);
    CHECK(split.elements == separators + 1);
  }
  ERR_clear_error();
  return 0;
}
