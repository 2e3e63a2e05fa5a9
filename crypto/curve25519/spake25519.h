// SPAKE2 password-authenticated key exchange on edwards25519. Two parties
// sharing a password, each knowing both names, create contexts in
// opposite roles, exchange one 32-byte message each and derive the same
// key of up to 64 bytes; a wrong password gives a different key (there is
// no key confirmation: callers confirm the key themselves). A context
// serves one exchange and one thread at a time. Failures return 0 or null
// without an error-queue record.
//
//   SPAKE2_CTX* ctx = SPAKE2_CTX_new(spake2_role_first, me, me_len, peer, peer_len);
//   SPAKE2_generate_msg(ctx, msg, &msg_len, sizeof(msg), password, password_len);
//   ... send msg, receive theirs ...
//   SPAKE2_process_msg(ctx, key, &key_len, sizeof(key), theirs, theirs_len);
//   SPAKE2_CTX_free(ctx);
#ifndef CRYPTO_CURVE25519_SPAKE25519_H_
#define CRYPTO_CURVE25519_SPAKE25519_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The first role masks its message with the point M, the second with N;
// any nonzero role acts as the second.
enum spake2_role_t {
  spake2_role_first = 0,
  spake2_role_second = 1,
};

struct spake2_ctx_st;
typedef struct spake2_ctx_st SPAKE2_CTX;

// The largest message and key.
#define SPAKE2_MAX_MSG_SIZE 32
#define SPAKE2_MAX_KEY_SIZE 64

// A context for this party's role and the two names (copied; empty names
// allowed), or null when memory runs out.
SPAKE2_CTX* SPAKE2_CTX_new(enum spake2_role_t my_role, const uint8_t* my_name,
                           size_t my_name_len, const uint8_t* their_name,
                           size_t their_name_len);
void SPAKE2_CTX_free(SPAKE2_CTX* ctx);

// Writes this party's 32-byte message. Returns 0 when called twice or when
// max_out_len is below 32.
int SPAKE2_generate_msg(SPAKE2_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                        const uint8_t* password, size_t password_len);

// Derives the key from the peer's message: min(max_out_key_len, 64) bytes.
// Returns 0 before SPAKE2_generate_msg, after a derived key, or for a
// message that is not a 32-byte point encoding; the context then stays as
// it was.
int SPAKE2_process_msg(SPAKE2_CTX* ctx, uint8_t* out_key, size_t* out_key_len,
                       size_t max_out_key_len, const uint8_t* their_msg, size_t their_msg_len);

}  // extern "C"

#endif  // CRYPTO_CURVE25519_SPAKE25519_H_
