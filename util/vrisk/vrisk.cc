#include "util/vrisk/vrisk.h"

#include "util/vrisk/vrisk_codec.h"
#include "util/vrisk/vrisk_cord.h"
#include "util/vrisk/vrisk_stream_adaptors.h"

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

size_t Vrisk::Compress(strings::ByteSource* source, strings::ByteSink* sink) {
  vrisk::ByteSourceAdaptor reader(source);
  vrisk::ByteSinkAdaptor writer(sink);
  return vrisk::Compress(&reader, &writer);
}

bool Vrisk::Uncompress(strings::ByteSource* source, strings::ByteSink* sink) {
  vrisk::ByteSourceAdaptor reader(source);
  vrisk::ByteSinkAdaptor writer(sink);
  return vrisk::Uncompress(&reader, &writer);
}

bool Vrisk::GetUncompressedLength(strings::ByteSource* source, uint32_t* result) {
  vrisk::ByteSourceAdaptor reader(source);
  return vrisk::GetUncompressedLength(&reader, result);
}

Cord Vrisk::UncompressAsMuchAsPossible(strings::ByteSource* source) {
  vrisk::ByteSourceAdaptor reader(source);
  return vrisk::UncompressAsMuchAsPossible(&reader);
}

bool Vrisk::RawUncompress(strings::ByteSource* compressed, char* output) {
  vrisk::ByteSourceAdaptor reader(compressed);
  return vrisk::RawUncompress(&reader, output);
}

size_t Vrisk::Compress(const StringPiece& input, std::string* output) {
  return vrisk::Compress(input.data(), static_cast<size_t>(input.size()), output);
}

bool Vrisk::Uncompress(const StringPiece& input, std::string* output) {
  return vrisk::Uncompress(input.data(), static_cast<size_t>(input.size()), output);
}
