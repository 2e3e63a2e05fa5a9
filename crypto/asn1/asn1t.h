// The constant descriptions of ASN.1 types that the generic walkers
// (decoder, encoder, allocator, printer) interpret: an item per type, a
// template per field, ANY DEFINED BY tables, the auxiliary record of a
// structure (callback, reference count, saved encoding) and the function
// tables of primitive and extern items.
//
//   struct Pair { ASN1_INTEGER* a; ASN1_OCTET_STRING* b; };
//   const ASN1_TEMPLATE kPairFields[] = {
//       {0, 0, offsetof(Pair, a), "a", &ASN1_INTEGER_it},
//       {ASN1_TPL_OPTIONAL, 0, offsetof(Pair, b), "b", &ASN1_OCTET_STRING_it}};
//   const ASN1_ITEM Pair_it = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPairFields,
//                              2, nullptr, sizeof(Pair), "Pair"};
//
// Items are immutable and shared by every thread; values are used by one
// thread at a time, but for their reference counts, which are atomic.
#ifndef CRYPTO_ASN1_ASN1T_H_
#define CRYPTO_ASN1_ASN1T_H_

#include <stdint.h>

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

// The print context of the item printer and the decoder's cache of the
// header just read; defined by their walkers.
typedef struct ASN1_PCTX_st ASN1_PCTX;
typedef struct ASN1_HEADER_CACHE_st ASN1_HEADER_CACHE;

// The opaque value every walker takes the slot (address) of.
typedef struct ASN1_VALUE_st ASN1_VALUE;

typedef struct ASN1_ITEM_st ASN1_ITEM;
typedef struct ASN1_ADB_st ASN1_ADB;

// Pseudo type codes of the engine.
#define V_ASN1_NONE (-1)   // item templates
#define V_ASN1_OTHER (-3)  // a value of non-universal class, held whole
#define V_ASN1_ANY (-4)    // any type, held as an ASN1_TYPE

// Item kinds.
#define ASN1_ITYPE_PRIMITIVE 0x0
#define ASN1_ITYPE_SEQUENCE 0x1
#define ASN1_ITYPE_CHOICE 0x2
#define ASN1_ITYPE_COMPAT 0x3
#define ASN1_ITYPE_EXTERN 0x4
#define ASN1_ITYPE_MSTRING 0x5
#define ASN1_ITYPE_NDEF_SEQUENCE 0x6

// Template flags.
#define ASN1_TPL_OPTIONAL 0x1
#define ASN1_TPL_SET_OF 0x2
#define ASN1_TPL_SEQUENCE_OF 0x4
#define ASN1_TPL_SORTED_LIST 0x6
#define ASN1_TPL_LIST_MASK 0x6
#define ASN1_TPL_IMPLICIT 0x8
#define ASN1_TPL_EXPLICIT 0x10
#define ASN1_TPL_TAGGING_MASK 0x18
#define ASN1_TPL_TAG_CLASS 0xc0
#define ASN1_TPL_SELECT_BY_OID 0x100
#define ASN1_TPL_SELECT_BY_INT 0x200
#define ASN1_TPL_SELECT_MASK 0x300
#define ASN1_TPL_COMBINE 0x400
#define ASN1_TPL_STREAM 0x800

// One field of a SEQUENCE or one alternative of a CHOICE.
typedef struct ASN1_TEMPLATE_st {
  unsigned long flags;
  long tag;              // for IMPLICIT or EXPLICIT tagging
  unsigned long offset;  // of the field's slot in the parent structure
  const char* field_name;  // or null
  union {
    const ASN1_ITEM* item;  // the field's item
    const ASN1_ADB* adb;    // with an ASN1_TPL_SELECT_ flag
  };
} ASN1_TEMPLATE;

// One row of an ANY DEFINED BY table.
typedef struct ASN1_ADB_TABLE_st {
  long value;  // NID for OBJECT selectors, the integer for INTEGER ones
  ASN1_TEMPLATE tt;
} ASN1_ADB_TABLE;

struct ASN1_ADB_st {
  unsigned long flags;   // not read
  unsigned long offset;  // of the selector field in the parent structure
  const void* extra_items;  // not read
  const ASN1_ADB_TABLE* rows;
  long row_count;
  const ASN1_TEMPLATE* default_template;  // or null
  const ASN1_TEMPLATE* null_template;     // not read
};

struct ASN1_ITEM_st {
  char item_kind;
  // Primitive: type code; multi-string: mask of type bits; CHOICE: offset
  // of the 32-bit selector.
  long type_code;
  const ASN1_TEMPLATE* templates;
  long template_count;
  const void* functions;  // ASN1_AUX, ASN1_PRIMITIVE_FUNCS or ASN1_EXTERN_FUNCS
  // Structure size; BOOLEAN: the DEFAULT (-1 none); OCTET STRING: 2048 for
  // the streaming variant; a parameter of primitive functions.
  long size;
  const char* item_name;
};

// Callback operations of the auxiliary record.
#define ASN1_CB_NEW_PRE 0
#define ASN1_CB_NEW_POST 1
#define ASN1_CB_FREE_PRE 2
#define ASN1_CB_FREE_POST 3
#define ASN1_CB_D2I_PRE 4
#define ASN1_CB_D2I_POST 5
#define ASN1_CB_I2D_PRE 6
#define ASN1_CB_I2D_POST 7
#define ASN1_CB_PRINT_PRE 8
#define ASN1_CB_PRINT_POST 9
#define ASN1_CB_STREAM_PRE 10
#define ASN1_CB_STREAM_POST 11

typedef int ASN1_aux_cb(int operation, ASN1_VALUE** slot, const ASN1_ITEM* it, void* extra);

#define ASN1_AUX_REFCOUNT 0x1
#define ASN1_AUX_SAVE_ENCODING 0x2
#define ASN1_AUX_IGNORE_LENGTH 0x4

typedef struct ASN1_AUX_st {
  void* app_data;  // not read
  int32_t flags;
  int32_t refcount_offset;
  ASN1_aux_cb* callback;  // or null
  int32_t encoding_offset;
} ASN1_AUX;

// Optional functions of a primitive or multi-string item; each one present
// replaces the engine's own handling of that step.
typedef int ASN1_ex_new_func(ASN1_VALUE** slot, const ASN1_ITEM* it);
typedef void ASN1_ex_free_func(ASN1_VALUE** slot, const ASN1_ITEM* it);
typedef int ASN1_primitive_c2i(ASN1_VALUE** slot, const unsigned char* content, int len,
                               int type, char* free_content, const ASN1_ITEM* it);
// The content length; -1 to omit the value; -2 for streaming.
typedef int ASN1_primitive_i2c(ASN1_VALUE** slot, unsigned char* out, int* type,
                               const ASN1_ITEM* it);
typedef int ASN1_primitive_print(BIO* out, ASN1_VALUE** slot, const ASN1_ITEM* it, int indent,
                                 const ASN1_PCTX* pctx);

typedef struct ASN1_PRIMITIVE_FUNCS_st {
  void* app_data;       // not read
  unsigned long flags;  // not read
  ASN1_ex_new_func* new_fn;
  ASN1_ex_free_func* free_fn;
  ASN1_ex_free_func* clear_fn;
  ASN1_primitive_c2i* c2i_fn;
  ASN1_primitive_i2c* i2c_fn;
  ASN1_primitive_print* print_fn;
} ASN1_PRIMITIVE_FUNCS;

// The functions of an extern item: d2i and i2d required, the rest optional.
typedef int ASN1_ex_d2i(ASN1_VALUE** slot, const unsigned char** in, long len,
                        const ASN1_ITEM* it, int tag, int tag_class, char optional,
                        ASN1_HEADER_CACHE* cache);
typedef int ASN1_ex_i2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_ITEM* it, int tag,
                        int tag_class);
// 0 failure, 1 success, 2 success with the line still to be ended.
typedef int ASN1_ex_print_func(BIO* out, ASN1_VALUE** slot, int indent, const char* field_name,
                               const ASN1_PCTX* pctx);

typedef struct ASN1_EXTERN_FUNCS_st {
  void* app_data;  // not read
  ASN1_ex_new_func* ex_new_fn;
  ASN1_ex_free_func* ex_free_fn;
  ASN1_ex_free_func* ex_clear_fn;
  ASN1_ex_d2i* ex_d2i_fn;
  ASN1_ex_i2d* ex_i2d_fn;
  ASN1_ex_print_func* ex_print_fn;
} ASN1_EXTERN_FUNCS;

// The saved encoding of a structure whose aux record asks for one: its
// whole DER/BER as decoded.
typedef struct ASN1_ENCODING_st {
  unsigned char* saved_bytes;  // owned
  long saved_length;
  int32_t stale;  // 1: no valid saved encoding
} ASN1_ENCODING;

}  // extern "C"

#endif  // CRYPTO_ASN1_ASN1T_H_
