#include "crypto/asn1/a_type.h"

#include "crypto/asn1/tasn_alloc.h"
#include "crypto/obj/obj.h"

int ASN1_TYPE_get(const ASN1_TYPE* a) {
  return a->value.ptr != nullptr || a->type == V_ASN1_NULL ? a->type : 0;
}

void ASN1_TYPE_set(ASN1_TYPE* a, int type, void* value) {
  if (a->value.ptr != nullptr) {
    ASN1_VALUE* slot = reinterpret_cast<ASN1_VALUE*>(a);
    ASN1_primitive_free(&slot, nullptr);
  }
  a->type = type;
  a->value.ptr = nullptr;
  if (type == V_ASN1_BOOLEAN) {
    a->value.boolean = value != nullptr ? 0xff : 0;
  } else {
    a->value.ptr = static_cast<char*>(value);
  }
}

int ASN1_TYPE_set1(ASN1_TYPE* a, int type, const void* value) {
  if (value == nullptr || type == V_ASN1_BOOLEAN) {
    ASN1_TYPE_set(a, type, const_cast<void*>(value));
    return 1;
  }
  void* copy;
  if (type == V_ASN1_OBJECT) {
    copy = OBJ_dup(static_cast<const ASN1_OBJECT*>(value));
  } else {
    copy = ASN1_STRING_dup(static_cast<const ASN1_STRING*>(value));
  }
  if (copy == nullptr) return 0;
  ASN1_TYPE_set(a, type, copy);
  return 1;
}

int ASN1_TYPE_cmp(const ASN1_TYPE* a, const ASN1_TYPE* b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return -1;
  switch (a->type) {
    case V_ASN1_BOOLEAN:
      return a->value.boolean - b->value.boolean;
    case V_ASN1_NULL:
      return 0;
    case V_ASN1_OBJECT:
      return OBJ_cmp(a->value.object, b->value.object);
    default:
      return ASN1_STRING_cmp(a->value.asn1_string, b->value.asn1_string);
  }
}
