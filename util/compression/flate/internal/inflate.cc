#include "util/compression/flate/internal/inflate.h"

#include "util/compression/flate/internal/inflate_decode.h"

namespace util {
namespace compression {

FlateDecompress::FlateDecompress() : impl_(new inflate::FlateDecompressImpl) {}

FlateDecompress::~FlateDecompress() {}

int FlateDecompress::Init(int lg_window_size) {
  return impl_->Init(lg_window_size);
}

void FlateDecompress::Reset() { impl_->Reset(); }

int FlateDecompress::SetDict(const void* dict, int length) {
  return impl_->SetDict(dict, length);
}

size_t FlateDecompress::GetDictSize() const { return impl_->GetDictSize(); }

int FlateDecompress::GetDict(unsigned char* out, size_t capacity,
                             size_t* length) {
  return impl_->GetDict(out, capacity, length);
}

int FlateDecompress::Decompress(FlateIn* in, FlateOut* out) {
  return impl_->DecompressSome(kToFinalBlock, in, out);
}

int FlateDecompress::DecompressSome(Mode mode, FlateIn* in, FlateOut* out) {
  return impl_->DecompressSome(mode, in, out);
}

}  // namespace compression
}  // namespace util
