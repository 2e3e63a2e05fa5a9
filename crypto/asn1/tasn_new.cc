#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/stack/stack.h"

namespace {

// A BOOLEAN is held in the slot itself.
void SetBoolean(ASN1_VALUE** slot, long value) {
  const ASN1_BOOLEAN b = static_cast<ASN1_BOOLEAN>(value);
  memcpy(slot, &b, sizeof(b));
}

}  // namespace

ASN1_VALUE* ASN1_item_new(const ASN1_ITEM* it) {
  ASN1_VALUE* value = nullptr;
  return ASN1_item_ex_new(&value, it) > 0 ? value : nullptr;
}

int ASN1_item_ex_new(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  return asn1_item_ex_combine_new(slot, it, 0);
}

int asn1_item_ex_combine_new(ASN1_VALUE** slot, const ASN1_ITEM* it, int combine) {
  const ASN1_AUX* aux = static_cast<const ASN1_AUX*>(it->functions);
  ASN1_aux_cb* callback = nullptr;
  if (it->item_kind == ASN1_ITYPE_SEQUENCE || it->item_kind == ASN1_ITYPE_NDEF_SEQUENCE ||
      it->item_kind == ASN1_ITYPE_CHOICE) {
    callback = aux != nullptr ? aux->callback : nullptr;
  }
  int reason = ERR_R_MALLOC_FAILURE;
  bool built = false;  // something to release on failure
  switch (it->item_kind) {
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      if (ef != nullptr && ef->ex_new_fn != nullptr && !ef->ex_new_fn(slot, it)) goto fail;
      break;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        if (!ASN1_template_new(slot, it->templates)) goto fail;
      } else if (!ASN1_primitive_new(slot, it)) {
        goto fail;
      }
      break;
    case ASN1_ITYPE_MSTRING:
      if (!ASN1_primitive_new(slot, it)) goto fail;
      break;
    case ASN1_ITYPE_CHOICE:
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE: {
      if (callback != nullptr) {
        const int r = callback(ASN1_CB_NEW_PRE, slot, it, nullptr);
        if (r == 0) {
          reason = ASN1_R_AUX_ERROR;
          goto fail;
        }
        if (r == 2) return 1;
      }
      if (!combine) {
        *slot = static_cast<ASN1_VALUE*>(calloc(1, static_cast<size_t>(it->size)));
        if (*slot == nullptr) goto fail;
      }
      built = true;
      if (it->item_kind == ASN1_ITYPE_CHOICE) {
        asn1_set_choice_selector(slot, -1, it);
      } else {
        if (!combine) {
          asn1_refcount_set_one(slot, it);
          asn1_enc_init(slot, it);
        }
        for (long i = 0; i < it->template_count; i++) {
          const ASN1_TEMPLATE* tt = &it->templates[i];
          if (!ASN1_template_new(asn1_get_field_ptr(slot, tt), tt)) goto fail;
        }
      }
      if (callback != nullptr && !callback(ASN1_CB_NEW_POST, slot, it, nullptr)) {
        reason = ASN1_R_AUX_ERROR;
        goto fail;
      }
      break;
    }
    default:
      break;
  }
  return 1;
fail:
  // What was built goes the way it came: a combined value's memory is its
  // parent's, so only its contents are released.
  if (built) asn1_item_combine_free(slot, it, combine);
  TESSEL_PUT_ERROR(ASN1, reason);
  return 0;
}

int ASN1_template_new(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt) {
  if (tt->flags & ASN1_TPL_OPTIONAL) {
    asn1_template_clear(slot, tt);
    return 1;
  }
  if (tt->flags & ASN1_TPL_SELECT_MASK) {
    *slot = nullptr;
    return 1;
  }
  if (tt->flags & ASN1_TPL_LIST_MASK) {
    _STACK* list = sk_new_null();
    if (list == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    *slot = reinterpret_cast<ASN1_VALUE*>(list);
    return 1;
  }
  return asn1_item_ex_combine_new(slot, tt->item, tt->flags & ASN1_TPL_COMBINE);
}

void asn1_template_clear(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt) {
  if (tt->flags & (ASN1_TPL_SELECT_MASK | ASN1_TPL_LIST_MASK)) {
    *slot = nullptr;
  } else {
    asn1_item_clear(slot, tt->item);
  }
}

void asn1_item_clear(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  switch (it->item_kind) {
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      if (ef != nullptr && ef->ex_clear_fn != nullptr) {
        ef->ex_clear_fn(slot, it);
      } else {
        *slot = nullptr;
      }
      break;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        asn1_template_clear(slot, it->templates);
      } else {
        asn1_primitive_clear(slot, it);
      }
      break;
    case ASN1_ITYPE_MSTRING:
      asn1_primitive_clear(slot, it);
      break;
    default:
      *slot = nullptr;
  }
}

void asn1_primitive_clear(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (it->functions != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
    if (pf->clear_fn != nullptr) {
      pf->clear_fn(slot, it);
    } else {
      *slot = nullptr;
    }
    return;
  }
  if (it->item_kind != ASN1_ITYPE_MSTRING && it->type_code == V_ASN1_BOOLEAN) {
    SetBoolean(slot, it->size);
  } else {
    *slot = nullptr;
  }
}

int ASN1_primitive_new(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (it == nullptr) return 0;
  if (it->functions != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
    if (pf->new_fn != nullptr) return pf->new_fn(slot, it);
  }
  const long type = it->item_kind == ASN1_ITYPE_MSTRING ? -1 : it->type_code;
  switch (type) {
    case V_ASN1_OBJECT:
      // The static undefined object: never freed, so it may be shared.
      *slot = reinterpret_cast<ASN1_VALUE*>(OBJ_nid2obj(0));
      return 1;
    case V_ASN1_BOOLEAN:
      SetBoolean(slot, it->size);
      return 1;
    case V_ASN1_NULL:
      *slot = reinterpret_cast<ASN1_VALUE*>(1);
      return 1;
    case V_ASN1_ANY: {
      auto* any = static_cast<ASN1_TYPE*>(malloc(sizeof(ASN1_TYPE)));
      if (any != nullptr) {
        any->type = -1;
        any->value.ptr = nullptr;
      }
      *slot = reinterpret_cast<ASN1_VALUE*>(any);
      break;
    }
    default: {
      ASN1_STRING* str = ASN1_STRING_type_new(static_cast<int>(type));
      if (str != nullptr && it->item_kind == ASN1_ITYPE_MSTRING) {
        str->flags |= ASN1_STRING_FLAG_MSTRING;
      }
      *slot = reinterpret_cast<ASN1_VALUE*>(str);
    }
  }
  return *slot != nullptr ? 1 : 0;
}
