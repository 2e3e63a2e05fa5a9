#include "crypto/obj/obj.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/bn.h"
#include "crypto/buf/buf.h"
#include "crypto/err/err.h"
#include "crypto/lhash/lhash.h"
#include "crypto/mem.h"
#include "crypto/obj/obj_dat.h"
#include "crypto/thread.h"

namespace {

// Objects added by OBJ_create, keyed four ways. The tables come into being
// together on the first addition and are never freed; nor are the records.
CRYPTO_STATIC_MUTEX global_added_lock = CRYPTO_STATIC_MUTEX_INIT;
_LHASH* global_added_by_nid;         // guarded by global_added_lock
_LHASH* global_added_by_data;        // guarded by global_added_lock
_LHASH* global_added_by_short_name;  // guarded by global_added_lock
_LHASH* global_added_by_long_name;   // guarded by global_added_lock

CRYPTO_STATIC_MUTEX global_next_nid_lock = CRYPTO_STATIC_MUTEX_INIT;
// The first NID past the built-in table (kObjectsLen).
int global_next_nid = 949;  // guarded by global_next_nid_lock

const ASN1_OBJECT* AsObject(const void* p) { return static_cast<const ASN1_OBJECT*>(p); }

uint32_t hash_nid(const void* p) { return static_cast<uint32_t>(AsObject(p)->nid); }

int cmp_nid(const void* a, const void* b) { return AsObject(a)->nid - AsObject(b)->nid; }

uint32_t hash_data(const void* p) {
  const ASN1_OBJECT* obj = AsObject(p);
  return TESSEL_hash32(obj->data, static_cast<size_t>(obj->length));
}

int obj_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT* b) {
  if (a->length != b->length) return a->length - b->length;
  if (a->length == 0) return 0;
  return memcmp(a->data, b->data, static_cast<size_t>(a->length));
}

int cmp_data(const void* a, const void* b) { return obj_cmp(AsObject(a), AsObject(b)); }

uint32_t hash_short_name(const void* p) { return lh_strhash(AsObject(p)->short_name); }

int cmp_short_name(const void* a, const void* b) {
  return strcmp(AsObject(a)->short_name, AsObject(b)->short_name);
}

uint32_t hash_long_name(const void* p) { return lh_strhash(AsObject(p)->long_name); }

int cmp_long_name(const void* a, const void* b) {
  return strcmp(AsObject(a)->long_name, AsObject(b)->long_name);
}

// The added object equal to key in table (one of the globals), or null.
const ASN1_OBJECT* FindAdded(_LHASH* const* table, const ASN1_OBJECT* key) {
  CRYPTO_STATIC_MUTEX_lock_read(&global_added_lock);
  const ASN1_OBJECT* found = nullptr;
  if (*table != nullptr) found = AsObject(lh_retrieve(*table, key));
  CRYPTO_STATIC_MUTEX_unlock(&global_added_lock);
  return found;
}

// Binary search of a built-in index for the slot that cmp (key against a
// record) finds equal; its NID, or 0.
template <typename Compare>
int SearchIndex(const uint32_t* index, size_t len, Compare cmp) {
  size_t lo = 0, hi = len;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = cmp(kObjects[index[mid]]);
    if (c == 0) return static_cast<int>(index[mid]);
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return NID_undef;
}

int obj_next_nid() {
  CRYPTO_STATIC_MUTEX_lock_write(&global_next_nid_lock);
  const int nid = global_next_nid++;
  CRYPTO_STATIC_MUTEX_unlock(&global_next_nid_lock);
  return nid;
}

// Registers obj in the tables its fields allow, for good: the heap flags
// are cleared so that nothing frees it. 1, or 0 when a table could not be
// made or an insertion failed.
int obj_add_object(ASN1_OBJECT* obj) {
  obj->flags &= ~(ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                  ASN1_OBJECT_FLAG_DYNAMIC_DATA);
  CRYPTO_STATIC_MUTEX_lock_write(&global_added_lock);
  if (global_added_by_nid == nullptr) {
    _LHASH* by_nid = lh_new(hash_nid, cmp_nid);
    _LHASH* by_data = lh_new(hash_data, cmp_data);
    _LHASH* by_short_name = lh_new(hash_short_name, cmp_short_name);
    _LHASH* by_long_name = lh_new(hash_long_name, cmp_long_name);
    if (by_nid == nullptr || by_data == nullptr || by_short_name == nullptr ||
        by_long_name == nullptr) {
      if (by_nid != nullptr) lh_free(by_nid);
      if (by_data != nullptr) lh_free(by_data);
      if (by_short_name != nullptr) lh_free(by_short_name);
      if (by_long_name != nullptr) lh_free(by_long_name);
      CRYPTO_STATIC_MUTEX_unlock(&global_added_lock);
      return 0;
    }
    global_added_by_nid = by_nid;
    global_added_by_data = by_data;
    global_added_by_short_name = by_short_name;
    global_added_by_long_name = by_long_name;
  }
  // A displaced equal entry stays reachable through its other tables.
  void* old;
  int ok = lh_insert(global_added_by_nid, &old, obj);
  if (obj->length != 0 && obj->data != nullptr) {
    ok &= lh_insert(global_added_by_data, &old, obj);
  }
  if (obj->short_name != nullptr) ok &= lh_insert(global_added_by_short_name, &old, obj);
  if (obj->long_name != nullptr) ok &= lh_insert(global_added_by_long_name, &old, obj);
  CRYPTO_STATIC_MUTEX_unlock(&global_added_lock);
  return ok;
}

// Writes src into the output, cut to fit, and moves the output on.
void Emit(char** out, int* out_len, const char* src, size_t len) {
  if (*out == nullptr || *out_len <= 0) return;
  BUF_strlcpy(*out, src, static_cast<size_t>(*out_len));
  if (len > static_cast<size_t>(*out_len)) {
    *out += *out_len;
    *out_len = 0;
  } else {
    *out += len;
    *out_len -= static_cast<int>(len);
  }
}

}  // namespace

ASN1_OBJECT* OBJ_nid2obj(int nid) {
  if (nid >= 0 && static_cast<size_t>(nid) < kObjectsLen) {
    if (nid == NID_undef || kObjects[nid].nid != NID_undef) {
      // Built-in records have flags 0: nothing writes or frees them.
      return const_cast<ASN1_OBJECT*>(&kObjects[nid]);
    }
  } else {
    ASN1_OBJECT key;
    key.nid = nid;
    const ASN1_OBJECT* found = FindAdded(&global_added_by_nid, &key);
    if (found != nullptr) return const_cast<ASN1_OBJECT*>(found);
  }
  TESSEL_PUT_ERROR(OBJ, OBJ_R_UNKNOWN_NID);
  return nullptr;
}

const char* OBJ_nid2sn(int nid) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  return obj == nullptr ? nullptr : obj->short_name;
}

const char* OBJ_nid2ln(int nid) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  return obj == nullptr ? nullptr : obj->long_name;
}

int OBJ_sn2nid(const char* short_name) {
  ASN1_OBJECT key;
  key.short_name = short_name;
  const ASN1_OBJECT* found = FindAdded(&global_added_by_short_name, &key);
  if (found != nullptr) return found->nid;
  return SearchIndex(kNIDsInShortNameOrder, kNIDsInShortNameOrderLen,
                     [&](const ASN1_OBJECT& o) { return strcmp(short_name, o.short_name); });
}

int OBJ_ln2nid(const char* long_name) {
  ASN1_OBJECT key;
  key.long_name = long_name;
  const ASN1_OBJECT* found = FindAdded(&global_added_by_long_name, &key);
  if (found != nullptr) return found->nid;
  return SearchIndex(kNIDsInLongNameOrder, kNIDsInLongNameOrderLen,
                     [&](const ASN1_OBJECT& o) { return strcmp(long_name, o.long_name); });
}

int OBJ_obj2nid(const ASN1_OBJECT* obj) {
  if (obj == nullptr) return NID_undef;
  if (obj->nid != NID_undef) return obj->nid;
  const ASN1_OBJECT* found = FindAdded(&global_added_by_data, obj);
  if (found != nullptr) return found->nid;
  return SearchIndex(kNIDsInOIDOrder, kNIDsInOIDOrderLen,
                     [&](const ASN1_OBJECT& o) { return obj_cmp(obj, &o); });
}

int OBJ_cbs2nid(const CBS* cbs) {
  if (CBS_len(cbs) > INT_MAX) return NID_undef;
  ASN1_OBJECT obj;
  memset(&obj, 0, sizeof(obj));
  obj.data = CBS_data(cbs);
  obj.length = static_cast<int>(CBS_len(cbs));
  return OBJ_obj2nid(&obj);
}

int OBJ_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT* b) { return obj_cmp(a, b); }

ASN1_OBJECT* OBJ_dup(const ASN1_OBJECT* obj) {
  if (obj == nullptr) return nullptr;
  if (!(obj->flags & ASN1_OBJECT_FLAG_DYNAMIC)) return const_cast<ASN1_OBJECT*>(obj);
  ASN1_OBJECT* r = ASN1_OBJECT_new();
  if (r == nullptr) {
    TESSEL_PUT_ERROR(OBJ, ERR_R_ASN1_LIB);
    return nullptr;
  }
  unsigned char* data = nullptr;
  char* short_name = nullptr;
  char* long_name = nullptr;
  if (obj->length > 0) {
    data = static_cast<unsigned char*>(malloc(static_cast<size_t>(obj->length)));
    if (data == nullptr) goto err;
    memcpy(data, obj->data, static_cast<size_t>(obj->length));
  }
  if (obj->short_name != nullptr) {
    short_name = TESSEL_strdup(obj->short_name);
    if (short_name == nullptr) goto err;
  }
  if (obj->long_name != nullptr) {
    long_name = TESSEL_strdup(obj->long_name);
    if (long_name == nullptr) goto err;
  }
  r->data = data;
  r->length = obj->length;
  r->nid = obj->nid;
  r->short_name = short_name;
  r->long_name = long_name;
  r->flags = obj->flags | ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
             ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  return r;

err:
  TESSEL_PUT_ERROR(OBJ, ERR_R_MALLOC_FAILURE);
  free(data);
  free(short_name);
  free(long_name);
  ASN1_OBJECT_free(r);
  return nullptr;
}

ASN1_OBJECT* OBJ_txt2obj(const char* text, int numeric_only) {
  if (!numeric_only) {
    int nid = OBJ_sn2nid(text);
    if (nid == NID_undef) nid = OBJ_ln2nid(text);
    if (nid != NID_undef) return OBJ_nid2obj(nid);
  }
  const int len = a2d_ASN1_OBJECT(nullptr, 0, text, -1);
  if (len <= 0) return nullptr;
  // The whole DER element, read back as a new record.
  CBB cbb, oid;
  uint8_t* content;
  uint8_t* der = nullptr;
  size_t der_len;
  if (!CBB_init(&cbb, static_cast<size_t>(len) + 6) || !CBB_add_asn1(&cbb, &oid, 6) ||
      !CBB_add_space(&oid, &content, static_cast<size_t>(len)) ||
      !CBB_finish(&cbb, &der, &der_len)) {
    CBB_cleanup(&cbb);
    TESSEL_PUT_ERROR(OBJ, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The text was measured above; written at that size it fits.
  a2d_ASN1_OBJECT(der + (der_len - static_cast<size_t>(len)), len, text, -1);
  const unsigned char* p = der;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der_len));
  free(der);
  return obj;
}

int OBJ_txt2nid(const char* text) {
  ASN1_OBJECT* obj = OBJ_txt2obj(text, 0);
  const int nid = OBJ_obj2nid(obj);
  ASN1_OBJECT_free(obj);
  return nid;
}

int OBJ_obj2txt(char* out, int out_len, const ASN1_OBJECT* obj, int always_numeric) {
  // A negative size is taken as no buffer at all.
  if (out_len < 0) out = nullptr;
  if (out != nullptr && out_len > 0) out[0] = 0;
  if (obj == nullptr || obj->data == nullptr) return 0;

  if (!always_numeric) {
    const int nid = OBJ_obj2nid(obj);
    if (nid != NID_undef) {
      const ASN1_OBJECT* known = OBJ_nid2obj(nid);
      const char* name = nullptr;
      if (known != nullptr) {
        name = known->long_name != nullptr ? known->long_name : known->short_name;
      }
      if (name != nullptr) {
        if (out != nullptr) BUF_strlcpy(out, name, static_cast<size_t>(out_len));
        const size_t name_len = strlen(name);
        return name_len > INT_MAX ? INT_MAX : static_cast<int>(name_len);
      }
    }
  }

  const unsigned char* p = obj->data;
  int remaining = obj->length;
  bool first = true;
  int n = 0;
  BIGNUM* bn = nullptr;
  while (remaining > 0) {
    uint64_t value = 0;
    bool use_bn = false;
    for (;;) {
      const unsigned char c = *p++;
      remaining--;
      if (remaining == 0 && (c & 0x80)) {
        BN_free(bn);
        return -1;
      }
      if (use_bn) {
        if (!BN_add_word(bn, c & 0x7f)) goto err;
      } else {
        value |= c & 0x7f;
      }
      if (!(c & 0x80)) break;
      // Past 57 bits the next shift would lose bits: go on in a big number.
      if (!use_bn && value > (UINT64_MAX >> 7)) {
        if (bn == nullptr) bn = BN_new();
        if (bn == nullptr || !BN_set_word(bn, value)) goto err;
        use_bn = true;
      }
      if (use_bn) {
        if (!BN_lshift(bn, bn, 7)) goto err;
      } else {
        value <<= 7;
      }
    }
    if (first) {
      first = false;
      unsigned first_arc;
      if (use_bn || value >= 80) {
        first_arc = 2;
        if (use_bn) {
          if (!BN_sub_word(bn, 80)) goto err;
        } else {
          value -= 80;
        }
      } else {
        first_arc = static_cast<unsigned>(value / 40);
        value -= first_arc * 40;
      }
      if (out != nullptr && out_len > 1) {
        *out++ = static_cast<char>('0' + first_arc);
        *out = 0;
        out_len--;
      }
      n++;
    }
    if (use_bn) {
      char* dec = BN_bn2dec(bn);
      if (dec == nullptr) goto err;
      const size_t dec_len = strlen(dec);
      if (out != nullptr && out_len > 1) {
        *out++ = '.';
        *out = 0;
        out_len--;
      }
      Emit(&out, &out_len, dec, dec_len);
      free(dec);
      if (dec_len + 1 > static_cast<size_t>(INT_MAX - n)) goto err;
      n += static_cast<int>(dec_len) + 1;
    } else {
      // "." and up to 20 digits, written locale-free.
      char arc[37];
      char digits[24];
      size_t d = 0;
      do {
        digits[d++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      size_t arc_len = 0;
      arc[arc_len++] = '.';
      while (d > 0) arc[arc_len++] = digits[--d];
      arc[arc_len] = 0;
      Emit(&out, &out_len, arc, arc_len);
      if (arc_len > static_cast<size_t>(INT_MAX - n)) goto err;
      n += static_cast<int>(arc_len);
    }
  }
  BN_free(bn);
  return n;

err:
  BN_free(bn);
  return -1;
}

int OBJ_nid2cbb(CBB* cbb, int nid) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return 0;
  CBB oid;
  if (!CBB_add_asn1(cbb, &oid, 6) ||
      (obj->length > 0 && !CBB_add_bytes(&oid, obj->data, static_cast<size_t>(obj->length))) ||
      !CBB_flush(cbb)) {
    return 0;
  }
  return 1;
}

int OBJ_create(const char* oid, const char* short_name, const char* long_name) {
  const int len = a2d_ASN1_OBJECT(nullptr, 0, oid, -1);
  if (len <= 0) return NID_undef;
  auto* buf = static_cast<unsigned char*>(malloc(static_cast<size_t>(len)));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(OBJ, ERR_R_MALLOC_FAILURE);
    return NID_undef;
  }
  int ret = NID_undef;
  if (a2d_ASN1_OBJECT(buf, len, oid, -1) == len) {
    // The number is used up even if the steps below fail.
    const int nid = obj_next_nid();
    ASN1_OBJECT* obj = ASN1_OBJECT_create(nid, buf, len, short_name, long_name);
    if (obj != nullptr) {
      if (obj_add_object(obj)) {
        ret = nid;
      } else {
        TESSEL_PUT_ERROR(OBJ, ERR_R_MALLOC_FAILURE);
      }
    }
  }
  free(buf);
  return ret;
}
