#include "crypto/asn1/bio_asn1.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/asn1_lib.h"

namespace {

enum State {
  kStart,
  kPrefixCopy,
  kHeader,
  kHeaderCopy,
  kDataCopy,
  kSuffixCopy,
  kDone,
};

// The longest primitive header the filter writes.
constexpr int kHeaderRoom = 20;

struct FilterCtx {
  State state;
  unsigned char* buf;  // the element header
  int bufsize;
  int bufpos;        // next header byte to write
  int buflen;        // header bytes still to write
  int content_left;  // content bytes of the current element still to pass
  int tag_class;
  int tag;
  asn1_ps_func* prefix;
  asn1_ps_func* prefix_free;
  asn1_ps_func* suffix;
  asn1_ps_func* suffix_free;
  unsigned char* extra_buf;  // prefix or suffix being written
  int extra_len;             // of which still to write
  int extra_pos;
  void* extra_arg;
};

// A pair of callbacks as the prefix and suffix controls pass them.
struct CallbackPair {
  asn1_ps_func* produce;
  asn1_ps_func* release;
};

int FilterNew(BIO* bio) {
  auto* ctx = static_cast<FilterCtx*>(calloc(1, sizeof(FilterCtx)));
  if (ctx == nullptr) return 0;
  ctx->buf = static_cast<unsigned char*>(malloc(kHeaderRoom));
  if (ctx->buf == nullptr) {
    free(ctx);
    return 0;
  }
  ctx->bufsize = kHeaderRoom;
  ctx->tag_class = V_ASN1_UNIVERSAL;
  ctx->tag = V_ASN1_OCTET_STRING;
  ctx->state = kStart;
  bio->init = 1;
  bio->ptr = ctx;
  bio->flags = 0;
  return 1;
}

int FilterFree(BIO* bio) {
  auto* ctx = static_cast<FilterCtx*>(bio->ptr);
  if (ctx == nullptr) return 0;
  free(ctx->buf);
  free(ctx);
  bio->init = 0;
  bio->ptr = nullptr;
  bio->flags = 0;
  return 1;
}

// Produces the prefix or suffix; the state then moves to next, or to
// empty when there are no bytes to write.
bool Setup(BIO* bio, FilterCtx* ctx, asn1_ps_func* produce, State next, State empty) {
  if (produce != nullptr && !produce(bio, &ctx->extra_buf, &ctx->extra_len, &ctx->extra_arg)) {
    BIO_clear_retry_flags(bio);
    return false;
  }
  ctx->state = ctx->extra_len > 0 ? next : empty;
  return true;
}

// Writes what is left of the prefix or suffix, then releases it.
int FlushExtra(BIO* bio, FilterCtx* ctx, asn1_ps_func* release, State next) {
  if (ctx->extra_len <= 0) return 1;
  int ret;
  for (;;) {
    ret = BIO_write(bio->next_bio, ctx->extra_buf + ctx->extra_pos, ctx->extra_len);
    if (ret <= 0) return ret;
    ctx->extra_len -= ret;
    if (ctx->extra_len <= 0) break;
    ctx->extra_pos += ret;
  }
  if (release != nullptr) release(bio, &ctx->extra_buf, &ctx->extra_len, &ctx->extra_arg);
  ctx->state = next;
  ctx->extra_pos = 0;
  return ret;
}

int FilterWrite(BIO* bio, const char* in, int n) {
  auto* ctx = static_cast<FilterCtx*>(bio->ptr);
  if (in == nullptr || n < 0 || ctx == nullptr || bio->next_bio == nullptr) return 0;
  int written = 0;
  int ret = -1;
  for (;;) {
    switch (ctx->state) {
      case kStart:
        if (!Setup(bio, ctx, ctx->prefix, kPrefixCopy, kHeader)) return 0;
        break;
      case kPrefixCopy:
        ret = FlushExtra(bio, ctx, ctx->prefix_free, kHeader);
        if (ret <= 0) goto done;
        break;
      case kHeader: {
        ctx->buflen = ASN1_object_size(0, n, ctx->tag) - n;
        unsigned char* p = ctx->buf;
        ASN1_put_object(&p, 0, n, ctx->tag, ctx->tag_class);
        ctx->content_left = n;
        ctx->state = kHeaderCopy;
        break;
      }
      case kHeaderCopy:
        ret = BIO_write(bio->next_bio, ctx->buf + ctx->bufpos, ctx->buflen);
        if (ret <= 0) goto done;
        ctx->buflen -= ret;
        if (ctx->buflen > 0) {
          ctx->bufpos += ret;
        } else {
          ctx->bufpos = 0;
          ctx->state = kDataCopy;
        }
        break;
      case kDataCopy: {
        const int wanted = n < ctx->content_left ? n : ctx->content_left;
        ret = BIO_write(bio->next_bio, in, wanted);
        if (ret <= 0) goto done;
        written += ret;
        in += ret;
        n -= ret;
        ctx->content_left -= ret;
        if (ctx->content_left == 0) ctx->state = kHeader;
        if (n == 0) goto done;
        break;
      }
      default:
        BIO_clear_retry_flags(bio);
        return 0;
    }
  }
done:
  BIO_clear_retry_flags(bio);
  BIO_copy_next_retry(bio);
  return written > 0 ? written : ret;
}

int FilterRead(BIO* bio, char* out, int len) {
  return bio->next_bio != nullptr ? BIO_read(bio->next_bio, out, len) : 0;
}

int FilterPuts(BIO* bio, const char* str) {
  return FilterWrite(bio, str, static_cast<int>(strlen(str)));
}

int FilterGets(BIO* bio, char* buf, int size) {
  return bio->next_bio != nullptr ? BIO_gets(bio->next_bio, buf, size) : 0;
}

long FilterCallbackCtrl(BIO* bio, int cmd, bio_info_cb fp) {
  return bio->next_bio != nullptr ? BIO_callback_ctrl(bio->next_bio, cmd, fp) : 0;
}

long FilterCtrl(BIO* bio, int cmd, long arg, void* parg) {
  auto* ctx = static_cast<FilterCtx*>(bio->ptr);
  if (ctx == nullptr) return 0;
  auto* pair = static_cast<CallbackPair*>(parg);
  switch (cmd) {
    case BIO_C_SET_PREFIX:
      ctx->prefix = pair->produce;
      ctx->prefix_free = pair->release;
      return 1;
    case BIO_C_GET_PREFIX:
      pair->produce = ctx->prefix;
      pair->release = ctx->prefix_free;
      return 1;
    case BIO_C_SET_SUFFIX:
      ctx->suffix = pair->produce;
      ctx->suffix_free = pair->release;
      return 1;
    case BIO_C_GET_SUFFIX:
      pair->produce = ctx->suffix;
      pair->release = ctx->suffix_free;
      return 1;
    case BIO_C_SET_EX_ARG:
      ctx->extra_arg = parg;
      return 1;
    case BIO_C_GET_EX_ARG:
      *static_cast<void**>(parg) = ctx->extra_arg;
      return 1;
    case BIO_CTRL_FLUSH: {
      if (bio->next_bio == nullptr) return 0;
      // The suffix follows the last whole element.
      if (ctx->state == kHeader &&
          !Setup(bio, ctx, ctx->suffix, kSuffixCopy, kDone)) {
        return 0;
      }
      if (ctx->state == kSuffixCopy) {
        const int ret = FlushExtra(bio, ctx, ctx->suffix_free, kDone);
        if (ret <= 0) return ret;
      }
      if (ctx->state == kDone) return BIO_ctrl(bio->next_bio, cmd, arg, parg);
      BIO_clear_retry_flags(bio);
      return 0;
    }
    default:
      return bio->next_bio != nullptr ? BIO_ctrl(bio->next_bio, cmd, arg, parg) : 0;
  }
}

const BIO_METHOD kAsn1Filter = {BIO_TYPE_ASN1, "asn1",    FilterWrite, FilterRead,
                                FilterPuts,    FilterGets, FilterCtrl, FilterNew,
                                FilterFree,    FilterCallbackCtrl};

int SetPair(BIO* filter, int cmd, asn1_ps_func* produce, asn1_ps_func* release) {
  CallbackPair pair = {produce, release};
  return static_cast<int>(BIO_ctrl(filter, cmd, 0, &pair));
}

int GetPair(BIO* filter, int cmd, asn1_ps_func** produce, asn1_ps_func** release) {
  CallbackPair pair;
  const int ret = static_cast<int>(BIO_ctrl(filter, cmd, 0, &pair));
  if (ret > 0) {
    *produce = pair.produce;
    *release = pair.release;
  }
  return ret;
}

}  // namespace

const BIO_METHOD* BIO_f_asn1(void) { return &kAsn1Filter; }

int BIO_asn1_set_prefix(BIO* filter, asn1_ps_func* prefix, asn1_ps_func* prefix_free) {
  return SetPair(filter, BIO_C_SET_PREFIX, prefix, prefix_free);
}

int BIO_asn1_get_prefix(BIO* filter, asn1_ps_func** prefix, asn1_ps_func** prefix_free) {
  return GetPair(filter, BIO_C_GET_PREFIX, prefix, prefix_free);
}

int BIO_asn1_set_suffix(BIO* filter, asn1_ps_func* suffix, asn1_ps_func* suffix_free) {
  return SetPair(filter, BIO_C_SET_SUFFIX, suffix, suffix_free);
}

int BIO_asn1_get_suffix(BIO* filter, asn1_ps_func** suffix, asn1_ps_func** suffix_free) {
  return GetPair(filter, BIO_C_GET_SUFFIX, suffix, suffix_free);
}
