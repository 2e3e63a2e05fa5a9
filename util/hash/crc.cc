#include "util/hash/crc.h"

#include <string.h>

#include <memory>

#include "base/logging.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/once.h"
#include "util/coding/bits.h"
#include "util/coding/endian.h"
#include "util/hash/crc_internal.h"
#include "util/hash/mask_of_length.h"

namespace {

#define LE_LOAD32(p) LittleEndian::Load32(p)
#define LE_LOAD64(p) LittleEndian::Load64(p)

// The default polynomial of each degree, indexed by degree; rows 8 to 128
// are used. Every one is irreducible.
const CRC::Poly poly_list[] = {
    {0, 0, 0},
    {0, 0, 1},
    {0, 0, 2},
    {0, 0, 3},
    {0, 0, 4},
    {0, 0, 5},
    {0, 0, 6},
    {0, 0, 7},
    {0xAFull, 0, 8},
    {0x1F1ull, 0, 9},
    {0x35Aull, 0, 10},
    {0x62Bull, 0, 11},
    {0xE43ull, 0, 12},
    {0x1697ull, 0, 13},
    {0x3B7Cull, 0, 14},
    {0x7A3Dull, 0, 15},
    {0x9F18ull, 0, 16},
    {0x1A165ull, 0, 17},
    {0x26760ull, 0, 18},
    {0x53CC0ull, 0, 19},
    {0x924B2ull, 0, 20},
    {0x14F3C3ull, 0, 21},
    {0x3852EBull, 0, 22},
    {0x6495E3ull, 0, 23},
    {0x880B67ull, 0, 24},
    {0x1008CD7ull, 0, 25},
    {0x268ED59ull, 0, 26},
    {0x6602683ull, 0, 27},
    {0xD6EC3F0ull, 0, 28},
    {0x1176636Eull, 0, 29},
    {0x23DCBE55ull, 0, 30},
    {0x6C70DFAFull, 0, 31},
    {0xB9E50C1Dull, 0, 32},
    {0x170422DAFull, 0, 33},
    {0x3172EE3C8ull, 0, 34},
    {0x4F170F1C5ull, 0, 35},
    {0x9EEE3EA9Full, 0, 36},
    {0x1361976D63ull, 0, 37},
    {0x38FF685FF9ull, 0, 38},
    {0x79C1BE68E3ull, 0, 39},
    {0xA8960C93B6ull, 0, 40},
    {0x11826F63EF4ull, 0, 41},
    {0x2AC38C13E71ull, 0, 42},
    {0x4B788EBABF5ull, 0, 43},
    {0xCE9C88E295Bull, 0, 44},
    {0x18CE5D2E187Eull, 0, 45},
    {0x2ED83855E07Dull, 0, 46},
    {0x4A9AA68143EEull, 0, 47},
    {0xC4FC6CCC1D62ull, 0, 48},
    {0x12100C9347F91ull, 0, 49},
    {0x27D3A969140FEull, 0, 50},
    {0x4C88BDF70DCF8ull, 0, 51},
    {0xC55DC8312E121ull, 0, 52},
    {0x1E5FC1B58B8D6Cull, 0, 53},
    {0x2A4FF6FBE22EC2ull, 0, 54},
    {0x79509F218A00D2ull, 0, 55},
    {0x9A9893B30620DAull, 0, 56},
    {0x12E121A6907F7A6ull, 0, 57},
    {0x3A653B0A5A79429ull, 0, 58},
    {0x7CF86B49ED49A15ull, 0, 59},
    {0xD94FDE57F5B2128ull, 0, 60},
    {0x1191C9C6D69D2CDEull, 0, 61},
    {0x298F727165233FD5ull, 0, 62},
    {0x628A7AA8B9211E61ull, 0, 63},
    {0xAB0547580DAAC74Eull, 0, 64},
    {0xA32B5990359F2CA6ull, 0x1ull, 65},
    {0x72EDF546A320E384ull, 0x2ull, 66},
    {0xC9F325DE73B95FD1ull, 0x4ull, 67},
    {0xFD1705B81F511453ull, 0xDull, 68},
    {0xD98FC928D11D6901ull, 0x19ull, 69},
    {0x0221C5B6A9B405CFull, 0x33ull, 70},
    {0x5C2EF066AC9BEFC7ull, 0x57ull, 71},
    {0x4530A7DE91D536CDull, 0xD3ull, 72},
    {0x8F68E0D8BCF3CEAEull, 0x1CDull, 73},
    {0x222EF4032EAC2B0Dull, 0x2B9ull, 74},
    {0xEDA96EDFC1D76C87ull, 0x5F8ull, 75},
    {0x929924438E455233ull, 0xBB5ull, 76},
    {0xF39AEC4AE84F2F68ull, 0x15D4ull, 77},
    {0x4789C4D2065AF88Full, 0x3285ull, 78},
    {0x899459745986AC8Dull, 0x52C6ull, 79},
    {0xAFFC73982E9D225Cull, 0xF3BCull, 80},
    {0x1CF6A1929C09E2BCull, 0x1003Bull, 81},
    {0x6FCA995DC00AE3B7ull, 0x33536ull, 82},
    {0xA502FEA6E747ECBBull, 0x6EAE4ull, 83},
    {0x284D6779CF6A1C50ull, 0x8775Cull, 84},
    {0xD765DC3643D7C942ull, 0x1145F7ull, 85},
    {0xF45AA5675CD5C702ull, 0x22A744ull, 86},
    {0xE1DE04B4B64D616Eull, 0x5DBE04ull, 87},
    {0x400FE4E5D94624BEull, 0xEC9414ull, 88},
    {0x3E8D7C66A19DCCECull, 0x1A0C3DEull, 89},
    {0x73561D4B1E5906C8ull, 0x2C705FFull, 90},
    {0x445B2B5BC44B1643ull, 0x486C8E2ull, 91},
    {0x0FD9078D70A8A9FDull, 0xD35923Eull, 92},
    {0x0D50037A140EE6C0ull, 0x11F3F7EFull, 93},
    {0xDB9BE0BFA80430F7ull, 0x226F009Cull, 94},
    {0x3445FA3F602590C1ull, 0x7A81792Dull, 95},
    {0xAB3B154932BB12C8ull, 0xC9F45673ull, 96},
    {0xA4828E8D30D4AAADull, 0x1B53AEB30ull, 97},
    {0xEAF3957FBBF2C4F1ull, 0x3836F9A60ull, 98},
    {0xD25916A26AF07054ull, 0x59A86BBA7ull, 99},
    {0x74124DBA27E118D9ull, 0xC6C4FD402ull, 100},
    {0xFCE70A6D013DABADull, 0x1DB75DD075ull, 101},
    {0x155DF6011FBAF235ull, 0x25B3013D6Cull, 102},
    {0x3A435D938CEAF772ull, 0x4A28C9A9C6ull, 103},
    {0x169C10BE6B4ED360ull, 0xE8A21E4B64ull, 104},
    {0x67A2E66FD254C472ull, 0x10EADD93ED4ull, 105},
    {0x2296F27015DDF8AFull, 0x216902899FAull, 106},
    {0x2D71FCC5AA19E762ull, 0x6597DA5A413ull, 107},
    {0xEBAB3A09372E14A6ull, 0x97FA52145CAull, 108},
    {0x1C41AA239B3C77C1ull, 0x16EDD2C38572ull, 109},
    {0x983929D8FF6EB987ull, 0x321511B98E16ull, 110},
    {0xBCEE93CA5C57B023ull, 0x7D446E18BC48ull, 111},
    {0xDAAF97574AFBA8B4ull, 0xD0F197E2BF0Cull, 112},
    {0xBD49093BC61FF422ull, 0x184561D0AFB24ull, 113},
    {0xA7616FC6C5203A0Eull, 0x20CAB93986124ull, 114},
    {0xE3E710AD9D0718DDull, 0x7495220AE18A9ull, 115},
    {0x80793DB4B48AE6A4ull, 0xC2A3204571AD0ull, 116},
    {0xBAA64FCC4E7166E8ull, 0x109173C8D294A7ull, 117},
    {0x51E519DB1D9CF291ull, 0x3C6ADD0CB11D8Cull, 118},
    {0x371800D82D3A7A81ull, 0x6F0E9D8275D544ull, 119},
    {0x13CB7DA1E03DB2D8ull, 0xB0AD67F4538D83ull, 120},
    {0xD17182DAFBAB0DCCull, 0x15C137767BC1BBDull, 121},
    {0x12BEFF45853C9289ull, 0x28569AA6BBC4CC1ull, 122},
    {0x5EFFB2B96B4B2E7Full, 0x52F246DC5E3AAC8ull, 123},
    {0x183913B227E979EDull, 0xABB288A46B2D328ull, 124},
    {0x31DE7E08D67A076Bull, 0x197256AEA9C51F32ull, 125},
    {0xE5775AAD11D2917Aull, 0x3A75BC7FB17B666Bull, 126},
    {0x8D6203DB02A00C26ull, 0x5EDE0CA90DA56E2Bull, 127},
    {0x21FE865C87BC0E61ull, 0xECA61DCA77452C88ull, 128},
};

struct StandardPoly {
  CRC::CRCName name;
  CRC::Poly poly;
};

// Searched by name, in this order.
const StandardPoly standard_poly_list[] = {
    {CRC::CRC8_07, {0xE0, 0, 8}},
    {CRC::CRC8_8D, {0xB1, 0, 8}},
    {CRC::CRC8_31, {0x8C, 0, 8}},
    {CRC::CRC8_D5, {0xAB, 0, 8}},
    {CRC::CRC8_1D, {0xB8, 0, 8}},
    {CRC::CRC10_233, {0x331, 0, 10}},
    {CRC::CRC11_385, {0x50E, 0, 11}},
    {CRC::CRC12_80F, {0xF01, 0, 12}},
    {CRC::CRC15_4599, {0x4CD1, 0, 15}},
    {CRC::CRC16_1021, {0x8408, 0, 16}},
    {CRC::CRC16_3D65, {0xA6BC, 0, 16}},
    {CRC::CRC16_8005, {0xA001, 0, 16}},
    {CRC::CRC24_864CFB, {0xDF3261, 0, 24}},
    {CRC::CRC30_2030B9C7, {0x38E74301, 0, 30}},
    {CRC::CRC32_04C11DB7, {0xEDB88320, 0, 32}},
    {CRC::CRC32_1EDC6F41, {0x82F63B78, 0, 32}},
    {CRC::CRC32_741B8CD7, {0xEB31D82E, 0, 32}},
    {CRC::CRC64_1B, {0xD800000000000000ull, 0, 64}},
    {CRC::CRC64_42F0E1EBA9EA3693, {0xC96C5795D7870F42ull, 0, 64}},
};

// Heads of the lists of shared instances: 0 to 128 by degree (Default),
// then one per row of standard_poly_list (Standard). Each list is keyed by
// the window length.
const int kStandardHeads = 129;
CRCImpl* crc_defaults[kStandardHeads + arraysize(standard_poly_list)];  // guarded by crc_mu
Mutex crc_mu(base::LINKER_INITIALIZED);

// The source of short runs of zeroes for ExtendByZeroes.
const uint8 zeroes[256] = {};

inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 0); }

// The shared instance of list head index for poly and roll_length.
CRC* MakeDefault(int index, const CRC::Poly* poly, size_t roll_length) {
  {
    ReaderMutexLock l(&crc_mu);
    for (CRCImpl* crc = crc_defaults[index]; crc != nullptr; crc = crc->next_) {
      if (crc->roll_length_ == roll_length) return crc;
    }
  }
  MutexLock l(&crc_mu);
  for (CRCImpl* crc = crc_defaults[index]; crc != nullptr; crc = crc->next_) {
    if (crc->roll_length_ == roll_length) return crc;
  }
  CRCImpl* crc = static_cast<CRCImpl*>(
      CRCImpl::NewInternal(poly->lo, poly->hi, poly->degree, roll_length));
  crc->is_default_ = true;
  crc->next_ = crc_defaults[index];
  crc_defaults[index] = crc;
  return crc;
}

// v times x mod poly.
inline uint128 MultiplyByX(const uint128& v, const uint128& poly) {
  return (Uint128Low64(v) & 1) != 0 ? (v >> 1) ^ poly : v >> 1;
}

// The row of standard_poly_list usable by the hardware engine, or its
// size when the processor lacks SSE4.2.
TavrelOnceType crc32c_once = TAVREL_ONCE_INIT;
int crc32c_index;

void LookupCRC32CIndex(int* index) {
  *index = arraysize(standard_poly_list);
  if (__builtin_cpu_supports("sse4.2")) {
    for (size_t i = 0; i != arraysize(standard_poly_list); ++i) {
      if (standard_poly_list[i].name == CRC::CRC32_1EDC6F41) {
        *index = static_cast<int>(i);
      }
    }
  }
}

}  // namespace

// ---- CRC

CRC::~CRC() {}

CRC* CRC::Default(int degree, size_t roll_length) {
  CHECK(8 <= degree && degree <= 128);
  return MakeDefault(degree, &poly_list[degree], roll_length);
}

CRC* CRC::Standard(CRCName name, size_t roll_length) {
  size_t i = 0;
  while (i != ARRAYSIZE(standard_poly_list) && standard_poly_list[i].name != name) {
    ++i;
  }
  CHECK(i != ARRAYSIZE(standard_poly_list))
      << "CRC implementation doesn't know CRC called " << static_cast<int>(name);
  return MakeDefault(kStandardHeads + static_cast<int>(i),
                     &standard_poly_list[i].poly, roll_length);
}

CRC* CRC::New(uint64 lo, uint64 hi, int degree, size_t roll_length) {
  return CRCImpl::NewInternal(lo, hi, degree, roll_length);
}

// ---- CRCImpl

CRCImpl::~CRCImpl() { CHECK(!this->is_default_); }

void CRCImpl::Empty(uint64* lo, uint64* hi) const {
  *lo = Uint128Low64(poly_);
  if (hi != nullptr) *hi = Uint128High64(poly_);
}

CRC* CRCImpl::NewInternal(uint64 lo, uint64 hi, int degree,
                          size_t roll_length) {
  return Build(lo, hi, degree, roll_length, true);
}

CRC* CRCImpl::NewTableEngine(uint64 lo, uint64 hi, int degree,
                             size_t roll_length) {
  return Build(lo, hi, degree, roll_length, false);
}

CRCImpl* CRCImpl::Build(uint64 lo, uint64 hi, int degree, size_t roll_length,
                        bool accelerate) {
  CHECK(8 <= degree && degree <= 128);
  CHECK(lo != 0 || hi != 0);
  CRCImpl* crc;
  if (degree <= 32) {
    if (accelerate && CanAccelerateCRC(lo, hi, degree)) {
      crc = new CRC32Accelerated;
    } else {
      crc = new CRC32;
    }
  } else if (degree <= 64) {
    crc = new CRC64;
  } else {
    crc = new CRC128;
  }
  crc->is_default_ = false;
  crc->next_ = nullptr;
  crc->roll_length_ = roll_length;
  crc->degree_ = degree;
  crc->poly_ = uint128(hi, lo);
  crc->scramble_rotate_ = degree / 2 + 1;
  crc->InitTables();
  return crc;
}

bool CanAccelerateCRC(uint64 lo, uint64 hi, int degree) {
  TavrelOnceInitArg(&crc32c_once, &LookupCRC32CIndex, &crc32c_index);
  if (crc32c_index == static_cast<int>(arraysize(standard_poly_list))) {
    return false;
  }
  const CRC::Poly& poly = standard_poly_list[crc32c_index].poly;
  return lo == poly.lo && hi == poly.hi && degree == poly.degree;
}

void PolyMultiply(uint128* a, uint128 b, const uint128& poly, int degree) {
  const uint128 x = *a;
  uint128 product = 0;
  for (int bit = degree - 1; bit >= 0; --bit) {
    if ((Uint128Low64(x >> bit) & 1) != 0) product ^= b;
    b = MultiplyByX(b, poly);
  }
  *a = product;
}

void CRCImpl::FillWordTable(const uint128& poly, const uint128& last,
                            int word_size, uint128 (*t)[256]) {
  for (int j = 0; j != word_size; ++j) {
    t[j][128] = j == 0 ? last : MultiplyByX(t[j - 1][1], poly);
    for (int i = 64; i != 0; i >>= 1) t[j][i] = MultiplyByX(t[j][2 * i], poly);
    t[j][0] = 0;
    for (int k = 2; k != 256; k <<= 1) {
      for (int i = 1; i != k; ++i) t[j][k + i] = t[j][k] ^ t[j][i];
    }
  }
}

int CRCImpl::FillZeroesTable(const uint128& poly, int degree,
                             uint128 (*t)[256]) {
  uint128 base = uint128(1) << (degree - 2);  // x
  for (int i = 0; i != 11; ++i) PolyMultiply(&base, base, poly, degree);
  int j = 0;  // base is now x^2048: 256 zero bytes
  for (int i = 0; i != 14; ++i) {
    uint128 power = base;
    for (int k = 1; k != 16; ++k) {
      t[0][j++] = power;
      PolyMultiply(&power, base, poly, degree);
    }
    base = power;
  }
  CHECK_LE(j, 256);
  return j;
}

void CRCImpl::FillRollTable(const CRCImpl* crc, uint128 (*t)[256]) {
  const size_t window = crc->roll_length_;
  uint64 lo, hi;
  crc->Empty(&lo, &hi);
  crc->ExtendByZeroes(&lo, &hi, window);
  FillWordTable(crc->poly_, uint128(hi, lo), 1, t);

  // What the window's start value becomes over one more byte, to be taken
  // out again: the Empty start value over the byte 0x80 and the window.
  const uint8 one_byte = 0x80;
  crc->Empty(&lo, &hi);
  crc->Extend(&lo, &hi, &one_byte, 1);
  crc->ExtendByZeroes(&lo, &hi, window);
  const uint128 start(hi, lo);
  for (int i = 0; i != 256; ++i) t[0][i] ^= start;
}

namespace {

// The table temporaries of InitTables: word_size tables of 256 entries.
class TableBuffer {
 public:
  explicit TableBuffer(int tables) : t_(new uint128[tables][256]) {}
  uint128 (*get())[256] { return t_.get(); }

 private:
  std::unique_ptr<uint128[][256]> t_;
};

// poly over n zero bytes, one byte at a time through the byte table t0.
uint128 OverZeroBytes(uint128 v, const uint128* t0, int n) {
  for (int i = 0; i != n; ++i) v = (v >> 8) ^ t0[Uint128Low64(v) & 0xFF];
  return v;
}

}  // namespace

// ---- CRC32

void CRC32::InitTables() {
  TableBuffer buffer(4);
  uint128 (*t)[256] = buffer.get();
  FillWordTable(poly_, poly_, 1, t);
  for (int i = 0; i != 256; ++i) table0_[i] = static_cast<uint32>(Uint128Low64(t[0][i]));

  FillWordTable(poly_, OverZeroBytes(poly_, t[0], 12), 4, t);
  for (int j = 0; j != 4; ++j) {
    for (int i = 0; i != 256; ++i) {
      word_table_[j][i] = static_cast<uint32>(Uint128Low64(t[j][i]));
    }
  }

  const int n = FillZeroesTable(poly_, degree_, t);
  for (int i = 0; i != n; ++i) zeroes_[i] = static_cast<uint32>(Uint128Low64(t[0][i]));
  for (int i = n; i != 256; ++i) zeroes_[i] = 0;

  FillRollTable(this, t);
  for (int i = 0; i != 256; ++i) roll_table_[i] = static_cast<uint32>(Uint128Low64(t[0][i]));
}

void CRC32::Extend(uint64* lo, uint64*, const void* bytes, int64 length) const {
  const uint8* p = static_cast<const uint8*>(bytes);
  const uint8* const e = p + length;
  uint32 l = static_cast<uint32>(*lo);

  if (e - p >= 16) {
    // Four lanes of 4-byte words, 16 bytes apart: each lane holds its
    // word XOR what the bytes before it contribute there, and one step
    // moves a lane's word 16 bytes ahead through the word tables.
    uint32 buf0 = LE_LOAD32(p) ^ l;
    uint32 buf1 = LE_LOAD32(p + 4);
    uint32 buf2 = LE_LOAD32(p + 8);
    uint32 buf3 = LE_LOAD32(p + 12);
    p += 16;

    auto ahead = [this](uint32 u) {
      return word_table_[3][u & 0xFF] ^ word_table_[2][(u >> 8) & 0xFF] ^
             word_table_[1][(u >> 16) & 0xFF] ^ word_table_[0][u >> 24];
    };
#define QUARROW_CRC32_STEP(buf) \
  do {                          \
    buf = LE_LOAD32(p) ^ ahead(buf); \
    p += 4;                     \
  } while (0)
#define QUARROW_CRC32_SWEEP()  \
  do {                         \
    QUARROW_CRC32_STEP(buf0);  \
    QUARROW_CRC32_STEP(buf1);  \
    QUARROW_CRC32_STEP(buf2);  \
    QUARROW_CRC32_STEP(buf3);  \
  } while (0)

    while (e - p > 256) {
      prefetch(p + 256);
      QUARROW_CRC32_SWEEP();
      QUARROW_CRC32_SWEEP();
      QUARROW_CRC32_SWEEP();
      QUARROW_CRC32_SWEEP();
    }
    while (e - p >= 16) QUARROW_CRC32_SWEEP();
    while (e - p >= 4) {
      const uint32 t = LE_LOAD32(p) ^ ahead(buf0);
      p += 4;
      buf0 = buf1;
      buf1 = buf2;
      buf2 = buf3;
      buf3 = t;
    }
#undef QUARROW_CRC32_SWEEP
#undef QUARROW_CRC32_STEP

    // Fold the lanes back into one value, each over the 4 bytes to the
    // next.
    auto over4 = [this](uint32 v) {
      for (int i = 0; i != 4; ++i) v = table0_[v & 0xFF] ^ (v >> 8);
      return v;
    };
    buf1 ^= over4(buf0);
    buf2 ^= over4(buf1);
    buf3 ^= over4(buf2);
    l = over4(buf3);
  }
  for (; p != e; ++p) l = table0_[(l ^ *p) & 0xFF] ^ (l >> 8);
  *lo = l;
}

uint32 CRC32::Multiply(uint32 v, uint32 b) const {
  // Horner's rule over the bytes of v, highest powers (lowest byte) first.
  // A byte's bit i contributes b / x^(i + 1), formed two bits at a time
  // in the wider accumulator; the step over one zero byte then multiplies
  // the accumulator by x^8 and reduces it.
  uint64 value = static_cast<uint64>(v) << (-degree_ & 7);
  const uint64 b1 = static_cast<uint64>(b) << 1;
  const uint64 b2 = static_cast<uint64>(b) << 2;
  const uint64 products[4] = {0, b1, b2, b1 ^ b2};
  uint64 acc = 0;
  for (int n = (degree_ + 7) / 8; n != 0; --n) {
    acc ^= products[value & 3] ^ (products[(value >> 2) & 3] << 2) ^
           (products[(value >> 4) & 3] << 4) ^
           (products[(value >> 6) & 3] << 6);
    acc = (acc >> 8) ^ table0_[acc & 0xFF];
    value >>= 8;
  }
  return static_cast<uint32>(acc);
}

void CRC32::ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const {
  const int64 bytes = length & 255;
  if (bytes != 0) Extend(lo, hi, zeroes, bytes);
  uint32 l = static_cast<uint32>(*lo);
  uint64 m = static_cast<uint64>(length) >> 8;
  for (int i = 0; m != 0; ++i, m >>= 4) {
    const int k = static_cast<int>(m & 15);
    if (k != 0) l = Multiply(l, zeroes_[15 * i + k - 1]);
  }
  *lo = l;
}

void CRC32::Scramble(uint64* lo, uint64*) const {
  const uint32 mask = MaskOfLength<uint32>(degree_);
  const uint32 v = (static_cast<uint32>(*lo) + 0x2E76E41Bu) & mask;
  *lo = RotateRight<uint32>(v, degree_, scramble_rotate_) & mask;
}

void CRC32::Unscramble(uint64* lo, uint64*) const {
  const uint32 mask = MaskOfLength<uint32>(degree_);
  const uint32 v = static_cast<uint32>(*lo) & mask;
  *lo = (RotateRight<uint32>(v, degree_, degree_ - scramble_rotate_) -
         0x2E76E41Bu) &
        mask;
}

void CRC32::Roll(uint64* lo, uint64*, uint8 o, uint8 i) const {
  const uint32 l = static_cast<uint32>(*lo);
  *lo = table0_[(l ^ i) & 0xFF] ^ (l >> 8) ^ roll_table_[o];
}

// ---- CRC64

void CRC64::InitTables() {
  TableBuffer buffer(8);
  uint128 (*t)[256] = buffer.get();
  FillWordTable(poly_, poly_, 1, t);
  for (int i = 0; i != 256; ++i) table0_[i] = Uint128Low64(t[0][i]);

  FillWordTable(poly_, OverZeroBytes(poly_, t[0], 24), 8, t);
  for (int j = 0; j != 8; ++j) {
    for (int i = 0; i != 256; ++i) word_table_[j][i] = Uint128Low64(t[j][i]);
  }

  const int n = FillZeroesTable(poly_, degree_, t);
  for (int i = 0; i != n; ++i) zeroes_[i] = Uint128Low64(t[0][i]);
  for (int i = n; i != 256; ++i) zeroes_[i] = 0;

  FillRollTable(this, t);
  for (int i = 0; i != 256; ++i) roll_table_[i] = Uint128Low64(t[0][i]);
}

void CRC64::Extend(uint64* lo, uint64*, const void* bytes, int64 length) const {
  const uint8* p = static_cast<const uint8*>(bytes);
  const uint8* const e = p + length;
  uint64 l = *lo;

  if (e - p >= 32) {
    // As for CRC32, with four lanes of 8-byte words, 32 bytes apart.
    uint64 buf0 = LE_LOAD64(p) ^ l;
    uint64 buf1 = LE_LOAD64(p + 8);
    uint64 buf2 = LE_LOAD64(p + 16);
    uint64 buf3 = LE_LOAD64(p + 24);
    p += 32;

    auto ahead = [this](uint64 u) {
      return word_table_[7][u & 0xFF] ^ word_table_[6][(u >> 8) & 0xFF] ^
             word_table_[5][(u >> 16) & 0xFF] ^
             word_table_[4][(u >> 24) & 0xFF] ^
             word_table_[3][(u >> 32) & 0xFF] ^
             word_table_[2][(u >> 40) & 0xFF] ^
             word_table_[1][(u >> 48) & 0xFF] ^ word_table_[0][u >> 56];
    };
#define QUARROW_CRC64_STEP(buf) \
  do {                          \
    buf = LE_LOAD64(p) ^ ahead(buf); \
    p += 8;                     \
  } while (0)
#define QUARROW_CRC64_SWEEP()  \
  do {                         \
    QUARROW_CRC64_STEP(buf0);  \
    QUARROW_CRC64_STEP(buf1);  \
    QUARROW_CRC64_STEP(buf2);  \
    QUARROW_CRC64_STEP(buf3);  \
  } while (0)

    while (e - p > 256) {
      prefetch(p + 256);
      QUARROW_CRC64_SWEEP();
      QUARROW_CRC64_SWEEP();
    }
    while (e - p >= 32) QUARROW_CRC64_SWEEP();
    while (e - p >= 8) {
      const uint64 t = LE_LOAD64(p) ^ ahead(buf0);
      p += 8;
      buf0 = buf1;
      buf1 = buf2;
      buf2 = buf3;
      buf3 = t;
    }
#undef QUARROW_CRC64_SWEEP
#undef QUARROW_CRC64_STEP

    auto over8 = [this](uint64 v) {
      for (int i = 0; i != 8; ++i) v = table0_[v & 0xFF] ^ (v >> 8);
      return v;
    };
    buf1 ^= over8(buf0);
    buf2 ^= over8(buf1);
    buf3 ^= over8(buf2);
    l = over8(buf3);
  }
  for (; p != e; ++p) l = table0_[(l ^ *p) & 0xFF] ^ (l >> 8);
  *lo = l;
}

uint64 CRC64::Multiply(uint64 v, uint64 b) const {
  // As CRC32::Multiply, with a 128-bit accumulator.
  typedef unsigned __int128 Wide;
  uint64 value = v << (-degree_ & 7);
  const Wide b1 = static_cast<Wide>(b) << 1;
  const Wide b2 = static_cast<Wide>(b) << 2;
  const Wide products[4] = {0, b1, b2, b1 ^ b2};
  Wide acc = 0;
  for (int n = (degree_ + 7) / 8; n != 0; --n) {
    acc ^= products[value & 3] ^ (products[(value >> 2) & 3] << 2) ^
           (products[(value >> 4) & 3] << 4) ^
           (products[(value >> 6) & 3] << 6);
    acc = (acc >> 8) ^ table0_[static_cast<uint64>(acc) & 0xFF];
    value >>= 8;
  }
  return static_cast<uint64>(acc);
}

void CRC64::ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const {
  const int64 bytes = length & 255;
  if (bytes != 0) Extend(lo, hi, zeroes, bytes);
  uint64 l = *lo;
  uint64 m = static_cast<uint64>(length) >> 8;
  for (int i = 0; m != 0; ++i, m >>= 4) {
    const int k = static_cast<int>(m & 15);
    if (k != 0) l = Multiply(l, zeroes_[15 * i + k - 1]);
  }
  *lo = l;
}

void CRC64::Scramble(uint64* lo, uint64*) const {
  const uint64 mask = MaskOfLength<uint64>(degree_);
  const uint64 v = (*lo + 0xF9CE60302E76E41Bull) & mask;
  *lo = RotateRight<uint64>(v, degree_, scramble_rotate_) & mask;
}

void CRC64::Unscramble(uint64* lo, uint64*) const {
  const uint64 mask = MaskOfLength<uint64>(degree_);
  *lo = (RotateRight<uint64>(*lo & mask, degree_, degree_ - scramble_rotate_) -
         0xF9CE60302E76E41Bull) &
        mask;
}

void CRC64::Roll(uint64* lo, uint64*, uint8 o, uint8 i) const {
  const uint64 l = *lo;
  *lo = table0_[(l ^ i) & 0xFF] ^ (l >> 8) ^ roll_table_[o];
}

// ---- CRC128

void CRC128::InitTables() {
  TableBuffer buffer(4);
  uint128 (*t)[256] = buffer.get();
  FillWordTable(poly_, poly_, 1, t);
  for (int i = 0; i != 256; ++i) table0_[i] = CrcUint128(t[0][i]);

  FillWordTable(poly_, OverZeroBytes(poly_, t[0], 12), 4, t);
  for (int j = 0; j != 4; ++j) {
    for (int i = 0; i != 256; ++i) word_table_[j][i] = CrcUint128(t[j][i]);
  }

  const int n = FillZeroesTable(poly_, degree_, t);
  for (int i = 0; i != n; ++i) zeroes_[i] = t[0][i];
  for (int i = n; i != 256; ++i) zeroes_[i] = 0;

  FillRollTable(this, t);
  for (int i = 0; i != 256; ++i) roll_table_[i] = CrcUint128(t[0][i]);
}

void CRC128::Extend(uint64* lo, uint64* hi, const void* bytes,
                    int64 length) const {
  const uint8* p = static_cast<const uint8*>(bytes);
  const uint8* const e = p + length;
  CrcUint128 l(*hi, *lo);

  if (e - p >= 16) {
    // Four lanes of 4-byte words, 16 bytes apart, holding 128-bit values.
    // The part of a lane above its low 32 bits is what the bytes so far
    // contribute after the lane's word: it goes to the next lane, 4 bytes
    // on; the low 32 bits go 16 bytes ahead through the word tables.
    CrcUint128 buf0 = l ^ CrcUint128(LE_LOAD32(p));
    CrcUint128 buf1(LE_LOAD32(p + 4));
    CrcUint128 buf2(LE_LOAD32(p + 8));
    CrcUint128 buf3(LE_LOAD32(p + 12));
    p += 16;

    auto ahead = [this](uint32 u) {
      return word_table_[3][u & 0xFF] ^ word_table_[2][(u >> 8) & 0xFF] ^
             word_table_[1][(u >> 16) & 0xFF] ^ word_table_[0][u >> 24];
    };
#define QUARROW_CRC128_STEP(buf, next)                  \
  do {                                                  \
    next ^= buf >> 32;                                  \
    buf = ahead(buf.Low32()) ^ CrcUint128(LE_LOAD32(p)); \
    p += 4;                                             \
  } while (0)
#define QUARROW_CRC128_SWEEP()          \
  do {                                  \
    QUARROW_CRC128_STEP(buf0, buf1);    \
    QUARROW_CRC128_STEP(buf1, buf2);    \
    QUARROW_CRC128_STEP(buf2, buf3);    \
    QUARROW_CRC128_STEP(buf3, buf0);    \
  } while (0)

    while (e - p > 256) {
      prefetch(p + 256);
      QUARROW_CRC128_SWEEP();
    }
    while (e - p >= 16) QUARROW_CRC128_SWEEP();
#undef QUARROW_CRC128_SWEEP
#undef QUARROW_CRC128_STEP

    auto over4 = [this](CrcUint128 v) {
      for (int i = 0; i != 4; ++i) v = table0_[v.Low32() & 0xFF] ^ (v >> 8);
      return v;
    };
    buf1 ^= over4(buf0);
    buf2 ^= over4(buf1);
    buf3 ^= over4(buf2);
    l = over4(buf3);
  }
  for (; p != e; ++p) l = table0_[(l.Low32() ^ *p) & 0xFF] ^ (l >> 8);
  *lo = CrcUint128Low64(l);
  *hi = CrcUint128High64(l);
}

void CRC128::ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const {
  const int64 bytes = length & 255;
  if (bytes != 0) Extend(lo, hi, zeroes, bytes);
  uint128 v(*hi, *lo);
  uint64 m = static_cast<uint64>(length) >> 8;
  for (int i = 0; m != 0; ++i, m >>= 4) {
    const int k = static_cast<int>(m & 15);
    if (k != 0) PolyMultiply(&v, zeroes_[15 * i + k - 1], poly_, degree_);
  }
  *lo = Uint128Low64(v);
  *hi = Uint128High64(v);
}

namespace {

const uint128 kScrambleConstant(0x4F1BBCDCBFA53E0Aull, 0xF9CE60302E76E41Bull);

}  // namespace

void CRC128::Scramble(uint64* lo, uint64* hi) const {
  const uint128 mask = MaskOfLength<uint128>(degree_);
  const uint128 v = (uint128(*hi, *lo) + kScrambleConstant) & mask;
  const uint128 r = RotateRight<uint128>(v, degree_, scramble_rotate_) & mask;
  *lo = Uint128Low64(r);
  *hi = Uint128High64(r);
}

void CRC128::Unscramble(uint64* lo, uint64* hi) const {
  const uint128 mask = MaskOfLength<uint128>(degree_);
  const uint128 v = uint128(*hi, *lo) & mask;
  const uint128 r =
      (RotateRight<uint128>(v, degree_, degree_ - scramble_rotate_) -
       kScrambleConstant) &
      mask;
  *lo = Uint128Low64(r);
  *hi = Uint128High64(r);
}

void CRC128::Roll(uint64* lo, uint64* hi, uint8 o, uint8 i) const {
  const CrcUint128 l(*hi, *lo);
  const CrcUint128 r =
      table0_[(l.Low32() ^ i) & 0xFF] ^ (l >> 8) ^ roll_table_[o];
  *lo = CrcUint128Low64(r);
  *hi = CrcUint128High64(r);
}
