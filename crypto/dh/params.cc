// DH parameter helpers shared with the parameter readers and DSA: the
// built-in groups that take short exponents, and parameter copies.
#include <stdlib.h>
#include <string.h>

#include "crypto/dh/dh.h"
#include "crypto/mem.h"

namespace {

// Four 1024-bit safe primes that older software uses with generator 2,
// big-endian hexadecimal.
constexpr const char* kSafePrimes1024[] = {
    "D67DE440CBBBDC1936D693D34AFD0AD50C84D239A45F520BB88174CB98BCE951849F912E639C72FB"
    "13B4B4D7177E16D55AC179BA420B2A29FE324A467A635E81FF5901377BEDDCFD33168A461AAD3B72"
    "DAE8860078045B07A7DBCA7874087D1510EA9FCC9DDD330507DD62DB88AEAA747DE0F4D6E2BD68B0"
    "E7393E0F24218EB3",
    "BBBC2DCAD84674907C43FCF580E9CFDBD958A3F568B42D4B08EED4EB0FB3504C6C030276E710800C"
    "5CCBBAA8922614C5BEECA565A5FDF1D287A2BC049BE6778060E91A92A757E3048F68B076F7D36CC8"
    "F29BA5DF81DC2CA725ECE66270CC9A5035D8CECEEF9EA0274A63AB1E58FAFD4988D0F65D146757DA"
    "071DF045CFE16B9B",
    "C9BBF5F774A8297B0F97CDDA3A3468C7117B6BF799A13D9F1F5DAC487B2241FE95EFB13C2855DFD2"
    "F898B3F99188E24EDF326DD68C76CC85537283512D46F1953129C693364D8C71202EABB3EBC85C1D"
    "F53907FBD0B7EB490AD0BC99289686800C46AB04BF7CDD9AD425E6FB25592EB6258A0655D75E93B2"
    "671746AE349E721B",
    "E6969D3D495BE32C7CF180C3BDD4798E91B7818251BB055E2A2064904A79A770FA15A259CBD523A6"
    "A6EF09C43048D5A22F971F3C20129B48000E6EDD061CBC053E371D794E5327DF611EBBBE1BAC9B5C"
    "6044CF023D76E05EEA9BAD991B13A63C974E9EF1839EB5DB125136F7262E56A8871538DFD823C650"
    "5085E21F0DD5C86B",
};

bool CopyNumber(BIGNUM** to, const BIGNUM* from) {
  BIGNUM* copy = nullptr;
  if (from != nullptr) {
    copy = BN_dup(from);
    if (copy == nullptr) return false;
  }
  BN_clear_free(*to);
  *to = copy;
  return true;
}

}  // namespace

extern "C" {

void DH_check_standard_parameters(DH* dh) {
  if (dh->p == nullptr || dh->g == nullptr || BN_num_bytes(dh->p) != 128 ||
      !BN_is_word(dh->g, 2)) {
    return;
  }
  char* hex = BN_bn2hex(dh->p);
  if (hex == nullptr) return;
  // A well-known group: a 160-bit exponent matches its strength.
  for (const char* prime : kSafePrimes1024) {
    if (TESSEL_strcasecmp(hex, prime) == 0) {
      dh->priv_length = 161;
      break;
    }
  }
  free(hex);
}

int int_dh_param_copy(DH* to, const DH* from, int subgroup) {
  if (subgroup == -1) subgroup = from->q != nullptr;
  if (!CopyNumber(&to->p, from->p) || !CopyNumber(&to->g, from->g)) return 0;
  if (!subgroup) return 1;
  if (!CopyNumber(&to->q, from->q) || !CopyNumber(&to->j, from->j)) return 0;
  free(to->seed);
  to->seed = nullptr;
  to->seed_len = 0;
  if (from->seed != nullptr && from->seed_len > 0) {
    to->seed = static_cast<uint8_t*>(malloc(static_cast<size_t>(from->seed_len)));
    if (to->seed == nullptr) return 0;
    memcpy(to->seed, from->seed, static_cast<size_t>(from->seed_len));
    to->seed_len = from->seed_len;
  }
  return 1;
}

}  // extern "C"
