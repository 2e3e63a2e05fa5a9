#include <string.h>

#include <string>

#include "crypto/bio/bio.h"
#include "crypto/err/err.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

int PopBioReason() {
  const uint32_t e = ERR_get_error();
  if (e == 0) return 0;
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_BIO);
  return ERR_GET_REASON(e);
}

// A pair whose first half writes into an 8-byte external buffer.
struct SmallPair {
  uint8_t ring[8];
  BIO* writer = nullptr;
  BIO* reader = nullptr;

  SmallPair() {
    memset(ring, '.', sizeof(ring));
    REQUIRE(BIO_new_bio_pair_external_buf(&writer, sizeof(ring), ring, &reader, 8, nullptr));
  }
  ~SmallPair() {
    BIO_free(writer);
    BIO_free(reader);
  }
  std::string Ring() const { return std::string(reinterpret_cast<const char*>(ring), 8); }
};

TEST_CASE("a default pair half takes 17,408 bytes, then asks for a retry") {
  BIO *a, *b;
  REQUIRE(BIO_new_bio_pair(&a, 0, &b, 0));
  EXPECT_EQ(BIO_ctrl(a, BIO_C_GET_WRITE_BUF_SIZE, 0, nullptr), 17408);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a), 17408u);
  const std::string data(20000, 'd');
  EXPECT_EQ(BIO_write(a, data.data(), 20000), 17408);
  EXPECT_EQ(BIO_write(a, "x", 1), -1);
  EXPECT(BIO_should_write(a));
  EXPECT(BIO_should_retry(a));
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a), 0u);
  EXPECT_EQ(BIO_wpending(a), 17408u);
  EXPECT_EQ(BIO_pending(b), 17408u);
  EXPECT_EQ(BIO_flush(a), 1);
  std::string got(17408, 0);
  EXPECT_EQ(BIO_read(b, got.data(), 17408), 17408);
  EXPECT_EQ(got, data.substr(0, 17408));
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a), 17408u);
  BIO_free(a);
  BIO_free(b);
}

TEST_CASE("reading an empty open buffer records the request until the next attempt") {
  SmallPair p;
  char buf[100];
  EXPECT_EQ(BIO_read(p.reader, buf, 100), -1);
  EXPECT(BIO_should_read(p.reader));
  EXPECT_EQ(BIO_ctrl_get_read_request(p.writer), 8u);  // capped at the buffer size
  EXPECT_EQ(BIO_read(p.reader, buf, 3), -1);
  EXPECT_EQ(BIO_ctrl_get_read_request(p.writer), 3u);
  EXPECT_EQ(BIO_write(p.writer, "ab", 2), 2);
  EXPECT_EQ(BIO_ctrl_get_read_request(p.writer), 0u);
  EXPECT_EQ(BIO_read(p.reader, buf, 2), 2);
  EXPECT_EQ(BIO_read(p.reader, buf, 2), -1);
  EXPECT_EQ(BIO_ctrl_get_read_request(p.writer), 2u);
  EXPECT_EQ(BIO_ctrl(p.writer, BIO_C_RESET_READ_REQUEST, 0, nullptr), 1);
  EXPECT_EQ(BIO_ctrl_get_read_request(p.writer), 0u);
}

TEST_CASE("a size-8 ring wraps: write 6, read 4, write 5, read 7 in order") {
  SmallPair p;
  char buf[8];
  EXPECT_EQ(BIO_write(p.writer, "abcdef", 6), 6);
  EXPECT_EQ(BIO_read(p.reader, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(BIO_write(p.writer, "ghijk", 5), 5);
  EXPECT_EQ(p.Ring(), "ijkdefgh");  // two bytes at the end, three at the start
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(p.writer), 1u);
  EXPECT_EQ(BIO_read(p.reader, buf, 8), 7);
  EXPECT_EQ(std::string(buf, 7), "efghijk");
  // The ring was emptied: the next write starts at the front.
  EXPECT_EQ(BIO_write(p.writer, "12345678", 8), 8);
  EXPECT_EQ(p.Ring(), "12345678");
  EXPECT_EQ(BIO_number_written(p.writer), 19u);
  EXPECT_EQ(BIO_number_read(p.reader), 11u);
}

TEST_CASE("BIO_shutdown_wr: the reader drains then sees the end; writes fail with BROKEN_PIPE") {
  SmallPair p;
  ERR_clear_error();
  EXPECT_EQ(BIO_write(p.writer, "xyz", 3), 3);
  EXPECT_EQ(BIO_ctrl(p.reader, BIO_CTRL_EOF, 0, p.writer), 0);
  EXPECT_EQ(BIO_shutdown_wr(p.writer), 1);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(p.writer), 0u);
  EXPECT_EQ(BIO_write(p.writer, "more", 4), -1);
  EXPECT_FALSE(BIO_should_retry(p.writer));
  EXPECT_EQ(PopBioReason(), BIO_R_BROKEN_PIPE);
  char buf[8];
  EXPECT_EQ(BIO_read(p.reader, buf, 8), 3);
  EXPECT_EQ(BIO_read(p.reader, buf, 8), 0);
  EXPECT_FALSE(BIO_should_retry(p.reader));
  EXPECT_EQ(BIO_ctrl(p.reader, BIO_CTRL_EOF, 0, p.writer), 1);
  EXPECT_EQ(BIO_ctrl(p.reader, BIO_CTRL_EOF, 0, nullptr), 1);
  uint8_t* region;
  size_t offset, available;
  EXPECT_EQ(BIO_zero_copy_get_write_buf(p.writer, &region, &offset, &available), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_BROKEN_PIPE);
}

TEST_CASE("freeing one half leaves the other uninitialised: reads give -2") {
  BIO *a, *b;
  REQUIRE(BIO_new_bio_pair(&a, 16, &b, 16));
  EXPECT_EQ(BIO_write(a, "lost", 4), 4);
  BIO_free(b);
  ERR_clear_error();
  char buf[4];
  EXPECT_EQ(BIO_read(a, buf, 4), -2);
  EXPECT_EQ(PopBioReason(), BIO_R_UNINITIALIZED);
  EXPECT_EQ(BIO_write(a, "x", 1), -2);
  EXPECT_EQ(PopBioReason(), BIO_R_UNINITIALIZED);
  EXPECT_EQ(BIO_wpending(a), 0u);  // pending data was dropped
  uint8_t* region;
  size_t offset, available;
  EXPECT_EQ(BIO_zero_copy_get_read_buf(a, &region, &offset, &available), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_UNINITIALIZED);
  BIO_free(a);
}

TEST_CASE("an external buffer needs its length; both outputs are then null") {
  uint8_t ring[8];
  BIO* a = reinterpret_cast<BIO*>(1);
  BIO* b = reinterpret_cast<BIO*>(1);
  EXPECT_EQ(BIO_new_bio_pair_external_buf(&a, 0, ring, &b, 8, nullptr), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(BIO_new_bio_pair_external_buf(&a, 8, nullptr, &b, 0, ring), 0);
  EXPECT_EQ(b, nullptr);
}

TEST_CASE("zero-copy writing lends the contiguous free region at the write position") {
  SmallPair p;
  char buf[8];
  EXPECT_EQ(BIO_write(p.writer, "abcdef", 6), 6);
  EXPECT_EQ(BIO_read(p.reader, buf, 4), 4);  // offset 4, len 2
  uint8_t* region;
  size_t offset, available;
  REQUIRE(BIO_zero_copy_get_write_buf(p.writer, &region, &offset, &available));
  EXPECT_EQ(region, p.ring);
  EXPECT_EQ(offset, 6u);
  EXPECT_EQ(available, 2u);

  ERR_clear_error();
  uint8_t* again;
  EXPECT_EQ(BIO_zero_copy_get_write_buf(p.writer, &again, &offset, &available), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(BIO_write(p.writer, "z", 1), 0);  // the region is lent out

  // Reading the last buffered bytes keeps the write position.
  EXPECT_EQ(BIO_read(p.reader, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  memcpy(region + 6, "gh", 2);
  EXPECT_EQ(BIO_zero_copy_get_write_buf_done(p.writer, 3), 0);  // more than lent
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
  REQUIRE(BIO_zero_copy_get_write_buf_done(p.writer, 2));
  EXPECT_EQ(BIO_number_written(p.writer), 8u);

  // The ring wrapped: the next region is the 6 free bytes at the front.
  REQUIRE(BIO_zero_copy_get_write_buf(p.writer, &region, &offset, &available));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(available, 6u);
  REQUIRE(BIO_zero_copy_get_write_buf_done(p.writer, 0));
  EXPECT_EQ(BIO_zero_copy_get_write_buf_done(p.writer, 0), 0);  // no region lent
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
  EXPECT_EQ(BIO_read(p.reader, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "gh");
}

TEST_CASE("a zero-copy write with offset 4 and length 2 lends 2 bytes at 6, then 4 at 0") {
  SmallPair p;
  char buf[8];
  EXPECT_EQ(BIO_write(p.writer, "abcdef", 6), 6);
  EXPECT_EQ(BIO_read(p.reader, buf, 4), 4);
  uint8_t* region;
  size_t offset, available;
  REQUIRE(BIO_zero_copy_get_write_buf(p.writer, &region, &offset, &available));
  EXPECT_EQ(offset, 6u);
  EXPECT_EQ(available, 2u);
  REQUIRE(BIO_zero_copy_get_write_buf_done(p.writer, 2));
  REQUIRE(BIO_zero_copy_get_write_buf(p.writer, &region, &offset, &available));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(available, 4u);
  REQUIRE(BIO_zero_copy_get_write_buf_done(p.writer, 4));
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(p.writer), 0u);
}

TEST_CASE("zero-copy reading lends the peer's readable bytes in contiguous pieces") {
  SmallPair p;
  char buf[8];
  EXPECT_EQ(BIO_write(p.writer, "abcdef", 6), 6);
  EXPECT_EQ(BIO_read(p.reader, buf, 4), 4);
  EXPECT_EQ(BIO_write(p.writer, "ghijk", 5), 5);  // "ef gh" at 4..7, "ijk" at 0..2

  uint8_t* region;
  size_t offset, available;
  REQUIRE(BIO_zero_copy_get_read_buf(p.reader, &region, &offset, &available));
  EXPECT_EQ(offset, 4u);
  EXPECT_EQ(available, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(region) + offset, available), "efgh");
  ERR_clear_error();
  EXPECT_EQ(BIO_read(p.reader, buf, 1), 0);  // the region is lent out
  EXPECT_EQ(BIO_zero_copy_get_read_buf(p.reader, &region, &offset, &available), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
  EXPECT_EQ(BIO_zero_copy_get_read_buf_done(p.reader, 5), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
  REQUIRE(BIO_zero_copy_get_read_buf_done(p.reader, 4));  // the lock stayed
  EXPECT_EQ(BIO_number_read(p.reader), 8u);

  REQUIRE(BIO_zero_copy_get_read_buf(p.reader, &region, &offset, &available));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(available, 3u);
  REQUIRE(BIO_zero_copy_get_read_buf_done(p.reader, 3));
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(p.writer), 8u);
  // Nothing to read: success without a lock.
  REQUIRE(BIO_zero_copy_get_read_buf(p.reader, &region, &offset, &available));
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(BIO_zero_copy_get_read_buf_done(p.reader, 0), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_INVALID_ARGUMENT);
}

TEST_CASE("zero-copy calls refuse BIOs that are not paired halves") {
  ERR_clear_error();
  BIO* mem = BIO_new(BIO_s_mem());
  uint8_t* region;
  size_t offset, available;
  EXPECT_EQ(BIO_zero_copy_get_read_buf(mem, &region, &offset, &available), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_UNSUPPORTED_METHOD);
  EXPECT_EQ(BIO_zero_copy_get_write_buf_done(mem, 0), 0);
  EXPECT_EQ(PopBioReason(), BIO_R_UNSUPPORTED_METHOD);
  BIO_free(mem);
}

void ReadDoneWithRetryFlagsSet() {
  BIO *a, *b;
  BIO_new_bio_pair(&a, 8, &b, 8);
  char buf[1];
  BIO_read(b, buf, 1);  // sets retry-read
  BIO_zero_copy_get_read_buf_done(b, 0);
}

TEST_CASE("a read done after a failed operation is a programming error") {
  EXPECT_DEATH(ReadDoneWithRetryFlagsSet(),
               "in int BIO_zero_copy_get_read_buf_done(BIO*, size_t): "
               "BIO_get_retry_flags(bio) == 0");
}

}  // namespace
