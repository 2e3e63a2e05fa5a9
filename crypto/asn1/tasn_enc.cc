#include "crypto/asn1/tasn_enc.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "crypto/asn1/a_bitstr.h"
#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/err/err.h"
#include "crypto/stack/stack.h"

namespace {

// Results of the content step besides a length.
constexpr int kOmit = -1;
constexpr int kStream = -2;
constexpr int kRefuse = -3;

int TemplateExI2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_TEMPLATE* tt, int tag,
                  int flags);

// Adds a field's length to a running total; false when either is a
// refusal or the sum leaves int.
bool AddLength(int* total, int len) {
  if (len < 0) return false;
  if (len > INT_MAX - *total) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    return false;
  }
  *total += len;
  return true;
}

// Content octets of a primitive (written at out unless null); the type
// may be replaced (multi-string, ANY).
int ExI2c(ASN1_VALUE** slot, unsigned char* out, int* type, const ASN1_ITEM* it) {
  if (it->item_kind == ASN1_ITYPE_PRIMITIVE && it->functions != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
    if (pf->i2c_fn != nullptr) return pf->i2c_fn(slot, out, type, it);
  }
  const bool any = it->item_kind == ASN1_ITYPE_PRIMITIVE && it->type_code == V_ASN1_ANY;
  // A BOOLEAN lives in the slot itself.
  if ((it->item_kind != ASN1_ITYPE_PRIMITIVE || it->type_code != V_ASN1_BOOLEAN) &&
      *slot == nullptr) {
    return kOmit;
  }
  if (it->item_kind == ASN1_ITYPE_MSTRING) {
    *type = reinterpret_cast<ASN1_STRING*>(*slot)->type;
  } else if (any) {
    auto* value = reinterpret_cast<ASN1_TYPE*>(*slot);
    *type = value->type;
    slot = &value->value.asn1_value;
    // An ANY never filled, or filled without its value, has no encoding.
    if (*type == -1 || (*slot == nullptr && *type != V_ASN1_NULL && *type != V_ASN1_BOOLEAN)) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_MISSING_VALUE);
      return kRefuse;
    }
  }
  const unsigned char* content = nullptr;
  int len = 0;
  unsigned char boolean;
  switch (*type) {
    case V_ASN1_OBJECT: {
      const auto* obj = reinterpret_cast<const ASN1_OBJECT*>(*slot);
      content = obj->data;
      len = obj->length;
      break;
    }
    case V_ASN1_NULL:
      break;
    case V_ASN1_BOOLEAN: {
      ASN1_BOOLEAN b;
      memcpy(&b, slot, sizeof(b));
      if (b == -1) return kOmit;
      if (!any) {
        // A value equal to the DEFAULT is left out.
        if (b != 0 && it->size > 0) return kOmit;
        if (b == 0 && it->size == 0) return kOmit;
      }
      boolean = static_cast<unsigned char>(b);
      content = &boolean;
      len = 1;
      break;
    }
    case V_ASN1_BIT_STRING:
      return i2c_ASN1_BIT_STRING(reinterpret_cast<ASN1_BIT_STRING*>(*slot),
                                 out != nullptr ? &out : nullptr);
    case V_ASN1_INTEGER:
    case V_ASN1_NEG_INTEGER:
    case V_ASN1_ENUMERATED:
    case V_ASN1_NEG_ENUMERATED:
      return i2c_ASN1_INTEGER(reinterpret_cast<ASN1_INTEGER*>(*slot),
                              out != nullptr ? &out : nullptr);
    default: {
      auto* str = reinterpret_cast<ASN1_STRING*>(*slot);
      if (it->size == 2048 && (str->flags & ASN1_STRING_FLAG_NDEF)) {
        // Streamed: the content is written later, straight after the header.
        if (out != nullptr) {
          str->data = out;
          str->length = 0;
        }
        return kStream;
      }
      content = str->data;
      len = str->length;
    }
  }
  if (out != nullptr && len > 0) memcpy(out, content, static_cast<size_t>(len));
  return len;
}

int I2dExPrimitive(ASN1_VALUE** slot, unsigned char** out, const ASN1_ITEM* it, int tag,
                   int flags) {
  int type = static_cast<int>(it->type_code);
  int len = ExI2c(slot, nullptr, &type, it);
  if (len == kRefuse) return -1;
  // These contents carry their own header.
  const bool add_header = type != V_ASN1_SEQUENCE && type != V_ASN1_SET && type != V_ASN1_OTHER;
  if (len == kOmit) return 0;
  int form = 0;
  if (len == kStream) {
    form = 2;
    len = 0;
  }
  // A multi-string holding a negative INTEGER or ENUMERATED keeps the sign
  // in its type; the tag is the universal one.
  if (tag == -1) {
    tag = type == V_ASN1_NEG_INTEGER || type == V_ASN1_NEG_ENUMERATED ? type & ~ASN1_NEGATIVE_BIT
                                                                       : type;
  }
  const int total = add_header ? ASN1_object_size(form, len, tag) : len;
  if (total < 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    return -1;
  }
  if (out != nullptr) {
    if (add_header) ASN1_put_object(out, form, len, tag, flags & V_ASN1_PRIVATE);
    ExI2c(slot, *out, &type, it);
    if (form == 2) {
      ASN1_put_eoc(out);
    } else {
      *out += len;
    }
  }
  return total;
}

// Unsigned bytes over the shorter length; a prefix sorts first.
struct Encoding {
  const unsigned char* data;
  int length;
  void* element;
};

bool DerLess(const Encoding& a, const Encoding& b) {
  const int c = memcmp(a.data, b.data, static_cast<size_t>(std::min(a.length, b.length)));
  return c != 0 ? c < 0 : a.length < b.length;
}

// Writes the elements of a list; a SET OF sorts their encodings (and with
// reorder the list too). False when the sort buffers cannot be had.
bool SetSeqOut(_STACK* list, unsigned char** out, int content_len, const ASN1_ITEM* item,
               int sort, int flags) {
  const size_t n = sk_num(list);
  if (!sort || n < 2) {
    for (size_t i = 0; i < n; i++) {
      auto* element = static_cast<ASN1_VALUE*>(sk_value(list, i));
      if (ASN1_item_ex_i2d(&element, out, item, -1, flags) < 0) return false;
    }
    return true;
  }
  auto* encodings = static_cast<Encoding*>(malloc(n * sizeof(Encoding)));
  auto* buffer = static_cast<unsigned char*>(malloc(content_len > 0 ? content_len : 1));
  if (encodings == nullptr || buffer == nullptr) {
    free(encodings);
    free(buffer);
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return false;
  }
  unsigned char* p = buffer;
  bool ok = true;
  for (size_t i = 0; i < n && ok; i++) {
    auto* element = static_cast<ASN1_VALUE*>(sk_value(list, i));
    encodings[i].data = p;
    encodings[i].length = ASN1_item_ex_i2d(&element, &p, item, -1, flags);
    encodings[i].element = element;
    ok = encodings[i].length >= 0;
  }
  if (ok) {
    std::stable_sort(encodings, encodings + n, DerLess);
    for (size_t i = 0; i < n; i++) {
      memcpy(*out, encodings[i].data, static_cast<size_t>(encodings[i].length));
      *out += encodings[i].length;
      if (sort == 2) sk_set(list, i, encodings[i].element);
    }
  }
  free(encodings);
  free(buffer);
  return ok;
}

int TemplateExI2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_TEMPLATE* tt, int tag,
                  int flags) {
  const unsigned long tflags = tt->flags;
  int outer_tag, outer_class;
  if (tflags & ASN1_TPL_TAGGING_MASK) {
    // A field that carries its own tag cannot be given another.
    if (tag != -1) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_IMPLICIT_TAG);
      return -1;
    }
    outer_tag = static_cast<int>(tt->tag);
    outer_class = static_cast<int>(tflags & ASN1_TPL_TAG_CLASS);
  } else if (tag != -1) {
    outer_tag = tag;
    outer_class = flags & V_ASN1_PRIVATE;
  } else {
    outer_tag = -1;
    outer_class = 0;
  }
  flags &= ~V_ASN1_PRIVATE;
  const int form = (tflags & ASN1_TPL_STREAM) && (flags & ASN1_TPL_STREAM) ? 2 : 1;
  const bool is_explicit = tflags & ASN1_TPL_EXPLICIT;

  if (tflags & ASN1_TPL_LIST_MASK) {
    auto* list = reinterpret_cast<_STACK*>(*slot);
    if (list == nullptr) return 0;
    int sort = 0;
    if (tflags & ASN1_TPL_SET_OF) sort = (tflags & ASN1_TPL_SEQUENCE_OF) ? 2 : 1;
    int list_tag, list_class;
    if (outer_tag != -1 && !is_explicit) {
      list_tag = outer_tag;
      list_class = outer_class;
    } else {
      list_class = V_ASN1_UNIVERSAL;
      list_tag = (tflags & ASN1_TPL_SET_OF) ? V_ASN1_SET : V_ASN1_SEQUENCE;
    }
    int content_len = 0;
    for (size_t i = 0; i < sk_num(list); i++) {
      auto* element = static_cast<ASN1_VALUE*>(sk_value(list, i));
      if (!AddLength(&content_len, ASN1_item_ex_i2d(&element, nullptr, tt->item, -1, flags))) {
        return -1;
      }
    }
    const int list_len = ASN1_object_size(form, content_len, list_tag);
    const int total = is_explicit && list_len >= 0 ? ASN1_object_size(form, list_len, outer_tag)
                                                   : list_len;
    if (total < 0) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
      return -1;
    }
    if (out == nullptr) return total;
    if (is_explicit) ASN1_put_object(out, form, list_len, outer_tag, outer_class);
    ASN1_put_object(out, form, content_len, list_tag, list_class);
    if (!SetSeqOut(list, out, content_len, tt->item, sort, flags)) return -1;
    if (form == 2) {
      ASN1_put_eoc(out);
      if (is_explicit) ASN1_put_eoc(out);
    }
    return total;
  }

  if (is_explicit) {
    const int inner = ASN1_item_ex_i2d(slot, nullptr, tt->item, -1, flags);
    if (inner <= 0) return inner;  // nothing inside writes no tag either
    const int total = ASN1_object_size(form, inner, outer_tag);
    if (total < 0) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
      return -1;
    }
    if (out != nullptr) {
      ASN1_put_object(out, form, inner, outer_tag, outer_class);
      if (ASN1_item_ex_i2d(slot, out, tt->item, -1, flags) < 0) return -1;
      if (form == 2) ASN1_put_eoc(out);
    }
    return total;
  }
  return ASN1_item_ex_i2d(slot, out, tt->item, outer_tag, outer_class | flags);
}

int FlagsI2d(ASN1_VALUE* value, unsigned char** out, const ASN1_ITEM* it, int flags) {
  if (out == nullptr || *out != nullptr) return ASN1_item_ex_i2d(&value, out, it, -1, flags);
  const int len = ASN1_item_ex_i2d(&value, nullptr, it, -1, flags);
  if (len <= 0) return len;
  auto* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(len)));
  if (buffer == nullptr) return -1;
  unsigned char* p = buffer;
  if (ASN1_item_ex_i2d(&value, &p, it, -1, flags) < 0) {
    free(buffer);
    return -1;
  }
  *out = buffer;
  return len;
}

}  // namespace

int ASN1_item_i2d(ASN1_VALUE* value, unsigned char** out, const ASN1_ITEM* it) {
  return FlagsI2d(value, out, it, 0);
}

int ASN1_item_ndef_i2d(ASN1_VALUE* value, unsigned char** out, const ASN1_ITEM* it) {
  return FlagsI2d(value, out, it, ASN1_TPL_STREAM);
}

int ASN1_template_i2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_TEMPLATE* tt) {
  return TemplateExI2d(slot, out, tt, -1, 0);
}

int ASN1_item_ex_i2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_ITEM* it, int tag,
                     int flags) {
  if (it->item_kind != ASN1_ITYPE_PRIMITIVE && *slot == nullptr) return 0;
  ASN1_aux_cb* callback = nullptr;
  if (it->item_kind == ASN1_ITYPE_SEQUENCE || it->item_kind == ASN1_ITYPE_NDEF_SEQUENCE ||
      it->item_kind == ASN1_ITYPE_CHOICE) {
    const auto* aux = static_cast<const ASN1_AUX*>(it->functions);
    callback = aux != nullptr ? aux->callback : nullptr;
  }
  int form = 1;
  switch (it->item_kind) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) return TemplateExI2d(slot, out, it->templates, tag, flags);
      return I2dExPrimitive(slot, out, it, tag, flags);
    case ASN1_ITYPE_MSTRING:
      return I2dExPrimitive(slot, out, it, -1, flags);
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      return ef->ex_i2d_fn(slot, out, it, tag, flags);
    }
    case ASN1_ITYPE_CHOICE: {
      if (callback != nullptr && !callback(ASN1_CB_I2D_PRE, slot, it, nullptr)) return 0;
      const int selector = asn1_get_choice_selector(slot, it);
      if (selector >= 0 && selector < it->template_count) {
        const ASN1_TEMPLATE* tt = &it->templates[selector];
        return TemplateExI2d(asn1_get_field_ptr(slot, tt), out, tt, -1, flags);
      }
      if (callback != nullptr) callback(ASN1_CB_I2D_POST, slot, it, nullptr);
      return 0;
    }
    case ASN1_ITYPE_NDEF_SEQUENCE:
      if (flags & ASN1_TPL_STREAM) form = 2;
      [[fallthrough]];
    case ASN1_ITYPE_SEQUENCE: {
      int saved_len;
      if (asn1_enc_restore(&saved_len, out, slot, it)) return saved_len;
      if (tag == -1) {
        tag = V_ASN1_SEQUENCE;
        flags &= ~V_ASN1_PRIVATE;
      }
      if (callback != nullptr && !callback(ASN1_CB_I2D_PRE, slot, it, nullptr)) return 0;
      int content_len = 0;
      for (long i = 0; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 1);
        if (tt == nullptr) return 0;
        if (!AddLength(&content_len,
                       TemplateExI2d(asn1_get_field_ptr(slot, tt), nullptr, tt, -1, flags))) {
          return -1;
        }
      }
      const int total = ASN1_object_size(form, content_len, tag);
      if (total < 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
        return -1;
      }
      if (out == nullptr) return total;
      ASN1_put_object(out, form, content_len, tag, flags & V_ASN1_PRIVATE);
      for (long i = 0; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 1);
        if (tt == nullptr) return 0;
        if (TemplateExI2d(asn1_get_field_ptr(slot, tt), out, tt, -1, flags) < 0) return -1;
      }
      if (form == 2) ASN1_put_eoc(out);
      if (callback != nullptr && !callback(ASN1_CB_I2D_POST, slot, it, nullptr)) return 0;
      return total;
    }
    default:
      return 0;
  }
}
