// The buffering filter: batches the reads and writes of the next BIO
// through an input and an output buffer, 4096 bytes each unless set.
#include "crypto/bio/bio.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"

namespace {

constexpr int kDefaultBufferSize = 4096;

struct BIO_F_BUFFER_CTX {
  int ibuf_size;  // capacity of ibuf
  int obuf_size;  // capacity of obuf
  char* ibuf;
  int ibuf_len;  // unread bytes in ibuf
  int ibuf_off;  // first unread byte
  char* obuf;
  int obuf_len;  // bytes waiting for the next BIO
  int obuf_off;  // first waiting byte
};

int buffer_new(BIO* bio) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(calloc(1, sizeof(BIO_F_BUFFER_CTX)));
  if (ctx == nullptr) return 0;
  ctx->ibuf = static_cast<char*>(malloc(kDefaultBufferSize));
  ctx->obuf = static_cast<char*>(malloc(kDefaultBufferSize));
  if (ctx->ibuf == nullptr || ctx->obuf == nullptr) {
    free(ctx->ibuf);
    free(ctx->obuf);
    free(ctx);
    return 0;
  }
  ctx->ibuf_size = kDefaultBufferSize;
  ctx->obuf_size = kDefaultBufferSize;
  bio->init = 1;
  bio->ptr = ctx;
  return 1;
}

int buffer_free(BIO* bio) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(bio->ptr);
  if (ctx == nullptr) return 0;
  free(ctx->ibuf);
  free(ctx->obuf);
  free(ctx);
  bio->ptr = nullptr;
  bio->init = 0;
  bio->flags = 0;
  return 1;
}

// What a failed call on the next BIO gives: its error when nothing was
// moved yet, else the count moved.
int buffer_failure(BIO* bio, int result, int moved) {
  BIO_copy_next_retry(bio);
  if (result < 0 && moved <= 0) return result;
  return moved;
}

int buffer_read(BIO* bio, char* out, int outl) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(bio->ptr);
  if (ctx == nullptr || bio->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(bio);
  int num = 0;
  for (;;) {
    int i = ctx->ibuf_len;
    if (i != 0) {
      if (i > outl) i = outl;
      memcpy(out, &ctx->ibuf[ctx->ibuf_off], static_cast<size_t>(i));
      ctx->ibuf_off += i;
      ctx->ibuf_len -= i;
      num += i;
      if (outl == i) return num;
      outl -= i;
      out += i;
    }
    // A request larger than the buffer goes straight to the caller.
    if (outl > ctx->ibuf_size) {
      for (;;) {
        i = BIO_read(bio->next_bio, out, outl);
        if (i <= 0) return buffer_failure(bio, i, num);
        num += i;
        if (outl == i) return num;
        out += i;
        outl -= i;
      }
    }
    i = BIO_read(bio->next_bio, ctx->ibuf, ctx->ibuf_size);
    if (i <= 0) return buffer_failure(bio, i, num);
    ctx->ibuf_off = 0;
    ctx->ibuf_len = i;
  }
}

int buffer_write(BIO* bio, const char* in, int inl) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(bio->ptr);
  if (ctx == nullptr || bio->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(bio);
  int written = 0;
  for (;;) {
    int i = ctx->obuf_size - (ctx->obuf_off + ctx->obuf_len);
    if (i >= inl) {
      memcpy(&ctx->obuf[ctx->obuf_off + ctx->obuf_len], in, static_cast<size_t>(inl));
      ctx->obuf_len += inl;
      return written + inl;
    }
    if (ctx->obuf_len != 0) {
      // Top the buffer up, then pass it all on.
      if (i > 0) {
        memcpy(&ctx->obuf[ctx->obuf_off + ctx->obuf_len], in, static_cast<size_t>(i));
        in += i;
        inl -= i;
        written += i;
        ctx->obuf_len += i;
      }
      while (ctx->obuf_len > 0) {
        i = BIO_write(bio->next_bio, &ctx->obuf[ctx->obuf_off], ctx->obuf_len);
        if (i <= 0) return buffer_failure(bio, i, written);
        ctx->obuf_off += i;
        ctx->obuf_len -= i;
      }
    }
    // The buffer is empty: whole buffers' worth goes straight on.
    ctx->obuf_off = 0;
    while (inl >= ctx->obuf_size) {
      i = BIO_write(bio->next_bio, in, inl);
      if (i <= 0) return buffer_failure(bio, i, written);
      written += i;
      inl -= i;
      in += i;
      if (inl == 0) return written;
    }
  }
}

int buffer_gets(BIO* bio, char* buf, int size) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(bio->ptr);
  if (ctx == nullptr || buf == nullptr || size <= 0 || bio->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(bio);
  size--;  // the terminator
  int num = 0;
  char* p = buf;
  for (;;) {
    if (ctx->ibuf_len > 0) {
      const char* q = &ctx->ibuf[ctx->ibuf_off];
      bool newline = false;
      int i = 0;
      while (i < ctx->ibuf_len && size > 0) {
        *p++ = q[i];
        size--;
        if (q[i++] == '\n') {
          newline = true;
          break;
        }
      }
      num += i;
      ctx->ibuf_len -= i;
      ctx->ibuf_off += i;
      if (newline || size == 0) {
        *p = 0;
        return num;
      }
    } else {
      const int i = BIO_read(bio->next_bio, ctx->ibuf, ctx->ibuf_size);
      if (i <= 0) {
        *p = 0;
        return buffer_failure(bio, i, num);
      }
      ctx->ibuf_len = i;
      ctx->ibuf_off = 0;
    }
  }
}

int buffer_puts(BIO* bio, const char* str) {
  return buffer_write(bio, str, static_cast<int>(strlen(str)));
}

long buffer_flush(BIO* bio, BIO_F_BUFFER_CTX* ctx) {
  if (bio->next_bio == nullptr) return 0;
  while (ctx->obuf_len > 0) {
    BIO_clear_retry_flags(bio);
    const int i = BIO_write(bio->next_bio, &ctx->obuf[ctx->obuf_off], ctx->obuf_len);
    BIO_copy_next_retry(bio);
    if (i <= 0) return i;
    ctx->obuf_off += i;
    ctx->obuf_len -= i;
  }
  ctx->obuf_len = 0;
  ctx->obuf_off = 0;
  return BIO_ctrl(bio->next_bio, BIO_CTRL_FLUSH, 0, nullptr);
}

// Sizes of 4096 or less keep the current buffer; both buffers are emptied.
long buffer_set_size(BIO_F_BUFFER_CTX* ctx, long size, const int* which) {
  int ibs = ctx->ibuf_size;
  int obs = ctx->obuf_size;
  if (which == nullptr || *which == 0) {
    ibs = static_cast<int>(size);
  } else {
    obs = static_cast<int>(size);
  }
  char* p1 = ctx->ibuf;
  char* p2 = ctx->obuf;
  if (ibs > kDefaultBufferSize && ibs != ctx->ibuf_size) {
    p1 = static_cast<char*>(malloc(static_cast<size_t>(ibs)));
    if (p1 == nullptr) {
      TESSEL_PUT_ERROR(BIO, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  if (obs > kDefaultBufferSize && obs != ctx->obuf_size) {
    p2 = static_cast<char*>(malloc(static_cast<size_t>(obs)));
    if (p2 == nullptr) {
      if (p1 != ctx->ibuf) free(p1);
      TESSEL_PUT_ERROR(BIO, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  if (ctx->ibuf != p1) {
    free(ctx->ibuf);
    ctx->ibuf = p1;
    ctx->ibuf_size = ibs;
  }
  ctx->ibuf_off = 0;
  ctx->ibuf_len = 0;
  if (ctx->obuf != p2) {
    free(ctx->obuf);
    ctx->obuf = p2;
    ctx->obuf_size = obs;
  }
  ctx->obuf_off = 0;
  ctx->obuf_len = 0;
  return 1;
}

long buffer_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  BIO_F_BUFFER_CTX* ctx = static_cast<BIO_F_BUFFER_CTX*>(bio->ptr);
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->ibuf_off = 0;
      ctx->ibuf_len = 0;
      ctx->obuf_off = 0;
      ctx->obuf_len = 0;
      if (bio->next_bio == nullptr) return 0;
      return BIO_ctrl(bio->next_bio, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->obuf_len;
    case BIO_CTRL_PENDING:
      if (ctx->ibuf_len != 0) return ctx->ibuf_len;
      if (bio->next_bio == nullptr) return 0;
      return BIO_ctrl(bio->next_bio, cmd, num, ptr);
    case BIO_CTRL_WPENDING:
      if (ctx->obuf_len != 0) return ctx->obuf_len;
      if (bio->next_bio == nullptr) return 0;
      return BIO_ctrl(bio->next_bio, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      return buffer_flush(bio, ctx);
    case BIO_C_SET_BUFF_SIZE:
      return buffer_set_size(ctx, num, static_cast<const int*>(ptr));
    default: {
      if (bio->next_bio == nullptr) return 0;
      BIO_clear_retry_flags(bio);
      const long ret = BIO_ctrl(bio->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(bio);
      return ret;
    }
  }
}

long buffer_callback_ctrl(BIO* bio, int cmd, bio_info_cb fp) {
  if (bio->next_bio == nullptr) return 0;
  return BIO_callback_ctrl(bio->next_bio, cmd, fp);
}

const BIO_METHOD kBufferMethod = {
    BIO_TYPE_BUFFER, "buffer",    buffer_write, buffer_read, buffer_puts,
    buffer_gets,     buffer_ctrl, buffer_new,   buffer_free, buffer_callback_ctrl,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_f_buffer(void) { return &kBufferMethod; }

int BIO_set_read_buffer_size(BIO* bio, int size) {
  return static_cast<int>(BIO_int_ctrl(bio, BIO_C_SET_BUFF_SIZE, size, 0));
}

int BIO_set_write_buffer_size(BIO* bio, int size) {
  return static_cast<int>(BIO_int_ctrl(bio, BIO_C_SET_BUFF_SIZE, size, 1));
}

}  // extern "C"
