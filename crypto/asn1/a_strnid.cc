#include "crypto/asn1/a_strnid.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>

#include "crypto/err/err.h"
#include "crypto/stack/stack.h"
#include "crypto/thread.h"

namespace {

constexpr ASN1_STRING_TABLE kStandard[] = {
    {13, 1, 64, DIRSTRING_TYPE, 0},                    // commonName
    {14, 2, 2, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},  // countryName
    {15, 1, 128, DIRSTRING_TYPE, 0},                   // localityName
    {16, 1, 128, DIRSTRING_TYPE, 0},                   // stateOrProvinceName
    {17, 1, 64, DIRSTRING_TYPE, 0},                    // organizationName
    {18, 1, 64, DIRSTRING_TYPE, 0},                    // organizationalUnitName
    {48, 1, 128, B_ASN1_IA5STRING, STABLE_NO_MASK},    // emailAddress
    {49, 1, -1, DIRSTRING_TYPE | B_ASN1_IA5STRING, 0},  // unstructuredName
    {54, 1, -1, DIRSTRING_TYPE | B_ASN1_IA5STRING, 0},  // challengePassword
    {55, 1, -1, DIRSTRING_TYPE, 0},                    // unstructuredAddress
    {99, 1, 32768, DIRSTRING_TYPE, 0},                 // givenName
    {100, 1, 32768, DIRSTRING_TYPE, 0},                // surname
    {101, 1, 32768, DIRSTRING_TYPE, 0},                // initials
    {105, 1, 64, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},  // serialNumber
    {156, -1, -1, B_ASN1_BMPSTRING, STABLE_NO_MASK},       // friendlyName
    {173, 1, 32768, DIRSTRING_TYPE, 0},                    // name
    {174, -1, -1, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},  // dnQualifier
    {391, 1, -1, B_ASN1_IA5STRING, STABLE_NO_MASK},         // domainComponent
    {417, -1, -1, B_ASN1_BMPSTRING, STABLE_NO_MASK},        // CSPName
};

CRYPTO_STATIC_MUTEX g_table_lock = CRYPTO_STATIC_MUTEX_INIT;
_STACK* g_added;  // rows made at run time; guarded by g_table_lock

// Relaxed: the mask is one word read on its own.
std::atomic<unsigned long> g_global_mask{B_ASN1_UTF8STRING};

const ASN1_STRING_TABLE* FindStandard(int nid) {
  const ASN1_STRING_TABLE* end = kStandard + sizeof(kStandard) / sizeof(kStandard[0]);
  const ASN1_STRING_TABLE* row = std::lower_bound(
      kStandard, end, nid, [](const ASN1_STRING_TABLE& r, int n) { return r.nid < n; });
  return row != end && row->nid == nid ? row : nullptr;
}

// Caller holds g_table_lock. The table is small: a scan keeps readers from
// reordering it.
ASN1_STRING_TABLE* FindAdded(int nid) {
  if (g_added == nullptr) return nullptr;
  for (size_t i = 0; i < sk_num(g_added); i++) {
    auto* row = static_cast<ASN1_STRING_TABLE*>(sk_value(g_added, i));
    if (row->nid == nid) return row;
  }
  return nullptr;
}

void FreeRow(void* row) {
  if (static_cast<ASN1_STRING_TABLE*>(row)->flags & STABLE_FLAGS_MALLOC) free(row);
}

// Reads an unsigned number in C notation (0x hexadecimal, 0 octal, else
// decimal) filling the whole text. False for anything else or overflow.
bool ParseCNumber(const char* p, unsigned long* out) {
  if (*p == 0) return false;
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
    if (*p == 0) return false;
  } else if (p[0] == '0') {
    base = 8;
  }
  unsigned long value = 0;
  for (; *p != 0; p++) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<unsigned>(*p - '0');
    } else if (*p >= 'a' && *p <= 'f') {
      digit = static_cast<unsigned>(*p - 'a' + 10);
    } else if (*p >= 'A' && *p <= 'F') {
      digit = static_cast<unsigned>(*p - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base || value > (~0UL - digit) / base) return false;
    value = value * base + digit;
  }
  *out = value;
  return true;
}

}  // namespace

ASN1_STRING* ASN1_STRING_set_by_NID(ASN1_STRING** out, const unsigned char* in, int len,
                                    int inform, int nid) {
  ASN1_STRING* local = nullptr;
  if (out == nullptr) out = &local;
  // A copy of the row, so that it may change once the lock is let go.
  ASN1_STRING_TABLE row;
  bool found = false;
  CRYPTO_STATIC_MUTEX_lock_read(&g_table_lock);
  const ASN1_STRING_TABLE* p = FindAdded(nid);
  if (p == nullptr) p = FindStandard(nid);
  if (p != nullptr) {
    row = *p;
    found = true;
  }
  CRYPTO_STATIC_MUTEX_unlock(&g_table_lock);
  const unsigned long global = g_global_mask.load(std::memory_order_relaxed);
  int type;
  if (found) {
    const unsigned long mask = (row.flags & STABLE_NO_MASK) ? row.mask : row.mask & global;
    type = ASN1_mbstring_ncopy(out, in, len, inform, mask, row.min_chars, row.max_chars);
  } else {
    type = ASN1_mbstring_copy(out, in, len, inform, DIRSTRING_TYPE & global);
  }
  return type > 0 ? *out : nullptr;
}

ASN1_STRING_TABLE* ASN1_STRING_TABLE_get(int nid) {
  CRYPTO_STATIC_MUTEX_lock_read(&g_table_lock);
  ASN1_STRING_TABLE* row = FindAdded(nid);
  CRYPTO_STATIC_MUTEX_unlock(&g_table_lock);
  if (row != nullptr) return row;
  // The built-in rows are handed out read-only in practice: changes go
  // through ASN1_STRING_TABLE_add into a run-time row.
  return const_cast<ASN1_STRING_TABLE*>(FindStandard(nid));
}

int ASN1_STRING_TABLE_add(int nid, long min, long max, unsigned long mask, unsigned long flags) {
  int ok = 0;
  CRYPTO_STATIC_MUTEX_lock_write(&g_table_lock);
  if (g_added == nullptr) g_added = sk_new_null();
  ASN1_STRING_TABLE* row = FindAdded(nid);
  if (g_added == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
  } else if (row != nullptr) {
    row->flags = (row->flags & STABLE_FLAGS_MALLOC) | (flags & ~STABLE_FLAGS_MALLOC);
    ok = 1;
  } else if ((row = static_cast<ASN1_STRING_TABLE*>(malloc(sizeof(*row)))) == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
  } else {
    const ASN1_STRING_TABLE* standard = FindStandard(nid);
    *row = standard != nullptr ? *standard : ASN1_STRING_TABLE{nid, 0, 0, 0, 0};
    row->flags = flags | STABLE_FLAGS_MALLOC;
    if (sk_push(g_added, row) == 0) {
      free(row);
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    } else {
      ok = 1;
    }
  }
  if (ok) {
    if (min != -1) row->min_chars = min;
    if (max != -1) row->max_chars = max;
    row->mask = mask;
  }
  CRYPTO_STATIC_MUTEX_unlock(&g_table_lock);
  return ok;
}

void ASN1_STRING_TABLE_cleanup(void) {
  CRYPTO_STATIC_MUTEX_lock_write(&g_table_lock);
  _STACK* added = g_added;
  g_added = nullptr;
  CRYPTO_STATIC_MUTEX_unlock(&g_table_lock);
  if (added != nullptr) sk_pop_free(added, FreeRow);
}

void ASN1_STRING_set_default_mask(unsigned long mask) {
  g_global_mask.store(mask, std::memory_order_relaxed);
}

unsigned long ASN1_STRING_get_default_mask(void) {
  return g_global_mask.load(std::memory_order_relaxed);
}

int ASN1_STRING_set_default_mask_asc(const char* text) {
  unsigned long mask;
  if (strncmp(text, "MASK:", 5) == 0) {
    if (!ParseCNumber(text + 5, &mask)) return 0;
  } else if (strcmp(text, "nombstr") == 0) {
    mask = ~static_cast<unsigned long>(B_ASN1_BMPSTRING | B_ASN1_UTF8STRING);
  } else if (strcmp(text, "pkix") == 0) {
    mask = ~static_cast<unsigned long>(B_ASN1_T61STRING);
  } else if (strcmp(text, "utf8only") == 0) {
    mask = B_ASN1_UTF8STRING;
  } else if (strcmp(text, "default") == 0) {
    mask = 0xFFFFFFFFUL;
  } else {
    return 0;
  }
  ASN1_STRING_set_default_mask(mask);
  return 1;
}
