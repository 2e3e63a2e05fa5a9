// Public-key arithmetic beside the JDK: constant-time modular
// exponentiation with 1024- and 2048-bit moduli and exponents (the 5-bit
// window kernels and bn_power5) and with 512-bit ones (RSAZ_512_mod_exp),
// each beside BigInteger.modPow on the same operands; and RSA-2048
// PKCS#1 v1.5 signing (CRT with blinding) and verification of a short
// message with SHA-256, beside the JDK's SHA256withRSA with the same key.
// X25519 and Ed25519 run beside libsodium.
// A small Java program times the baselines in the same run after warming
// up its compiler. The exponentiations include the Montgomery setup of the
// modulus on both sides, as modPow does per call. The results are compared
// before anything is timed. In smoke mode (tools/bench.sh --smoke) each
// side runs its cases once.
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/curve25519/curve25519.h"
#include "crypto/ec/ec_key.h"
#include "crypto/ecdh/ecdh.h"
#include "crypto/ecdsa/ecdsa.h"
#include "crypto/rsa/rsa.h"
#include "crypto/sha/sha.h"
#include "testing/command.h"
#include "testing/temp_dir.h"

namespace {

struct Case {
  const char* name;
  const char* key;  // the case's name for the Java program
  int bits;
  BIGNUM* m = nullptr;
  BIGNUM* a = nullptr;
  BIGNUM* p = nullptr;
};

// A number of exactly bits bits from a fixed byte pattern; odd when asked.
BIGNUM* Fixed(int bits, int mul, int add, bool odd) {
  std::string bytes(static_cast<size_t>(bits / 8), 0);
  for (size_t i = 0; i < bytes.size(); i++) {
    bytes[i] = static_cast<char>(static_cast<int>(i) * mul + add);
  }
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr);
  BN_set_bit(bn, bits - 1);
  if (odd) BN_set_bit(bn, 0);
  return bn;
}

std::string Hex(const BIGNUM* bn) {
  char* text = BN_bn2hex(bn);
  std::string s(text);
  free(text);
  // BigInteger writes no leading zero digit.
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

using Baseline = std::map<std::string, std::pair<double, std::string>>;

void PrintLine(const char* name, const bench::Result& ours, const char* baseline_name,
               double theirs) {
  printf("%-44s ours %10.0f ns/op (spread %4.1f%%) | %s %10.0f ns/op | ratio %.2f\n", name,
         ours.median_ns, ours.spread * 100, baseline_name, theirs, ours.median_ns / theirs);
  fflush(stdout);
}

// SHA-256 of the message, then the PKCS#1 v1.5 signature or its check.
void RsaCases(RSA* rsa, const std::string& message, Baseline& baseline) {
  const auto* msg = reinterpret_cast<const uint8_t*>(message.data());
  uint8_t digest[SHA256_DIGEST_LENGTH];
  std::string sig(RSA_size(rsa), 0);
  auto* sig_bytes = reinterpret_cast<uint8_t*>(sig.data());
  unsigned sig_len = 0;
  RSA_sign(NID_sha256, SHA256(msg, message.size(), digest), sizeof(digest), sig_bytes, &sig_len,
           rsa);
  std::string sig_hex;
  for (unsigned char ch : sig) {
    char two[3];
    snprintf(two, sizeof(two), "%02x", ch);
    sig_hex += two;
  }
  bench::ExpectSame(baseline.count("rsa_sign") == 1 && baseline["rsa_sign"].second == sig_hex,
                    "RSA-2048 signature");
  bench::ExpectSame(baseline.count("rsa_verify") == 1 && baseline["rsa_verify"].second == "true",
                    "RSA-2048 verification");
  const bench::Result sign = bench::Measure([&](int64_t n) {
    for (int64_t i = 0; i < n; i++) {
      RSA_sign(NID_sha256, SHA256(msg, message.size(), digest), sizeof(digest), sig_bytes,
               &sig_len, rsa);
      bench::DoNotOptimize(sig_bytes);
    }
  });
  PrintLine("RSA-2048 sign, SHA-256 (CRT, blinding)", sign, "SHA256withRSA",
            baseline["rsa_sign"].first);
  const bench::Result verify = bench::Measure([&](int64_t n) {
    for (int64_t i = 0; i < n; i++) {
      int ok = RSA_verify(NID_sha256, SHA256(msg, message.size(), digest), sizeof(digest),
                          sig_bytes, sig_len, rsa);
      bench::DoNotOptimize(ok);
    }
  });
  PrintLine("RSA-2048 verify, SHA-256", verify, "SHA256withRSA", baseline["rsa_verify"].first);
}

}  // namespace

// X25519, Ed25519 signing and verification beside libsodium, on the same
// inputs.
void Curve25519Cases() {
  const std::string scalar = bench::RandomBytes(32);
  const std::string peer_private = bench::RandomBytes(32);
  uint8_t peer[32];
  X25519_public_from_private(peer, reinterpret_cast<const uint8_t*>(peer_private.data()));
  const uint8_t* k = reinterpret_cast<const uint8_t*>(scalar.data());
  uint8_t ours[32], theirs[32];
  X25519(ours, k, peer);
  const bool same = crypto_scalarmult_curve25519(theirs, k, peer) == 0 &&
                    memcmp(ours, theirs, 32) == 0;
  bench::ExpectSame(same, "X25519");
  bench::Compare(
      "X25519", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(X25519(ours, k, peer));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_scalarmult_curve25519(theirs, k, peer));
        }
      });

  // Ed25519 with one key on both sides, signing a short message.
  const std::string seed = bench::RandomBytes(32);
  const std::string message = bench::RandomBytes(64);
  const uint8_t* m = reinterpret_cast<const uint8_t*>(message.data());
  uint8_t pk[32], sk[64], sig_ours[64], sig_theirs[64];
  crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const uint8_t*>(seed.data()));
  ED25519_sign(sig_ours, m, message.size(), sk);
  crypto_sign_detached(sig_theirs, nullptr, m, message.size(), sk);
  bench::ExpectSame(memcmp(sig_ours, sig_theirs, 64) == 0 &&
                        ED25519_verify(m, message.size(), sig_theirs, pk) == 1,
                    "Ed25519");
  bench::Compare(
      "Ed25519 sign, 64 bytes", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(ED25519_sign(sig_ours, m, message.size(), sk));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_sign_detached(sig_theirs, nullptr, m, message.size(), sk));
        }
      });
  bench::Compare(
      "Ed25519 verify, 64 bytes", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(ED25519_verify(m, message.size(), sig_ours, pk));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_sign_verify_detached(sig_ours, m, message.size(), pk));
        }
      });
}

// P-256 ECDH and ECDSA beside the nearest primitives libsodium has:
// X25519 for the key agreement, Ed25519 for signing and verifying.
void P256Cases() {
  EC_KEY* key = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  EC_KEY* peer = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  if (!EC_KEY_generate_key(key) || !EC_KEY_generate_key(peer)) {
    fprintf(stderr, "P-256 key generation failed\n");
    exit(1);
  }
  const std::string x25519_scalar = bench::RandomBytes(32);
  const std::string x25519_peer = bench::RandomBytes(32);
  uint8_t secret[32], x25519_out[32];
  bench::Compare(
      "P-256 ECDH_compute_key (vs X25519 crypto_scalarmult)", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(
              ECDH_compute_key(secret, 32, EC_KEY_get0_public_key(peer), key, nullptr));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_scalarmult_curve25519(
              x25519_out, reinterpret_cast<const uint8_t*>(x25519_scalar.data()),
              reinterpret_cast<const uint8_t*>(x25519_peer.data())));
        }
      });
  const std::string digest = bench::RandomBytes(32);
  const uint8_t* d = reinterpret_cast<const uint8_t*>(digest.data());
  const std::string seed = bench::RandomBytes(32);
  uint8_t pk[32], sk[64], ed_sig[64], sig[72];
  crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const uint8_t*>(seed.data()));
  crypto_sign_detached(ed_sig, nullptr, d, 32, sk);
  unsigned sig_len = 0;
  bench::ExpectSame(ECDSA_sign(0, d, 32, sig, &sig_len, key) &&
                        ECDSA_verify(0, d, 32, sig, sig_len, key) == 1,
                    "ECDSA P-256");
  bench::Compare(
      "ECDSA P-256 sign, 32-byte digest (vs Ed25519 sign)", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(ECDSA_sign(0, d, 32, sig, &sig_len, key));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_sign_detached(ed_sig, nullptr, d, 32, sk));
        }
      });
  bench::Compare(
      "ECDSA P-256 verify (vs Ed25519 verify)", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(ECDSA_verify(0, d, 32, sig, sig_len, key));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(crypto_sign_verify_detached(ed_sig, d, 32, pk));
        }
      });
  EC_KEY_free(key);
  EC_KEY_free(peer);
}

int main() {
  if (sodium_init() < 0) {
    fprintf(stderr, "libsodium failed to initialise\n");
    return 1;
  }
  Curve25519Cases();
  P256Cases();
  const bool smoke = bench::SmokeMode();
  std::vector<Case> cases = {{"mod_exp_consttime 512 (RSAZ_512_mod_exp)", "rsaz512", 512},
                             {"mod_exp_consttime 1024", "ct1024", 1024},
                             {"mod_exp_consttime 2048 (bn_power5)", "ct2048", 2048}};
  const testing::TempDir dir;
  const std::string input = dir.File("cases.txt");
  FILE* f = fopen(input.c_str(), "w");
  if (f == nullptr) {
    perror("fopen");
    return 1;
  }
  for (Case& c : cases) {
    c.m = Fixed(c.bits, 29, 7, true);
    c.a = Fixed(c.bits - 1, 17, 3, false);
    c.p = Fixed(c.bits, 11, 5, false);
    BN_set_flags(c.p, BN_FLAG_CONSTANT_TIME);
    fprintf(f, "%s %s %s %s\n", c.key, Hex(c.m).c_str(),
            Hex(c.a).c_str(), Hex(c.p).c_str());
  }
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  if (rsa == nullptr || e == nullptr || !BN_set_word(e, 65537) ||
      !RSA_generate_key_ex(rsa, 2048, e, nullptr)) {
    fprintf(stderr, "no RSA key\n");
    return 1;
  }
  const std::string message = "a short message to sign, 32 b..";
  std::string message_hex;
  for (unsigned char ch : message) {
    char two[3];
    snprintf(two, sizeof(two), "%02x", ch);
    message_hex += two;
  }
  fprintf(f, "rsa");
  for (const BIGNUM* bn : {rsa->n, rsa->e, rsa->d, rsa->p, rsa->q, rsa->dmp1, rsa->dmq1,
                           rsa->iqmp}) {
    fprintf(f, " %s", Hex(bn).c_str());
  }
  fprintf(f, " %s\n", message_hex.c_str());
  fclose(f);

  const std::string java_out =
      testing::CommandOutput(std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " +
                             QUARROW_BENCH_SOURCE_DIR + "/PkBaseline.java && " + QUARROW_JAVA +
                             " -cp " + dir.path() + " PkBaseline " + input +
          (smoke ? " smoke" : ""));
  if (java_out.empty()) {
    fprintf(stderr, "the Java baseline did not run\n");
    return 1;
  }
  Baseline baseline;
  std::istringstream lines(java_out);
  std::string name, result;
  double ns;
  while (lines >> name >> ns >> result) baseline[name] = {ns, result};

  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  for (Case& c : cases) {
    const std::string key = c.key;
    BN_mod_exp_mont_consttime(r, c.a, c.p, c.m, ctx, nullptr);
    bench::ExpectSame(baseline.count(key) == 1 && Hex(r) == baseline[key].second, c.name);
    const bench::Result ours = bench::Measure(
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            BN_mod_exp_mont_consttime(r, c.a, c.p, c.m, ctx, nullptr);
            bench::DoNotOptimize(r->words);
          }
        });
    PrintLine(c.name, ours, "BigInteger.modPow", baseline[key].first);
  }
  RsaCases(rsa, message, baseline);
  RSA_free(rsa);
  BN_free(e);
  for (Case& c : cases) {
    BN_free(c.m);
    BN_free(c.a);
    BN_free(c.p);
  }
  BN_free(r);
  BN_CTX_free(ctx);
  return 0;
}
