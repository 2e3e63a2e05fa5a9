#include "stats/ravlin/tracing/internal/cid.h"

#include <string.h>

#include <algorithm>

#include "strings/strcat.h"

namespace stats_ravlin {
namespace {

// Raw texts longer than a CID can hold are cut to it.
StringPiece Clamp(StringPiece raw) {
  return raw.size() > CID::kMaxLength ? StringPiece(raw.data(), CID::kMaxLength) : raw;
}

// [begin, end) of data without a trailing "+".
StringPiece PartWithoutSeparator(const char* data, int begin, int end) {
  if (end > begin && data[end - 1] == '+') --end;
  return StringPiece(data + begin, end - begin);
}

}  // namespace

constexpr char CID::kCIDEmpty[];

void CID::CleanUpData() {
  if (we_own_data_ != 0) delete[] data_;
  data_ = nullptr;
}

void CID::InternalReset() {
  CleanUpData();
  we_own_data_ = 0;
  isolation_offset_ = 0;
  service_offset_ = 0;
  total_length_ = 0;
}

void CID::Clear() { InternalReset(); }

void CID::SetOffsets(int* user_length, int* isolation_length, int* service_length) {
  const int u = user_length == nullptr ? 0 : *user_length;
  const int i = isolation_length == nullptr ? 0 : *isolation_length;
  const int s = service_length == nullptr ? 0 : *service_length;
  int64 isolation = u + 1;
  int64 service = static_cast<int64>(u) + i + 2;
  int64 total = service + s;
  if (total > kMaxLength) {
    isolation = std::min<int64>(u + 1, kMaxLength - 1);
    service = std::min<int64>(static_cast<int64>(u) + i + 2, kMaxLength);
    total = kMaxLength;
    if (user_length != nullptr) *user_length = static_cast<int>(isolation - 1);
    if (isolation_length != nullptr) *isolation_length = static_cast<int>(service - isolation - 1);
    if (service_length != nullptr) *service_length = static_cast<int>(total - service);
  }
  isolation_offset_ = static_cast<int16>(isolation);
  service_offset_ = static_cast<int16>(service);
  total_length_ = static_cast<int16>(total);
}

void CID::BuildParts(StringPiece user, const StringPiece* isolation_class,
                     const StringPiece* service_class) {
  CleanUpData();
  // Lengths beyond an int are cut by SetOffsets anyway.
  auto length = [](StringPiece s) {
    return static_cast<int>(std::min<int64>(s.size(), kMaxLength));
  };
  int u = length(user);
  int i = isolation_class == nullptr ? 0 : length(*isolation_class);
  int s = service_class == nullptr ? 0 : length(*service_class);
  SetOffsets(&u, isolation_class == nullptr ? nullptr : &i,
             service_class == nullptr ? nullptr : &s);
  data_ = new char[total_length_];
  we_own_data_ = 1;
  memcpy(data_, user.data(), u);
  if (isolation_class != nullptr) memcpy(data_ + isolation_offset_, isolation_class->data(), i);
  if (service_class != nullptr) memcpy(data_ + service_offset_, service_class->data(), s);
  data_[isolation_offset_ - 1] = '+';
  data_[service_offset_ - 1] = '+';
}

void CID::Build(StringPiece user) { BuildParts(user, nullptr, nullptr); }

void CID::Build(StringPiece user, StringPiece isolation_class) {
  BuildParts(user, &isolation_class, nullptr);
}

void CID::Build(StringPiece user, StringPiece isolation_class, StringPiece service_class) {
  BuildParts(user, &isolation_class, &service_class);
}

void CID::FindOffsets() {
  const StringPiece raw = RawToStringPiece();
  const StringPiece::size_type first = raw.find('+');
  if (first == StringPiece::npos) {
    isolation_offset_ = service_offset_ = total_length_;
    return;
  }
  isolation_offset_ = static_cast<int16>(first + 1);
  const StringPiece::size_type second = raw.find('+', isolation_offset_);
  service_offset_ =
      second == StringPiece::npos ? total_length_ : static_cast<int16>(second + 1);
}

void CID::RawFromStringPiece(const StringPiece& raw) {
  const StringPiece text = Clamp(raw);
  CleanUpData();
  total_length_ = static_cast<int16>(text.size());
  data_ = new char[total_length_];
  if (total_length_ > 0) memcpy(data_, text.data(), total_length_);
  we_own_data_ = 1;
  FindOffsets();
}

void CID::RawFromStringPieceNoAlloc(StringPiece raw) {
  const StringPiece text = Clamp(raw);
  CleanUpData();
  we_own_data_ = 0;
  data_ = const_cast<char*>(text.data());
  total_length_ = static_cast<int16>(text.size());
  FindOffsets();
}

void CID::RawFromUser(StringPiece user) {
  const StringPiece text = Clamp(user);
  CleanUpData();
  we_own_data_ = 0;
  data_ = const_cast<char*>(text.data());
  isolation_offset_ = service_offset_ = total_length_ = static_cast<int16>(text.size());
}

StringPiece CID::User() const {
  if (isolation_offset_ == 0) return StringPiece();
  return PartWithoutSeparator(data_, 0, isolation_offset_);
}

StringPiece CID::IsolationClass() const {
  return PartWithoutSeparator(data_, isolation_offset_, service_offset_);
}

StringPiece CID::ServiceClass() const {
  return StringPiece(data_ + service_offset_, total_length_ - service_offset_);
}

bool CID::Empty() const {
  return total_length_ == 0 || RawToStringPiece() == StringPiece(kCIDEmpty, kCIDEmpty_length);
}

void CID::CopyFrom(const CID& other) {
  if (other.total_length_ == 0) {
    CleanUpData();
    isolation_offset_ = service_offset_ = total_length_ = 0;
    return;
  }
  // Read before data_ changes: other may be this CID itself.
  const char* const source = other.data_;
  const int16 length = other.total_length_;
  const int16 isolation = other.isolation_offset_;
  const int16 service = other.service_offset_;
  if (we_own_data_ == 0) {
    data_ = new char[length];
  } else if (total_length_ < length) {
    delete[] data_;
    data_ = new char[length];
  }
  memmove(data_, source, length);
  we_own_data_ = 1;
  total_length_ = length;
  isolation_offset_ = isolation;
  service_offset_ = service;
}

std::string CID::DebugString() const {
  return StrCat("CID: ", "\n isolation_offset = ", isolation_offset_,
                "\n service_offset = ", service_offset_, "\n total_length = ", total_length_,
                "\n we_own_data = ", we_own_data_, "\n data = ", RawToStringPiece());
}

}  // namespace stats_ravlin
