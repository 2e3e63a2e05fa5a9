// Numbers to and from hexadecimal and decimal text, the MPI byte form and
// fixed-width bytes in a builder. Digits are ASCII whatever the locale.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bio/bio.h"
#include "crypto/bn/bn.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// The largest power of ten in a word, and its digit count.
constexpr BN_ULONG kDecimalChunk = 10000000000000000000ULL;
constexpr int kDecimalChunkDigits = 19;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

BN_ULONG HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<BN_ULONG>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<BN_ULONG>(c - 'a' + 10);
  return static_cast<BN_ULONG>(c - 'A' + 10);
}

// Reads in digits from the end: the last 16 make word 0.
int DecodeHex(BIGNUM* bn, const char* in, int in_len) {
  if (in_len > INT_MAX / 4) {
    TESSEL_PUT_ERROR(BN, BN_R_BIGNUM_TOO_LONG);
    return 0;
  }
  if (bn_expand(bn, static_cast<size_t>(in_len) * 4) == nullptr) return 0;
  int i = 0;
  while (in_len > 0) {
    const int todo = in_len < BN_BYTES * 2 ? in_len : BN_BYTES * 2;
    BN_ULONG word = 0;
    for (int j = in_len - todo; j < in_len; j++) word = word << 4 | HexValue(in[j]);
    bn->words[i++] = word;
    in_len -= todo;
  }
  bn->used = i;
  return 1;
}

// Reads 19 digits at a time, the first group taking what is left over.
int DecodeDec(BIGNUM* bn, const char* in, int in_len) {
  int first = in_len % kDecimalChunkDigits;
  if (first == 0) first = kDecimalChunkDigits;
  BN_ULONG word = 0;
  int digits = 0;
  for (int i = 0; i < in_len; i++) {
    word = word * 10 + static_cast<BN_ULONG>(in[i] - '0');
    digits++;
    if (digits == first) {
      if (!BN_mul_word(bn, kDecimalChunk) || !BN_add_word(bn, word)) return 0;
      word = 0;
      digits = 0;
      first = kDecimalChunkDigits;
    }
  }
  return 1;
}

// The reader behind BN_hex2bn and BN_dec2bn: the characters taken
// (including a sign), or 0.
int TextToNumber(BIGNUM** outp, const char* in, int (*decode)(BIGNUM*, const char*, int),
                 bool (*want_char)(char)) {
  if (in == nullptr || *in == '\0') return 0;
  int neg = 0;
  if (*in == '-') {
    neg = 1;
    in++;
  }
  int num = 0;
  while (want_char(in[num]) && num + neg < INT_MAX) num++;
  const int result = num + neg;
  if (outp == nullptr) return result;
  BIGNUM* ret = *outp;
  if (ret == nullptr) {
    ret = BN_new();
    if (ret == nullptr) return 0;
  } else {
    BN_zero(ret);
  }
  if (!decode(ret, in, num)) {
    if (*outp == nullptr) BN_free(ret);
    return 0;
  }
  bn_correct_top(ret);
  if (!BN_is_zero(ret)) ret->negative = neg;
  *outp = ret;
  return result;
}

void PutBigEndian32(uint8_t* out, size_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

}  // namespace

extern "C" {

char* BN_bn2hex(const BIGNUM* bn) {
  char* buf = static_cast<char*>(malloc(static_cast<size_t>(bn->used) * BN_BYTES * 2 + 2));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  char* p = buf;
  if (bn->negative) *p++ = '-';
  if (BN_is_zero(bn)) *p++ = '0';
  bool started = false;
  for (int i = bn->used - 1; i >= 0; i--) {
    for (int j = BN_BITS2 - 8; j >= 0; j -= 8) {
      const unsigned v = static_cast<unsigned>(bn->words[i] >> j) & 0xff;
      if (started || v != 0) {
        *p++ = kHexDigits[v >> 4];
        *p++ = kHexDigits[v & 0x0f];
        started = true;
      }
    }
  }
  *p = '\0';
  return buf;
}

int BN_hex2bn(BIGNUM** outp, const char* in) {
  return TextToNumber(outp, in, DecodeHex, IsHexDigit);
}

char* BN_bn2dec(const BIGNUM* a) {
  const int bits = static_cast<int>(BN_num_bits(a));
  const int i = bits * 3;
  const int num = i / 10 + i / 1000 + 2;
  const int chunks = num / kDecimalChunkDigits + 1;
  auto* bn_data = static_cast<BN_ULONG*>(malloc(static_cast<size_t>(chunks) * sizeof(BN_ULONG)));
  char* buf = static_cast<char*>(malloc(static_cast<size_t>(num) + 3));
  BIGNUM* t = nullptr;
  bool ok = false;
  if (bn_data == nullptr || buf == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  t = BN_dup(a);
  if (t == nullptr) goto err;
  {
    char* p = buf;
    const char* const end = buf + num + 3;
    if (BN_is_zero(t)) {
      *p++ = '0';
      *p = '\0';
    } else {
      if (BN_is_negative(t)) *p++ = '-';
      int n = 0;
      while (!BN_is_zero(t)) bn_data[n++] = BN_div_word(t, kDecimalChunk);
      n--;
      BIO_snprintf(p, static_cast<size_t>(end - p), "%lu",
                   static_cast<unsigned long>(bn_data[n]));
      while (*p) p++;
      while (n-- > 0) {
        BIO_snprintf(p, static_cast<size_t>(end - p), "%019lu",
                     static_cast<unsigned long>(bn_data[n]));
        while (*p) p++;
      }
    }
  }
  ok = true;
err:
  free(bn_data);
  BN_free(t);
  if (!ok) {
    free(buf);
    return nullptr;
  }
  return buf;
}

int BN_dec2bn(BIGNUM** outp, const char* in) {
  return TextToNumber(outp, in, DecodeDec, IsDecimalDigit);
}

int BN_asc2bn(BIGNUM** outp, const char* in) {
  const char* const orig = in;
  if (*in == '-') in++;
  if (in[0] == '0' && (in[1] == 'X' || in[1] == 'x')) {
    if (!BN_hex2bn(outp, in + 2)) return 0;
  } else if (!BN_dec2bn(outp, in)) {
    return 0;
  }
  if (*orig == '-' && !BN_is_zero(*outp)) (*outp)->negative = 1;
  return 1;
}

int BN_print(BIO* bio, const BIGNUM* a) {
  if (a->negative && BIO_write(bio, "-", 1) != 1) return 0;
  if (BN_is_zero(a) && BIO_write(bio, "0", 1) != 1) return 0;
  bool started = false;
  for (int i = a->used - 1; i >= 0; i--) {
    for (int j = BN_BITS2 - 4; j >= 0; j -= 4) {
      const unsigned v = static_cast<unsigned>(a->words[i] >> j) & 0x0f;
      if (started || v != 0) {
        if (BIO_write(bio, &kHexDigits[v], 1) != 1) return 0;
        started = true;
      }
    }
  }
  return 1;
}

int BN_print_fp(FILE* fp, const BIGNUM* a) {
  BIO* bio = BIO_new(BIO_s_file());
  if (bio == nullptr) return 0;
  BIO_set_fp(bio, fp, BIO_NOCLOSE);
  const int ret = BN_print(bio, a);
  BIO_free(bio);
  return ret;
}

BN_ULONG BN_get_word(const BIGNUM* bn) {
  switch (bn->used) {
    case 0:
      return 0;
    case 1:
      return bn->words[0];
    default:
      return ~BN_ULONG{0};
  }
}

size_t BN_bn2mpi(const BIGNUM* in, uint8_t* out) {
  const unsigned bits = BN_num_bits(in);
  const size_t bytes = (bits + 7) / 8;
  // A set top bit would read as the sign: add a zero byte in front.
  const int extend = bytes != 0 && bits % 8 == 0;
  const size_t len = bytes + static_cast<size_t>(extend);
  if (out == nullptr) return len + 4;
  PutBigEndian32(out, len);
  if (extend) out[4] = 0;
  BN_bn2bin(in, out + 4 + extend);
  if (in->negative && len > 0) out[4] |= 0x80;
  return len + 4;
}

BIGNUM* BN_mpi2bn(const uint8_t* in, size_t len, BIGNUM* out) {
  if (len < 4) {
    TESSEL_PUT_ERROR(BN, BN_R_BAD_ENCODING);
    return nullptr;
  }
  const size_t in_len = static_cast<size_t>(in[0]) << 24 | static_cast<size_t>(in[1]) << 16 |
                        static_cast<size_t>(in[2]) << 8 | in[3];
  if (in_len != len - 4) {
    TESSEL_PUT_ERROR(BN, BN_R_BAD_ENCODING);
    return nullptr;
  }
  BIGNUM* allocated = nullptr;
  if (out == nullptr) {
    allocated = out = BN_new();
    if (out == nullptr) return nullptr;
  }
  if (in_len == 0) {
    BN_zero(out);
    return out;
  }
  in += 4;
  if (BN_bin2bn(in, in_len, out) == nullptr) {
    BN_free(allocated);
    return nullptr;
  }
  out->negative = 0;
  if ((in[0] & 0x80) != 0) {
    // The sign bit is the top bit of the magnitude as read.
    BN_clear_bit(out, static_cast<int>(BN_num_bits(out)) - 1);
    out->negative = BN_is_zero(out) ? 0 : 1;
  }
  return out;
}

int BN_bn2cbb_padded(CBB* out, size_t len, const BIGNUM* in) {
  uint8_t* ptr;
  return CBB_add_space(out, &ptr, len) && BN_bn2bin_padded(ptr, len, in);
}

}  // extern "C"
