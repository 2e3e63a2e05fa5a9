#include "crypto/bn/ctx.h"

#include <stdlib.h>

#include <vector>

#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

// Makes the pool's block allocation fail while alive.
class FailingBlocks {
 public:
  FailingBlocks() : saved_(crypto_internal::bn_ctx_block_allocator) {
    crypto_internal::bn_ctx_block_allocator = [](size_t) -> void* { return nullptr; };
  }
  ~FailingBlocks() { crypto_internal::bn_ctx_block_allocator = saved_; }

 private:
  void* (*saved_)(size_t);
};

TEST_CASE("the 17th get takes a second block, which a later frame reuses") {
  BN_CTX* ctx = BN_CTX_new();
  REQUIRE(ctx != nullptr);
  BN_CTX_start(ctx);
  std::vector<BIGNUM*> got;
  for (int i = 0; i < 17; i++) got.push_back(BN_CTX_get(ctx));
  EXPECT_EQ(ctx->pool.capacity, 32u);
  EXPECT_EQ(ctx->in_use, 17u);
  EXPECT_EQ(got[16], &ctx->pool.last->vals[0]);
  EXPECT_NE(ctx->pool.first, ctx->pool.last);
  BN_CTX_end(ctx);
  EXPECT_EQ(ctx->in_use, 0u);

  BN_CTX_start(ctx);
  {
    FailingBlocks failing;  // no allocation may happen now
    for (int i = 0; i < 17; i++) {
      BIGNUM* bn = BN_CTX_get(ctx);
      REQUIRE(bn != nullptr);
      EXPECT_EQ(bn, got[static_cast<size_t>(i)]);
    }
  }
  EXPECT_EQ(ctx->pool.capacity, 32u);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
}

TEST_CASE("nested frames hand back the inner numbers, zeroed on reuse") {
  BN_CTX* ctx = BN_CTX_new();
  BN_CTX_start(ctx);
  BIGNUM* outer[3];
  for (BIGNUM*& bn : outer) bn = BN_CTX_get(ctx);
  BN_CTX_start(ctx);
  BIGNUM* inner = BN_CTX_get(ctx);
  REQUIRE(BN_set_word(inner, 1234));
  REQUIRE(BN_CTX_get(ctx) != nullptr);
  EXPECT_EQ(ctx->in_use, 5u);
  BN_CTX_end(ctx);
  EXPECT_EQ(ctx->in_use, 3u);
  BIGNUM* again = BN_CTX_get(ctx);
  EXPECT_EQ(again, inner);  // the 4th pool number
  EXPECT(BN_is_zero(again));
  EXPECT(again->words != nullptr);  // its storage was kept
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
}

TEST_CASE("after a failed get the frame's gets return null until its end") {
  ERR_clear_error();
  BN_CTX* ctx = BN_CTX_new();
  BN_CTX_start(ctx);
  for (int i = 0; i < 16; i++) REQUIRE(BN_CTX_get(ctx) != nullptr);
  {
    FailingBlocks failing;
    EXPECT(BN_CTX_get(ctx) == nullptr);
  }
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_TOO_MANY_TEMPORARY_VARIABLES);
  EXPECT(ctx->exhausted);
  // Allocation works again, but the frame stays failed and queues nothing.
  EXPECT(BN_CTX_get(ctx) == nullptr);
  // A frame opened now is an error frame whose end leaves in_use alone.
  BN_CTX_start(ctx);
  EXPECT_EQ(ctx->error_depth, 1);
  EXPECT(BN_CTX_get(ctx) == nullptr);
  BN_CTX_end(ctx);
  EXPECT_EQ(ctx->error_depth, 0);
  EXPECT_EQ(ctx->in_use, 16u);
  EXPECT_EQ(ERR_get_error(), 0u);
  BN_CTX_end(ctx);
  EXPECT_EQ(ctx->in_use, 0u);
  EXPECT(!ctx->exhausted);
  BN_CTX_start(ctx);
  EXPECT(BN_CTX_get(ctx) != nullptr);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
}

TEST_CASE("the frame array grows 32, 48, 72, 108") {
  BN_CTX* ctx = BN_CTX_new();
  struct Step {
    int frames;
    unsigned capacity;
  };
  const Step steps[] = {{1, 32}, {32, 32}, {33, 48}, {48, 48}, {49, 72}, {73, 108}};
  int open = 0;
  for (const Step& s : steps) {
    CAPTURE(s.frames);
    while (open < s.frames) {
      BN_CTX_start(ctx);
      REQUIRE(BN_CTX_get(ctx) != nullptr);
      open++;
    }
    EXPECT_EQ(ctx->frames.capacity, s.capacity);
  }
  EXPECT_EQ(ctx->in_use, 73u);
  while (open-- > 0) BN_CTX_end(ctx);
  EXPECT_EQ(ctx->in_use, 0u);
  EXPECT_EQ(ctx->frames.depth, 0u);
  BN_CTX_free(ctx);
}


TEST_CASE("freeing the context wipes every number it lent") {
  BN_CTX* ctx = BN_CTX_new();
  BN_CTX_start(ctx);
  for (int i = 0; i < 20; i++) {
    BIGNUM* bn = BN_CTX_get(ctx);
    REQUIRE(BN_set_word(bn, 0x5a5a5a5a5a5a5a5a));
  }
  BN_CTX_end(ctx);
  // Wiping is BN_clear_free on each number: check it through a number
  // whose words the test owns.
  BN_ULONG words[4] = {1, 2, 3, 4};
  BIGNUM* first = &ctx->pool.first->vals[0];
  free(first->words);
  first->words = words;
  first->dmax = 4;
  first->used = 4;
  first->flags |= BN_FLAG_BORROWED_WORDS;
  BN_CTX_free(ctx);
  for (BN_ULONG w : words) EXPECT_EQ(w, 0u);
}

}  // namespace
