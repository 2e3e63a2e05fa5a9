#include "net/proto2/io/public/zero_copy_stream.h"

#include <string.h>

#include "base/logging.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/stringpiece.h"

namespace proto2 {
namespace io {

ZeroCopyInputStream::~ZeroCopyInputStream() {}

bool ZeroCopyInputStream::ReadCord(Cord* cord, int count) {
  CordByteSink sink(cord);
  return CopyToByteSink(&sink, count);
}

bool ZeroCopyInputStream::CopyToByteSink(strings::ByteSink* sink, int count) {
  while (count > 0) {
    const void* data;
    int size;
    if (!Next(&data, &size)) return false;
    if (size < count) {
      sink->Append(static_cast<const char*>(data), size);
      count -= size;
    } else {
      sink->Append(static_cast<const char*>(data), count);
      BackUp(size - count);
      count = 0;
    }
  }
  return true;
}

ZeroCopyOutputStream::~ZeroCopyOutputStream() {}

bool ZeroCopyOutputStream::WriteAliasedRaw(const void*, int) {
  LOG(FATAL) << "This ZeroCopyOutputStream doesn't support aliasing. "
                "Reaching here usually means a ZeroCopyOutputStream "
                "implementation bug.";
  return false;
}

bool ZeroCopyOutputStream::WriteCord(const Cord& cord) {
  CordReader reader(cord);
  StringPiece fragment;  // the part of the current fragment not yet copied
  char* space = nullptr;
  int space_size = 0;
  while (true) {
    if (fragment.empty()) {
      if (!reader.ReadFragment(&fragment)) break;
      continue;
    }
    if (static_cast<int64>(space_size) < fragment.size()) {
      if (space_size > 0) memcpy(space, fragment.data(), space_size);
      fragment.remove_prefix(space_size);
      void* block;
      if (!Next(&block, &space_size)) return false;
      space = static_cast<char*>(block);
    } else {
      memcpy(space, fragment.data(), fragment.size());
      space += fragment.size();
      space_size -= static_cast<int>(fragment.size());
      fragment = StringPiece();
    }
  }
  if (space_size > 0) BackUp(space_size);
  return true;
}

DataBuffer* ZeroCopyOutputStream::InternalGetDestinationDataBuffer(int, int) {
  return nullptr;
}

}  // namespace io
}  // namespace proto2
