// Appends wire-format pieces to a byte string: the little msgc needs to
// write descriptor records without the message runtime it generates code
// for.

#ifndef TOOLS_MSGC_WIRE_WRITER_H_
#define TOOLS_MSGC_WIRE_WRITER_H_

#include <cstdint>
#include <cstring>
#include <string>

namespace msgc {

enum WireType { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2 };

inline void AppendVarint(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

inline void AppendTag(int number, WireType type, std::string* out) {
  AppendVarint((static_cast<uint64_t>(number) << 3) | type, out);
}

// An int32 or enum field: negative values are sign-extended to 10 bytes.
inline void AppendInt(int number, int64_t value, std::string* out) {
  AppendTag(number, kVarint, out);
  AppendVarint(static_cast<uint64_t>(value), out);
}

inline void AppendBytes(int number, const std::string& bytes,
                        std::string* out) {
  AppendTag(number, kLengthDelimited, out);
  AppendVarint(bytes.size(), out);
  out->append(bytes);
}

inline void AppendDouble(int number, double value, std::string* out) {
  AppendTag(number, kFixed64, out);
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(bits >> (8 * i)));
}

}  // namespace msgc

#endif  // TOOLS_MSGC_WIRE_WRITER_H_
