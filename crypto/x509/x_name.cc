#include "crypto/x509/x_name.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_dup.h"
#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/x509/a_strex.h"

namespace {

const ASN1_TEMPLATE kEntryFields[] = {
    {0, 0, offsetof(X509_NAME_ENTRY, object), "object", &ASN1_OBJECT_it},
    {0, 0, offsetof(X509_NAME_ENTRY, value), "value", &ASN1_PRINTABLE_it},
};
const ASN1_TEMPLATE kEntriesTemplate = {ASN1_TPL_SET_OF, 0, 0, "RDNS", &X509_NAME_ENTRY_it};
const ASN1_TEMPLATE kInternalTemplate = {ASN1_TPL_SEQUENCE_OF, 0, 0, "Name",
                                         &X509_NAME_ENTRIES_it};

_STACK* Entries(const X509_NAME* name) { return reinterpret_cast<_STACK*>(name->entries); }

void EntryFree(void* entry) { X509_NAME_ENTRY_free(static_cast<X509_NAME_ENTRY*>(entry)); }

// Frees a list of RDN lists; the entries too when owned.
void FreeRdns(_STACK* rdns, bool owned) {
  if (rdns == nullptr) return;
  for (size_t i = 0; i < sk_num(rdns); i++) {
    auto* rdn = static_cast<_STACK*>(sk_value(rdns, i));
    if (owned) {
      sk_pop_free(rdn, EntryFree);
    } else {
      sk_free(rdn);
    }
  }
  sk_free(rdns);
}

// The entries grouped into RDN lists: a new RDN starts where rdn_index
// differs from the entry before. make gives each element (the entry
// itself, or a canonical copy); null on failure.
template <typename Make>
_STACK* GroupRdns(const X509_NAME* name, bool owned, Make make) {
  _STACK* rdns = sk_new_null();
  if (rdns == nullptr) return nullptr;
  _STACK* rdn = nullptr;
  int current = -1;
  for (size_t i = 0; i < sk_num(Entries(name)); i++) {
    const auto* entry = static_cast<const X509_NAME_ENTRY*>(sk_value(Entries(name), i));
    if (rdn == nullptr || entry->rdn_index != current) {
      rdn = sk_new_null();
      if (rdn == nullptr || sk_push(rdns, rdn) == 0) {
        sk_free(rdn);
        FreeRdns(rdns, owned);
        return nullptr;
      }
      current = entry->rdn_index;
    }
    X509_NAME_ENTRY* element = make(entry);
    if (element == nullptr || sk_push(rdn, element) == 0) {
      if (owned) X509_NAME_ENTRY_free(element);
      FreeRdns(rdns, owned);
      return nullptr;
    }
  }
  return rdns;
}

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value as compared: text types become lower-case UTF-8 with white
// space trimmed and collapsed; other types are copied as they are.
bool CanonValue(ASN1_STRING* out, const ASN1_STRING* in) {
  switch (in->type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
      break;
    default:
      return ASN1_STRING_copy(out, in) == 1;
  }
  unsigned char* utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, in);
  if (len < 0) return false;
  int from = 0, to = len;
  while (from < to && IsSpace(utf8[from])) from++;
  while (to > from && IsSpace(utf8[to - 1])) to--;
  int n = 0;
  for (int i = from; i < to; i++) {
    const unsigned char c = utf8[i];
    if (c >= 0x80) {
      utf8[n++] = c;
    } else if (IsSpace(c)) {
      while (i + 1 < to && IsSpace(utf8[i + 1])) i++;
      utf8[n++] = ' ';
    } else {
      utf8[n++] = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    }
  }
  ASN1_STRING_set0(out, utf8, n);
  out->type = V_ASN1_UTF8STRING;
  return true;
}

X509_NAME_ENTRY* CanonEntry(const X509_NAME_ENTRY* entry) {
  X509_NAME_ENTRY* copy = X509_NAME_ENTRY_new();
  if (copy == nullptr) return nullptr;
  ASN1_OBJECT_free(copy->object);
  copy->object = OBJ_dup(entry->object);
  if (copy->object == nullptr || !CanonValue(copy->value, entry->value)) {
    X509_NAME_ENTRY_free(copy);
    return nullptr;
  }
  return copy;
}

// Rebuilds canon_bytes: the RDN SETs of the canonical entries one after
// another, without an outer SEQUENCE header.
bool Canonicalise(X509_NAME* name) {
  free(name->canon_bytes);
  name->canon_bytes = nullptr;
  name->canon_length = 0;
  if (sk_num(Entries(name)) == 0) return true;
  _STACK* rdns = GroupRdns(name, true, CanonEntry);
  if (rdns == nullptr) return false;
  long total = 0;
  bool ok = true;
  for (size_t i = 0; ok && i < sk_num(rdns); i++) {
    auto* rdn = static_cast<ASN1_VALUE*>(sk_value(rdns, i));
    const int len = ASN1_item_ex_i2d(&rdn, nullptr, &X509_NAME_ENTRIES_it, -1, 0);
    ok = len >= 0 && total + len <= INT32_MAX;
    total += len;
  }
  if (ok) name->canon_bytes = static_cast<unsigned char*>(malloc(total > 0 ? total : 1));
  if (ok && name->canon_bytes != nullptr) {
    unsigned char* p = name->canon_bytes;
    for (size_t i = 0; i < sk_num(rdns); i++) {
      auto* rdn = static_cast<ASN1_VALUE*>(sk_value(rdns, i));
      ASN1_item_ex_i2d(&rdn, &p, &X509_NAME_ENTRIES_it, -1, 0);
    }
    name->canon_length = static_cast<int>(total);
  } else {
    ok = false;
  }
  FreeRdns(rdns, true);
  return ok;
}

// Rebuilds der_bytes from the entries; the length or -1.
int Encode(X509_NAME* name) {
  _STACK* rdns = GroupRdns(name, false, [](const X509_NAME_ENTRY* e) {
    return const_cast<X509_NAME_ENTRY*>(e);
  });
  if (rdns == nullptr) {
    TESSEL_PUT_ERROR(X509, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  auto* value = reinterpret_cast<ASN1_VALUE*>(rdns);
  const int len = ASN1_item_ex_i2d(&value, nullptr, &X509_NAME_INTERNAL_it, -1, 0);
  int ret = -1;
  if (len >= 0) {
    if (BUF_MEM_grow(name->der_bytes, static_cast<size_t>(len)) == static_cast<size_t>(len)) {
      unsigned char* p = reinterpret_cast<unsigned char*>(name->der_bytes->data);
      ASN1_item_ex_i2d(&value, &p, &X509_NAME_INTERNAL_it, -1, 0);
      name->modified = 0;
      ret = len;
    } else {
      TESSEL_PUT_ERROR(X509, ERR_R_MALLOC_FAILURE);
    }
  }
  FreeRdns(rdns, false);
  return ret;
}

int NameNew(ASN1_VALUE** slot, const ASN1_ITEM*) {
  auto* name = static_cast<X509_NAME*>(calloc(1, sizeof(X509_NAME)));
  if (name != nullptr) {
    name->entries = sk_X509_NAME_ENTRY_new_null();
    name->der_bytes = BUF_MEM_new();
    name->modified = 1;
  }
  if (name == nullptr || name->entries == nullptr || name->der_bytes == nullptr) {
    TESSEL_PUT_ERROR(X509, ERR_R_MALLOC_FAILURE);
    if (name != nullptr) {
      sk_X509_NAME_ENTRY_free(name->entries);
      BUF_MEM_free(name->der_bytes);
      free(name);
    }
    return 0;
  }
  *slot = reinterpret_cast<ASN1_VALUE*>(name);
  return 1;
}

void NameFree(ASN1_VALUE** slot, const ASN1_ITEM*) {
  auto* name = reinterpret_cast<X509_NAME*>(*slot);
  if (name == nullptr) return;
  BUF_MEM_free(name->der_bytes);
  sk_pop_free(Entries(name), EntryFree);
  free(name->canon_bytes);
  free(name);
  *slot = nullptr;
}

int NameD2i(ASN1_VALUE** slot, const unsigned char** in, long len, const ASN1_ITEM*, int tag,
            int tag_class, char optional, ASN1_HEADER_CACHE*) {
  const unsigned char* p = *in;
  const unsigned char* const start = p;
  ASN1_VALUE* internal = nullptr;
  const int ret = ASN1_item_ex_d2i(&internal, &p, len, &X509_NAME_INTERNAL_it, tag, tag_class,
                                   optional, nullptr);
  if (ret <= 0) return ret;
  auto* rdns = reinterpret_cast<_STACK*>(internal);
  NameFree(slot, nullptr);
  ASN1_VALUE* made = nullptr;
  X509_NAME* name = nullptr;
  const size_t size = static_cast<size_t>(p - start);
  bool ok = NameNew(&made, nullptr) == 1;
  if (ok) {
    name = reinterpret_cast<X509_NAME*>(made);
    ok = size == 0 || BUF_MEM_grow(name->der_bytes, size) == size;
  }
  if (ok) {
    memcpy(name->der_bytes->data, start, size);
    // The name shares the entries until every one is in place.
    for (size_t i = 0; ok && i < sk_num(rdns); i++) {
      auto* rdn = static_cast<_STACK*>(sk_value(rdns, i));
      for (size_t j = 0; ok && j < sk_num(rdn); j++) {
        auto* entry = static_cast<X509_NAME_ENTRY*>(sk_value(rdn, j));
        entry->rdn_index = static_cast<int>(i);
        ok = sk_push(Entries(name), entry) != 0;
      }
    }
  }
  if (ok) {
    FreeRdns(rdns, false);
    rdns = nullptr;
    ok = Canonicalise(name);
  }
  if (!ok) {
    if (name != nullptr && rdns != nullptr) sk_zero(Entries(name));
    NameFree(&made, nullptr);
    FreeRdns(rdns, true);
    TESSEL_PUT_ERROR(X509, ERR_R_ASN1_LIB);
    return 0;
  }
  name->modified = 0;
  *slot = made;
  *in = p;
  return ret;
}

int NameI2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_ITEM*, int, int) {
  auto* name = reinterpret_cast<X509_NAME*>(*slot);
  if (name->modified && (Encode(name) < 0 || !Canonicalise(name))) return -1;
  const int len = static_cast<int>(name->der_bytes->length);
  if (out != nullptr) {
    memcpy(*out, name->der_bytes->data, static_cast<size_t>(len));
    *out += len;
  }
  return len;
}

const ASN1_EXTERN_FUNCS kNameFuncs = {nullptr, NameNew, NameFree, nullptr,
                                      NameD2i, NameI2d, nullptr};

}  // namespace

extern "C" {

const ASN1_ITEM X509_NAME_ENTRY_it = {ASN1_ITYPE_SEQUENCE,     V_ASN1_SEQUENCE, kEntryFields, 2,
                                      nullptr, sizeof(X509_NAME_ENTRY), "X509_NAME_ENTRY"};
const ASN1_ITEM X509_NAME_ENTRIES_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_NONE, &kEntriesTemplate, 0, nullptr, 0, "X509_NAME_ENTRIES"};
const ASN1_ITEM X509_NAME_INTERNAL_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_NONE, &kInternalTemplate, 0, nullptr, 0, "X509_NAME_INTERNAL"};
const ASN1_ITEM X509_NAME_it = {ASN1_ITYPE_EXTERN, V_ASN1_SEQUENCE, nullptr, 0,
                                &kNameFuncs,       sizeof(X509_NAME), "X509_NAME"};

ASN1_DEFINE_ITEM_FUNCTIONS(X509_NAME_ENTRY, X509_NAME_ENTRY_it)
ASN1_DEFINE_ITEM_FUNCTIONS(X509_NAME, X509_NAME_it)

X509_NAME_ENTRY* X509_NAME_ENTRY_dup(const X509_NAME_ENTRY* entry) {
  return static_cast<X509_NAME_ENTRY*>(ASN1_item_dup(&X509_NAME_ENTRY_it, entry));
}

X509_NAME* X509_NAME_dup(const X509_NAME* name) {
  return static_cast<X509_NAME*>(ASN1_item_dup(&X509_NAME_it, name));
}

int X509_NAME_entry_count(const X509_NAME* name) {
  return name != nullptr ? static_cast<int>(sk_num(Entries(name))) : 0;
}

X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int loc) {
  if (name == nullptr || loc < 0 || loc >= X509_NAME_entry_count(name)) return nullptr;
  return static_cast<X509_NAME_ENTRY*>(sk_value(Entries(name), static_cast<size_t>(loc)));
}

}  // extern "C"
