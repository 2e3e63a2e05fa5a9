#include "net/httpconnection/zlibpool.h"

#include <memory>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "iobuffer/iobuffer.h"
#include "strings/stringpiece.h"
#include "util/compression/zlib.h"
#include "util/freelist/freelist.h"

DEFINE_int32(max_uncompress_bytes, 1048576,
             "Max bytes we can uncompress (bytes after uncompressing).");

namespace {

// Idle objects the pool keeps.
constexpr int kPoolSize = 100;

}  // namespace

ThreadSafeFreeList<ZLib>* ZLibPool::zlib_list_ = nullptr;
pthread_once_t ZLibPool::initializer_ = PTHREAD_ONCE_INIT;

void ZLibPool::Initialize() {
  CHECK(zlib_list_ == NULL);
  zlib_list_ = new ThreadSafeFreeList<ZLib>(kPoolSize);
}

ZLib* ZLibPool::New() {
  pthread_once(&initializer_, &ZLibPool::Initialize);
  return zlib_list_->New();
}

void ZLibPool::Free(ZLib* zlib) {
  if (zlib == nullptr) return;
  zlib->Reinit();
  zlib_list_->Delete(zlib);
}

bool ZLibPool::Gzip(IOBuffer* buffer) {
  if (buffer->Length() > FLAGS_max_uncompress_bytes) return false;
  ZLib* zlib = New();
  const StringPiece input = buffer->ReadAtMost(-1);
  const uLong n = static_cast<uLong>(input.size());
  uLongf output_length = ZLib::MinCompressbufSize(n);
  std::unique_ptr<Bytef[]> output(new Bytef[output_length]);
  zlib->SetGzipHeaderMode();
  const int err = zlib->Compress(output.get(), &output_length,
                                 reinterpret_cast<const Bytef*>(input.data()), n);
  if (err == Z_OK) {
    VLOG(2) << "compressed " << n << " to " << output_length;
    buffer->WriteString(StringPiece(reinterpret_cast<const char*>(output.get()),
                                    static_cast<int64>(output_length)));
  } else {
    LOG(WARNING) << "Error compressing (zlib error " << err << ")"
                 << " uncompressed bytes: " << n
                 << " compressed bytes: " << output_length;
    buffer->Unread();
  }
  Free(zlib);
  return err == Z_OK;
}

bool ZLibPool::Gunzip(IOBuffer* buffer, size_t max_uncompressed) {
  const StringPiece input = buffer->ReadAtMost(-1);
  const uLong n = static_cast<uLong>(input.size());
  if (!ZLib::HasGzipHeader(input.data(), static_cast<int>(input.size()))) {
    VLOG(1) << "Attempting to decompress input that does not have "
            << "a gzip header.";
    buffer->Unread();
    return false;
  }
  ZLib* zlib = New();
  zlib->SetGzipHeaderMode();
  const Bytef* data = reinterpret_cast<const Bytef*>(input.data());
  const uLongf expected = ZLib::GzipUncompressedLength(data, n);
  const size_t limit =
      max_uncompressed != 0 ? max_uncompressed : static_cast<size_t>(FLAGS_max_uncompress_bytes);
  if (expected > limit) {
    LOG(WARNING) << "Error decompressing, expected uncompressed bytes ("
                 << expected << ") exceed max_uncompressed_bytes ("
                 << FLAGS_max_uncompress_bytes << ")";
    Free(zlib);
    return false;
  }
  std::unique_ptr<Bytef[]> output(new Bytef[expected]);
  uLongf length = expected;
  const int err = zlib->Uncompress(output.get(), &length, data, n);
  if (err == Z_OK) {
    VLOG(2) << "uncompressed " << n << " to " << length;
    buffer->WriteString(StringPiece(reinterpret_cast<const char*>(output.get()),
                                    static_cast<int64>(length)));
  } else if (err == Z_BUF_ERROR) {
    LOG(WARNING) << "Error decompressing (zlib error " << err << ")"
                 << " compressed bytes: " << n << " uncompressed bytes: " << length;
    buffer->Unread();
  }
  Free(zlib);
  return err == Z_OK;
}

bool ZLibPool::Gunzip(IOBuffer* buffer) {
  return Gunzip(buffer, static_cast<size_t>(FLAGS_max_uncompress_bytes));
}
