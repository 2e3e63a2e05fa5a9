// The scratch context: a pool that only grows and a stack of frame starts.
#include "crypto/bn/ctx.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"

namespace crypto_internal {

void* (*bn_ctx_block_allocator)(size_t size) = malloc;

}  // namespace crypto_internal

namespace {

// The next pool number, or null when a block cannot be added.
BIGNUM* PoolGet(BN_POOL* pool) {
  if (pool->handed_out == pool->capacity) {
    auto* item = static_cast<BN_POOL_ITEM*>(
        crypto_internal::bn_ctx_block_allocator(sizeof(BN_POOL_ITEM)));
    if (item == nullptr) return nullptr;
    for (BIGNUM& bn : item->vals) BN_init(&bn);
    item->prev = pool->last;
    item->next = nullptr;
    if (pool->first == nullptr) {
      pool->first = item;
    } else {
      pool->last->next = item;
    }
    pool->last = item;
    pool->current = item;
    pool->capacity += BN_CTX_POOL_SIZE;
    pool->handed_out++;
    return &item->vals[0];
  }
  if (pool->handed_out == 0) {
    pool->current = pool->first;
  } else if (pool->handed_out % BN_CTX_POOL_SIZE == 0) {
    pool->current = pool->current->next;
  }
  return &pool->current->vals[pool->handed_out++ % BN_CTX_POOL_SIZE];
}

void PoolRelease(BN_POOL* pool, unsigned n) {
  unsigned offset = (pool->handed_out - 1) % BN_CTX_POOL_SIZE;
  pool->handed_out -= n;
  while (n--) {
    if (offset == 0) {
      offset = BN_CTX_POOL_SIZE - 1;
      pool->current = pool->current->prev;
    } else {
      offset--;
    }
  }
}

bool StackPush(BN_STACK* stack, uint32_t start) {
  if (stack->depth == stack->capacity) {
    const unsigned capacity = stack->capacity == 0 ? 32 : stack->capacity * 3 / 2;
    auto* starts = static_cast<uint32_t*>(malloc(capacity * sizeof(uint32_t)));
    if (starts == nullptr) return false;
    if (stack->depth > 0) memcpy(starts, stack->starts, stack->depth * sizeof(uint32_t));
    free(stack->starts);
    stack->starts = starts;
    stack->capacity = capacity;
  }
  stack->starts[stack->depth++] = start;
  return true;
}

}  // namespace

extern "C" {

BN_CTX* BN_CTX_new(void) {
  auto* ctx = static_cast<BN_CTX*>(malloc(sizeof(BN_CTX)));
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(ctx, 0, sizeof(BN_CTX));
  return ctx;
}

void BN_CTX_free(BN_CTX* ctx) {
  if (ctx == nullptr) return;
  free(ctx->frames.starts);
  BN_POOL_ITEM* item = ctx->pool.first;
  while (item != nullptr) {
    for (BIGNUM& bn : item->vals) {
      if (bn.words != nullptr) BN_clear_free(&bn);
    }
    BN_POOL_ITEM* next = item->next;
    free(item);
    item = next;
  }
  free(ctx);
}

void BN_CTX_start(BN_CTX* ctx) {
  if (ctx->error_depth > 0 || ctx->exhausted) {
    ctx->error_depth++;
    return;
  }
  if (!StackPush(&ctx->frames, ctx->in_use)) {
    TESSEL_PUT_ERROR(BN, BN_R_TOO_MANY_TEMPORARY_VARIABLES);
    ctx->error_depth++;
  }
}

BIGNUM* BN_CTX_get(BN_CTX* ctx) {
  if (ctx->error_depth > 0 || ctx->exhausted) return nullptr;
  BIGNUM* bn = PoolGet(&ctx->pool);
  if (bn == nullptr) {
    ctx->exhausted = 1;
    TESSEL_PUT_ERROR(BN, BN_R_TOO_MANY_TEMPORARY_VARIABLES);
    return nullptr;
  }
  BN_zero(bn);
  ctx->in_use++;
  return bn;
}

void BN_CTX_end(BN_CTX* ctx) {
  if (ctx->error_depth > 0) {
    ctx->error_depth--;
    return;
  }
  const uint32_t start = ctx->frames.starts[--ctx->frames.depth];
  if (start < ctx->in_use) PoolRelease(&ctx->pool, ctx->in_use - start);
  ctx->in_use = start;
  ctx->exhausted = 0;
}

}  // extern "C"
