#include "strings/cord_reader.h"

#include <string.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "strings/memblock.h"
#include "util/coding/endian.h"
#include "util/coding/varint.h"

DEFINE_int32(copy_sharing_threshold, 1000,
             "EXPERIMENTAL flag for diagnosing memory problems. When copying "
             "from a databuffer/cord to another databuffer/cordblindly copy if "
             "the size is less than this flag. Otherwise, try to share blocks "
             "between the source and destination.");

using cord_internal::FlatData;
using cord_internal::Ref;
using cord_internal::Unref;

namespace {

// One whole Cord leaf lent to a sink; the leaf lives while the block does.
class CordRepMemBlock : public MemBlock {
 public:
  explicit CordRepMemBlock(CordRep* leaf)
      : MemBlock(const_cast<char*>(cord_internal::LeafData(leaf)), leaf->length),
        leaf_(Ref(leaf)) {}
  ~CordRepMemBlock() override { Unref(leaf_); }

 private:
  CordRep* const leaf_;
};

}  // namespace

void CordReader::ResetInternal(const Cord& cord) {
  cord_ = &cord;
  flat_node_ = nullptr;
  stack_.clear();
  total_ = cord.size();
  CordRep* root = cord.contents_.tree();
  if (root == nullptr) {
    data_ = cord.contents_.data();
    limit_ = data_ + total_;
    fragment_end_ = total_;
  } else {
    data_ = nullptr;
    limit_ = nullptr;
    fragment_end_ = 0;
    stack_.push_back(root);
  }
}

bool CordReader::Advance() {
  while (!stack_.empty()) {
    CordRep* node = stack_.back();
    stack_.pop_back();
    while (node->tag == CONCAT) {
      stack_.push_back(node->concat.right);
      node = node->concat.left;
    }
    const size_t length = node->length;
    size_t offset = 0;
    if (node->tag == SUBSTRING) {
      offset = node->substring.start;
      node = node->substring.child;
    }
    const char* start = nullptr;
    if (node->tag >= FLAT) {
      start = FlatData(node);
    } else if (node->tag == EXTERNAL) {
      start = node->external.base;
    } else {
      LOG(FATAL) << "Unexpected node type: " << static_cast<int>(node->tag);
    }
    data_ = start + offset;
    limit_ = data_ + length;
    fragment_end_ += length;
    flat_node_ = node;
    if (length != 0) return true;
  }
  data_ = nullptr;
  limit_ = nullptr;
  flat_node_ = nullptr;
  return false;
}

void CordReader::SkipSlow(size_t n) {
  if (Available() < n) {
    LOG(FATAL) << "Requested skip (" << n << ") is larger than available ("
               << Available() << ")";
  }
  for (;;) {
    const size_t left = static_cast<size_t>(limit_ - data_);
    if (left >= n) {
      data_ += n;
      return;
    }
    n -= left;
    data_ = limit_;
    // Whole subtrees shorter than what is left to skip are passed over
    // without a visit.
    for (;;) {
      CHECK_GT(stack_.size(), 0);
      CordRep* next = stack_.back();
      if (next->length >= n) break;
      n -= next->length;
      fragment_end_ += next->length;
      stack_.pop_back();
    }
    CHECK_GT(n, 0);
    Advance();
  }
}

void CordReader::ReadN(size_t n, char* dst) {
  CHECK_GE(n, 0);
  CHECK_LE(n, Available());
  while (n > 0) {
    const StringPiece piece = Peek();
    const size_t k = n < static_cast<size_t>(piece.size())
                         ? n
                         : static_cast<size_t>(piece.size());
    memcpy(dst, piece.data(), k);
    dst += k;
    Skip(k);
    n -= k;
  }
}

bool CordReader::Read32(uint32* v) {
  if (limit_ - data_ >= 4) {
    *v = LittleEndian::Load32(data_);
    data_ += 4;
    return true;
  }
  if (Available() < 4) return false;
  char buf[4];
  ReadN(sizeof buf, buf);
  *v = LittleEndian::Load32(buf);
  return true;
}

bool CordReader::Read64(uint64* v) {
  if (limit_ - data_ >= 8) {
    *v = LittleEndian::Load64(data_);
    data_ += 8;
    return true;
  }
  if (Available() < 8) return false;
  char buf[8];
  ReadN(sizeof buf, buf);
  *v = LittleEndian::Load64(buf);
  return true;
}

bool CordReader::ReadVarint32(uint32* v) {
  const char* end = Varint::Parse32WithLimit(data_, limit_, v);
  if (end != nullptr) {
    data_ = end;
    return true;
  }
  // Across fragments (or malformed): byte by byte, at most five bytes.
  uint32 result = 0;
  int shift = 0;
  uint8 byte;
  do {
    if (shift >= 32) return false;
    if (data_ == limit_ && !Advance()) return false;
    byte = static_cast<uint8>(*data_++);
    result += static_cast<uint32>(byte & 0x7f) << shift;
    shift += 7;
  } while (byte >= 0x80);
  *v = result;
  return true;
}

bool CordReader::ReadVarint64(uint64* v) {
  if (limit_ - data_ > 9) {
    const char* end = Varint::Parse64(data_, v);
    if (end != nullptr) {
      data_ = end;
      return true;
    }
  }
  uint64 result = 0;
  int shift = 0;
  uint8 byte;
  do {
    if (shift > 63) return false;
    if (data_ == limit_ && !Advance()) return false;
    byte = static_cast<uint8>(*data_++);
    result += static_cast<uint64>(byte & 0x7f) << shift;
    shift += 7;
  } while (byte >= 0x80);
  *v = result;
  return true;
}

void CordReader::CopyTo(strings::ByteSink* sink, size_t n) {
  CHECK_GE(Available(), n);
  if (FLAGS_copy_sharing_threshold > 0 &&
      n < static_cast<size_t>(FLAGS_copy_sharing_threshold)) {
    ByteSource::CopyTo(sink, n);
    return;
  }
  CordByteSink* cord_sink = sink->ToCordByteSink();
  if (cord_sink != nullptr) {
    CopyToCord(cord_sink, n);
  } else {
    CopyToWithMemBlocks(sink, n);
  }
}

void CordReader::CopyToCord(CordByteSink* sink, size_t n) {
  sink->cord()->Append(cord_->Subcord(Position(), n));
  Skip(n);
}

void CordReader::CopyToWithMemBlocks(strings::ByteSink* sink, size_t n) {
  while (n > 0) {
    if (data_ == limit_ && !Advance()) {
      LOG(FATAL) << "CordReader::CopyTo() overran input.";
    }
    const size_t left = static_cast<size_t>(limit_ - data_);
    const size_t k = n < left ? n : left;
    if (flat_node_ != nullptr && k == flat_node_->length && k > 512 &&
        k >= sink->MinAppendMemBlockLength()) {
      CHECK(flat_node_->tag >= FLAT || flat_node_->tag == EXTERNAL)
          << static_cast<int>(flat_node_->tag);
      const char* const base = cord_internal::LeafData(flat_node_);
      CHECK_EQ(data_, base);
      CHECK_EQ(limit_, base + flat_node_->length);
      sink->AppendMemBlock(new CordRepMemBlock(flat_node_));
    } else {
      sink->Append(data_, k);
    }
    data_ += k;
    n -= k;
  }
}

void FlattenedCord::Reset(const Cord& cord) {
  StringPiece flat;
  if (cord.GetFlat(&flat)) {
    if (owned_capacity_ > 0) delete[] data_;
    owned_capacity_ = 0;
    data_ = flat.data();
    size_ = static_cast<size_t>(flat.size());
    return;
  }
  InitOutOfLine(cord);
}

void FlattenedCord::InitOutOfLine(const Cord& cord) {
  const size_t len = cord.size();
  char* buffer;
  if (owned_capacity_ < len) {
    CHECK_GT(len, 0);
    if (owned_capacity_ > 0) delete[] data_;
    buffer = new char[len];
    owned_capacity_ = len;
  } else {
    buffer = const_cast<char*>(data_);
  }
  cord.CopyToArray(buffer);
  data_ = buffer;
  size_ = len;
}
