#include "crypto/asn1/tasn_prn.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/asn1_par.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/bn/bn.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/stack/stack.h"
#include "crypto/x509/a_strex.h"
#include "crypto/x509/t_x509.h"

namespace {

const ASN1_PCTX kDefaultPctx = {ASN1_PCTX_FLAGS_SHOW_ABSENT, 0, 0, 0, 0};

bool PrintItem(BIO* out, ASN1_VALUE** slot, int indent, const ASN1_ITEM* it,
               const char* field_name, const char* item_name, bool no_prefix,
               const ASN1_PCTX* pctx);

bool Puts(BIO* out, const char* text) { return BIO_puts(out, text) > 0; }

// The indentation, then "field (item): ", "field: " or "item: ".
bool PrintPrefix(BIO* out, int indent, const char* field_name, const char* item_name,
                 const ASN1_PCTX* pctx) {
  static const char kSpaces[] = "                    ";
  constexpr int kBlock = sizeof(kSpaces) - 1;
  for (; indent > kBlock; indent -= kBlock) {
    if (BIO_write(out, kSpaces, kBlock) != kBlock) return false;
  }
  if (indent > 0 && BIO_write(out, kSpaces, indent) != indent) return false;
  if (pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) item_name = nullptr;
  if (pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) field_name = nullptr;
  if (item_name == nullptr && field_name == nullptr) return true;
  if (field_name != nullptr && !Puts(out, field_name)) return false;
  if (item_name != nullptr) {
    if (field_name != nullptr ? BIO_printf(out, " (%s)", item_name) <= 0 : !Puts(out, item_name)) {
      return false;
    }
  }
  return BIO_write(out, ": ", 2) == 2;
}

bool PrintTemplate(BIO* out, ASN1_VALUE** slot, int indent, const ASN1_TEMPLATE* tt,
                   const ASN1_PCTX* pctx) {
  const char* item_name =
      (pctx->flags & ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME) ? tt->item->item_name : nullptr;
  const char* field_name = (pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) ? nullptr : tt->field_name;
  if (!(tt->flags & ASN1_TPL_LIST_MASK)) {
    return PrintItem(out, slot, indent, tt->item, field_name, item_name, false, pctx);
  }
  if (field_name != nullptr) {
    const int n =
        (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SSOF)
            ? BIO_printf(out, "%*s%s OF %s {\n", indent, "",
                         (tt->flags & ASN1_TPL_SET_OF) ? "SET" : "SEQUENCE", tt->field_name)
            : BIO_printf(out, "%*s%s:\n", indent, "", field_name);
    if (n <= 0) return false;
  }
  const auto* list = reinterpret_cast<const _STACK*>(*slot);
  const size_t count = list != nullptr ? sk_num(list) : 0;
  for (size_t i = 0; i < count; i++) {
    if (i > 0 && !Puts(out, "\n")) return false;
    auto* element = static_cast<ASN1_VALUE*>(sk_value(list, i));
    if (!PrintItem(out, &element, indent + 2, tt->item, nullptr, nullptr, true, pctx)) {
      return false;
    }
  }
  if (count == 0 && BIO_printf(out, "%*s<EMPTY>\n", indent + 2, "") <= 0) return false;
  return !(pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) ||
         BIO_printf(out, "%*s}\n", indent, "") > 0;
}

bool PrintBoolean(BIO* out, int value) {
  return Puts(out, value == -1 ? "BOOL ABSENT" : value == 0 ? "FALSE" : "TRUE");
}

bool PrintInteger(BIO* out, const ASN1_INTEGER* n) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(n, nullptr);
  char* text = bn != nullptr ? BN_bn2dec(bn) : nullptr;
  const bool ok = text != nullptr && Puts(out, text);
  free(text);
  BN_free(bn);
  return ok;
}

bool PrintObject(BIO* out, const ASN1_OBJECT* obj) {
  const char* name = OBJ_nid2ln(OBJ_obj2nid(obj));
  ERR_clear_error();
  char dotted[80];
  OBJ_obj2txt(dotted, sizeof(dotted), obj, 1);
  return BIO_printf(out, "%s (%s)", name != nullptr ? name : "", dotted) > 0;
}

bool PrintBytes(BIO* out, const ASN1_STRING* str, int indent) {
  if (str->type == V_ASN1_BIT_STRING) {
    if (BIO_printf(out, " (%ld unused bits)\n", str->flags & 0x7) <= 0) return false;
  } else if (!Puts(out, "\n")) {
    return false;
  }
  return str->length <= 0 ||
         BIO_hexdump(out, str->data, static_cast<size_t>(str->length),
                     static_cast<unsigned>(indent + 2));
}

bool PrintPrimitive(BIO* out, ASN1_VALUE** slot, const ASN1_ITEM* it, int indent,
                    const char* field_name, const char* item_name, const ASN1_PCTX* pctx) {
  if (!PrintPrefix(out, indent, field_name, item_name, pctx)) return false;
  const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(it->functions);
  if (it->item_kind == ASN1_ITYPE_PRIMITIVE && pf != nullptr && pf->print_fn != nullptr) {
    return pf->print_fn(out, slot, it, indent, pctx) > 0;
  }
  // The big-number items hold a BIGNUM, which prints in decimal.
  if (it->functions != nullptr && it->functions == BIGNUM_it.functions) {
    char* text = BN_bn2dec(reinterpret_cast<const BIGNUM*>(*slot));
    const bool ok = text != nullptr && Puts(out, text) && Puts(out, "\n");
    free(text);
    return ok;
  }
  // A BOOLEAN lives in the slot itself, which need not be aligned for a
  // pointer: the slot is read as one only for the other types.
  ASN1_STRING* str = nullptr;
  long type = it->type_code;
  if (it->item_kind == ASN1_ITYPE_MSTRING) {
    str = reinterpret_cast<ASN1_STRING*>(*slot);
    type = str->type & ~ASN1_NEGATIVE_BIT;
  } else if (type != V_ASN1_BOOLEAN) {
    str = reinterpret_cast<ASN1_STRING*>(*slot);
  }
  const char* type_name = nullptr;
  if (type == V_ASN1_ANY) {
    auto* any = reinterpret_cast<ASN1_TYPE*>(*slot);
    type = any->type;
    slot = &any->value.asn1_value;
    str = any->value.asn1_string;
    // An ANY made and never filled has nothing to show.
    if (type == V_ASN1_NONE ||
        (str == nullptr && type != V_ASN1_BOOLEAN && type != V_ASN1_NULL)) {
      return false;
    }
    if (!(pctx->flags & ASN1_PCTX_FLAGS_NO_ANY_TYPE)) type_name = ASN1_tag2str(static_cast<int>(type));
  } else if (pctx->flags & ASN1_PCTX_FLAGS_SHOW_TYPE) {
    type_name = ASN1_tag2str(static_cast<int>(type));
  }
  if (type == V_ASN1_NULL) return Puts(out, "NULL\n");
  if (type_name != nullptr && (!Puts(out, type_name) || !Puts(out, ":"))) return false;
  bool ok;
  switch (type) {
    case V_ASN1_BOOLEAN: {
      int value;
      memcpy(&value, slot, sizeof(value));
      ok = PrintBoolean(out, value == -1 ? static_cast<int>(it->size) : value);
      break;
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      ok = PrintInteger(out, str);
      break;
    case V_ASN1_UTCTIME:
      ok = ASN1_UTCTIME_print(out, str) == 1;
      break;
    case V_ASN1_GENERALIZEDTIME:
      ok = ASN1_GENERALIZEDTIME_print(out, str) == 1;
      break;
    case V_ASN1_OBJECT:
      ok = PrintObject(out, reinterpret_cast<const ASN1_OBJECT*>(*slot));
      break;
    case V_ASN1_OCTET_STRING:
    case V_ASN1_BIT_STRING:
      return PrintBytes(out, str, indent);
    case V_ASN1_SEQUENCE:
    case V_ASN1_SET:
    case V_ASN1_OTHER:
      return Puts(out, "\n") && ASN1_parse_dump(out, str->data, str->length, indent, 0) > 0;
    default:
      ok = ASN1_STRING_print_ex(out, str, pctx->str_flags) >= 0;
  }
  return ok && Puts(out, "\n");
}

bool PrintItem(BIO* out, ASN1_VALUE** slot, int indent, const ASN1_ITEM* it,
               const char* field_name, const char* item_name, bool no_prefix,
               const ASN1_PCTX* pctx) {
  const bool boolean = it->item_kind == ASN1_ITYPE_PRIMITIVE && it->type_code == V_ASN1_BOOLEAN;
  if (!boolean && *slot == nullptr) {
    if (pctx->flags & ASN1_PCTX_FLAGS_SHOW_ABSENT) {
      if (!no_prefix && !PrintPrefix(out, indent, field_name, item_name, pctx)) return false;
      if (!Puts(out, "<ABSENT>\n")) return false;
    }
    return true;
  }
  switch (it->item_kind) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) return PrintTemplate(out, slot, indent, it->templates, pctx);
      return PrintPrimitive(out, slot, it, indent, field_name, item_name, pctx);
    case ASN1_ITYPE_MSTRING:
      return PrintPrimitive(out, slot, it, indent, field_name, item_name, pctx);
    case ASN1_ITYPE_EXTERN: {
      if (!no_prefix && !PrintPrefix(out, indent, field_name, item_name, pctx)) return false;
      const auto* ef = static_cast<const ASN1_EXTERN_FUNCS*>(it->functions);
      if (ef != nullptr && ef->ex_print_fn != nullptr) {
        const int r = ef->ex_print_fn(out, slot, indent, "", pctx);
        return r != 0 && (r != 2 || Puts(out, "\n"));
      }
      return item_name == nullptr || BIO_printf(out, ":EXTERNAL TYPE %s\n", item_name) > 0;
    }
    case ASN1_ITYPE_CHOICE: {
      const int selector = asn1_get_choice_selector(slot, it);
      if (selector < 0 || selector >= it->template_count) {
        return BIO_printf(out, "ERROR: selector [%d] invalid\n", selector) > 0;
      }
      const ASN1_TEMPLATE* tt = &it->templates[selector];
      return PrintTemplate(out, asn1_get_field_ptr(slot, tt), indent, tt, pctx);
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE: {
      if (!no_prefix && !PrintPrefix(out, indent, field_name, item_name, pctx)) return false;
      if ((field_name != nullptr || item_name != nullptr) &&
          !Puts(out, (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) ? " {\n" : "\n")) {
        return false;
      }
      const auto* aux = static_cast<const ASN1_AUX*>(it->functions);
      ASN1_aux_cb* callback = aux != nullptr ? aux->callback : nullptr;
      ASN1_PRINT_ARG arg = {out, indent, pctx};
      if (callback != nullptr) {
        const int r = callback(ASN1_CB_PRINT_PRE, slot, it, &arg);
        if (r == 0) return false;
        if (r == 2) return true;
      }
      for (long i = 0; i < it->template_count; i++) {
        const ASN1_TEMPLATE* tt = asn1_do_adb(slot, &it->templates[i], 1);
        if (tt == nullptr) return false;
        if (!PrintTemplate(out, asn1_get_field_ptr(slot, tt), indent + 2, tt, pctx)) return false;
      }
      if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) &&
          BIO_printf(out, "%*s}\n", indent, "") <= 0) {
        return false;
      }
      return callback == nullptr || callback(ASN1_CB_PRINT_POST, slot, it, &arg) != 0;
    }
    default:
      BIO_printf(out, "Unprocessed type %d\n", it->item_kind);
      return false;
  }
}

}  // namespace

ASN1_PCTX* ASN1_PCTX_new(void) {
  auto* pctx = static_cast<ASN1_PCTX*>(calloc(1, sizeof(ASN1_PCTX)));
  if (pctx == nullptr) TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
  return pctx;
}

void ASN1_PCTX_free(ASN1_PCTX* pctx) { free(pctx); }
unsigned long ASN1_PCTX_get_flags(const ASN1_PCTX* pctx) { return pctx->flags; }
void ASN1_PCTX_set_flags(ASN1_PCTX* pctx, unsigned long flags) { pctx->flags = flags; }
unsigned long ASN1_PCTX_get_nm_flags(const ASN1_PCTX* pctx) { return pctx->nm_flags; }
void ASN1_PCTX_set_nm_flags(ASN1_PCTX* pctx, unsigned long flags) { pctx->nm_flags = flags; }
unsigned long ASN1_PCTX_get_cert_flags(const ASN1_PCTX* pctx) { return pctx->cert_flags; }
void ASN1_PCTX_set_cert_flags(ASN1_PCTX* pctx, unsigned long flags) { pctx->cert_flags = flags; }
unsigned long ASN1_PCTX_get_oid_flags(const ASN1_PCTX* pctx) { return pctx->oid_flags; }
void ASN1_PCTX_set_oid_flags(ASN1_PCTX* pctx, unsigned long flags) { pctx->oid_flags = flags; }
unsigned long ASN1_PCTX_get_str_flags(const ASN1_PCTX* pctx) { return pctx->str_flags; }
void ASN1_PCTX_set_str_flags(ASN1_PCTX* pctx, unsigned long flags) { pctx->str_flags = flags; }

int ASN1_item_print(BIO* out, ASN1_VALUE* value, int indent, const ASN1_ITEM* it,
                    const ASN1_PCTX* pctx) {
  if (pctx == nullptr) pctx = &kDefaultPctx;
  const char* item_name = (pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) ? nullptr : it->item_name;
  return PrintItem(out, &value, indent, it, nullptr, item_name, false, pctx) ? 1 : 0;
}
