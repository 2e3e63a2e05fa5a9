// The big-number INTEGER items: the slot holds a BIGNUM*, written as its
// unsigned magnitude.
#include "crypto/asn1/tasn_typ.h"
#include "crypto/bn/bn.h"

namespace {

// Bit 0x1 of the item's size: wipe the number when it is released.
constexpr long kWipe = 0x1;

int BnNew(ASN1_VALUE** slot, const ASN1_ITEM*) {
  *slot = reinterpret_cast<ASN1_VALUE*>(BN_new());
  return *slot != nullptr ? 1 : 0;
}

void BnFree(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (*slot == nullptr) return;
  auto* bn = reinterpret_cast<BIGNUM*>(*slot);
  if (it->size & kWipe) {
    BN_clear_free(bn);
  } else {
    BN_free(bn);
  }
  *slot = nullptr;
}

int BnI2c(ASN1_VALUE** slot, unsigned char* out, int*, const ASN1_ITEM*) {
  if (*slot == nullptr) return -1;
  const auto* bn = reinterpret_cast<const BIGNUM*>(*slot);
  // A leading zero keeps a magnitude with its top bit set from reading
  // back as negative elsewhere; zero itself is one 00 octet.
  const int pad = BN_num_bits(bn) % 8 == 0 ? 1 : 0;
  if (out != nullptr) {
    if (pad) *out++ = 0;
    BN_bn2bin(bn, out);
  }
  return pad + static_cast<int>(BN_num_bytes(bn));
}

int BnC2i(ASN1_VALUE** slot, const unsigned char* content, int len, int, char*,
          const ASN1_ITEM* it) {
  if (*slot == nullptr && !BnNew(slot, it)) return 0;
  if (BN_bin2bn(content, static_cast<size_t>(len), reinterpret_cast<BIGNUM*>(*slot)) ==
      nullptr) {
    BnFree(slot, it);
    return 0;
  }
  return 1;
}

const ASN1_PRIMITIVE_FUNCS kBignumFuncs = {nullptr, 0,     BnNew,  BnFree,
                                           nullptr, BnC2i, BnI2c, nullptr};

}  // namespace

extern "C" {

const ASN1_ITEM BIGNUM_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, &kBignumFuncs, 0, "BIGNUM"};
const ASN1_ITEM CBIGNUM_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, &kBignumFuncs, kWipe, "BIGNUM"};

}  // extern "C"
