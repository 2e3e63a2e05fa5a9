// The Base64 filter: encodes writes into the next BIO and decodes reads
// from it, through the codec of crypto/base64.
#include <stdlib.h>
#include <string.h>

#include "crypto/base64/base64.h"
#include "crypto/bio/bio.h"

namespace {

constexpr int kBlockSize = 1024;
// The encoding of one block with line breaks, and slack.
constexpr int kBufSize = (kBlockSize + 2) / 3 * 4 + (kBlockSize / 48 + 1) * 2 + 80 + 10;

enum Direction { kNone = 0, kEncode = 1, kDecode = 2 };

struct BIO_B64_CTX {
  int buf_len;  // encoded or decoded bytes held in buf
  int buf_off;  // bytes of buf already passed on
  int tmp_len;  // bytes held in tmp
  int tmp_nl;   // skipping the rest of an over-long line
  int encode;   // Direction
  int start;    // decoding has not found its first Base64 line yet
  int cont;     // > 0 while the next BIO may deliver more
  EVP_ENCODE_CTX base64;
  uint8_t buf[kBufSize];
  uint8_t tmp[kBlockSize];
};

int b64_new(BIO* bio) {
  BIO_B64_CTX* ctx = static_cast<BIO_B64_CTX*>(calloc(1, sizeof(BIO_B64_CTX)));
  if (ctx == nullptr) return 0;
  ctx->cont = 1;
  ctx->start = 1;
  bio->init = 1;
  bio->ptr = ctx;
  return 1;
}

int b64_free(BIO* bio) {
  if (bio == nullptr) return 0;
  free(bio->ptr);
  bio->ptr = nullptr;
  bio->init = 0;
  bio->flags = 0;
  return 1;
}

bool NoNewlines(const BIO* bio) { return BIO_test_flags(bio, BIO_FLAGS_BASE64_NO_NL) != 0; }

// Passes buf[buf_off..buf_len) to the next BIO. Returns 1 when all went,
// else the next BIO's result (retry flags copied).
int PassOn(BIO* bio, BIO_B64_CTX* ctx) {
  while (ctx->buf_off < ctx->buf_len) {
    const int n = BIO_write(bio->next_bio, ctx->buf + ctx->buf_off, ctx->buf_len - ctx->buf_off);
    if (n <= 0) {
      BIO_copy_next_retry(bio);
      return n;
    }
    ctx->buf_off += n;
  }
  ctx->buf_off = ctx->buf_len = 0;
  return 1;
}

int b64_write(BIO* bio, const char* in, int inl) {
  BIO_B64_CTX* ctx = static_cast<BIO_B64_CTX*>(bio->ptr);
  if (ctx == nullptr || bio->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(bio);
  if (ctx->encode != kEncode) {
    ctx->encode = kEncode;
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_EncodeInit(&ctx->base64);
  }
  const int passed = PassOn(bio, ctx);
  if (passed <= 0) return passed;
  if (in == nullptr || inl <= 0) return 0;

  const uint8_t* p = reinterpret_cast<const uint8_t*>(in);
  int consumed = 0;
  while (inl > 0) {
    int n = inl > kBlockSize ? kBlockSize : inl;
    if (NoNewlines(bio)) {
      if (ctx->tmp_len > 0) {
        // Complete the partial group first.
        n = 3 - ctx->tmp_len < n ? 3 - ctx->tmp_len : n;
        memcpy(ctx->tmp + ctx->tmp_len, p, static_cast<size_t>(n));
        ctx->tmp_len += n;
        consumed += n;
        if (ctx->tmp_len < 3) break;
        ctx->buf_len = static_cast<int>(EVP_EncodeBlock(ctx->buf, ctx->tmp, 3));
        ctx->tmp_len = 0;
      } else if (n < 3) {
        memcpy(ctx->tmp, p, static_cast<size_t>(n));
        ctx->tmp_len = n;
        consumed += n;
        break;
      } else {
        n -= n % 3;
        ctx->buf_len = static_cast<int>(EVP_EncodeBlock(ctx->buf, p, static_cast<size_t>(n)));
        consumed += n;
      }
    } else {
      EVP_EncodeUpdate(&ctx->base64, ctx->buf, &ctx->buf_len, p, static_cast<size_t>(n));
      consumed += n;
    }
    inl -= n;
    p += n;
    ctx->buf_off = 0;
    const int sent = PassOn(bio, ctx);
    if (sent <= 0) return consumed == 0 ? sent : consumed;
  }
  return consumed;
}

// The final write of a flush: everything staged, then the partial group
// or the encoder's last line.
long b64_flush(BIO* bio, BIO_B64_CTX* ctx) {
  // A reading BIO has nothing to write: its held text is not data.
  while (ctx->encode == kEncode) {
    if (ctx->buf_off < ctx->buf_len) {
      const int r = b64_write(bio, nullptr, 0);
      if (r < 0) return r;
      if (ctx->buf_off < ctx->buf_len) return r;  // the next BIO took nothing
      continue;
    }
    if (NoNewlines(bio)) {
      if (ctx->tmp_len == 0) break;
      ctx->buf_len = static_cast<int>(
          EVP_EncodeBlock(ctx->buf, ctx->tmp, static_cast<size_t>(ctx->tmp_len)));
      ctx->buf_off = 0;
      ctx->tmp_len = 0;
    } else {
      if (ctx->base64.num == 0) break;
      ctx->buf_off = 0;
      EVP_EncodeFinal(&ctx->base64, ctx->buf, &ctx->buf_len);
    }
  }
  return BIO_ctrl(bio->next_bio, BIO_CTRL_FLUSH, 0, nullptr);
}

// Scans the held text for its first Base64 line. Returns true when one
// was found: the text from that line on is at the front of tmp and
// *held is its length. Otherwise keeps the partial last line (or drops an
// over-long one) and returns false.
bool FindStart(BIO_B64_CTX* ctx, int* held, bool at_end) {
  const int n = *held;
  int line = 0;  // start of the current line
  for (int j = 0; j < n; j++) {
    // At the end of the data the last line needs no line end.
    const bool line_end = ctx->tmp[j] == '\n' || (at_end && j == n - 1);
    if (!line_end) continue;
    const int next = j + 1;
    if (ctx->tmp_nl) {
      line = next;
      ctx->tmp_nl = 0;
      continue;
    }
    int num = 0;
    const int k = EVP_DecodeUpdate(&ctx->base64, ctx->buf, &num, ctx->tmp + line,
                                   static_cast<size_t>(next - line));
    // A line that ends the data or fails to decode without giving output is
    // junk; one that leaves the decoder expecting more is taken as the start.
    if (k <= 0 && num == 0) {
      EVP_DecodeInit(&ctx->base64);
      line = next;
      continue;
    }
    memmove(ctx->tmp, ctx->tmp + line, static_cast<size_t>(n - line));
    *held = n - line;
    EVP_DecodeInit(&ctx->base64);
    ctx->start = 0;
    return true;
  }
  EVP_DecodeInit(&ctx->base64);
  if (line == 0) {
    // No line end at all: an over-long line is dropped up to its end.
    ctx->tmp_len = n == kBlockSize ? 0 : n;
    if (n == kBlockSize) ctx->tmp_nl = 1;
  } else {
    memmove(ctx->tmp, ctx->tmp + line, static_cast<size_t>(n - line));
    ctx->tmp_len = n - line;
  }
  return false;
}

int b64_read(BIO* bio, char* out, int outl) {
  if (out == nullptr) return 0;
  BIO_B64_CTX* ctx = static_cast<BIO_B64_CTX*>(bio->ptr);
  if (ctx == nullptr || bio->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(bio);
  if (ctx->encode != kDecode) {
    ctx->encode = kDecode;
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_DecodeInit(&ctx->base64);
  }

  int delivered = 0;
  auto deliver = [&]() {
    int n = ctx->buf_len - ctx->buf_off;
    if (n > outl) n = outl;
    memcpy(out, ctx->buf + ctx->buf_off, static_cast<size_t>(n));
    out += n;
    outl -= n;
    delivered += n;
    ctx->buf_off += n;
    if (ctx->buf_off == ctx->buf_len) ctx->buf_len = ctx->buf_off = 0;
  };
  if (ctx->buf_len > 0) deliver();

  int ret_code = 0;
  while (outl > 0 && ctx->cont > 0) {
    int held = ctx->tmp_len;
    const int got = BIO_read(bio->next_bio, ctx->tmp + held, kBlockSize - held);
    bool at_end = false;
    if (got <= 0) {
      ret_code = got;
      if (BIO_should_retry(bio->next_bio)) break;
      ctx->cont = got;
      at_end = true;
      if (held == 0) break;
    } else {
      held += got;
    }
    ctx->tmp_len = held;

    if (ctx->start && NoNewlines(bio)) {
      ctx->tmp_len = 0;
    } else if (ctx->start) {
      if (!FindStart(ctx, &held, at_end)) continue;
      ctx->tmp_len = 0;
    } else if (held < kBlockSize && ctx->cont > 0) {
      continue;  // decode full batches until the end of the data
    }

    int decoded;
    if (NoNewlines(bio)) {
      const int whole = held & ~3;
      decoded = EVP_DecodeBlock(ctx->buf, ctx->tmp, static_cast<size_t>(whole));
      if (decoded >= 0 && whole > 2 && ctx->tmp[whole - 1] == '=') {
        decoded--;
        if (ctx->tmp[whole - 2] == '=') decoded--;
      }
      memmove(ctx->tmp, ctx->tmp + whole, static_cast<size_t>(held - whole));
      ctx->tmp_len = held - whole;
      ctx->buf_len = decoded > 0 ? decoded : 0;
    } else {
      decoded = EVP_DecodeUpdate(&ctx->base64, ctx->buf, &ctx->buf_len, ctx->tmp,
                                 static_cast<size_t>(held));
      ctx->tmp_len = 0;
      // At the end of the data, what the decoder still collects (a last
      // line without a line end) is decoded too.
      if (decoded >= 0 && ctx->cont <= 0) {
        int last = 0;
        if (EVP_DecodeFinal(&ctx->base64, ctx->buf + ctx->buf_len, &last) < 0) {
          decoded = -1;
        } else {
          ctx->buf_len += last;
        }
      }
    }
    ctx->buf_off = 0;
    if (decoded < 0) {
      ret_code = 0;
      ctx->buf_len = 0;
      break;
    }
    deliver();
  }
  BIO_copy_next_retry(bio);
  return delivered == 0 ? ret_code : delivered;
}

int b64_puts(BIO* bio, const char* str) { return b64_write(bio, str, static_cast<int>(strlen(str))); }

long b64_ctrl(BIO* bio, int cmd, long larg, void* parg) {
  BIO_B64_CTX* ctx = static_cast<BIO_B64_CTX*>(bio->ptr);
  if (ctx == nullptr || bio->next_bio == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->cont = 1;
      ctx->start = 1;
      ctx->encode = kNone;
      return BIO_ctrl(bio->next_bio, cmd, larg, parg);
    case BIO_CTRL_EOF:
      if (ctx->cont <= 0) return 1;
      return BIO_ctrl(bio->next_bio, cmd, larg, parg);
    case BIO_CTRL_WPENDING:
      if (ctx->buf_len - ctx->buf_off <= 0 && ctx->encode == kEncode &&
          ctx->base64.num != 0) {
        return 1;
      }
      [[fallthrough]];
    case BIO_CTRL_PENDING:
      if (ctx->buf_len - ctx->buf_off > 0) return ctx->buf_len - ctx->buf_off;
      return BIO_ctrl(bio->next_bio, cmd, larg, parg);
    case BIO_CTRL_FLUSH:
      return b64_flush(bio, ctx);
    case BIO_C_DO_STATE_MACHINE: {
      BIO_clear_retry_flags(bio);
      const long r = BIO_ctrl(bio->next_bio, cmd, larg, parg);
      BIO_copy_next_retry(bio);
      return r;
    }
    default:
      return BIO_ctrl(bio->next_bio, cmd, larg, parg);
  }
}

long b64_callback_ctrl(BIO* bio, int cmd, bio_info_cb fp) {
  if (bio->next_bio == nullptr) return 0;
  return BIO_callback_ctrl(bio->next_bio, cmd, fp);
}

const BIO_METHOD kBase64Method = {
    BIO_TYPE_BASE64, "base64 encoding", b64_write, b64_read,          b64_puts,
    nullptr,         b64_ctrl,          b64_new,   b64_free, b64_callback_ctrl,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_f_base64(void) { return &kBase64Method; }

}  // extern "C"
