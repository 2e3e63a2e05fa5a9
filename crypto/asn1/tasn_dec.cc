#include "crypto/asn1/tasn_dec.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_bitstr.h"
#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/buf/buf.h"
#include "crypto/err/err.h"
#include "crypto/stack/stack.h"

namespace {

// Constructed string segments may nest this many levels below the string.
constexpr int kMaxStringNesting = 5;

int TemplateExD2i(ASN1_VALUE** slot, const unsigned char** in, long len, const ASN1_TEMPLATE* tt,
                  char optional, ASN1_HEADER_CACHE* cache);

void Invalidate(ASN1_HEADER_CACHE* cache) {
  if (cache != nullptr) cache->valid = 0;
}

// Reads (or takes from the cache) the header at *in and checks it against
// the expected tag and class (tag -1: any). 1 with the outputs set and *in
// past the header; -1 when optional and the tag differs; 0 on error.
int CheckTlen(long* out_len, int* out_tag, int* out_class, char* out_indefinite,
              char* out_constructed, const unsigned char** in, long len, int expected_tag,
              int expected_class, char optional, ASN1_HEADER_CACHE* cache) {
  const unsigned char* p = *in;
  int bits, tag, tag_class;
  long content_len;
  if (cache != nullptr && cache->valid) {
    bits = cache->result_bits;
    content_len = cache->content_length;
    tag = cache->tag_number;
    tag_class = cache->tag_class;
    p += cache->header_length;
  } else {
    bits = ASN1_get_object(&p, &content_len, &tag, &tag_class, len);
    if (cache != nullptr) {
      cache->result_bits = bits;
      cache->content_length = content_len;
      cache->tag_number = tag;
      cache->tag_class = tag_class;
      cache->header_length = static_cast<int>(p - *in);
      cache->valid = 1;
    }
  }
  if (bits & 0x80) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
    Invalidate(cache);
    return 0;
  }
  if (expected_tag >= 0) {
    if (expected_tag != tag || expected_class != tag_class) {
      if (optional) return -1;
      Invalidate(cache);
      TESSEL_PUT_ERROR(ASN1, ASN1_R_WRONG_TAG);
      return 0;
    }
    Invalidate(cache);
  }
  if (bits & 1) content_len = len - (p - *in);
  if (out_indefinite != nullptr) *out_indefinite = bits & 1;
  if (out_constructed != nullptr) *out_constructed = (bits & V_ASN1_CONSTRUCTED) != 0;
  if (out_len != nullptr) *out_len = content_len;
  if (out_tag != nullptr) *out_tag = tag;
  if (out_class != nullptr) *out_class = tag_class;
  *in = p;
  return 1;
}

bool CheckEoc(const unsigned char** in, long len) {
  if (len < 2 || (*in)[0] != 0 || (*in)[1] != 0) return false;
  *in += 2;
  return true;
}

// At an end-of-contents: consumes it when one is pending (clearing the
// flag and counting it off *len), 1; refuses it inside a definite-length
// value, -1 (UNEXPECTED_EOC). 0 when none is next.
int TakeEoc(const unsigned char** p, long* len, char* eoc_pending) {
  const unsigned char* q = *p;
  if (!CheckEoc(p, *len)) return 0;
  if (!*eoc_pending) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_UNEXPECTED_EOC);
    return -1;
  }
  *len -= *p - q;
  *eoc_pending = 0;
  return 1;
}

// Moves *in past the end of an indefinite-length value whose content
// starts there, counting nested ones instead of recursing.
bool FindEnd(const unsigned char** in, long len) {
  const unsigned char* p = *in;
  unsigned long expected_eoc = 1;
  while (len > 0) {
    if (CheckEoc(&p, len)) {
      if (--expected_eoc == 0) break;
      len -= 2;
      continue;
    }
    const unsigned char* q = p;
    long content_len;
    char indefinite;
    if (!CheckTlen(&content_len, nullptr, nullptr, &indefinite, nullptr, &p, len, -1, 0, 0,
                   nullptr)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
      return false;
    }
    if (indefinite) {
      expected_eoc++;
    } else {
      p += content_len;
    }
    len -= p - q;
  }
  if (expected_eoc != 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_EOC);
    return false;
  }
  *in = p;
  return true;
}

bool CollectData(BUF_MEM* buf, const unsigned char** in, long len) {
  const size_t at = buf->length;
  if (BUF_MEM_grow_clean(buf, at + static_cast<size_t>(len)) == 0) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return false;
  }
  memcpy(buf->data + at, *in, static_cast<size_t>(len));
  *in += len;
  return true;
}

// Appends the contents of the segments of a constructed string (any tag
// and class) to buf.
bool Collect(BUF_MEM* buf, const unsigned char** in, long len, char indefinite, int depth) {
  const unsigned char* p = *in;
  while (len > 0) {
    const int eoc = TakeEoc(&p, &len, &indefinite);
    if (eoc < 0) return false;
    if (eoc > 0) break;
    const unsigned char* q = p;
    long content_len;
    char inner_indefinite, constructed;
    if (!CheckTlen(&content_len, nullptr, nullptr, &inner_indefinite, &constructed, &p, len, -1, 0,
                   0, nullptr)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
      return false;
    }
    if (constructed) {
      if (depth >= kMaxStringNesting) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_STRING);
        return false;
      }
      if (!Collect(buf, &p, content_len, inner_indefinite, depth + 1)) return false;
    } else if (content_len > 0 && !CollectData(buf, &p, content_len)) {
      return false;
    }
    len -= p - q;
  }
  if (indefinite) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_EOC);
    return false;
  }
  *in = p;
  return true;
}

// Content octets to a value of the type. *take_over says the content is a
// gathered buffer the value may keep (then cleared).
int ExC2i(ASN1_VALUE** slot, const unsigned char* content, long len, int type, char* take_over,
          const ASN1_ITEM* it) {
  if (it->item_kind == ASN1_ITYPE_PRIMITIVE && it->functions != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
    if (pf->c2i_fn != nullptr) {
      return pf->c2i_fn(slot, content, static_cast<int>(len), type, take_over, it);
    }
  }
  ASN1_VALUE** any_slot = nullptr;
  ASN1_TYPE* any = nullptr;
  if (it->item_kind == ASN1_ITYPE_PRIMITIVE && it->type_code == V_ASN1_ANY) {
    // A failed creation has queued its reason.
    if (*slot == nullptr && (*slot = reinterpret_cast<ASN1_VALUE*>(ASN1_TYPE_new())) == nullptr) {
      return 0;
    }
    any = reinterpret_cast<ASN1_TYPE*>(*slot);
    if (any->type != type) ASN1_TYPE_set(any, type, nullptr);
    any_slot = slot;
    slot = &any->value.asn1_value;
  }
  const unsigned char* p = content;
  switch (type) {
    case V_ASN1_OBJECT:
      if (!c2i_ASN1_OBJECT(reinterpret_cast<ASN1_OBJECT**>(slot), &p, len)) goto err;
      break;
    case V_ASN1_NULL:
      if (len != 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NULL_IS_WRONG_LENGTH);
        goto err;
      }
      *slot = reinterpret_cast<ASN1_VALUE*>(1);
      break;
    case V_ASN1_BOOLEAN: {
      if (len != 1) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_BOOLEAN_IS_WRONG_LENGTH);
        goto err;
      }
      const ASN1_BOOLEAN b = content[0];
      memcpy(slot, &b, sizeof(b));
      break;
    }
    case V_ASN1_BIT_STRING:
      if (!c2i_ASN1_BIT_STRING(reinterpret_cast<ASN1_BIT_STRING**>(slot), &p, len)) goto err;
      break;
    case V_ASN1_INTEGER:
    case V_ASN1_NEG_INTEGER:
    case V_ASN1_ENUMERATED:
    case V_ASN1_NEG_ENUMERATED: {
      auto** integer = reinterpret_cast<ASN1_INTEGER**>(slot);
      if (!c2i_ASN1_INTEGER(integer, &p, len)) goto err;
      (*integer)->type = type | ((*integer)->type & ASN1_NEGATIVE_BIT);
      break;
    }
    default: {
      if (type == V_ASN1_BMPSTRING && (len & 1)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_BMPSTRING_IS_WRONG_LENGTH);
        goto err;
      }
      if (type == V_ASN1_UNIVERSALSTRING && (len & 3)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_UNIVERSALSTRING_IS_WRONG_LENGTH);
        goto err;
      }
      auto* str = reinterpret_cast<ASN1_STRING*>(*slot);
      if (str == nullptr) {
        str = ASN1_STRING_type_new(type);
        if (str == nullptr) goto err;
        *slot = reinterpret_cast<ASN1_VALUE*>(str);
      } else {
        str->type = type;
      }
      if (*take_over) {
        free(str->data);
        str->data = const_cast<unsigned char*>(content);
        str->length = static_cast<int>(len);
        *take_over = 0;
      } else if (!ASN1_STRING_set(str, content, static_cast<int>(len))) {
        ASN1_STRING_free(str);
        *slot = nullptr;
        goto err;
      }
    }
  }
  // An ANY holding NULL keeps no marker.
  if (any != nullptr && type == V_ASN1_NULL) any->value.ptr = nullptr;
  return 1;
err:
  if (any_slot != nullptr) ASN1_primitive_free(any_slot, it);
  return 0;
}

int ExPrimitive(ASN1_VALUE** slot, const unsigned char** in, long in_len, const ASN1_ITEM* it,
                int tag, int tag_class, char optional, ASN1_HEADER_CACHE* cache) {
  if (slot == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_NULL);
    return 0;
  }
  int type;
  if (it->item_kind == ASN1_ITYPE_MSTRING) {
    type = tag;
    tag = -1;
  } else {
    type = static_cast<int>(it->type_code);
  }
  const unsigned char* p;
  if (type == V_ASN1_ANY) {
    if (tag >= 0) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_TAGGED_ANY);
      return 0;
    }
    if (optional) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_OPTIONAL_ANY);
      return 0;
    }
    p = *in;
    int any_class;
    if (!CheckTlen(nullptr, &type, &any_class, nullptr, nullptr, &p, in_len, -1, 0, 0, cache)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (any_class != V_ASN1_UNIVERSAL) type = V_ASN1_OTHER;
  }
  if (tag == -1) {
    tag = type;
    tag_class = V_ASN1_UNIVERSAL;
  }
  p = *in;
  long plen;
  char indefinite, constructed;
  const int r = CheckTlen(&plen, nullptr, nullptr, &indefinite, &constructed, &p, in_len, tag,
                          tag_class, optional, cache);
  if (r == 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
    return 0;
  }
  if (r == -1) return -1;

  const unsigned char* content;
  long len;
  BUF_MEM buf = {0, nullptr, 0};
  char take_over = 0;
  int result = 0;
  if (type == V_ASN1_SEQUENCE || type == V_ASN1_SET || type == V_ASN1_OTHER) {
    // The value is the whole encoding, header included.
    if (type == V_ASN1_OTHER) {
      Invalidate(cache);
    } else if (!constructed) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_TYPE_NOT_CONSTRUCTED);
      return 0;
    }
    content = *in;
    if (indefinite) {
      if (!FindEnd(&p, plen)) return 0;
      len = p - content;
    } else {
      len = p - content + plen;
      p += plen;
    }
  } else if (constructed) {
    if (type == V_ASN1_NULL || type == V_ASN1_BOOLEAN || type == V_ASN1_OBJECT ||
        type == V_ASN1_INTEGER || type == V_ASN1_ENUMERATED) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_TYPE_NOT_PRIMITIVE);
      return 0;
    }
    take_over = 1;
    if (!Collect(&buf, &p, plen, indefinite, 0)) goto out;
    len = static_cast<long>(buf.length);
    // A NUL after the content, as strings keep.
    if (BUF_MEM_grow_clean(&buf, buf.length + 1) == 0) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      goto out;
    }
    buf.data[len] = 0;
    content = reinterpret_cast<const unsigned char*>(buf.data);
  } else {
    content = p;
    len = plen;
    p += plen;
  }
  // Contents are handed on as int lengths.
  if (len > INT_MAX - 1) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    goto out;
  }
  if (!ExC2i(slot, content, len, type, &take_over, it)) goto out;
  *in = p;
  result = 1;
out:
  if (take_over) free(buf.data);
  return result;
}

// One template without its EXPLICIT tag: lists, IMPLICIT tags, plain
// fields.
int TemplateNoExpD2i(ASN1_VALUE** slot, const unsigned char** in, long len, const ASN1_TEMPLATE* tt,
                     char optional, ASN1_HEADER_CACHE* cache) {
  if (slot == nullptr) return 0;
  const unsigned long flags = tt->flags;
  const int tag_class = static_cast<int>(flags & ASN1_TPL_TAG_CLASS);
  const unsigned char* p = *in;
  if (flags & ASN1_TPL_LIST_MASK) {
    int list_tag, list_class;
    if (flags & ASN1_TPL_IMPLICIT) {
      list_tag = static_cast<int>(tt->tag);
      list_class = tag_class;
    } else {
      list_class = V_ASN1_UNIVERSAL;
      list_tag = (flags & ASN1_TPL_SET_OF) ? V_ASN1_SET : V_ASN1_SEQUENCE;
    }
    char eoc_pending;
    const int r = CheckTlen(&len, nullptr, nullptr, &eoc_pending, nullptr, &p, len, list_tag,
                            list_class, optional, cache);
    if (r == 0) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
      return 0;
    }
    if (r == -1) return -1;
    auto* list = reinterpret_cast<_STACK*>(*slot);
    if (list == nullptr) {
      list = sk_new_null();
      *slot = reinterpret_cast<ASN1_VALUE*>(list);
    } else {
      while (sk_num(list) > 0) {
        auto* element = static_cast<ASN1_VALUE*>(sk_pop(list));
        ASN1_item_ex_free(&element, tt->item);
      }
    }
    if (list == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      goto err;
    }
    while (len > 0) {
      const int eoc = TakeEoc(&p, &len, &eoc_pending);
      if (eoc < 0) goto err;
      if (eoc > 0) break;
      const unsigned char* q = p;
      ASN1_VALUE* element = nullptr;
      if (!ASN1_item_ex_d2i(&element, &p, len, tt->item, -1, 0, 0, cache)) {
        // A primitive refused for its content may still be in the slot.
        ASN1_item_ex_free(&element, tt->item);
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      len -= p - q;
      if (sk_push(list, element) == 0) {
        ASN1_item_ex_free(&element, tt->item);
        TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
        goto err;
      }
    }
    if (eoc_pending) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_EOC);
      goto err;
    }
  } else {
    const bool implicit = flags & ASN1_TPL_IMPLICIT;
    const int r = ASN1_item_ex_d2i(
        slot, &p, len, tt->item, implicit ? static_cast<int>(tt->tag) : -1,
        implicit ? tag_class : static_cast<int>(flags & ASN1_TPL_COMBINE), optional, cache);
    if (r == 0) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
      goto err;
    }
    if (r == -1) return -1;
  }
  *in = p;
  return 1;
err:
  ASN1_template_free(slot, tt);
  return 0;
}

int TemplateExD2i(ASN1_VALUE** slot, const unsigned char** in, long in_len, const ASN1_TEMPLATE* tt,
                  char optional, ASN1_HEADER_CACHE* cache) {
  if (slot == nullptr) return 0;
  if (!(tt->flags & ASN1_TPL_EXPLICIT)) {
    return TemplateNoExpD2i(slot, in, in_len, tt, optional, cache);
  }
  const unsigned char* p = *in;
  long len;
  char indefinite, constructed;
  const int r = CheckTlen(&len, nullptr, nullptr, &indefinite, &constructed, &p, in_len,
                          static_cast<int>(tt->tag),
                          static_cast<int>(tt->flags & ASN1_TPL_TAG_CLASS), optional, cache);
  if (r == 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
    return 0;
  }
  if (r == -1) return -1;
  if (!constructed) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_EXPLICIT_TAG_NOT_CONSTRUCTED);
    return 0;
  }
  const unsigned char* q = p;
  if (!TemplateNoExpD2i(slot, &p, len, tt, 0, cache)) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
    return 0;
  }
  len -= p - q;
  if (indefinite) {
    if (!CheckEoc(&p, len)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_EOC);
      ASN1_template_free(slot, tt);
      return 0;
    }
  } else if (len != 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_EXPLICIT_LENGTH_MISMATCH);
    ASN1_template_free(slot, tt);
    return 0;
  }
  *in = p;
  return 1;
}

}  // namespace

int ASN1_item_ex_d2i(ASN1_VALUE** slot, const unsigned char** in, long len, const ASN1_ITEM* it,
                     int tag, int tag_class, char optional, ASN1_HEADER_CACHE* cache) {
  if (slot == nullptr) return 0;
  const bool combine = tag_class & ASN1_TPL_COMBINE;
  tag_class &= ~ASN1_TPL_COMBINE;
  ASN1_aux_cb* callback = nullptr;
  const ASN1_AUX* aux = nullptr;
  if (it->item_kind == ASN1_ITYPE_SEQUENCE || it->item_kind == ASN1_ITYPE_NDEF_SEQUENCE ||
      it->item_kind == ASN1_ITYPE_CHOICE) {
    aux = static_cast<const ASN1_AUX*>(it->functions);
    callback = aux != nullptr ? aux->callback : nullptr;
  }
  const ASN1_TEMPLATE* failed_field = nullptr;
  const unsigned char* p = *in;
  switch (it->item_kind) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        // An item template is never itself optional or tagged from outside.
        if (tag != -1 || optional) {
          TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_OPTIONS_ON_ITEM_TEMPLATE);
          goto err;
        }
        return TemplateExD2i(slot, in, len, it->templates, 0, cache);
      }
      return ExPrimitive(slot, in, len, it, tag, tag_class, optional, cache);

    case ASN1_ITYPE_MSTRING: {
      int found_tag, found_class;
      if (!CheckTlen(nullptr, &found_tag, &found_class, nullptr, nullptr, &p, len, -1, 0, 1,
                     cache)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      if (found_class != V_ASN1_UNIVERSAL) {
        if (optional) return -1;
        TESSEL_PUT_ERROR(ASN1, ASN1_R_MSTRING_NOT_UNIVERSAL);
        goto err;
      }
      if (!(ASN1_tag2bit(found_tag) & static_cast<unsigned long>(it->type_code))) {
        if (optional) return -1;
        TESSEL_PUT_ERROR(ASN1, ASN1_R_MSTRING_WRONG_TAG);
        goto err;
      }
      return ExPrimitive(slot, in, len, it, found_tag, 0, 0, cache);
    }

    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      return ef->ex_d2i_fn(slot, in, len, it, tag, tag_class, optional, cache);
    }

    case ASN1_ITYPE_CHOICE: {
      if (callback != nullptr && !callback(ASN1_CB_D2I_PRE, slot, it, nullptr)) goto auxerr;
      if (*slot != nullptr) {
        const int selector = asn1_get_choice_selector(slot, it);
        if (selector >= 0 && selector < it->template_count) {
          const ASN1_TEMPLATE* tt = &it->templates[selector];
          ASN1_template_free(asn1_get_field_ptr(slot, tt), tt);
          asn1_set_choice_selector(slot, -1, it);
        }
      } else if (!ASN1_item_ex_new(slot, it)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      long i = 0;
      for (; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = &it->templates[i];
        const int r = TemplateExD2i(asn1_get_field_ptr(slot, tt), &p, len, tt, 1, cache);
        if (r == -1) continue;
        if (r > 0) break;
        failed_field = tt;
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      if (i == it->template_count) {
        if (optional) {
          ASN1_item_ex_free(slot, it);
          return -1;
        }
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NO_MATCHING_CHOICE_TYPE);
        goto err;
      }
      asn1_set_choice_selector(slot, static_cast<int>(i), it);
      *in = p;
      if (callback != nullptr && !callback(ASN1_CB_D2I_POST, slot, it, nullptr)) goto auxerr;
      return 1;
    }

    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE: {
      const long available = len;
      if (tag == -1) {
        tag = V_ASN1_SEQUENCE;
        tag_class = V_ASN1_UNIVERSAL;
      }
      char eoc_pending, constructed;
      const int r = CheckTlen(&len, nullptr, nullptr, &eoc_pending, &constructed, &p, len, tag,
                              tag_class, optional, cache);
      if (r == 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      if (r == -1) return -1;
      bool length_unchecked = eoc_pending;
      if (aux != nullptr && (aux->flags & ASN1_AUX_IGNORE_LENGTH)) {
        len = available - (p - *in);
        length_unchecked = true;
      }
      if (!constructed) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_SEQUENCE_NOT_CONSTRUCTED);
        goto err;
      }
      if (*slot == nullptr && !ASN1_item_ex_new(slot, it)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
        goto err;
      }
      if (callback != nullptr && !callback(ASN1_CB_D2I_PRE, slot, it, nullptr)) goto auxerr;
      // ANY DEFINED BY fields go first: their selectors are about to change.
      for (long i = 0; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = &it->templates[i];
        if (!(tt->flags & ASN1_TPL_SELECT_MASK)) continue;
        const ASN1_TEMPLATE* resolved = asn1_do_adb(slot, tt, 1);
        if (resolved == nullptr) continue;
        ASN1_template_free(asn1_get_field_ptr(slot, resolved), resolved);
      }
      long i = 0;
      for (; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 1);
        if (tt == nullptr) goto err;
        ASN1_VALUE** field = asn1_get_field_ptr(slot, tt);
        if (len == 0) break;
        const int eoc = TakeEoc(&p, &len, &eoc_pending);
        if (eoc < 0) goto err;
        if (eoc > 0) break;
        const unsigned char* q = p;
        // The last field is never optional here: bytes after an absent
        // last field are an error, not something to skip.
        const char field_optional =
            i == it->template_count - 1 ? 0 : (tt->flags & ASN1_TPL_OPTIONAL) != 0;
        const int fr = TemplateExD2i(field, &p, len, tt, field_optional, cache);
        if (fr == 0) {
          failed_field = tt;
          goto err;
        }
        if (fr == -1) {
          ASN1_template_free(field, tt);
          continue;
        }
        len -= p - q;
      }
      if (eoc_pending && !CheckEoc(&p, len)) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_EOC);
        goto err;
      }
      if (!length_unchecked && len != 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_SEQUENCE_LENGTH_MISMATCH);
        goto err;
      }
      for (; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 1);
        if (tt == nullptr) goto err;
        if (tt->flags & ASN1_TPL_OPTIONAL) {
          ASN1_template_free(asn1_get_field_ptr(slot, tt), tt);
        } else {
          failed_field = tt;
          TESSEL_PUT_ERROR(ASN1, ASN1_R_FIELD_MISSING);
          goto err;
        }
      }
      if (p - *in > INT_MAX || !asn1_enc_save(slot, *in, static_cast<int>(p - *in), it)) {
        goto auxerr;
      }
      *in = p;
      if (callback != nullptr && !callback(ASN1_CB_D2I_POST, slot, it, nullptr)) goto auxerr;
      return 1;
    }

    default:
      return 0;
  }
auxerr:
  TESSEL_PUT_ERROR(ASN1, ASN1_R_AUX_ERROR);
err:
  if (!combine) ASN1_item_ex_free(slot, it);
  if (failed_field != nullptr) {
    ERR_add_error_data(4, "Field=", failed_field->field_name, ", Type=", it->item_name);
  } else {
    ERR_add_error_data(2, "Type=", it->item_name);
  }
  return 0;
}

ASN1_VALUE* ASN1_item_d2i(ASN1_VALUE** slot, const unsigned char** in, long len,
                          const ASN1_ITEM* it) {
  ASN1_HEADER_CACHE cache = {};
  ASN1_VALUE* local = nullptr;
  if (slot == nullptr) slot = &local;
  if (ASN1_item_ex_d2i(slot, in, len, it, -1, 0, 0, &cache) > 0) return *slot;
  // A primitive refused for its content may be left in a local slot.
  if (local != nullptr) ASN1_item_ex_free(&local, it);
  return nullptr;
}

int ASN1_template_d2i(ASN1_VALUE** slot, const unsigned char** in, long len,
                      const ASN1_TEMPLATE* tt) {
  ASN1_HEADER_CACHE cache = {};
  return TemplateExD2i(slot, in, len, tt, 0, &cache);
}
