#include "net/proto2/public/string_piece_field_support.h"

#include <string.h>

#include <utility>

#include "base/logging.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arena.h"
#include "strings/cord.h"

namespace proto2 {
namespace internal {

StringPieceField::~StringPieceField() {
  if (arena_ == nullptr) delete[] scratch_;
}

void StringPieceField::GrowScratch(int n) {
  scratch_size_ = n;
  if (arena_ == nullptr) {
    delete[] scratch_;
    scratch_ = new char[n];
  } else {
    scratch_ = Arena::CreateArenaArray<char>(arena_, static_cast<size_t>(n));
  }
}

StringPieceField& StringPieceField::CopyFrom(const StringPiece& value) {
  const int n = static_cast<int>(value.size());
  if (n > scratch_size_) {
    // value cannot lie in a buffer shorter than itself, so freeing the old
    // one first loses nothing.
    GrowScratch(n);
    if (n > 0) memcpy(scratch_, value.data(), n);
  } else if (n > 0) {
    memmove(scratch_, value.data(), n);
  }
  data_ = scratch_;
  size_ = n;
  return *this;
}

StringPieceField& StringPieceField::CopyFrom(const Cord& value) {
  size_ = static_cast<int>(value.size());
  if (size_ > scratch_size_) GrowScratch(size_);
  value.CopyToArray(scratch_);
  data_ = scratch_;
  return *this;
}

void StringPieceField::Swap(StringPieceField* other) {
  std::swap(size_, other->size_);
  std::swap(scratch_size_, other->scratch_size_);
  std::swap(data_, other->data_);
  std::swap(scratch_, other->scratch_);
}

bool StringPieceField::ReadFrom(io::CodedInputStream* input, int size) {
  const std::pair<const char*, bool> p =
      input->ReadAliasedArray(size, &scratch_, &scratch_size_, arena_);
  if (p.first == nullptr) {
    CHECK(!p.second);
    return false;
  }
  data_ = p.first;
  size_ = size;
  return true;
}

const StringPieceField& StringPieceField::default_instance() {
  static const StringPieceField instance;
  return instance;
}

}  // namespace internal
}  // namespace proto2
