#include "util/vrisk/vrisk.h"

#include "util/vrisk/vrisk_codec.h"

size_t Vrisk::MaxCompressedLength(size_t n) { return vrisk::MaxCompressedLength(n); }

void Vrisk::RawCompress(const StringPiece& input, char* output,
                        size_t* output_length) {
  vrisk::RawCompress(input.data(), static_cast<size_t>(input.size()), output,
                     output_length);
}

bool Vrisk::GetUncompressedLength(const StringPiece& compressed, size_t* result) {
  return vrisk::GetUncompressedLength(compressed.data(),
                                      static_cast<size_t>(compressed.size()), result);
}

bool Vrisk::RawUncompress(const StringPiece& compressed, char* output) {
  return vrisk::RawUncompress(compressed.data(),
                              static_cast<size_t>(compressed.size()), output);
}
