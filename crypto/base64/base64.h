// Base64 (RFC 4648 alphabet, "=" padding): the block encoder and the
// streaming encoder writing lines of 64 characters; the strict one-shot
// decoder for text without white space, the block decoder, and the
// streaming, whitespace-tolerant decoder that reads the bodies of PEM files
// line by line (64-character lines; a "-" line ends the body).
//
//   EVP_ENCODE_CTX ctx;
//   EVP_EncodeInit(&ctx);
//   EVP_EncodeUpdate(&ctx, out, &n, data, len);  // 65 bytes per whole line
//   EVP_EncodeFinal(&ctx, out + n, &m);
//
//   EVP_ENCODE_CTX ctx;
//   EVP_DecodeInit(&ctx);
//   int n;
//   if (EVP_DecodeUpdate(&ctx, out, &n, text, len) < 0) { ... malformed }
//
// Errors are return values only; nothing is queued. A context belongs to
// one caller at a time.
#ifndef CRYPTO_BASE64_BASE64_H_
#define CRYPTO_BASE64_BASE64_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct evp_encode_ctx_st {
  // Decoding: characters collected in enc_data, not yet decoded.
  // Encoding: input bytes waiting in enc_data.
  unsigned num;
  // Decoding: the decoded length of the last full line (30 at first); a
  // shorter line with padding ends the data. Encoding: input bytes per
  // line (48, giving 64 characters), at most sizeof(enc_data).
  unsigned length;
  uint8_t enc_data[80];  // collected characters, or waiting input
  unsigned line_num;     // characters collected on the current line
  int expect_nl;         // a 64-character line was decoded: swallow its newline
} EVP_ENCODE_CTX;

// Writes the encoding of len bytes and a NUL: 4 * ceil(len / 3) characters
// (returned), no line breaks.
size_t EVP_EncodeBlock(uint8_t* dst, const uint8_t* src, size_t src_len);

void EVP_EncodeInit(EVP_ENCODE_CTX* ctx);
// Encodes the whole lines in is completes: 64 characters and "\n" each,
// NUL-terminated; *out_len gets the characters written (the NUL not
// counted). out needs 65 bytes per completed line plus one. Fewer than 48
// bytes in all wait for the next call.
void EVP_EncodeUpdate(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      size_t in_len);
// Encodes the waiting bytes as a last padded line with "\n" (and a NUL);
// writes nothing when none wait.
void EVP_EncodeFinal(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len);

// The encoder's buffer size for len bytes: 4 * ceil(len / 3) + 1 (the
// terminating zero); 0 when that overflows.
int EVP_EncodedLength(size_t* out_len, size_t len);
// len / 4 * 3; 0 when len is not a multiple of 4.
int EVP_DecodedLength(size_t* out_len, size_t len);
// Strict decoding: in_len a multiple of 4, max_out at least in_len / 4 * 3,
// padding only in the last quad, no other character outside the alphabet.
// Earlier quads may already be written when a later one fails.
int EVP_DecodeBase64(uint8_t* out, size_t* out_len, size_t max_out, const uint8_t* in,
                     size_t in_len);
// Decodes one block after dropping leading spaces and tabs and trailing
// line-end characters; returns the output length padded with zero bytes
// to a multiple of 3, or -1.
int EVP_DecodeBlock(uint8_t* dst, const uint8_t* src, size_t src_len);

void EVP_DecodeInit(EVP_ENCODE_CTX* ctx);
// Decodes what in completes; *out_len gets the bytes written. out needs 3
// bytes per 4 characters collected before or given now. Returns 1 when more
// input may follow, 0 at the end of the data (padding, a short last line,
// a "-" line, or a block that does not decode), -1 on an error (a line of
// 80 characters, a third "=", more "=" than decoded bytes).
int EVP_DecodeUpdate(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     size_t in_len);
// Decodes what is still collected: 1, or -1.
int EVP_DecodeFinal(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len);

}  // extern "C"

#endif  // CRYPTO_BASE64_BASE64_H_
