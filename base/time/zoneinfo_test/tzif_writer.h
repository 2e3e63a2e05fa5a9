// Test support: synthetic compiled zoneinfo (TZif) files, for tests of
// zones that must not depend on the system's zoneinfo.
//
//   TzFile f;
//   f.types = {{-18000, false, 0}, {-14400, true, 4}};
//   f.abbrevs = std::string("EST\0EDT\0", 8);
//   f.times = {...};
//   f.type_indices = {1, 0};
//   f.rule = "EST5EDT,M3.2.0,M11.1.0";
//   testing::WriteFileOrDie(path, Encode(f));
#ifndef BASE_TIME_ZONEINFO_TEST_TZIF_WRITER_H_
#define BASE_TIME_ZONEINFO_TEST_TZIF_WRITER_H_

#include <string>
#include <vector>

#include "base/integral_types.h"

namespace base {
namespace testing_tzif {

// The parts of a TZif file (version 2+ data; the version 1 block is empty).
struct TzType {
  int32 offset;
  bool is_dst;
  uint8 abbr_index;
};
struct TzFile {
  char version = '2';
  std::vector<int64> times;
  std::vector<uint8> type_indices;
  std::vector<TzType> types;
  std::string abbrevs;
  int32 leapcnt = 0;
  int32 isstdcnt = 0;
  int32 isutcnt = 0;
  bool footer = true;
  std::string rule;
  std::string after_footer;
};

inline void Put32(std::string* out, uint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}
inline void Put64(std::string* out, uint64 v) {
  Put32(out, static_cast<uint32>(v >> 32));
  Put32(out, static_cast<uint32>(v));
}
inline void PutHeader(std::string* out, char version, const int32 (&counts)[6]) {
  out->append("TZif");
  out->push_back(version);
  out->append(15, '\0');
  for (int32 c : counts) Put32(out, static_cast<uint32>(c));
}

inline std::string Encode(const TzFile& f) {
  std::string out;
  const int32 empty[6] = {0, 0, 0, 0, 0, 0};
  PutHeader(&out, f.version, empty);
  const int32 counts[6] = {f.isutcnt,
                           f.isstdcnt,
                           f.leapcnt,
                           static_cast<int32>(f.times.size()),
                           static_cast<int32>(f.types.size()),
                           static_cast<int32>(f.abbrevs.size())};
  PutHeader(&out, f.version, counts);
  for (int64 t : f.times) Put64(&out, static_cast<uint64>(t));
  for (uint8 i : f.type_indices) out.push_back(static_cast<char>(i));
  for (const TzType& t : f.types) {
    Put32(&out, static_cast<uint32>(t.offset));
    out.push_back(t.is_dst ? 1 : 0);
    out.push_back(static_cast<char>(t.abbr_index));
  }
  out.append(f.abbrevs);
  for (int32 i = 0; i < f.leapcnt; ++i) {
    Put64(&out, 78796800);
    Put32(&out, static_cast<uint32>(i + 1));
  }
  out.append(static_cast<size_t>(f.isstdcnt), '\0');
  out.append(static_cast<size_t>(f.isutcnt), '\0');
  if (f.footer) out += "\n" + f.rule + "\n" + f.after_footer;
  return out;
}

}  // namespace testing_tzif
}  // namespace base

#endif  // BASE_TIME_ZONEINFO_TEST_TZIF_WRITER_H_
