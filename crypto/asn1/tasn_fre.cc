#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/stack/stack.h"

void ASN1_item_free(ASN1_VALUE* value, const ASN1_ITEM* it) {
  asn1_item_combine_free(&value, it, 0);
}

void ASN1_item_ex_free(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  asn1_item_combine_free(slot, it, 0);
}

void asn1_item_combine_free(ASN1_VALUE** slot, const ASN1_ITEM* it, int combine) {
  if (slot == nullptr) return;
  if (it->item_kind != ASN1_ITYPE_PRIMITIVE && *slot == nullptr) return;
  const ASN1_AUX* aux = static_cast<const ASN1_AUX*>(it->functions);
  ASN1_aux_cb* callback = nullptr;
  if (it->item_kind == ASN1_ITYPE_SEQUENCE || it->item_kind == ASN1_ITYPE_NDEF_SEQUENCE ||
      it->item_kind == ASN1_ITYPE_CHOICE) {
    callback = aux != nullptr ? aux->callback : nullptr;
  }
  switch (it->item_kind) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        ASN1_template_free(slot, it->templates);
      } else {
        ASN1_primitive_free(slot, it);
      }
      break;
    case ASN1_ITYPE_MSTRING:
      ASN1_primitive_free(slot, it);
      break;
    case ASN1_ITYPE_EXTERN: {
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      if (ef != nullptr && ef->ex_free_fn != nullptr) ef->ex_free_fn(slot, it);
      break;
    }
    case ASN1_ITYPE_CHOICE: {
      if (callback != nullptr && callback(ASN1_CB_FREE_PRE, slot, it, nullptr) == 2) return;
      const int selector = asn1_get_choice_selector(slot, it);
      if (selector >= 0 && selector < it->template_count) {
        const ASN1_TEMPLATE* tt = &it->templates[selector];
        ASN1_template_free(asn1_get_field_ptr(slot, tt), tt);
      }
      if (callback != nullptr) callback(ASN1_CB_FREE_POST, slot, it, nullptr);
      if (!combine) {
        free(*slot);
        *slot = nullptr;
      }
      break;
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE: {
      if (!asn1_refcount_dec_and_test_zero(slot, it)) return;
      if (callback != nullptr && callback(ASN1_CB_FREE_PRE, slot, it, nullptr) == 2) return;
      asn1_enc_free(slot, it);
      // Last to first: an ANY DEFINED BY field goes while its selector is
      // still there.
      for (long i = it->template_count - 1; i >= 0; i--) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 0);
        if (tt == nullptr) continue;
        ASN1_template_free(asn1_get_field_ptr(slot, tt), tt);
      }
      if (callback != nullptr) callback(ASN1_CB_FREE_POST, slot, it, nullptr);
      if (!combine) {
        free(*slot);
        *slot = nullptr;
      }
      break;
    }
    default:
      break;
  }
}

void ASN1_template_free(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt) {
  if (tt->flags & ASN1_TPL_LIST_MASK) {
    auto* list = reinterpret_cast<_STACK*>(*slot);
    if (list == nullptr) return;
    for (size_t i = 0; i < sk_num(list); i++) {
      auto* element = static_cast<ASN1_VALUE*>(sk_value(list, i));
      ASN1_item_ex_free(&element, tt->item);
    }
    sk_free(list);
    *slot = nullptr;
  } else {
    asn1_item_combine_free(slot, tt->item, tt->flags & ASN1_TPL_COMBINE);
  }
}

void ASN1_primitive_free(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (it != nullptr && it->functions != nullptr) {
    const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
    if (pf->free_fn != nullptr) {
      pf->free_fn(slot, it);
      return;
    }
  }
  long type;
  if (it == nullptr) {
    auto* any = reinterpret_cast<ASN1_TYPE*>(*slot);
    type = any->type;
    slot = &any->value.asn1_value;
    // A BOOLEAN is held in place, so there is nothing to test for null.
    if (type != V_ASN1_BOOLEAN && *slot == nullptr) return;
  } else if (it->item_kind == ASN1_ITYPE_MSTRING) {
    type = -1;
    if (*slot == nullptr) return;
  } else {
    type = it->type_code;
    if (type != V_ASN1_BOOLEAN && *slot == nullptr) return;
  }
  switch (type) {
    case V_ASN1_OBJECT:
      ASN1_OBJECT_free(reinterpret_cast<ASN1_OBJECT*>(*slot));
      break;
    case V_ASN1_BOOLEAN: {
      const ASN1_BOOLEAN reset = it != nullptr ? static_cast<ASN1_BOOLEAN>(it->size) : -1;
      memcpy(slot, &reset, sizeof(reset));
      return;
    }
    case V_ASN1_NULL:
      break;
    case V_ASN1_ANY:
      ASN1_primitive_free(slot, nullptr);
      free(*slot);
      break;
    default:
      ASN1_STRING_free(reinterpret_cast<ASN1_STRING*>(*slot));
  }
  *slot = nullptr;
}
