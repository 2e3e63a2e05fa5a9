#include "base/int128.h"

#include "base/raw_logging.h"

void uint128::DivModImpl(uint128 dividend, uint128 divisor,
                         uint128* quotient_ret, uint128* remainder_ret) {
  if (divisor == uint128()) {
    RAW_LOG(FATAL, "Division or mod by zero: dividend.hi=%llu, lo=%llu",
            static_cast<unsigned long long>(Uint128High64(dividend)),
            static_cast<unsigned long long>(Uint128Low64(dividend)));
  }
  const unsigned __int128 n = dividend.Native();
  const unsigned __int128 d = divisor.Native();
  const unsigned __int128 q = n / d;
  const unsigned __int128 r = n - q * d;
  *quotient_ret = uint128(static_cast<uint64>(q >> 64), static_cast<uint64>(q));
  *remainder_ret = uint128(static_cast<uint64>(r >> 64), static_cast<uint64>(r));
}

uint128& uint128::operator/=(const uint128& b) {
  uint128 remainder;
  DivModImpl(*this, b, this, &remainder);
  return *this;
}

uint128& uint128::operator%=(const uint128& b) {
  uint128 quotient;
  DivModImpl(*this, b, &quotient, this);
  return *this;
}
