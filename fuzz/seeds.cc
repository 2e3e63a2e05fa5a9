// Writes the seed inputs of the fuzz targets that read binary formats,
// made by our own encoders, into the corpus directories:
//
//   build-fuzz/fuzz/fuzz_seeds fuzz/corpus     (tools/fuzz.sh --seeds)
//
// Targets that split their input with FuzzedDataProvider read their
// parameters from the input's end, one byte each here, last byte first;
// the seeds append them after the payload.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/time/zoneinfo_test/tzif_writer.h"
#include "crypto/asn1/a_object.h"
#include "crypto/obj/obj.h"
#include "crypto/rsa/rsa_asn1.h"
#include "testing/sample_data.h"
#include "util/coding/huffman.h"
#include "util/compression/flate/internal/deflate.h"
#include "util/compression/flate_io.h"
#include "util/compression/krelmo/internal/krelmo.h"
#include "util/compression/zlib.h"
#include "util/vrisk/vrisk.h"

namespace {

std::string root;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = root + "/" + target;
  PCHECK(mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) << dir;
  const std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  PCHECK(f != nullptr) << path;
  CHECK_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
  PCHECK(fclose(f) == 0) << path;
}

// Parameter bytes in the order the target consumes them (each from the
// end of what is left).
std::string Params(std::initializer_list<int> in_consumption_order) {
  std::string tail;
  for (int b : in_consumption_order) tail.insert(tail.begin(), static_cast<char>(b));
  return tail;
}

std::vector<std::string> Texts() {
  static const char* const kWords[] = {"zone ", "flate ", "the ", "of ", "block\n",
                                       "window ", "\t", "copy ", "literal "};
  return {"", "a", std::string(300, 'x'), testing::RandomWords(2000, kWords, 1),
          testing::RandomBytes(200, 2)};
}

std::string Deflate(const std::string& text, int level) {
  util::compression::FlateCompress deflater;
  CHECK_EQ(deflater.Init(15, level), 0);
  std::string out(util::compression::FlateCompress::MaxCompressedSize(text.size()), '\0');
  util::compression::FlateMemIn in(text.data(), text.size());
  util::compression::FlateMemOut sink(&out[0], out.size());
  CHECK_EQ(deflater.Compress(util::compression::FlateCompress::kCompressAndFinish, &in, &sink), 0);
  out.resize(sink.position());
  return out;
}

std::string ZlibCompress(const std::string& text, bool gzip) {
  ZLib zlib;
  if (gzip) zlib.SetGzipHeaderMode();
  std::string out(ZLib::MinCompressbufSize(text.size()) + 18, '\0');
  uLongf n = out.size();
  CHECK_EQ(zlib.Compress(reinterpret_cast<Bytef*>(&out[0]), &n,
                         reinterpret_cast<const Bytef*>(text.data()), text.size()),
           Z_OK);
  out.resize(n);
  return out;
}

void Compressors() {
  int k = 0;
  for (const std::string& text : Texts()) {
    const std::string id = std::to_string(k++);
    std::string packed;
    Vrisk::Compress(text, &packed);
    Write("vrisk", "seed-" + id, packed);
    util::compression::KrelmoCompressor()->Compress(text, &packed);
    Write("krelmo", "seed-" + id, packed);
    // flate: window bits 15, level 6, no pieces.
    Write("flate", "seed-" + id, Deflate(text, 6) + Params({7, 6, 0}));
    // zlib: gzip or zlib format, level 6, chunks of 16 bytes.
    Write("zlib", "seed-" + id + "-gzip", ZlibCompress(text, true) + Params({1, 6, 15}));
    Write("zlib", "seed-" + id + "-zlib", ZlibCompress(text, false) + Params({0, 6, 15}));
  }
}

void ZoneFiles() {
  using base::testing_tzif::TzFile;
  TzFile eastern;
  eastern.types = {{-18000, false, 0}, {-14400, true, 4}};
  eastern.abbrevs = std::string("EST\0EDT\0", 8);
  eastern.times = {1457852400, 1478412000, 1489302000, 1509861600};
  eastern.type_indices = {1, 0, 1, 0};
  eastern.rule = "EST5EDT,M3.2.0,M11.1.0";
  TzFile fixed;
  fixed.types = {{19800, false, 0}};
  fixed.abbrevs = std::string("IST\0", 4);
  fixed.rule = "IST-5:30";
  TzFile southern = eastern;
  southern.types = {{36000, false, 0}, {39600, true, 5}};
  southern.abbrevs = std::string("AEST\0AEDT\0", 10);
  southern.rule = "AEST-10AEDT,M10.1.0,M4.1.0/3";
  int k = 0;
  for (const TzFile* f : {&eastern, &fixed, &southern}) {
    // Eight zero bytes at the end choose the raw mode: the rest is the file.
    Write("zoneinfo", "seed-" + std::to_string(k++),
          base::testing_tzif::Encode(*f) + std::string(8, '\0'));
  }
}

void HuffmanCodes() {
  const std::vector<std::vector<int32>> counts = {
      {5}, {1, 1}, {10, 3, 3, 1}, {100, 50, 25, 12, 6, 3, 1, 1}};
  int k = 0;
  for (const std::vector<int32>& c : counts) {
    std::unique_ptr<HuffmanCode> code =
        HuffmanCode::Create(c.data(), static_cast<int>(c.size()), 15);
    std::vector<unsigned char> saved;
    code->Save(&saved);
    Write("huffman", "seed-" + std::to_string(k++), std::string(saved.begin(), saved.end()));
  }
}

}  // namespace

// Public and private keys of two and three primes, and a public key whose
// modulus has its top bit set (which only the lenient reader takes).
void RsaKeys() {
  BIGNUM* e = BN_new();
  CHECK(BN_set_word(e, 65537));
  for (int primes : {2, 3}) {
    RSA* rsa = RSA_new();
    CHECK(RSA_generate_multi_prime_key(rsa, 512, primes, e, nullptr));
    uint8_t* der;
    size_t len;
    CHECK(RSA_public_key_to_bytes(&der, &len, rsa));
    Write("rsa_key", "public" + std::to_string(primes),
          std::string(reinterpret_cast<char*>(der), len));
    free(der);
    CHECK(RSA_private_key_to_bytes(&der, &len, rsa));
    Write("rsa_key", "private" + std::to_string(primes),
          std::string(reinterpret_cast<char*>(der), len));
    free(der);
    RSA_free(rsa);
  }
  BN_free(e);
  const std::string modulus = "\xc1" + std::string(62, '\x5a') + "\x01";
  Write("rsa_key", "top_bit_modulus",
        std::string("\x30\x47\x02\x40", 4) + modulus + std::string("\x02\x03\x01\x00\x01", 5));
}

// Object identifiers as DER elements of built-in objects, one with an arc
// past 64 bits, and as dotted text.
void ObjectIdentifiers() {
  for (int nid : {13, 6, 948}) {
    CBB cbb;
    CHECK(CBB_init(&cbb, 0));
    CHECK(OBJ_nid2cbb(&cbb, nid));
    Write("oid", "der" + std::to_string(nid),
          std::string(reinterpret_cast<const char*>(CBB_data(&cbb)), CBB_len(&cbb)));
    CBB_cleanup(&cbb);
  }
  const char* big = "2.999.18446744073709551616.1";
  ASN1_OBJECT* obj = OBJ_txt2obj(big, 1);
  CHECK(obj != nullptr);
  std::string der(static_cast<size_t>(i2d_ASN1_OBJECT(obj, nullptr)), '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
  i2d_ASN1_OBJECT(obj, &p);
  ASN1_OBJECT_free(obj);
  Write("oid", "der_big_arc", der);
  Write("oid", "text_big_arc", big);
  Write("oid", "text_rsa", "1.2.840.113549.1.1.1");
  Write("oid", "text_spaces", "1 2 840..5.");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CORPUS_DIRECTORY\n", argv[0]);
    return 2;
  }
  root = argv[1];
  Compressors();
  ZoneFiles();
  HuffmanCodes();
  RsaKeys();
  ObjectIdentifiers();
  return 0;
}
