// BIGNUM, the crypto library's arbitrary-precision signed integer:
// storage, small values, comparison, addition, multiplication, division
// and the modular operations, number theory (GCD, inverses, Kronecker
// symbol, square roots), random numbers, shifts and bits, and conversion
// to and from bytes, DER INTEGERs, text and the MPI form. Operations that
// need temporaries take a BN_CTX (crypto/bn/ctx.h); Montgomery arithmetic,
// exponentiation and primes have headers of their own.
//
//   BIGNUM* n = BN_bin2bn(bytes, len, nullptr);
//   if (n == nullptr || !BN_add_word(n, 1)) { ... error queued }
//   CBB cbb;
//   CBB_init(&cbb, 0);
//   BN_bn2cbb(&cbb, n);                    // 02 len magnitude
//   BN_free(n);
//
// Functions return 1 or a number or pointer for success, and 0 or null for
// failure with an error of library 3 queued. A result may be the same
// record as an operand. A BIGNUM belongs to one thread at a time; the
// constant one (BN_value_one) is immutable and shared.
#ifndef CRYPTO_BN_BN_H_
#define CRYPTO_BN_BN_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "crypto/bytestring/bytestring.h"

extern "C" {

typedef uint64_t BN_ULONG;
#define BN_BITS2 64
#define BN_BYTES 8

typedef struct bignum_st BIGNUM;
typedef struct bignum_ctx BN_CTX;
typedef struct bio_st BIO;
struct bignum_st {
  // The magnitude, least significant word first; null when nothing is
  // allocated.
  BN_ULONG* words;
  int used;      // words in the value; words[used - 1] is non-zero
  int dmax;      // words allocated
  int negative;  // 1 for a negative value; zero is never negative
  int flags;     // BN_FLAG_
};

// The record was allocated by BN_new: freeing the number frees it.
#define BN_FLAG_OWNS_STRUCT 0x01
// The words belong to someone else: never freed, never grown.
#define BN_FLAG_BORROWED_WORDS 0x02
// The value is secret: exponentiation and inversion take constant-time
// paths.
#define BN_FLAG_CONSTANT_TIME 0x04

// Reasons of library 3.
#define BN_R_ARG2_LT_ARG3 100
#define BN_R_BAD_RECIPROCAL 101
#define BN_R_BIGNUM_TOO_LONG 102
#define BN_R_BITS_TOO_SMALL 103
#define BN_R_CALLED_WITH_EVEN_MODULUS 104
#define BN_R_DIV_BY_ZERO 105
#define BN_R_EXPAND_ON_STATIC_BIGNUM_DATA 106
#define BN_R_INPUT_NOT_REDUCED 107
#define BN_R_INVALID_RANGE 108
#define BN_R_NEGATIVE_NUMBER 109
#define BN_R_NOT_A_SQUARE 110
#define BN_R_NOT_INITIALIZED 111
#define BN_R_NO_INVERSE 112
#define BN_R_PRIVATE_KEY_TOO_LARGE 113
#define BN_R_P_IS_NOT_PRIME 114
#define BN_R_TOO_MANY_ITERATIONS 115
#define BN_R_TOO_MANY_TEMPORARY_VARIABLES 116
#define BN_R_BAD_ENCODING 117
#define BN_R_ENCODE_ERROR 118

// Life cycle and storage.
BIGNUM* BN_new(void);
// Zeroes a record embedded elsewhere; BN_free then frees only its words.
void BN_init(BIGNUM* bn);
void BN_free(BIGNUM* bn);
// Wipes all allocated words (borrowed ones too) and the record first.
void BN_clear_free(BIGNUM* bn);
BIGNUM* BN_dup(const BIGNUM* src);
// dst, or null when it cannot grow (dst then unchanged). Flags stay.
BIGNUM* BN_copy(BIGNUM* dst, const BIGNUM* src);
// Zero, keeping (and zeroing) the allocation.
void BN_clear(BIGNUM* bn);
// Makes out a non-owning alias of in with flags added; it is never freed
// and must not outlive in.
void BN_with_flags(BIGNUM* out, const BIGNUM* in, int flags);
const BIGNUM* BN_value_one(void);
int BN_get_flags(const BIGNUM* bn, int mask);
void BN_set_flags(BIGNUM* bn, int flags);

// Setting and testing.
void BN_zero(BIGNUM* bn);
int BN_one(BIGNUM* bn);
int BN_set_word(BIGNUM* bn, BN_ULONG value);
int BN_is_zero(const BIGNUM* bn);
int BN_is_one(const BIGNUM* bn);
// The magnitude equals w.
int BN_abs_is_word(const BIGNUM* bn, BN_ULONG w);
int BN_is_word(const BIGNUM* bn, BN_ULONG w);
int BN_is_odd(const BIGNUM* bn);
int BN_is_negative(const BIGNUM* bn);
// Zero stays non-negative.
void BN_set_negative(BIGNUM* bn, int sign);
unsigned BN_num_bits_word(BN_ULONG w);
unsigned BN_num_bits(const BIGNUM* bn);
unsigned BN_num_bytes(const BIGNUM* bn);

// Comparison.
// Compares magnitudes; only the sign of the result means something.
int BN_ucmp(const BIGNUM* a, const BIGNUM* b);
// -1, 0 or 1; a null operand is larger than any number.
int BN_cmp(const BIGNUM* a, const BIGNUM* b);

// Addition and subtraction.
int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
// |a| - |b|; |a| must be at least |b|.
int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_add_word(BIGNUM* a, BN_ULONG w);
int BN_sub_word(BIGNUM* a, BN_ULONG w);

// Multiplication (the scratch context is crypto/bn/ctx.h's). r may be an
// operand.
int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
int BN_sqr(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx);
int BN_mul_word(BIGNUM* bn, BN_ULONG w);

// Division, truncating toward zero: the remainder takes the dividend's
// sign. dv or rm may be null; rm may be num. A constant-time operand takes
// the form whose steps depend only on the lengths.
int BN_div(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor, BN_CTX* ctx);
// r = a mod m in [0, |m|).
int BN_nnmod(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
// Modular operations with non-negative results; the _quick forms take
// operands already in [0, m).
int BN_mod_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_add_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);
int BN_mod_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_sub_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m);
int BN_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_lshift(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m, BN_CTX* ctx);
// INPUT_NOT_REDUCED when a has more bits than m.
int BN_mod_lshift_quick(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m);
int BN_mod_lshift1(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_lshift1_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* m);
// a = a / w keeping the sign; returns |a| mod w, or all ones for w = 0 (a
// unchanged).
BN_ULONG BN_div_word(BIGNUM* a, BN_ULONG w);
// |a| mod w; all ones for w = 0.
BN_ULONG BN_mod_word(const BIGNUM* a, BN_ULONG w);

// Number theory.
// r = gcd(|a|, |b|).
int BN_gcd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
// a^-1 mod n in [0, n), into out or a new number; null on failure, with
// *no_inverse 1 exactly when gcd(a, n) is not 1 (NO_INVERSE). Secret
// inputs (constant-time flag) take divisions in their no-branch form.
BIGNUM* BN_mod_inverse_ex(BIGNUM* out, int* no_inverse, const BIGNUM* a, const BIGNUM* n,
                          BN_CTX* ctx);
BIGNUM* BN_mod_inverse(BIGNUM* out, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx);
// The Kronecker symbol (a/b): -1, 0 or 1; -2 on error.
int BN_kronecker(const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
// A square root of a modulo the prime p, into in or a new number; null
// (P_IS_NOT_PRIME, NOT_A_SQUARE) on failure.
BIGNUM* BN_mod_sqrt(BIGNUM* in, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
// The root of a perfect square (NOT_A_SQUARE otherwise).
int BN_sqrt(BIGNUM* out_sqrt, const BIGNUM* in, BN_CTX* ctx);

// Random numbers from RAND_bytes. top -1 forces nothing, 0 the top bit,
// other values the top two bits; bottom makes the number odd.
int BN_rand(BIGNUM* rnd, int bits, int top, int bottom);
int BN_pseudo_rand(BIGNUM* rnd, int bits, int top, int bottom);
// Uniform in [0, range); range must be positive.
int BN_rand_range(BIGNUM* r, const BIGNUM* range);
int BN_pseudo_rand_range(BIGNUM* r, const BIGNUM* range);
// A signing nonce in [0, range) hashed from the private key (at most 12
// words), the message and fresh random bytes, so that a weak random source
// alone does not reveal the key. ctx is not used.
int BN_generate_dsa_nonce(BIGNUM* out, const BIGNUM* range, const BIGNUM* priv,
                          const uint8_t* message, size_t message_len, BN_CTX* ctx);

// Shifts and bits of the magnitude; the sign is kept. r may be a.
int BN_lshift(BIGNUM* r, const BIGNUM* a, int n);
int BN_rshift(BIGNUM* r, const BIGNUM* a, int n);
int BN_lshift1(BIGNUM* r, const BIGNUM* a);
int BN_rshift1(BIGNUM* r, const BIGNUM* a);
int BN_set_bit(BIGNUM* a, int n);
// 0 when bit n lies beyond the number.
int BN_clear_bit(BIGNUM* a, int n);
int BN_is_bit_set(const BIGNUM* a, int n);
// Keeps the low n bits; 0 (number unchanged) when it has no more words.
int BN_mask_bits(BIGNUM* a, int n);

// Conversion.
// A non-negative value from len big-endian bytes, into ret or a new number.
BIGNUM* BN_bin2bn(const uint8_t* in, size_t len, BIGNUM* ret);
// The magnitude in BN_num_bytes(bn) big-endian bytes; returns that count.
size_t BN_bn2bin(const BIGNUM* bn, uint8_t* out);
// Exactly len big-endian bytes, zero-padded; 0 when the magnitude needs
// more. The writing does not branch on the number's length.
int BN_bn2bin_padded(uint8_t* out, size_t len, const BIGNUM* bn);
// One DER INTEGER, which must be non-negative and minimal.
int BN_cbs2unsigned(CBS* cbs, BIGNUM* ret);
// One INTEGER whose contents are taken as an unsigned magnitude, whatever
// their sign or padding.
int BN_cbs2unsigned_buggy(CBS* cbs, BIGNUM* ret);
// The DER INTEGER of a non-negative value.
int BN_bn2cbb(CBB* cbb, const BIGNUM* bn);
// The magnitude as exactly len big-endian bytes appended to cbb; 0 when
// it needs more.
int BN_bn2cbb_padded(CBB* out, size_t len, const BIGNUM* in);

// Text. Returned strings come from malloc; the caller frees them.
// Lower-case hexadecimal with an even digit count ("0f", "-0100", "0").
char* BN_bn2hex(const BIGNUM* bn);
char* BN_bn2dec(const BIGNUM* a);
// Read a leading "-" and the digits after it into *outp (a new number when
// null); the characters read, 0 when none. A null outp only counts.
int BN_hex2bn(BIGNUM** outp, const char* in);
int BN_dec2bn(BIGNUM** outp, const char* in);
// Decimal, or hexadecimal after "0x"; 1 or 0.
int BN_asc2bn(BIGNUM** outp, const char* in);
// Hexadecimal without leading zeros ("f", "-100"); 1 or 0.
int BN_print(BIO* bio, const BIGNUM* a);
int BN_print_fp(FILE* fp, const BIGNUM* a);
// The magnitude, or all ones when it takes more than a word.
BN_ULONG BN_get_word(const BIGNUM* bn);
// The MPI form: a 4-byte big-endian length, then the magnitude with the
// sign in its top bit. Writes when out is not null; returns the length.
size_t BN_bn2mpi(const BIGNUM* in, uint8_t* out);
// Reads exactly len bytes of MPI into out (a new number when null).
BIGNUM* BN_mpi2bn(const uint8_t* in, size_t len, BIGNUM* out);

}  // extern "C"

#endif  // CRYPTO_BN_BN_H_
