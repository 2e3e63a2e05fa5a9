// The generated classes of the descriptor schema and of Any, Duration and
// Timestamp, run through the shared table engine.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/internal/wire_bytes_test_util.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/descriptor.h"
#include "net/proto2/public/descriptor_database.h"
#include "tavrel/proto2/any.pb.h"
#include "tavrel/proto2/duration.pb.h"
#include "tavrel/proto2/timestamp.pb.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using test::Hex;
using test::StreamBytes;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}


TEST_CASE("enum helpers give the documented bounds and validity") {
  EXPECT_EQ(FieldDescriptorProto::Type_ARRAYSIZE, 19);
  EXPECT_EQ(FileOptions::CompatibilityLevel_ARRAYSIZE, 101);
  EXPECT_EQ(FileOptions::CompatibilityLevel_MIN, FileOptions::NO_COMPATIBILITY);
  const struct {
    int value;
    bool type_valid, label_valid, compat_valid;
  } kCases[] = {
      {0, false, false, true},   {1, true, true, false},   {3, true, true, false},
      {4, true, false, false},   {18, true, false, false}, {19, false, false, false},
      {50, false, false, true},  {100, false, false, true}, {-1, false, false, false},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.value);
    EXPECT_EQ(FieldDescriptorProto_Type_IsValid(c.value), c.type_valid);
    EXPECT_EQ(FieldDescriptorProto_Label_IsValid(c.value), c.label_valid);
    EXPECT_EQ(FileOptions_CompatibilityLevel_IsValid(c.value), c.compat_valid);
  }
  EXPECT_EQ(FileDescriptorProto::kSourceCodeInfoFieldNumber, 9);
  EXPECT_EQ(FileDescriptorProto::kPublicDependencyFieldNumber, 10);
}

TEST_CASE("a new message holds the schema defaults and writes nothing") {
  FieldDescriptorProto field;
  EXPECT_EQ(field.label(), FieldDescriptorProto::LABEL_OPTIONAL);
  EXPECT_EQ(field.type(), FieldDescriptorProto::TYPE_DOUBLE);
  EXPECT_FALSE(field.has_label());
  FileOptions options;
  EXPECT_EQ(options.cc_api_version(), 2);
  EXPECT_EQ(options.optimize_for(), FileOptions::SPEED);
  EXPECT(options.cc_utf8_verification());
  EXPECT_EQ(options.ByteSize(), 0);
  MethodOptions method;
  EXPECT_EQ(method.deadline(), -1.0);
  EXPECT_EQ(method.client_logging(), 256);
  EXPECT_EQ(method.log_level(), MethodOptions::LOG_HEADER_AND_NON_PRIVATE_PAYLOAD_INTERNAL);
  EXPECT_EQ(FileDescriptorProto().SerializeAsString(), "");
  // The default instance's sub-message is the sub-type's default instance.
  EXPECT_EQ(&FileDescriptorProto::default_instance().options(), &FileOptions::default_instance());
  EXPECT_FALSE(FileDescriptorProto::default_instance().has_options());
}

TEST_CASE("fields are written in number order, not declaration order") {
  FileDescriptorProto file;
  file.set_name("a");
  file.add_public_dependency(-1);
  file.mutable_source_code_info();
  file.mutable_options();
  file.set_syntax("proto3");
  file.add_dependency("d");
  // options (8) and source_code_info (9) before public_dependency (10); a
  // negative int32 takes ten value bytes.
  EXPECT_EQ(Hex(file.SerializeAsString()),
            "0a 01 61 1a 01 64 42 00 4a 00 50 ff ff ff ff ff ff ff ff ff 01 62 06 70 72 6f 74 6f 33");
  EXPECT_EQ(StreamBytes(file), file.SerializeAsString());
}

TEST_CASE("name parts: required fields, sizes and the documented bytes") {
  UninterpretedOption_NamePart part;
  part.set_name_part("ab");
  EXPECT_FALSE(part.IsInitialized());
  EXPECT_EQ(part.ByteSize(), 4);
  EXPECT_EQ(Hex(part.SerializePartialAsString()), "0a 02 61 62");
  part.set_is_extension(true);
  EXPECT(part.IsInitialized());
  EXPECT_EQ(part.ByteSize(), 6);

  UninterpretedOption_NamePart parsed;
  REQUIRE(parsed.ParseFromString(Bytes({0x0A, 0x02, 0x61, 0x62, 0x10, 0x03})));
  EXPECT_EQ(parsed.name_part(), "ab");
  EXPECT(parsed.is_extension());
  EXPECT_EQ(Hex(parsed.SerializeAsString()), "0a 02 61 62 10 01");

  // Required fields are checked through the repeated field of an option.
  UninterpretedOption option;
  EXPECT(option.IsInitialized());
  option.add_name()->set_name_part("x");
  EXPECT_FALSE(option.IsInitialized());
  FileOptions file_options;
  *file_options.add_uninterpreted_option() = option;
  EXPECT_FALSE(file_options.IsInitialized());
}

TEST_CASE("unknown numbers, wrong wire types and bad enum values are kept and written last") {
  const struct {
    std::string input;
    const char* output;
  } kCases[] = {
      // cc_api_compatibility 1 is no value of its enum.
      {Bytes({0x78, 0x01}), "78 01"},
      // uninterpreted_option (999) as a varint.
      {Bytes({0xB8, 0x3E, 0x00}), "b8 3e 00"},
      // A negative invalid enum comes back as ten bytes.
      {Bytes({0x48, 0xff, 0xff, 0xff, 0xff, 0x0f}), "48 ff ff ff ff ff ff ff ff ff 01"},
      // Unknown fields follow the known ones.
      {Bytes({0x78, 0x01, 0x0A, 0x01, 0x78}), "0a 01 78 78 01"},
      // An extension number with no extension known stays unknown.
      {Bytes({0xC0, 0x3E, 0x05}), "c0 3e 05"},
  };
  for (const auto& c : kCases) {
    CAPTURE(Hex(c.input));
    FileOptions options;
    REQUIRE(options.ParseFromString(c.input));
    EXPECT_FALSE(options.has_cc_api_compatibility());
    EXPECT_EQ(Hex(options.SerializeAsString()), c.output);
  }
  FileDescriptorProto file;
  REQUIRE(file.ParseFromString(Bytes({0x08, 0x05})));  // name as a varint
  EXPECT_FALSE(file.has_name());
  EXPECT_EQ(file.unknown_fields().field_count(), 1);
}

TEST_CASE("parsing: twice appends repeated fields, descending order, packed input") {
  FileDescriptorProto file;
  std::string input = Bytes({0x62, 0x01, 0x73, 0x50, 0x07, 0x0A, 0x01, 0x6E, 0x1A, 0x01, 0x64});
  REQUIRE(file.ParseFromString(input));
  REQUIRE(file.MergeFromStringPiece(input));
  EXPECT_EQ(file.name(), "n");
  EXPECT_EQ(file.syntax(), "s");
  EXPECT_EQ(file.dependency_size(), 2);
  EXPECT_EQ(file.public_dependency_size(), 2);

  // public_dependency packed (tag 82) reads as the unpacked form and is
  // written back unpacked.
  FileDescriptorProto packed;
  REQUIRE(packed.ParseFromString(Bytes({0x52, 0x02, 0x03, 0x04})));
  EXPECT_EQ(packed.public_dependency_size(), 2);
  EXPECT_EQ(Hex(packed.SerializeAsString()), "50 03 50 04");

  // Source locations: path [4, 0] packed, size 4, and the unpacked input.
  SourceCodeInfo_Location location;
  location.add_path(4);
  location.add_path(0);
  EXPECT_EQ(location.ByteSize(), 4);
  EXPECT_EQ(Hex(location.SerializeAsString()), "0a 02 04 00");
  SourceCodeInfo_Location unpacked;
  REQUIRE(unpacked.ParseFromString(Bytes({0x08, 0x04, 0x08, 0x00})));
  EXPECT_EQ(unpacked.SerializeAsString(), location.SerializeAsString());

  // Truncated input fails; what was read stays.
  FileDescriptorProto truncated;
  EXPECT_FALSE(truncated.ParseFromString(Bytes({0x0A, 0x01, 0x61, 0x12, 0x05, 0x61})));
  EXPECT_EQ(truncated.name(), "a");
}

TEST_CASE("string and sub-message accessors keep presence as documented") {
  FileDescriptorProto file;
  file.set_name(static_cast<const char*>(nullptr));
  EXPECT(file.has_name());
  EXPECT_EQ(file.name(), "");
  EXPECT_EQ(Hex(file.SerializeAsString()), "0a 00");
  FileDescriptorProto copy(file);
  EXPECT(copy.has_name());

  EXPECT_EQ(FileDescriptorProto().release_options(), nullptr);
  EXPECT_EQ(FileDescriptorProto().release_package(), nullptr);
  FileOptions* options = file.mutable_options();
  options->set_java_package("p");
  file.clear_options();
  EXPECT_FALSE(file.has_options());
  EXPECT_EQ(file.mutable_options(), options);
  EXPECT_FALSE(options->has_java_package());
  std::string* name = file.release_name();
  REQUIRE(name != nullptr);
  delete name;
  EXPECT_FALSE(file.has_name());
  file.set_allocated_package(new std::string("pk"));
  EXPECT_EQ(file.package(), "pk");
  file.set_allocated_package(nullptr);
  EXPECT_FALSE(file.has_package());
}

TEST_CASE("merge, copy, swap and clear follow the presence bits") {
  FileDescriptorProto a, b;
  a.set_name("a");
  a.add_dependency("x");
  a.mutable_options()->set_java_package("p");
  b.set_package("q");
  b.add_dependency("y");
  b.mutable_options()->set_go_package("g");
  b.MergeFrom(a);
  EXPECT_EQ(b.name(), "a");
  EXPECT_EQ(b.package(), "q");
  EXPECT_EQ(b.dependency_size(), 2);
  EXPECT_EQ(b.options().java_package(), "p");
  EXPECT_EQ(b.options().go_package(), "g");

  FileDescriptorProto c;
  c.CopyFrom(a);
  EXPECT_EQ(c.SerializeAsString(), a.SerializeAsString());
  c.CopyFrom(c);
  EXPECT_EQ(c.SerializeAsString(), a.SerializeAsString());

  std::string a_bytes = a.SerializeAsString(), b_bytes = b.SerializeAsString();
  a.Swap(&b);
  EXPECT_EQ(a.SerializeAsString(), b_bytes);
  EXPECT_EQ(b.SerializeAsString(), a_bytes);

  a.Clear();
  EXPECT_EQ(a.ByteSize(), 0);
  EXPECT_FALSE(a.has_name());
  EXPECT_EQ(a.dependency_size(), 0);
}

TEST_CASE("merging a message into itself is fatal") {
  FileDescriptorProto file;
  EXPECT_DEATH(file.MergeFrom(file), "Check failed: false net/proto2/internal/descriptor.pb:");
  EXPECT_DEATH(file.MergeFrom(static_cast<const Message&>(file)),
               "Check failed: false net/proto2/internal/descriptor.pb:");
}

TEST_CASE("writing to an array after a change since the sizes were cached is fatal") {
  FileDescriptorProto file;
  file.set_name("a.proto");
  std::string buffer(64, '\0');
  const int size = file.ByteSize();
  file.set_package("grown.since.sized");
  EXPECT_DEATH(file.SerializeWithCachedSizesToArray(reinterpret_cast<uint8*>(&buffer[0])),
               "Check failed: target - start == *At<int>(msg, t.cached_size_offset)");
  EXPECT_EQ(size, 9);
}

TEST_CASE("an enum setter given an invalid value fails its assertion") {
  FileOptions options;
  EXPECT_DEATH(options.set_optimize_for(static_cast<FileOptions_OptimizeMode>(7)),
               "::proto2::FileOptions_OptimizeMode_IsValid(value)");
}

TEST_CASE("concurrent ByteSize on one unchanged message agrees") {
  FileDescriptorProto file;
  file.set_name("n");
  for (int i = 0; i < 50; ++i) file.add_message_type()->set_name("m");
  const int expected = file.ByteSize();
  std::vector<std::thread> threads;
  std::vector<int> sizes(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) sizes[t] = file.ByteSize();
    });
  }
  for (auto& th : threads) th.join();
  for (int s : sizes) EXPECT_EQ(s, expected);
}

TEST_CASE("every compiled-in schema's descriptor parses and writes back the same bytes") {
  for (const char* base : {"net/proto2/internal/descriptor.pb", "tavrel/proto2/any.pb",
                           "tavrel/proto2/duration.pb", "tavrel/proto2/timestamp.pb"}) {
    CAPTURE(base);
    std::string blob = testing::ReadFileOrDie(std::string(QUARROW_BINARY_DIR) + "/" + base + ".desc");
    EncodedDescriptorDatabase db;
    REQUIRE(db.Add(blob.data(), static_cast<int>(blob.size())));
    FileDescriptorProto file;
    REQUIRE(file.ParseFromString(blob));
    REQUIRE(db.FindFileByName(file.name(), &file));
    EXPECT_EQ(file.SerializeAsString(), blob);
    // Built in the generated pool, the file copies back to the same bytes.
    const FileDescriptor* built = DescriptorPool::generated_pool()->FindFileByName(file.name());
    REQUIRE(built != nullptr);
    FileDescriptorProto copy;
    built->CopyTo(&copy);
    EXPECT_EQ(copy.SerializeAsString(), blob);
  }
  // The descriptor schema: 21 top-level types, proto2 (no syntax).
  std::string blob = testing::ReadFileOrDie(std::string(QUARROW_BINARY_DIR) +
                                            "/net/proto2/internal/descriptor.pb.desc");
  FileDescriptorProto file;
  REQUIRE(file.ParseFromString(blob));
  EXPECT_EQ(file.name(), "net/proto2/proto/descriptor.proto");
  EXPECT_EQ(file.package(), "proto2");
  EXPECT_EQ(file.message_type_size(), 21);
  EXPECT_FALSE(file.has_syntax());
  EXPECT_EQ(file.options().optimize_for(), FileOptions::SPEED);
  EXPECT_EQ(file.message_type(3).name(), "FieldDescriptorProto");
  EXPECT_EQ(file.message_type(3).enum_type(0).value_size(), 18);
}

TEST_CASE("a database refuses bytes that do not parse and names registered twice") {
  EncodedDescriptorDatabase db;
  std::string bad = Bytes({0x0A, 0x05});
  EXPECT_FALSE(db.Add(bad.data(), static_cast<int>(bad.size())));
  std::string good = Bytes({0x0A, 0x01, 0x61});
  EXPECT(db.Add(good.data(), 3));
  EXPECT_FALSE(db.Add(good.data(), 3));
  FileDescriptorProto file;
  EXPECT_FALSE(db.FindFileByName("b", &file));
}

TEST_CASE("Duration and Timestamp write only non-zero fields") {
  const struct {
    int64 seconds;
    int32 nanos;
    int size;
  } kCases[] = {{0, 0, 0}, {-1, 0, 11}, {1, 500000000, 8}, {0, -1, 11}};
  for (const auto& c : kCases) {
    CAPTURE(c.seconds);
    CAPTURE(c.nanos);
    tavrel::proto2::Duration d;
    d.set_seconds(c.seconds);
    d.set_nanos(c.nanos);
    EXPECT_EQ(d.ByteSize(), c.size);
    tavrel::proto2::Timestamp t;
    REQUIRE(t.ParseFromString(d.SerializeAsString()));
    EXPECT_EQ(t.seconds(), c.seconds);
    EXPECT_EQ(t.nanos(), c.nanos);
  }
  // Unknown fields are dropped; a fixed64 seconds is skipped; nanos keeps
  // the low 32 bits.
  tavrel::proto2::Timestamp t;
  REQUIRE(t.ParseFromString(Bytes({0x18, 0x01, 0x09, 1, 2, 3, 4, 5, 6, 7, 8,
                                   0x10, 0x81, 0x80, 0x80, 0x80, 0x10})));
  EXPECT_EQ(t.seconds(), 0);
  EXPECT_EQ(t.nanos(), 1);
  EXPECT_EQ(Hex(t.SerializeAsString()), "10 01");

  tavrel::proto2::Duration from, to;
  from.set_nanos(5);
  to.set_seconds(7);
  to.set_nanos(9);
  to.MergeFrom(from);
  EXPECT_EQ(to.seconds(), 7);
  EXPECT_EQ(to.nanos(), 5);
}

TEST_CASE("Timestamp lives on an arena; Duration only belongs to one") {
  Arena arena;
  tavrel::proto2::Timestamp* t = tavrel::proto2::Timestamp::default_instance().New(&arena);
  EXPECT_EQ(t->GetArena(), &arena);
  t->set_seconds(3);
  tavrel::proto2::Duration* d = tavrel::proto2::Duration::default_instance().New(&arena);
  EXPECT_EQ(d->GetArena(), nullptr);

  tavrel::proto2::Timestamp heap;
  heap.set_seconds(9);
  heap.Swap(t);
  EXPECT_EQ(t->seconds(), 9);
  EXPECT_EQ(heap.seconds(), 3);
  EXPECT_EQ(t->GetArena(), &arena);
  t->UnsafeArenaSwap(t);
  EXPECT_DEATH(heap.UnsafeArenaSwap(t),
               "Check failed: GetArenaNoVirtual() == other->GetArenaNoVirtual() ");
}

TEST_CASE("Any: a string-piece type URL and a Cord value") {
  tavrel::proto2::Any any;
  EXPECT_EQ(any.ByteSize(), 0);
  any.set_type_url(std::string(200, 'u'));
  EXPECT_EQ(any.ByteSize(), 203);
  any.set_value(StringPiece("v"));
  std::string bytes = any.SerializeAsString();
  tavrel::proto2::Any back;
  REQUIRE(back.ParseFromString(bytes + Bytes({0x18, 0x01})));
  EXPECT_EQ(back.type_url(), std::string(200, 'u'));
  EXPECT_EQ(back.value().ToString(), "v");
  EXPECT_EQ(back.SerializeAsString(), bytes);

  // A type URL that is not UTF-8 fails the parse.
  tavrel::proto2::Any bad;
  EXPECT_FALSE(bad.ParseFromString(Bytes({0x0A, 0x01, 0xFF})));
  // Field 1 as a varint is skipped.
  tavrel::proto2::Any skipped;
  REQUIRE(skipped.ParseFromString(Bytes({0x08, 0x01})));
  EXPECT(skipped.type_url().empty());

  // An empty source type URL keeps the target's; the value is replaced.
  tavrel::proto2::Any from, to;
  from.set_value(StringPiece("new"));
  to.set_type_url("t/x");
  to.set_value(StringPiece("old"));
  to.MergeFrom(from);
  EXPECT_EQ(to.type_url(), "t/x");
  EXPECT_EQ(to.value().ToString(), "new");

  // An aliased type URL follows the caller's bytes until it is copied.
  std::string url = "a/b";
  tavrel::proto2::Any alias;
  alias.set_alias_type_url(url);
  url[0] = 'z';
  EXPECT_EQ(alias.type_url(), "z/b");
  alias.set_type_url(alias.type_url());
  url[0] = 'q';
  EXPECT_EQ(alias.type_url(), "z/b");

  alias.Swap(&to);
  EXPECT_EQ(alias.type_url(), "t/x");
  EXPECT_EQ(to.type_url(), "z/b");
  to.Clear();
  EXPECT_EQ(to.ByteSize(), 0);
}

TEST_CASE("Any packs a message under a type URL and unpacks only the same type") {
  EXPECT_EQ(std::string(kAnyTypeUrlPrefixPrimary), "any.quarrow.invalid/");
  EXPECT_EQ(std::string(kAnyTypeUrlPrefixSecondary), "msg.quarrow.invalid/");
  for (const char* prefix : {kAnyTypeUrlPrefixPrimary, kAnyTypeUrlPrefixSecondary}) {
    CAPTURE(prefix);
    const std::string host(prefix);
    EXPECT_EQ(host.size(), 20u);
    EXPECT_EQ(std::count(host.begin(), host.end(), '.'), 2);
    EXPECT(host.ends_with(".invalid/"));
  }

  tavrel::proto2::Timestamp stamp;
  stamp.set_seconds(1234567890);
  stamp.set_nanos(5);
  const struct {
    const char* prefix;  // null: the default
    const char* url;
  } kCases[] = {
      {nullptr, "any.quarrow.invalid/tavrel.proto2.Timestamp"},
      {"p", "p/tavrel.proto2.Timestamp"},
      {"p/", "p/tavrel.proto2.Timestamp"},
      {"", "/tavrel.proto2.Timestamp"},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.url);
    tavrel::proto2::Any any;
    any.set_value(StringPiece("replaced"));
    if (c.prefix == nullptr) {
      any.PackFrom(stamp);
    } else {
      any.PackFrom(stamp, c.prefix);
    }
    EXPECT_EQ(any.type_url(), c.url);
    EXPECT_EQ(any.value().ToString(), stamp.SerializeAsString());
    tavrel::proto2::Timestamp back;
    REQUIRE(any.UnpackTo(&back));
    EXPECT_EQ(back.seconds(), 1234567890);
    EXPECT_EQ(back.nanos(), 5);
  }

  // A copy's packing object works on the copy's own fields.
  tavrel::proto2::Any packed;
  packed.PackFrom(stamp);
  tavrel::proto2::Any copy(packed);
  packed.PackFrom(tavrel::proto2::Duration());
  tavrel::proto2::Timestamp from_copy;
  EXPECT(copy.UnpackTo(&from_copy));
  EXPECT_EQ(from_copy.seconds(), 1234567890);

  // Another type, a name that only ends alike, or no "/" leave the target as it was.
  tavrel::proto2::Duration untouched;
  untouched.set_seconds(9);
  EXPECT_FALSE(copy.UnpackTo(&untouched));
  EXPECT_EQ(untouched.seconds(), 9);
  for (const char* url : {"x/other.tavrel.proto2.Timestamp", "tavrel.proto2.Timestamp", ""}) {
    CAPTURE(url);
    copy.set_type_url(url);
    tavrel::proto2::Timestamp kept;
    kept.set_nanos(7);
    EXPECT_FALSE(copy.UnpackTo(&kept));
    EXPECT_EQ(kept.nanos(), 7);
  }
  // A value that does not parse fails the unpacking.
  copy.set_type_url("/tavrel.proto2.Timestamp");
  copy.set_value(StringPiece("\x08", 1));
  tavrel::proto2::Timestamp broken;
  EXPECT_FALSE(copy.UnpackTo(&broken));
}

}  // namespace
}  // namespace proto2
