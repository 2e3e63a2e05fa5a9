#include "crypto/base64/base64.h"

#include <assert.h>
#include <limits.h>
#include <string.h>

#include <array>

namespace {

// The classes of the 128 ASCII bytes: alphabet values 0-63, then codes that
// all have bit 0x80 set. Bytes from 0x80 are invalid.
constexpr uint8_t kWhitespace = 0xe0;  // space, tab
constexpr uint8_t kEndOfLine = 0xf0;   // line feed
constexpr uint8_t kCarriageReturn = 0xf1;
constexpr uint8_t kEndOfData = 0xf2;  // "-"
constexpr uint8_t kInvalid = 0xff;    // "=" among them

constexpr std::array<uint8_t, 128> MakeClasses() {
  std::array<uint8_t, 128> t{};
  for (uint8_t& v : t) v = kInvalid;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; i++) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  t[' '] = kWhitespace;
  t['\t'] = kWhitespace;
  t['\n'] = kEndOfLine;
  t['\r'] = kCarriageReturn;
  t['-'] = kEndOfData;
  return t;
}

constexpr std::array<uint8_t, 128> kClasses = MakeClasses();

inline uint8_t conv_ascii2bin(uint8_t c) { return c < 128 ? kClasses[c] : kInvalid; }

// White space, line ends and "-": the characters the decoder skips.
inline bool is_skippable(uint8_t v) { return (v | 0x13) == 0xf3; }

}  // namespace

extern "C" {

size_t EVP_EncodeBlock(uint8_t* dst, const uint8_t* src, size_t src_len) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t out = 0;
  for (size_t i = 0; i < src_len; i += 3) {
    const size_t left = src_len - i;
    const uint32_t v = static_cast<uint32_t>(src[i]) << 16 |
                       (left > 1 ? static_cast<uint32_t>(src[i + 1]) << 8 : 0) |
                       (left > 2 ? src[i + 2] : 0);
    dst[out++] = static_cast<uint8_t>(kAlphabet[v >> 18]);
    dst[out++] = static_cast<uint8_t>(kAlphabet[(v >> 12) & 0x3f]);
    dst[out++] = static_cast<uint8_t>(left > 1 ? kAlphabet[(v >> 6) & 0x3f] : '=');
    dst[out++] = static_cast<uint8_t>(left > 2 ? kAlphabet[v & 0x3f] : '=');
  }
  dst[out] = 0;
  return out;
}

void EVP_EncodeInit(EVP_ENCODE_CTX* ctx) {
  ctx->length = 48;
  ctx->num = 0;
  ctx->line_num = 0;
}

void EVP_EncodeUpdate(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      size_t in_len) {
  *out_len = 0;
  if (in_len == 0) return;
  assert(ctx->length <= sizeof(ctx->enc_data));
  if (ctx->length - ctx->num > in_len) {
    memcpy(ctx->enc_data + ctx->num, in, in_len);
    ctx->num += static_cast<unsigned>(in_len);
    return;
  }
  size_t total = 0;
  if (ctx->num != 0) {
    const size_t todo = ctx->length - ctx->num;
    memcpy(ctx->enc_data + ctx->num, in, todo);
    in += todo;
    in_len -= todo;
    const size_t n = EVP_EncodeBlock(out, ctx->enc_data, ctx->length);
    ctx->num = 0;
    out += n;
    *out++ = '\n';
    *out = 0;
    total = n + 1;
  }
  while (in_len >= ctx->length) {
    const size_t n = EVP_EncodeBlock(out, in, ctx->length);
    in += ctx->length;
    in_len -= ctx->length;
    out += n;
    *out++ = '\n';
    *out = 0;
    total += n + 1;
  }
  if (in_len != 0) memcpy(ctx->enc_data, in, in_len);
  ctx->num = static_cast<unsigned>(in_len);
  // The count is an int: one call may not produce 2 GiB of text.
  assert(total <= INT_MAX);
  *out_len = static_cast<int>(total);
}

void EVP_EncodeFinal(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len) {
  if (ctx->num == 0) {
    *out_len = 0;
    return;
  }
  const size_t n = EVP_EncodeBlock(out, ctx->enc_data, ctx->num);
  out[n] = '\n';
  out[n + 1] = 0;
  ctx->num = 0;
  *out_len = static_cast<int>(n + 1);
}

int EVP_EncodedLength(size_t* out_len, size_t len) {
  if (len + 2 < len) return 0;
  len = (len + 2) / 3;
  if (((len << 2) >> 2) != len) return 0;
  len <<= 2;
  if (len + 1 < len) return 0;
  *out_len = len + 1;
  return 1;
}

int EVP_DecodedLength(size_t* out_len, size_t len) {
  if (len % 4 != 0) return 0;
  *out_len = len / 4 * 3;
  return 1;
}

int EVP_DecodeBase64(uint8_t* out, size_t* out_len, size_t max_out, const uint8_t* in,
                     size_t in_len) {
  size_t max_len;
  if (!EVP_DecodedLength(&max_len, in_len) || max_out < max_len) return 0;
  size_t bytes_out = 0;
  for (size_t i = 0; i < in_len; i += 4) {
    const uint8_t a = conv_ascii2bin(in[i]);
    const uint8_t b = conv_ascii2bin(in[i + 1]);
    uint8_t c = conv_ascii2bin(in[i + 2]);
    uint8_t d = conv_ascii2bin(in[i + 3]);
    // Padding, only in the last quad, is not decoded.
    int padding = 0;
    if (i + 4 == in_len && in[i + 3] == '=') {
      padding = in[i + 2] == '=' ? 2 : 1;
      d = 0;
      if (padding == 2) c = 0;
    }
    if (((a | b | c | d) & 0x80) != 0) return 0;
    const uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                       static_cast<uint32_t>(c) << 6 | d;
    out[bytes_out++] = static_cast<uint8_t>(v >> 16);
    if (padding < 2) out[bytes_out++] = static_cast<uint8_t>(v >> 8);
    if (padding < 1) out[bytes_out++] = static_cast<uint8_t>(v);
  }
  *out_len = bytes_out;
  return 1;
}

int EVP_DecodeBlock(uint8_t* dst, const uint8_t* src, size_t src_len) {
  while (src_len > 0 && conv_ascii2bin(src[0]) == kWhitespace) {
    src++;
    src_len--;
  }
  while (src_len > 3 && is_skippable(conv_ascii2bin(src[src_len - 1]))) src_len--;

  size_t dst_len;
  if (!EVP_DecodedLength(&dst_len, src_len) || dst_len > INT_MAX ||
      !EVP_DecodeBase64(dst, &dst_len, dst_len, src, src_len)) {
    return -1;
  }
  // The padding comes back as zero bytes; the caller subtracts it.
  while (dst_len % 3 != 0) dst[dst_len++] = 0;
  return static_cast<int>(dst_len);
}

void EVP_DecodeInit(EVP_ENCODE_CTX* ctx) {
  ctx->length = 30;
  ctx->num = 0;
  ctx->line_num = 0;
  ctx->expect_nl = 0;
}

int EVP_DecodeUpdate(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     size_t in_len) {
  int seof = -1;  // where the first "=" was collected
  int eof = 0;    // how many "=" to drop from the decoded bytes
  int rv = -1;
  int ret = 0;
  unsigned n = ctx->num;
  uint8_t* d = ctx->enc_data;
  unsigned ln = ctx->line_num;
  int exp_nl = ctx->expect_nl;

  if (in_len == 0 || (n == 0 && conv_ascii2bin(in[0]) == kEndOfData)) {
    rv = 0;
    goto end;
  }

  for (size_t i = 0; i < in_len; i++) {
    if (ln >= 80) {
      rv = -1;  // the line is too long
      goto end;
    }
    const uint8_t c = *(in++);
    uint8_t v = conv_ascii2bin(c);
    if (!is_skippable(v)) {
      d[n++] = c;
      ln++;
    }
    if (c == '=') {
      if (seof == -1) seof = static_cast<int>(n);
      if (++eof > 2) {
        rv = -1;
        goto end;
      }
    }
    if (v == kCarriageReturn) {
      ln = 0;
      if (exp_nl) continue;
    }
    if (v == kEndOfLine) {
      ln = 0;
      if (exp_nl) {
        exp_nl = 0;
        continue;
      }
    }
    exp_nl = 0;

    // The last character of the input ends a line that looks whole. The
    // "=" may have come in earlier updates: count them again.
    if (i + 1 == in_len && (n % 4 == 0 || eof != 0)) {
      v = kEndOfData;
      eof = 0;
      if (n >= 1 && d[n - 1] == '=') eof++;
      if (n >= 2 && d[n - 2] == '=') eof++;
    }

    if ((v == kEndOfData && n % 4 == 0) || n >= 64) {
      // After a full line, its newline is swallowed.
      if (v != kEndOfData && n >= 64) exp_nl = 1;
      int decoded;
      if (n > 0) {
        decoded = EVP_DecodeBlock(out, d, n);
        n = 0;
        if (decoded < 0) {
          rv = 0;
          goto end;
        }
        if (eof > decoded) {
          rv = -1;
          goto end;
        }
        ret += decoded - eof;
      } else {
        eof = 1;
        decoded = 0;
      }
      // A short line with padding is the last.
      if (static_cast<unsigned>(decoded) < ctx->length && eof != 0) {
        rv = 0;
        goto end;
      }
      ctx->length = static_cast<unsigned>(decoded);
      if (seof >= 0) {
        rv = 0;
        goto end;
      }
      out += decoded;
    }
  }
  rv = 1;

end:
  *out_len = ret;
  ctx->num = n;
  ctx->line_num = ln;
  ctx->expect_nl = exp_nl;
  return rv;
}

int EVP_DecodeFinal(EVP_ENCODE_CTX* ctx, uint8_t* out, int* out_len) {
  *out_len = 0;
  if (ctx->num > 0) {
    const int i = EVP_DecodeBlock(out, ctx->enc_data, ctx->num);
    if (i < 0) return -1;
    ctx->num = 0;
    *out_len = i;
  }
  return 1;
}

}  // extern "C"
