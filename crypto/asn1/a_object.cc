#include "crypto/asn1/a_object.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/bn.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"

namespace {

// Base-128 groups of one arc are gathered here; longer arcs (big numbers)
// move to the heap.
constexpr size_t kArcScratch = 24;

// Appends the base-128 groups of one arc (most significant first, bit 0x80
// on all but the last) to out, or only counts them when out is null. The
// arc is value, or bn when bn is non-null. Returns the new total, or 0.
int AppendArc(unsigned char* out, int out_len, int written, uint64_t value, BIGNUM* bn) {
  unsigned char scratch[kArcScratch];
  unsigned char* groups = scratch;
  size_t n = 0;
  if (bn == nullptr) {
    // 0 is the single group 00.
    do {
      scratch[n++] = static_cast<unsigned char>(value & 0x7f);
      value >>= 7;
    } while (value != 0);
  } else {
    const size_t count = (BN_num_bits(bn) + 6) / 7;
    if (count > kArcScratch) {
      groups = static_cast<unsigned char*>(malloc(count + 32));
      if (groups == nullptr) {
        TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
        return 0;
      }
    }
    for (; n < count; n++) {
      const BN_ULONG group = BN_div_word(bn, 0x80);
      if (group == static_cast<BN_ULONG>(-1)) {
        if (groups != scratch) free(groups);
        return 0;
      }
      groups[n] = static_cast<unsigned char>(group);
    }
  }
  int result = 0;
  if (out != nullptr && static_cast<size_t>(written) + n > static_cast<size_t>(out_len)) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BUFFER_TOO_SMALL);
  } else if (static_cast<size_t>(written) + n <= INT_MAX) {
    if (out != nullptr) {
      for (size_t i = 0; i < n; i++) {
        out[written + i] = static_cast<unsigned char>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
      }
    }
    result = written + static_cast<int>(n);
  }
  if (groups != scratch) free(groups);
  return result;
}

}  // namespace

ASN1_OBJECT* ASN1_OBJECT_new(void) {
  auto* obj = static_cast<ASN1_OBJECT*>(calloc(1, sizeof(ASN1_OBJECT)));
  if (obj == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  obj->flags = ASN1_OBJECT_FLAG_DYNAMIC;
  return obj;
}

void ASN1_OBJECT_free(ASN1_OBJECT* obj) {
  if (obj == nullptr) return;
  if (obj->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) {
    free(const_cast<char*>(obj->short_name));
    free(const_cast<char*>(obj->long_name));
    obj->short_name = nullptr;
    obj->long_name = nullptr;
  }
  if (obj->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) {
    free(const_cast<unsigned char*>(obj->data));
    obj->data = nullptr;
    obj->length = 0;
  }
  if (obj->flags & ASN1_OBJECT_FLAG_DYNAMIC) free(obj);
}

ASN1_OBJECT* ASN1_OBJECT_create(int nid, const unsigned char* data, int len,
                                const char* short_name, const char* long_name) {
  ASN1_OBJECT o;
  o.short_name = short_name;
  o.long_name = long_name;
  o.nid = nid;
  o.length = len;
  o.data = data;
  o.flags = ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
            ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  return OBJ_dup(&o);
}

ASN1_OBJECT* c2i_ASN1_OBJECT(ASN1_OBJECT** out, const unsigned char** inp, long len) {
  if (len <= 0 || len > INT_MAX || inp == nullptr || *inp == nullptr ||
      ((*inp)[len - 1] & 0x80) != 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_OBJECT_ENCODING);
    return nullptr;
  }
  const unsigned char* p = *inp;
  // 0x80 cannot start a subidentifier: it would be a leading zero group.
  for (long i = 0; i < len; i++) {
    if (p[i] == 0x80 && (i == 0 || (p[i - 1] & 0x80) == 0)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_OBJECT_ENCODING);
      return nullptr;
    }
  }
  ASN1_OBJECT* obj = nullptr;
  if (out != nullptr && *out != nullptr && ((*out)->flags & ASN1_OBJECT_FLAG_DYNAMIC)) {
    obj = *out;
  } else {
    obj = ASN1_OBJECT_new();
    if (obj == nullptr) return nullptr;
  }
  auto* data = const_cast<unsigned char*>(obj->data);
  obj->data = nullptr;
  // Only a buffer the record owns is written over or freed; one it does not
  // own is left to its owner.
  if (data == nullptr || obj->length < len || !(obj->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA)) {
    if (obj->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) free(data);
    data = static_cast<unsigned char*>(malloc(static_cast<size_t>(len)));
    if (data == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      if (out == nullptr || obj != *out) ASN1_OBJECT_free(obj);
      return nullptr;
    }
    obj->flags |= ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  }
  memcpy(data, p, static_cast<size_t>(len));
  obj->data = data;
  obj->length = static_cast<int>(len);
  // The names belonged to the identifier that was replaced. Names the
  // record owns are freed with them rather than lost.
  if (obj->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) {
    free(const_cast<char*>(obj->short_name));
    free(const_cast<char*>(obj->long_name));
  }
  obj->short_name = nullptr;
  obj->long_name = nullptr;
  if (out != nullptr) *out = obj;
  *inp = p + len;
  return obj;
}

ASN1_OBJECT* d2i_ASN1_OBJECT(ASN1_OBJECT** out, const unsigned char** inp, long len) {
  if (inp == nullptr || *inp == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
    return nullptr;
  }
  const unsigned char* p = *inp;
  long content_len;
  int tag, tag_class;
  if (ASN1_get_object(&p, &content_len, &tag, &tag_class, len) & 0x80) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
    return nullptr;
  }
  // Class and constructed bit are not looked at, only the tag number.
  if (tag != V_ASN1_OBJECT) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_EXPECTING_AN_OBJECT);
    return nullptr;
  }
  ASN1_OBJECT* obj = c2i_ASN1_OBJECT(out, &p, content_len);
  if (obj != nullptr) *inp = p;
  return obj;
}

int i2d_ASN1_OBJECT(const ASN1_OBJECT* obj, unsigned char** outp) {
  if (obj == nullptr || obj->data == nullptr || obj->length < 0) return 0;
  const int total = ASN1_object_size(0, obj->length, V_ASN1_OBJECT);
  if (total < 0) return 0;
  if (outp != nullptr) {
    unsigned char* p = *outp;
    ASN1_put_object(&p, 0, obj->length, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
    if (obj->length > 0) memcpy(p, obj->data, static_cast<size_t>(obj->length));
    *outp = p + obj->length;
  }
  return total;
}

int a2d_ASN1_OBJECT(unsigned char* out, int out_len, const char* text, int len) {
  if (len == 0) return 0;
  if (len == -1) {
    const size_t n = strlen(text);
    if (n > INT_MAX) return 0;
    len = static_cast<int>(n);
  }
  if (len < 0) return 0;
  const char* p = text;
  int remaining = len;
  char c = *p++;
  remaining--;
  if (c < '0' || c > '2') {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_FIRST_NUM_TOO_LARGE);
    return 0;
  }
  const unsigned first = static_cast<unsigned>(c - '0');
  if (remaining <= 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_SECOND_NUMBER);
    return 0;
  }
  c = *p++;
  remaining--;
  // Value and digit at which the next step of value * 10 + digit (plus the
  // 80 of a first arc of 2) could leave 64 bits.
  constexpr uint64_t kBigArc = (UINT64_MAX - 80) / 10;
  BIGNUM* bn = nullptr;
  int written = 0;
  bool first_arc = true;
  while (remaining > 0) {
    if (c != '.' && c != ' ') {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_SEPARATOR);
      BN_free(bn);
      return 0;
    }
    uint64_t value = 0;
    bool use_bn = false;
    while (remaining > 0) {
      remaining--;
      c = *p++;
      if (c == ' ' || c == '.') break;
      if (c < '0' || c > '9') {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_DIGIT);
        BN_free(bn);
        return 0;
      }
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (!use_bn && value >= kBigArc) {
        if (bn == nullptr) bn = BN_new();
        if (bn == nullptr || !BN_set_word(bn, value)) {
          BN_free(bn);
          return 0;
        }
        use_bn = true;
      }
      if (use_bn) {
        if (!BN_mul_word(bn, 10) || !BN_add_word(bn, digit)) {
          BN_free(bn);
          return 0;
        }
      } else {
        value = value * 10 + digit;
      }
    }
    if (first_arc) {
      first_arc = false;
      if (first < 2 && (use_bn || value >= 40)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_SECOND_NUMBER_TOO_LARGE);
        BN_free(bn);
        return 0;
      }
      if (use_bn) {
        if (!BN_add_word(bn, first * 40)) {
          BN_free(bn);
          return 0;
        }
      } else {
        value += first * 40;
      }
    }
    written = AppendArc(out, out_len, written, value, use_bn ? bn : nullptr);
    if (written == 0) {
      BN_free(bn);
      return 0;
    }
  }
  BN_free(bn);
  return written;
}

int i2t_ASN1_OBJECT(char* buf, int buf_len, const ASN1_OBJECT* obj) {
  return OBJ_obj2txt(buf, buf_len, obj, 0);
}

int i2a_ASN1_OBJECT(BIO* bio, const ASN1_OBJECT* obj) {
  if (obj == nullptr || obj->data == nullptr) return BIO_write(bio, "NULL", 4);
  char small[80];
  char* text = small;
  int len = i2t_ASN1_OBJECT(small, sizeof(small), obj);
  if (len >= static_cast<int>(sizeof(small))) {
    text = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (text == nullptr) return -1;
    len = i2t_ASN1_OBJECT(text, len + 1, obj);
  }
  int result;
  if (len <= 0) {
    result = BIO_write(bio, "<INVALID>", 9);
  } else {
    BIO_write(bio, text, len);
    result = len;
  }
  if (text != small) free(text);
  return result;
}
