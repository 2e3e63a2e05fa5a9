#include "base/int128.h"

#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "base/logging.h"

int Fls64(uint64 n) {
  CHECK(0 != n);
  int pos = 0;
  if (n > 0xFFFFFFFFull) {
    n >>= 32;
    pos = 32;
  }
  if (n > 0xFFFF) {
    n >>= 16;
    pos |= 16;
  }
  if (n >= 0x100) {
    n >>= 8;
    pos |= 8;
  }
  if (n > 0xF) {
    n >>= 4;
    pos |= 4;
  }
  // Two bits per nibble value: the index of the highest set bit of 1..15.
  return pos + static_cast<int>((0x3333333322221100ull >> (4 * n)) & 3);
}

int Fls128(uint128 n) {
  if (uint64 hi = Uint128High64(n)) return Fls64(hi) + 64;
  return Fls64(Uint128Low64(n));
}

void uint128::DivModImpl(uint128 dividend, uint128 divisor,
                         uint128* quotient_ret, uint128* remainder_ret) {
  if (divisor == 0) {
    LOG(FATAL) << "Division or mod by zero: dividend.hi=" << dividend.hi_
               << ", lo=" << dividend.lo_;
  }
  if (divisor > dividend) {
    *quotient_ret = 0;
    *remainder_ret = dividend;
    return;
  }
  if (divisor == dividend) {
    *quotient_ret = 1;
    *remainder_ret = 0;
    return;
  }
  // Align the divisor's top bit with the dividend's, then subtract it back
  // down one bit position at a time.
  int shift = Fls128(dividend) - Fls128(divisor);
  uint128 denominator = divisor << shift;
  uint128 quotient = 0;
  for (int i = 0; i <= shift; ++i) {
    quotient <<= 1;
    if (dividend >= denominator) {
      dividend -= denominator;
      quotient |= 1;
    }
    denominator >>= 1;
  }
  *quotient_ret = quotient;
  *remainder_ret = dividend;
}

std::ostream& operator<<(std::ostream& o, const uint128& b) {
  const std::ios_base::fmtflags flags = o.flags();

  // The largest power of the base that fits in 64 bits, and its digits: the
  // value splits into at most three such chunks.
  uint128 div;
  int div_base_log;
  switch (flags & std::ios::basefield) {
    case std::ios::hex:
      div = uint64{0x1000000000000000};  // 16^15
      div_base_log = 15;
      break;
    case std::ios::oct:
      div = uint64{0x8000000000000000};  // 8^21
      div_base_log = 21;
      break;
    default:  // std::ios::dec, none or several
      div = uint64{0x8AC7230489E80000};  // 10^19
      div_base_log = 19;
      break;
  }

  // The chunks are formatted in a private stream that takes only the base,
  // showbase and uppercase flags, and the classic locale so that no digit
  // grouping sneaks in.
  std::ostringstream os;
  os.imbue(std::locale::classic());
  std::ios_base::fmtflags copy_mask =
      std::ios::basefield | std::ios::showbase | std::ios::uppercase;
  os.setf(flags & copy_mask, copy_mask);

  uint128 high = b;
  uint128 low;
  uint128::DivModImpl(high, div, &high, &low);
  uint128 mid;
  uint128::DivModImpl(high, div, &high, &mid);
  if (Uint128Low64(high) != 0) {
    os << Uint128Low64(high);
    os << std::noshowbase;
    os.fill('0');
    os.width(div_base_log);
    os << Uint128Low64(mid);
    os.width(div_base_log);
    os << Uint128Low64(low);
  } else if (Uint128Low64(mid) != 0) {
    os << Uint128Low64(mid);
    os << std::noshowbase;
    os.fill('0');
    os.width(div_base_log);
    os << Uint128Low64(low);
  } else {
    os << Uint128Low64(low);
  }
  std::string rep = os.str();

  // The caller's width applies to the whole number, once.
  std::streamsize width = o.width(0);
  if (width > static_cast<std::streamsize>(rep.size())) {
    std::string padding(width - rep.size(), o.fill());
    if ((flags & std::ios::adjustfield) == std::ios::left) {
      rep.append(padding);
    } else {
      rep.insert(0, padding);
    }
  }
  return o << rep;
}
