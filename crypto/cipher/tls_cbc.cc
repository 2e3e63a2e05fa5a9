#include "crypto/cipher/tls_cbc.h"

#include <assert.h>
#include <string.h>

#include "crypto/constant_time.h"
#include "crypto/mem.h"
#include "crypto/sha/sha.h"

namespace {

// The hash states the record digest drives block by block.
union HashState {
  SHA_CTX sha1;
  SHA256_CTX sha256;
  SHA512_CTX sha512;
};

void StoreBe32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

// The chaining state, big-endian, without any final padding.
void Sha1FinalRaw(HashState* s, uint8_t* out) {
  for (int i = 0; i < 5; ++i) StoreBe32(out + 4 * i, s->sha1.h[i]);
}
void Sha256FinalRaw(HashState* s, uint8_t* out) {
  for (int i = 0; i < 8; ++i) StoreBe32(out + 4 * i, s->sha256.h[i]);
}
void Sha512FinalRaw(HashState* s, uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    StoreBe32(out + 8 * i, static_cast<uint32_t>(s->sha512.h[i] >> 32));
    StoreBe32(out + 8 * i + 4, static_cast<uint32_t>(s->sha512.h[i]));
  }
}
void Sha1Block(HashState* s, const uint8_t* block) { SHA1_Transform(&s->sha1, block); }
void Sha256Block(HashState* s, const uint8_t* block) { SHA256_Transform(&s->sha256, block); }
void Sha512Block(HashState* s, const uint8_t* block) { SHA512_Transform(&s->sha512, block); }

}  // namespace

extern "C" {

int EVP_tls_cbc_remove_padding(size_t* out_len, const uint8_t* in, size_t in_len,
                               size_t /*block_size*/, size_t mac_size) {
  const uint32_t overhead = 1 + static_cast<uint32_t>(mac_size);
  if (overhead > in_len) return 0;  // public: the record is too short
  const uint32_t len = static_cast<uint32_t>(in_len);
  const uint32_t pad = in[in_len - 1];
  uint32_t good = constant_time_ge(len, overhead + pad);
  // Every byte that could be padding is read, whatever pad is.
  const uint32_t to_check = len < 256 ? len : 256;
  for (uint32_t i = 0; i < to_check; ++i) {
    const uint8_t mask = constant_time_ge_8(pad, i);
    const uint8_t b = in[in_len - 1 - i];
    good &= ~(mask & (pad ^ b));
  }
  good = constant_time_eq(0xff, good & 0xff);
  *out_len = in_len - (good & (pad + 1));
  return constant_time_select_int(good, 1, -1);
}

void EVP_tls_cbc_copy_mac(uint8_t* out, size_t md_size, const uint8_t* in, size_t in_len,
                          size_t orig_len) {
  assert(orig_len >= in_len && in_len >= md_size && md_size <= 64);
  alignas(64) uint8_t rotated[64];
  const size_t mac_end = in_len;
  const size_t mac_start = mac_end - md_size;
  // The MAC can only be in the last md_size + 256 bytes.
  const size_t scan_start = orig_len > md_size + 256 ? orig_len - (md_size + 256) : 0;
  // The multiple of md_size keeps the division's time independent of the
  // secret.
  size_t rotate_offset = ((md_size / 2) * (size_t{1} << 24) + mac_start - scan_start) % md_size;
  memset(rotated, 0, md_size);
  for (size_t i = scan_start, j = 0; i < orig_len; ++i, ++j) {
    j &= constant_time_lt(static_cast<uint32_t>(j), static_cast<uint32_t>(md_size));
    const uint8_t started = constant_time_ge_8(static_cast<uint32_t>(i),
                                               static_cast<uint32_t>(mac_start));
    const uint8_t ended =
        constant_time_ge_8(static_cast<uint32_t>(i), static_cast<uint32_t>(mac_end));
    rotated[j] |= in[i] & started & static_cast<uint8_t>(~ended);
  }
  for (size_t i = 0; i < md_size; ++i) {
    // Touch both halves of the 64-byte line.
    const uint8_t other = *static_cast<volatile uint8_t*>(&rotated[rotate_offset ^ 32]);
    (void)other;
    out[i] = rotated[rotate_offset++];
    rotate_offset &= constant_time_lt(static_cast<uint32_t>(rotate_offset),
                                      static_cast<uint32_t>(md_size));
  }
}

int EVP_tls_cbc_record_digest_supported(const EVP_MD* md) {
  switch (EVP_MD_type(md)) {
    case NID_sha1:
    case NID_sha256:
    case NID_sha384:
      return 1;
    default:
      return 0;
  }
}

int EVP_tls_cbc_digest_record(const EVP_MD* md, uint8_t* md_out, size_t* md_out_size,
                              const uint8_t header[13], const uint8_t* data,
                              size_t data_plus_mac_size, size_t data_plus_mac_plus_padding_size,
                              const uint8_t* mac_secret, unsigned mac_secret_length) {
  HashState state;
  void (*block_fn)(HashState*, const uint8_t*);
  void (*final_raw)(HashState*, uint8_t*);
  size_t md_size, md_block_size = 64, md_length_size = 8;
  switch (EVP_MD_type(md)) {
    case NID_sha1:
      SHA1_Init(&state.sha1);
      block_fn = Sha1Block;
      final_raw = Sha1FinalRaw;
      md_size = 20;
      break;
    case NID_sha256:
      SHA256_Init(&state.sha256);
      block_fn = Sha256Block;
      final_raw = Sha256FinalRaw;
      md_size = 32;
      break;
    case NID_sha384:
      SHA384_Init(&state.sha512);
      block_fn = Sha512Block;
      final_raw = Sha512FinalRaw;
      md_size = 48;
      md_block_size = 128;
      md_length_size = 16;
      break;
    default:
      assert(0 && "unsupported record digest");
      return 0;
  }
  assert(data_plus_mac_plus_padding_size < 1024 * 1024);
  assert(mac_secret_length <= md_block_size);

  constexpr size_t kHeaderLength = 13;
  // The last blocks hashed with masks: enough to cover every position the
  // MAC may end at.
  constexpr size_t kVarianceBlocks = 6;
  const size_t len = data_plus_mac_plus_padding_size + kHeaderLength;
  const size_t max_mac_bytes = len - md_size - 1;
  const size_t num_blocks =
      (max_mac_bytes + 1 + md_length_size + md_block_size - 1) / md_block_size;
  const size_t mac_end_offset = data_plus_mac_size + kHeaderLength - md_size;  // secret
  const size_t c = mac_end_offset % md_block_size;
  const size_t index_a = mac_end_offset / md_block_size;
  const size_t index_b = (mac_end_offset + md_length_size) / md_block_size;
  size_t num_starting_blocks = 0, k = 0;
  if (num_blocks > kVarianceBlocks) {
    num_starting_blocks = num_blocks - kVarianceBlocks;
    k = md_block_size * num_starting_blocks;
  }

  // The inner hash's length in bits, the key block included.
  const size_t bits = 8 * (mac_end_offset + md_block_size);
  uint8_t length_bytes[16] = {0};
  StoreBe32(length_bytes + md_length_size - 4, static_cast<uint32_t>(bits));

  uint8_t hmac_pad[128];
  memset(hmac_pad, 0, md_block_size);
  memcpy(hmac_pad, mac_secret, mac_secret_length);
  for (size_t i = 0; i < md_block_size; ++i) hmac_pad[i] ^= 0x36;
  block_fn(&state, hmac_pad);

  if (k > 0) {
    // Blocks wholly before the MAC can start are public.
    uint8_t first_block[128];
    memcpy(first_block, header, kHeaderLength);
    memcpy(first_block + kHeaderLength, data, md_block_size - kHeaderLength);
    block_fn(&state, first_block);
    for (size_t i = 1; i < k / md_block_size; ++i) {
      block_fn(&state, data + md_block_size * i - kHeaderLength);
    }
  }

  uint8_t mac_out[64] = {0};
  for (size_t i = num_starting_blocks; i <= num_starting_blocks + kVarianceBlocks; ++i) {
    uint8_t block[128];
    const uint8_t is_block_a = constant_time_eq_8(static_cast<uint32_t>(i),
                                                  static_cast<uint32_t>(index_a));
    const uint8_t is_block_b = constant_time_eq_8(static_cast<uint32_t>(i),
                                                  static_cast<uint32_t>(index_b));
    for (size_t j = 0; j < md_block_size; ++j) {
      uint8_t b = 0;
      if (k < kHeaderLength) {
        b = header[k];
      } else if (k < data_plus_mac_plus_padding_size + kHeaderLength) {
        b = data[k - kHeaderLength];
      }
      ++k;
      const uint8_t is_past_c =
          is_block_a & constant_time_ge_8(static_cast<uint32_t>(j), static_cast<uint32_t>(c));
      const uint8_t is_past_cp1 = is_block_a & constant_time_ge_8(static_cast<uint32_t>(j),
                                                                  static_cast<uint32_t>(c + 1));
      // The 0x80 byte of the padding where the data ends, zeros after it.
      b = constant_time_select_8(is_past_c, 0x80, b);
      b = b & static_cast<uint8_t>(~is_past_cp1);
      // The length block is zero apart from the length.
      b &= static_cast<uint8_t>(~is_block_b | is_block_a);
      if (j >= md_block_size - md_length_size) {
        b = constant_time_select_8(is_block_b,
                                   length_bytes[j - (md_block_size - md_length_size)], b);
      }
      block[j] = b;
    }
    block_fn(&state, block);
    final_raw(&state, block);
    for (size_t j = 0; j < md_size; ++j) mac_out[j] |= block[j] & is_block_b;
  }

  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  if (!EVP_DigestInit_ex(&ctx, md, nullptr)) {
    EVP_MD_CTX_cleanup(&ctx);
    return 0;
  }
  // 0x36 ^ 0x6a = 0x5c: the outer key block.
  for (size_t i = 0; i < md_block_size; ++i) hmac_pad[i] ^= 0x6a;
  unsigned out_size = 0;
  EVP_DigestUpdate(&ctx, hmac_pad, md_block_size);
  EVP_DigestUpdate(&ctx, mac_out, md_size);
  EVP_DigestFinal_ex(&ctx, md_out, &out_size);
  *md_out_size = out_size;
  EVP_MD_CTX_cleanup(&ctx);
  TESSEL_cleanse(hmac_pad, sizeof(hmac_pad));
  TESSEL_cleanse(&state, sizeof(state));
  return 1;
}

}  // extern "C"
