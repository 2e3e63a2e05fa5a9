// The BIO pair: two halves, each writing into its own ring buffer that the
// other reads, and the zero-copy calls that lend a contiguous region of a
// ring. The zero-copy "locks" are in-progress markers, not mutexes: both
// halves belong to one thread at a time.
#include "crypto/bio/bio.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "crypto/err/err.h"

namespace {

constexpr size_t kDefaultSize = 17 * 1024;

struct bio_bio_st {
  BIO* peer;      // the other half, null when unpaired
  int closed;     // this half has shut down writing
  size_t len;     // bytes written by this half, not yet read by the peer
  size_t offset;  // ring position of the first unread byte
  size_t size;    // capacity of buf
  uint8_t* buf;   // written by this half, read by the peer
  char buf_externally_allocated;
  char zero_copy_read_lock;   // the peer holds a read region of buf
  char zero_copy_write_lock;  // this half holds a write region of buf
  // What the peer last asked for while buf was empty (at most size).
  size_t request;
};

bio_bio_st* State(BIO* bio) { return static_cast<bio_bio_st*>(bio->ptr); }

int bio_new(BIO* bio) {
  bio_bio_st* b = static_cast<bio_bio_st*>(calloc(1, sizeof(bio_bio_st)));
  if (b == nullptr) return 0;
  b->size = kDefaultSize;
  bio->ptr = b;
  return 1;
}

// Unpairs one half; its pending data is dropped, its buffer kept.
void unpair(BIO* bio) {
  bio_bio_st* b = State(bio);
  b->peer = nullptr;
  bio->init = 0;
  b->len = 0;
  b->offset = 0;
}

void bio_destroy_pair(BIO* bio) {
  bio_bio_st* b = State(bio);
  if (b == nullptr || b->peer == nullptr) return;
  unpair(b->peer);
  unpair(bio);
}

int bio_free(BIO* bio) {
  bio_bio_st* b = State(bio);
  if (b == nullptr) return 0;
  if (b->peer != nullptr) bio_destroy_pair(bio);
  if (!b->buf_externally_allocated) free(b->buf);
  free(b);
  return 1;
}

// Readable bytes of b's ring that lie in one piece from its offset.
size_t contiguous_readable(const bio_bio_st* b) {
  const size_t to_end = b->size - b->offset;
  return b->len < to_end ? b->len : to_end;
}

int bio_read(BIO* bio, char* buf, int size_) {
  BIO_clear_retry_flags(bio);
  if (!bio->init) return 0;
  bio_bio_st* b = State(bio);
  assert(b != nullptr && b->peer != nullptr);
  bio_bio_st* peer_b = State(b->peer);
  assert(peer_b != nullptr && peer_b->buf != nullptr);

  peer_b->request = 0;
  if (buf == nullptr || size_ == 0 || peer_b->zero_copy_read_lock) return 0;

  size_t size = static_cast<size_t>(size_);
  if (peer_b->len == 0) {
    if (peer_b->closed) return 0;  // the writer is done
    BIO_set_retry_read(bio);
    peer_b->request = size <= peer_b->size ? size : peer_b->size;
    return -1;
  }
  if (peer_b->len < size) size = peer_b->len;
  const size_t ret = size;
  size_t rest = size;
  while (rest > 0) {
    size_t chunk = rest;
    if (peer_b->offset + rest > peer_b->size) chunk = peer_b->size - peer_b->offset;
    memcpy(buf, peer_b->buf + peer_b->offset, chunk);
    peer_b->len -= chunk;
    // A lent write region keeps the write position where it is.
    if (peer_b->len != 0 || peer_b->zero_copy_write_lock) {
      peer_b->offset += chunk;
      if (peer_b->offset == peer_b->size) peer_b->offset = 0;
    } else {
      peer_b->offset = 0;
    }
    buf += chunk;
    rest -= chunk;
  }
  return static_cast<int>(ret);
}

int bio_write(BIO* bio, const char* buf, int num_) {
  BIO_clear_retry_flags(bio);
  if (!bio->init || buf == nullptr || num_ == 0) return 0;
  bio_bio_st* b = State(bio);
  assert(b != nullptr && b->peer != nullptr && b->buf != nullptr);
  if (b->zero_copy_write_lock) return 0;

  b->request = 0;
  if (b->closed) {
    TESSEL_PUT_ERROR(BIO, BIO_R_BROKEN_PIPE);
    return -1;
  }
  if (b->len == b->size) {
    BIO_set_retry_write(bio);
    return -1;
  }
  size_t num = static_cast<size_t>(num_);
  if (num > b->size - b->len) num = b->size - b->len;
  const size_t ret = num;
  while (num > 0) {
    size_t write_offset = b->offset + b->len;
    if (write_offset >= b->size) write_offset -= b->size;
    size_t chunk = num;
    if (write_offset + num > b->size) chunk = b->size - write_offset;
    memcpy(b->buf + write_offset, buf, chunk);
    b->len += chunk;
    buf += chunk;
    num -= chunk;
  }
  return static_cast<int>(ret);
}

int bio_puts(BIO* bio, const char* str) {
  return bio_write(bio, str, static_cast<int>(strlen(str)));
}

long bio_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  bio_bio_st* b = State(bio);
  switch (cmd) {
    case BIO_C_GET_WRITE_BUF_SIZE:
      return static_cast<long>(b->size);
    case BIO_C_GET_WRITE_GUARANTEE:
      if (b->peer == nullptr || b->closed) return 0;
      return static_cast<long>(b->size - b->len);
    case BIO_C_GET_READ_REQUEST:
      return static_cast<long>(b->request);
    case BIO_C_RESET_READ_REQUEST:
      b->request = 0;
      return 1;
    case BIO_C_SHUTDOWN_WR:
      b->closed = 1;
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return bio->shutdown;
    case BIO_CTRL_SET_CLOSE:
      bio->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_PENDING:
      if (b->peer == nullptr) return 0;
      return static_cast<long>(State(b->peer)->len);
    case BIO_CTRL_WPENDING:
      if (b->buf == nullptr) return 0;
      return static_cast<long>(b->len);
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF: {
      BIO* other = static_cast<BIO*>(ptr);
      if (other == nullptr) return 1;
      const bio_bio_st* other_b = State(other);
      return other_b->len == 0 && other_b->closed;
    }
    default:
      return 0;
  }
}

const BIO_METHOD kPairMethod = {
    BIO_TYPE_BIO, "BIO pair", bio_write, bio_read, bio_puts,
    nullptr,      bio_ctrl,   bio_new,   bio_free, nullptr,
};

int bio_make_pair(BIO* bio1, BIO* bio2, size_t writebuf1_len, uint8_t* ext_writebuf1,
                  size_t writebuf2_len, uint8_t* ext_writebuf2) {
  bio_bio_st* b1 = State(bio1);
  bio_bio_st* b2 = State(bio2);
  if (b1->peer != nullptr || b2->peer != nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_IN_USE);
    return 0;
  }
  struct Half {
    bio_bio_st* b;
    size_t len;
    uint8_t* ext;
  };
  const Half halves[] = {{b1, writebuf1_len, ext_writebuf1}, {b2, writebuf2_len, ext_writebuf2}};
  for (const Half& h : halves) {
    if (h.len != 0) h.b->size = h.len;
    if (h.b->buf == nullptr) {
      if (h.ext != nullptr) {
        h.b->buf = h.ext;
        h.b->buf_externally_allocated = 1;
      } else {
        h.b->buf = static_cast<uint8_t*>(malloc(h.b->size));
        if (h.b->buf == nullptr) {
          TESSEL_PUT_ERROR(BIO, ERR_R_MALLOC_FAILURE);
          return 0;
        }
        h.b->buf_externally_allocated = 0;
      }
    }
    h.b->len = 0;
    h.b->offset = 0;
  }
  b1->peer = bio2;
  b2->peer = bio1;
  for (bio_bio_st* b : {b1, b2}) {
    b->closed = 0;
    b->request = 0;
    b->zero_copy_read_lock = 0;
    b->zero_copy_write_lock = 0;
  }
  bio1->init = 1;
  bio2->init = 1;
  return 1;
}

// The state of a zero-copy caller and of its peer, after the checks every
// zero-copy call makes; false with the error queued.
bool zero_copy_states(BIO* bio, bio_bio_st** out_b, bio_bio_st** out_peer_b) {
  if (!bio->init) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNINITIALIZED);
    return false;
  }
  bio_bio_st* b = bio->method == &kPairMethod ? State(bio) : nullptr;
  if (b == nullptr || b->peer == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return false;
  }
  bio_bio_st* peer_b = State(b->peer);
  if (peer_b == nullptr || peer_b->peer != bio) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return false;
  }
  *out_b = b;
  *out_peer_b = peer_b;
  return true;
}

// The free space of b's ring that lies in one piece from the write
// position, and that position.
size_t contiguous_writable(const bio_bio_st* b, size_t* out_write_offset) {
  size_t write_offset = b->offset + b->len;
  size_t available;
  if (write_offset < b->size) {
    available = b->size - write_offset;
  } else {
    write_offset -= b->size;
    available = b->offset - write_offset;
  }
  *out_write_offset = write_offset;
  return available;
}

}  // namespace

extern "C" {

int BIO_new_bio_pair(BIO** out1, size_t writebuf1_len, BIO** out2, size_t writebuf2_len) {
  return BIO_new_bio_pair_external_buf(out1, writebuf1_len, nullptr, out2, writebuf2_len, nullptr);
}

int BIO_new_bio_pair_external_buf(BIO** out1, size_t writebuf1_len, uint8_t* ext_writebuf1,
                                  BIO** out2, size_t writebuf2_len, uint8_t* ext_writebuf2) {
  *out1 = nullptr;
  *out2 = nullptr;
  // An external buffer must come with its length.
  if ((ext_writebuf1 != nullptr && writebuf1_len == 0) ||
      (ext_writebuf2 != nullptr && writebuf2_len == 0)) {
    return 0;
  }
  BIO* bio1 = BIO_new(&kPairMethod);
  BIO* bio2 = bio1 == nullptr ? nullptr : BIO_new(&kPairMethod);
  if (bio2 == nullptr ||
      !bio_make_pair(bio1, bio2, writebuf1_len, ext_writebuf1, writebuf2_len, ext_writebuf2)) {
    BIO_free(bio1);
    BIO_free(bio2);
    return 0;
  }
  *out1 = bio1;
  *out2 = bio2;
  return 1;
}

size_t BIO_ctrl_get_read_request(BIO* bio) {
  return static_cast<size_t>(BIO_ctrl(bio, BIO_C_GET_READ_REQUEST, 0, nullptr));
}

size_t BIO_ctrl_get_write_guarantee(BIO* bio) {
  return static_cast<size_t>(BIO_ctrl(bio, BIO_C_GET_WRITE_GUARANTEE, 0, nullptr));
}

int BIO_shutdown_wr(BIO* bio) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SHUTDOWN_WR, 0, nullptr));
}

int BIO_zero_copy_get_read_buf(BIO* bio, uint8_t** out_read_buf, size_t* out_buf_offset,
                               size_t* out_available_bytes) {
  *out_available_bytes = 0;
  BIO_clear_retry_flags(bio);
  bio_bio_st *b, *peer_b;
  if (!zero_copy_states(bio, &b, &peer_b)) return 0;
  if (peer_b->zero_copy_read_lock) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  peer_b->request = 0;
  const size_t available = contiguous_readable(peer_b);
  *out_read_buf = peer_b->buf;
  *out_buf_offset = peer_b->offset;
  *out_available_bytes = available;
  if (available > 0) peer_b->zero_copy_read_lock = 1;
  return 1;
}

int BIO_zero_copy_get_read_buf_done(BIO* bio, size_t bytes_read) {
  // A done call belongs to a successful get, which cleared the flags.
  assert(BIO_get_retry_flags(bio) == 0);
  bio_bio_st *b, *peer_b;
  if (!zero_copy_states(bio, &b, &peer_b)) return 0;
  if (!peer_b->zero_copy_read_lock) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  const size_t max_available = contiguous_readable(peer_b);
  if (bytes_read > max_available) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  peer_b->len -= bytes_read;
  assert(peer_b->offset + bytes_read <= peer_b->size);
  if (peer_b->offset + bytes_read == peer_b->size ||
      (!peer_b->zero_copy_write_lock && peer_b->len == 0)) {
    peer_b->offset = 0;
  } else {
    peer_b->offset += bytes_read;
  }
  bio->num_read += bytes_read;
  peer_b->zero_copy_read_lock = 0;
  return 1;
}

int BIO_zero_copy_get_write_buf(BIO* bio, uint8_t** out_write_buf, size_t* out_buf_offset,
                                size_t* out_available_bytes) {
  *out_available_bytes = 0;
  BIO_clear_retry_flags(bio);
  bio_bio_st *b, *peer_b;
  if (!zero_copy_states(bio, &b, &peer_b)) return 0;
  if (b->buf == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return 0;
  }
  if (b->zero_copy_write_lock) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  b->request = 0;
  if (b->closed) {
    TESSEL_PUT_ERROR(BIO, BIO_R_BROKEN_PIPE);
    return 0;
  }
  size_t write_offset;
  const size_t available = contiguous_writable(b, &write_offset);
  *out_write_buf = b->buf;
  *out_buf_offset = write_offset;
  *out_available_bytes = available;
  if (available > 0) b->zero_copy_write_lock = 1;
  return 1;
}

int BIO_zero_copy_get_write_buf_done(BIO* bio, size_t bytes_written) {
  bio_bio_st *b, *peer_b;
  if (!zero_copy_states(bio, &b, &peer_b)) return 0;
  if (b->buf == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return 0;
  }
  b->request = 0;
  if (b->closed) {
    TESSEL_PUT_ERROR(BIO, BIO_R_BROKEN_PIPE);
    return 0;
  }
  if (!b->zero_copy_write_lock) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  size_t write_offset;
  const size_t max_available = contiguous_writable(b, &write_offset);
  if (bytes_written > max_available) {
    TESSEL_PUT_ERROR(BIO, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  bio->num_write += bytes_written;
  b->len += bytes_written;
  b->zero_copy_write_lock = 0;
  return 1;
}

}  // extern "C"
