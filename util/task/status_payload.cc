#include "util/task/status_payload.h"

#include <stdio.h>

#include <cstdint>
#include <string>

#include "strings/escaping.h"

namespace util {

namespace {

// Message-set wire layout: each item is group 1 holding the type id as
// field 2 (varint) and the message bytes as field 3.
constexpr uint32_t kItemStartTag = (1 << 3) | 3;
constexpr uint32_t kItemEndTag = (1 << 3) | 4;
constexpr uint32_t kTypeIdTag = (2 << 3) | 0;
constexpr uint32_t kMessageTag = (3 << 3) | 2;

void AppendVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// A cursor over serialized fields.
class Reader {
 public:
  explicit Reader(StringPiece bytes)
      : p_(reinterpret_cast<const unsigned char*>(bytes.data())), end_(p_ + bytes.size()) {}

  bool done() const { return p_ == end_; }
  const unsigned char* position() const { return p_; }

  bool ReadVarint(uint64_t* value) {
    uint64_t result = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p_ == end_) return false;
      const unsigned char b = *p_++;
      if (shift == 63 && b > 1) return false;
      result |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (b < 0x80) {
        *value = result;
        return true;
      }
    }
    return false;
  }

  bool ReadFixed(int size, uint64_t* value) {
    if (end_ - p_ < size) return false;
    uint64_t result = 0;
    for (int i = 0; i < size; ++i) result |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += size;
    *value = result;
    return true;
  }

  bool ReadBytes(StringPiece* bytes) {
    uint64_t length;
    if (!ReadVarint(&length) || length > static_cast<uint64_t>(end_ - p_)) return false;
    *bytes = StringPiece(reinterpret_cast<const char*>(p_), static_cast<int64>(length));
    p_ += length;
    return true;
  }

 private:
  const unsigned char* p_;
  const unsigned char* const end_;
};

bool ReadFields(Reader* in, int end_field, std::string* out);

// Reads (and, when out is not null, prints) the value of one field whose
// tag has been read.
bool ReadValue(Reader* in, unsigned field, int wire_type, std::string* out) {
  uint64_t value;
  StringPiece bytes;
  char buffer[24];
  switch (wire_type) {
    case 0:
      if (!in->ReadVarint(&value)) return false;
      if (out != nullptr) out->append(": " + std::to_string(value));
      return true;
    case 1:
    case 5:
      if (!in->ReadFixed(wire_type == 1 ? 8 : 4, &value)) return false;
      if (out != nullptr) {
        snprintf(buffer, sizeof buffer, wire_type == 1 ? ": 0x%016llx" : ": 0x%08llx",
                 static_cast<unsigned long long>(value));
        out->append(buffer);
      }
      return true;
    case 2:
      if (!in->ReadBytes(&bytes)) return false;
      if (out != nullptr) {
        out->append(": \"");
        strings::CEscapeAndAppend(bytes, out);
        out->push_back('"');
      }
      return true;
    case 3: {
      std::string inner;
      if (!ReadFields(in, static_cast<int>(field), out != nullptr ? &inner : nullptr)) {
        return false;
      }
      if (out != nullptr) {
        out->append(" {");
        if (!inner.empty()) out->append(" " + inner);
        out->append(" }");
      }
      return true;
    }
    default:
      return false;
  }
}

// Reads the tag of one field; false at a malformed tag.
bool ReadTag(Reader* in, unsigned* field, int* wire_type) {
  uint64_t tag;
  if (!in->ReadVarint(&tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1FFFFFFF) return false;
  *field = static_cast<unsigned>(tag >> 3);
  *wire_type = static_cast<int>(tag & 7);
  return true;
}

// Reads the fields up to the end of the input, or up to the end tag of
// group end_field when it is positive; prints them when out is not null.
bool ReadFields(Reader* in, int end_field, std::string* out) {
  bool first = true;
  while (!in->done()) {
    unsigned field;
    int wire_type;
    if (!ReadTag(in, &field, &wire_type)) return false;
    if (wire_type == 4) return end_field > 0 && field == static_cast<unsigned>(end_field);
    if (out != nullptr) {
      if (!first) out->push_back(' ');
      out->append(std::to_string(field));
    }
    first = false;
    if (!ReadValue(in, field, wire_type, out)) return false;
  }
  return end_field == 0;
}

}  // namespace

void InternalStatusPayload::MergeFrom(const InternalStatusPayload& other) {
  bytes_.append(other.bytes_);
}

bool InternalStatusPayload::EqualsSlow(const InternalStatusPayload& other) const {
  return bytes_ == other.bytes_;
}

void InternalStatusPayload::ToShortASCII(std::string* out) const {
  out->clear();
  Reader in(bytes_);
  ReadFields(&in, 0, out);
}

bool InternalStatusPayload::ParseFromString(StringPiece bytes) {
  Reader in(bytes);
  const unsigned char* const start = in.position();
  const unsigned char* good = start;
  bool ok = true;
  while (!in.done()) {
    unsigned field;
    int wire_type;
    if (!ReadTag(&in, &field, &wire_type) || wire_type == 4 ||
        !ReadValue(&in, field, wire_type, nullptr)) {
      ok = false;
      break;
    }
    good = in.position();
  }
  // The whole fields read before a fault stay.
  bytes_.assign(reinterpret_cast<const char*>(start), good - start);
  return ok;
}

void InternalStatusPayload::AddItem(int type_id, StringPiece message) {
  AppendVarint(kItemStartTag, &bytes_);
  AppendVarint(kTypeIdTag, &bytes_);
  // An int32 is sign-extended on the wire.
  AppendVarint(static_cast<uint64_t>(static_cast<int64_t>(type_id)), &bytes_);
  AppendVarint(kMessageTag, &bytes_);
  AppendVarint(message.size(), &bytes_);
  bytes_.append(message.data(), message.size());
  AppendVarint(kItemEndTag, &bytes_);
}

}  // namespace util
