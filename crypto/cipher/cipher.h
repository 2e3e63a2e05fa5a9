// The cipher layer: one constant method record per symmetric cipher, key
// size and mode (EVP_CIPHER) and a per-use context (EVP_CIPHER_CTX) that
// holds the key state, the IV, a partial block and the held-back last
// decrypted block, so that every cipher runs through the same chunked
// update/final calls with PKCS#7 padding.
//
//   EVP_CIPHER_CTX ctx;
//   EVP_CIPHER_CTX_init(&ctx);
//   if (!EVP_EncryptInit_ex(&ctx, EVP_aes_128_cbc(), nullptr, key, iv) ||
//       !EVP_EncryptUpdate(&ctx, out, &n, in, in_len) ||
//       !EVP_EncryptFinal_ex(&ctx, out + n, &m)) { ... error queued }
//   EVP_CIPHER_CTX_cleanup(&ctx);
//
// Method records are constants shared by all threads. A context belongs to
// one thread at a time; nothing here locks. Errors go to the calling
// thread's queue under ERR_LIB_CIPHER.
#ifndef CRYPTO_CIPHER_CIPHER_H_
#define CRYPTO_CIPHER_CIPHER_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/digest/digest.h"

extern "C" {

// Numeric identifiers of the ciphers (the object table's).
#define NID_aes_128_ecb 418
#define NID_aes_128_cbc 419
#define NID_aes_128_ofb128 420
#define NID_aes_128_ctr 904
#define NID_aes_128_gcm 895
#define NID_aes_192_ecb 422
#define NID_aes_192_cbc 423
#define NID_aes_192_ctr 905
#define NID_aes_192_gcm 898
#define NID_aes_256_ecb 426
#define NID_aes_256_cbc 427
#define NID_aes_256_ofb128 428
#define NID_aes_256_ctr 906
#define NID_aes_256_gcm 901
#define NID_des_ecb 29
#define NID_des_cbc 31
#define NID_des_ede_ecb 32
#define NID_des_ede_cbc 43
#define NID_des_ede3_cbc 44
#define NID_rc2_cbc 37
#define NID_rc2_40_cbc 98
#define NID_rc4 5

#define EVP_MAX_KEY_LENGTH 64
#define EVP_MAX_IV_LENGTH 16
#define EVP_MAX_BLOCK_LENGTH 32

// Modes, in the low six bits of the flags.
#define EVP_CIPH_STREAM_CIPHER 0x0
#define EVP_CIPH_ECB_MODE 0x1
#define EVP_CIPH_CBC_MODE 0x2
#define EVP_CIPH_CFB_MODE 0x3
#define EVP_CIPH_OFB_MODE 0x4
#define EVP_CIPH_CTR_MODE 0x5
#define EVP_CIPH_GCM_MODE 0x6
#define EVP_CIPH_XTS_MODE 0x7
#define EVP_CIPH_MODE_MASK 0x3f

// Behaviour flags.
#define EVP_CIPH_VARIABLE_LENGTH 0x40
#define EVP_CIPH_ALWAYS_CALL_INIT 0x80
#define EVP_CIPH_CUSTOM_IV 0x100
#define EVP_CIPH_CTRL_INIT 0x200
#define EVP_CIPH_FLAG_CUSTOM_CIPHER 0x400
#define EVP_CIPH_FLAG_AEAD_CIPHER 0x800
#define EVP_CIPH_CUSTOM_COPY 0x1000

// Context flag: block padding disabled.
#define EVP_CIPH_NO_PADDING 0x800

// Control commands.
#define EVP_CTRL_INIT 0x0
#define EVP_CTRL_SET_RC2_KEY_BITS 0x3
#define EVP_CTRL_COPY 0x8
#define EVP_CTRL_GCM_SET_IVLEN 0x9
#define EVP_CTRL_GCM_GET_TAG 0x10
#define EVP_CTRL_GCM_SET_TAG 0x11
#define EVP_CTRL_GCM_SET_IV_FIXED 0x12
#define EVP_CTRL_GCM_IV_GEN 0x13
#define EVP_CTRL_GCM_SET_IV_INV 0x18

// Reasons of ERR_LIB_CIPHER.
#define CIPHER_R_AES_KEY_SETUP_FAILED 100
#define CIPHER_R_BAD_DECRYPT 101
#define CIPHER_R_BAD_KEY_LENGTH 102
#define CIPHER_R_BUFFER_TOO_SMALL 103
#define CIPHER_R_CTRL_NOT_IMPLEMENTED 104
#define CIPHER_R_CTRL_OPERATION_NOT_IMPLEMENTED 105
#define CIPHER_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH 106
#define CIPHER_R_INITIALIZATION_ERROR 107
#define CIPHER_R_INPUT_NOT_INITIALIZED 108
#define CIPHER_R_INVALID_AD_SIZE 109
#define CIPHER_R_INVALID_KEY_LENGTH 110
#define CIPHER_R_INVALID_NONCE_SIZE 111
#define CIPHER_R_INVALID_OPERATION 112
#define CIPHER_R_IV_TOO_LARGE 113
#define CIPHER_R_NO_CIPHER_SET 114
#define CIPHER_R_OUTPUT_ALIASES_INPUT 115
#define CIPHER_R_TAG_TOO_LARGE 116
#define CIPHER_R_TOO_LARGE 117
#define CIPHER_R_UNSUPPORTED_AD_SIZE 118
#define CIPHER_R_UNSUPPORTED_INPUT_SIZE 119
#define CIPHER_R_UNSUPPORTED_KEY_SIZE 120
#define CIPHER_R_UNSUPPORTED_NONCE_SIZE 121
#define CIPHER_R_UNSUPPORTED_TAG_SIZE 122
#define CIPHER_R_WRONG_FINAL_BLOCK_LENGTH 123
#define CIPHER_R_NO_DIRECTION_SET 124

typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

struct evp_cipher_st {
  int nid;              // object-table identifier; 0 for the null cipher
  unsigned block_size;  // 1, 8 or 16
  unsigned key_length;  // default key bytes
  unsigned iv_length;
  unsigned state_size;  // bytes of cipher state per context (0: none)
  uint32_t flags;       // mode in the low six bits, behaviour flags above
  void* app_data;       // not read by the library
  // Builds the key state: 1, or 0 on failure.
  int (*init)(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int enc);
  // 1 or 0; a custom cipher returns the bytes written or -1.
  int (*cipher)(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len);
  // Releases what the state points to, before the state is wiped.
  void (*cleanup)(EVP_CIPHER_CTX* ctx);
  // Cipher-specific commands; -1 when the command is not handled.
  int (*ctrl)(EVP_CIPHER_CTX* ctx, int command, int arg, void* ptr);
};

struct evp_cipher_ctx_st {
  const EVP_CIPHER* cipher;
  void* app_data;
  void* cipher_state;  // state_size bytes, owned
  unsigned key_length;
  int encrypting;
  uint32_t ctx_flags;  // EVP_CIPH_NO_PADDING
  uint8_t saved_iv[EVP_MAX_IV_LENGTH];  // the IV given at init (CBC restarts here)
  uint8_t iv[EVP_MAX_IV_LENGTH];        // chaining value, counter or feedback block
  uint8_t buf[EVP_MAX_BLOCK_LENGTH];    // partial input, keystream block or GCM tag
  int buf_used;
  unsigned stream_pos;  // position in the keystream or feedback block
  int final_valid;      // final holds a decrypted block not yet returned
  int block_mask;
  uint8_t final[EVP_MAX_BLOCK_LENGTH];
};

void EVP_CIPHER_CTX_init(EVP_CIPHER_CTX* ctx);
// An initialised context, or null without memory.
EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void);
// Wipes the cipher state and returns the context to all zeros. Always 1.
int EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* ctx);
// Cleanup, then free; null is ignored.
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx);
// out becomes a copy of in with its own state block.
int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX* out, const EVP_CIPHER_CTX* in);

// Attaches cipher (when given) and sets key, IV and direction (when given).
// enc: 1 encrypt, 0 decrypt, -1 keep. engine is ignored.
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* engine,
                      const uint8_t* key, const uint8_t* iv, int enc);
int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* engine,
                       const uint8_t* key, const uint8_t* iv);
int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* engine,
                       const uint8_t* key, const uint8_t* iv);
// For fresh contexts: with a cipher the context is zeroed first (nothing it
// held is released).
int EVP_CipherInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                   const uint8_t* iv, int enc);
int EVP_EncryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                    const uint8_t* iv);
int EVP_DecryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                    const uint8_t* iv);

// Encryption needs room for in_len + block size - 1 output bytes,
// decryption for in_len + block size; *out_len receives the bytes written.
int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len);
int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len);
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     int in_len);
int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len);
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len);
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len);

// One call of the cipher's operation, its result unchanged: no buffering,
// no padding.
int EVP_Cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len);

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int command, int arg, void* ptr);

// Accessors of a context with a cipher attached.
const EVP_CIPHER* EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX* ctx);
int EVP_CIPHER_CTX_nid(const EVP_CIPHER_CTX* ctx);
unsigned EVP_CIPHER_CTX_block_size(const EVP_CIPHER_CTX* ctx);
unsigned EVP_CIPHER_CTX_key_length(const EVP_CIPHER_CTX* ctx);
unsigned EVP_CIPHER_CTX_iv_length(const EVP_CIPHER_CTX* ctx);
uint32_t EVP_CIPHER_CTX_flags(const EVP_CIPHER_CTX* ctx);
uint32_t EVP_CIPHER_CTX_mode(const EVP_CIPHER_CTX* ctx);
void* EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX* ctx);
void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX* ctx, void* data);
// pad non-zero turns PKCS#7 padding on (the default), zero off. Always 1.
int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad);
// Takes effect at the next key setup; only variable-length ciphers change.
int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, unsigned key_len);

int EVP_CIPHER_nid(const EVP_CIPHER* cipher);
unsigned EVP_CIPHER_block_size(const EVP_CIPHER* cipher);
unsigned EVP_CIPHER_key_length(const EVP_CIPHER* cipher);
unsigned EVP_CIPHER_iv_length(const EVP_CIPHER* cipher);
uint32_t EVP_CIPHER_flags(const EVP_CIPHER* cipher);
uint32_t EVP_CIPHER_mode(const EVP_CIPHER* cipher);

// The cipher of a password-based-encryption identifier, or null.
const EVP_CIPHER* EVP_get_cipherbynid(int nid);
// The cipher of a name (ASCII case ignored) among the few that protocols
// name, or null.
const EVP_CIPHER* EVP_get_cipherbyname(const char* name);
// Registers nothing: the tables are fixed. Always 1.
int EVP_add_cipher_alias(const char* a, const char* b);

// Derives type's key and IV from a password (data) and an optional 8-byte
// salt with count rounds of md. Returns the key length, 0 on failure; with
// no data it only returns the key length.
int EVP_BytesToKey(const EVP_CIPHER* type, const EVP_MD* md, const uint8_t* salt,
                   const uint8_t* data, size_t data_len, unsigned count, uint8_t* key,
                   uint8_t* iv);

// The AES ciphers: the AES-NI record when the processor has AES
// instructions, else the portable one (same sizes and flags).
const EVP_CIPHER* EVP_aes_128_ecb(void);
const EVP_CIPHER* EVP_aes_128_cbc(void);
const EVP_CIPHER* EVP_aes_128_ctr(void);
const EVP_CIPHER* EVP_aes_128_ofb(void);
const EVP_CIPHER* EVP_aes_128_gcm(void);
const EVP_CIPHER* EVP_aes_192_ecb(void);
const EVP_CIPHER* EVP_aes_192_cbc(void);
const EVP_CIPHER* EVP_aes_192_ctr(void);
const EVP_CIPHER* EVP_aes_192_gcm(void);
const EVP_CIPHER* EVP_aes_256_ecb(void);
const EVP_CIPHER* EVP_aes_256_cbc(void);
const EVP_CIPHER* EVP_aes_256_ctr(void);
const EVP_CIPHER* EVP_aes_256_ofb(void);
const EVP_CIPHER* EVP_aes_256_gcm(void);

// Single DES (ECB, CBC), two-key triple DES (ECB, CBC), three-key triple
// DES (CBC), RC2-CBC with 128 and 40 effective key bits (command
// EVP_CTRL_SET_RC2_KEY_BITS, sent between attaching and keying, sets
// others), RC4 and the null cipher, which copies.
const EVP_CIPHER* EVP_des_ecb(void);
const EVP_CIPHER* EVP_des_cbc(void);
const EVP_CIPHER* EVP_des_ede(void);
const EVP_CIPHER* EVP_des_ede_cbc(void);
const EVP_CIPHER* EVP_des_ede3_cbc(void);
const EVP_CIPHER* EVP_rc2_cbc(void);
const EVP_CIPHER* EVP_rc2_40_cbc(void);
const EVP_CIPHER* EVP_rc4(void);
const EVP_CIPHER* EVP_enc_null(void);

// 1 when AES-GCM runs on AES instructions and carry-less multiplication.
int EVP_has_aes_hardware(void);

// For older callers: calls callback(cipher, name, null, arg) for a fixed
// list of 16 ciphers under their upper-case names, then again under their
// lower-case names (32 calls).
void EVP_CIPHER_do_all_sorted(void (*callback)(const EVP_CIPHER* cipher, const char* name,
                                               const char* alias, void* arg),
                              void* arg);

}  // extern "C"

#endif  // CRYPTO_CIPHER_CIPHER_H_
