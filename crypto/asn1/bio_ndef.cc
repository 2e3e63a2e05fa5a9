// BIO_new_NDEF: a value of an item streamed through the ASN.1 filter,
// its encoding split at the streamed content into prefix and suffix.
#include <stdlib.h>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/bio_asn1.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"

namespace {

struct NdefStream {
  ASN1_VALUE* value;
  const ASN1_ITEM* item;
  BIO* content_bio;  // where the caller writes the content
  BIO* out;          // the chain starting at the filter
  unsigned char** boundary;  // set by the encoder to the content's position
  unsigned char* der_buf;    // the current prefix or suffix encoding
};

// The streaming encoding of the value in a new der_buf: its length, or 0
// when it fails or leaves no content position.
int EncodeStreaming(NdefStream* ndef) {
  const int len = ASN1_item_ndef_i2d(ndef->value, nullptr, ndef->item);
  if (len <= 0) return 0;
  ndef->der_buf = static_cast<unsigned char*>(malloc(static_cast<size_t>(len)));
  if (ndef->der_buf == nullptr) return 0;
  unsigned char* p = ndef->der_buf;
  *ndef->boundary = nullptr;
  if (ASN1_item_ndef_i2d(ndef->value, &p, ndef->item) != len || *ndef->boundary == nullptr) {
    free(ndef->der_buf);
    ndef->der_buf = nullptr;
    return 0;
  }
  return len;
}

int NdefPrefix(BIO*, unsigned char** buf, int* len, void* arg) {
  auto* ndef = *static_cast<NdefStream**>(arg);
  if (ndef == nullptr || EncodeStreaming(ndef) == 0) return 0;
  *buf = ndef->der_buf;
  *len = static_cast<int>(*ndef->boundary - ndef->der_buf);
  return 1;
}

int NdefPrefixFree(BIO*, unsigned char** buf, int* len, void* arg) {
  auto* ndef = *static_cast<NdefStream**>(arg);
  if (ndef == nullptr) return 0;
  free(ndef->der_buf);
  ndef->der_buf = nullptr;
  *buf = nullptr;
  *len = 0;
  return 1;
}

int NdefSuffix(BIO*, unsigned char** buf, int* len, void* arg) {
  auto* ndef = *static_cast<NdefStream**>(arg);
  if (ndef == nullptr) return 0;
  const auto* aux = static_cast<const ASN1_AUX*>(ndef->item->functions);
  ASN1_STREAM_ARG sarg = {ndef->out, ndef->content_bio, ndef->boundary};
  if (aux->callback(ASN1_CB_STREAM_POST, &ndef->value, ndef->item, &sarg) <= 0) return 0;
  // The content has passed: the value encodes again in full and what
  // follows the content's position closes it.
  const int total = EncodeStreaming(ndef);
  if (total == 0) return 0;
  *buf = *ndef->boundary;
  *len = total - static_cast<int>(*ndef->boundary - ndef->der_buf);
  return 1;
}

int NdefSuffixFree(BIO* filter, unsigned char** buf, int* len, void* arg) {
  if (!NdefPrefixFree(filter, buf, len, arg)) return 0;
  auto** slot = static_cast<NdefStream**>(arg);
  free(*slot);
  *slot = nullptr;
  return 1;
}

}  // namespace

BIO* BIO_new_NDEF(BIO* out, ASN1_VALUE* value, const ASN1_ITEM* it) {
  const auto* aux = static_cast<const ASN1_AUX*>(it->functions);
  if (aux == nullptr || aux->callback == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_STREAMING_NOT_SUPPORTED);
    return nullptr;
  }
  auto* ndef = static_cast<NdefStream*>(calloc(1, sizeof(NdefStream)));
  BIO* filter = BIO_new(BIO_f_asn1());
  if (ndef == nullptr || filter == nullptr) {
    free(ndef);
    BIO_free(filter);
    return nullptr;
  }
  BIO* chain = BIO_push(filter, out);
  if (chain == nullptr) {
    free(ndef);
    BIO_free(filter);
    return nullptr;
  }
  BIO_asn1_set_prefix(filter, NdefPrefix, NdefPrefixFree);
  BIO_asn1_set_suffix(filter, NdefSuffix, NdefSuffixFree);
  ASN1_STREAM_ARG sarg = {chain, nullptr, nullptr};
  if (aux->callback(ASN1_CB_STREAM_PRE, &value, it, &sarg) <= 0) {
    // Off the chain first, so that the caller's out stays as it was.
    BIO_pop(filter);
    BIO_free(filter);
    free(ndef);
    return nullptr;
  }
  ndef->value = value;
  ndef->item = it;
  ndef->content_bio = sarg.content_bio;
  ndef->boundary = sarg.boundary;
  ndef->out = chain;
  BIO_ctrl(filter, BIO_C_SET_EX_ARG, 0, ndef);
  return sarg.content_bio;
}
