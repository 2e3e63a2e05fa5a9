// The generated shape over every field kind, through the kitchen-sink
// schemas of testdata/.

#include <string>

#include "net/proto2/internal/testdata/kitchen-sink_proto2.pb.h"
#include "net/proto2/internal/testdata/kitchen-sink_proto3.pb.h"
#include "net/proto2/internal/testdata/kitchen_arena.pb.h"
#include "net/proto2/internal/wire_bytes_test_util.h"
#include "net/proto2/public/arena.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using test::Hex;
using test::StreamBytes;

using kitchen::Sink;
using kitchen3::OnArena;
using kitchen3::Sink3;

Sink Full() {
  Sink s;
  s.set_i32(-1);
  s.set_i64(1LL << 40);
  s.set_u64(~uint64{0});
  s.set_s32(-2);
  s.set_b(false);
  s.set_d(0.5);
  s.set_e(Sink::HIGH);
  s.set_s("str");
  s.set_by(std::string("\0\xff", 2));
  s.mutable_child()->set_req(3);
  s.set_req(4);
  s.add_ri(-1);
  s.add_rp(1);
  s.add_rp(300);
  s.add_rs("a");
  s.add_rs("");
  s.add_rm()->set_req(5);
  s.add_re(Sink::LOW);
  s.add_rd(1.5);
  s.add_rb("b");
  s.mutable_leaf()->set_v(6);
  s.set_f61(61);
  return s;
}

TEST_CASE("kitchen sink: defaults, presence past 32 fields, a sparse enum") {
  Sink s;
  EXPECT_EQ(s.i32(), -7);
  EXPECT_EQ(s.i64(), 9000000000LL);
  EXPECT_EQ(s.u64(), ~uint64{0});
  EXPECT_EQ(s.s32(), -5);
  EXPECT(s.b());
  EXPECT_EQ(s.d(), 2.5);
  EXPECT_EQ(s.e(), Sink::MID);
  EXPECT_EQ(Sink::Sparse_MIN, Sink::LOW);
  EXPECT_EQ(Sink::Sparse_ARRAYSIZE, 1001);
  EXPECT(Sink::Sparse_IsValid(-3));
  EXPECT_FALSE(Sink::Sparse_IsValid(0));
  EXPECT_FALSE(Sink::Sparse_IsValid(11));
  s.set_f61(1);
  EXPECT(s.has_f61());
  EXPECT_FALSE(s.has_f60());
  EXPECT_EQ(Hex(s.SerializePartialAsString()), "e8 03 01");
  s.clear_f61();
  EXPECT_FALSE(s.has_f61());
  s.set_i32(5);
  s.clear_i32();
  EXPECT_EQ(s.i32(), -7);
  EXPECT_EQ(s.child().i32(), -7);  // the default instance stands in
  EXPECT_FALSE(s.has_child());
}

TEST_CASE("kitchen sink: every kind round-trips, stream and array bytes agree") {
  Sink s = Full();
  REQUIRE(s.IsInitialized());
  std::string bytes = s.SerializeAsString();
  EXPECT_EQ(StreamBytes(s), bytes);
  Sink back;
  REQUIRE(back.ParseFromString(bytes));
  EXPECT_EQ(back.SerializeAsString(), bytes);
  EXPECT_EQ(back.by(), std::string("\0\xff", 2));
  EXPECT_EQ(back.rp_size(), 2);
  EXPECT_EQ(back.rm(0).req(), 5);
  EXPECT_EQ(back.re(0), Sink::LOW);
  EXPECT_EQ(back.leaf().v(), 6);

  // Parsing the same input twice appends repeated fields, keeps singulars.
  REQUIRE(back.MergeFromStringPiece(bytes));
  EXPECT_EQ(back.rs_size(), 4);
  EXPECT_EQ(back.i32(), -1);
  EXPECT_EQ(back.child().req(), 3);
}

TEST_CASE("kitchen sink: tables of parse cases") {
  const struct {
    const char* name;
    std::string input;
    const char* output;  // serialized after parsing (partial)
  } kCases[] = {
      {"descending numbers", std::string("\xd0\x01\x04\x80\x01\x09", 6), "80 01 09 d0 01 04"},
      {"a later scalar wins", std::string("\x80\x01\x01\x80\x01\x02", 6), "80 01 02"},
      {"wrong wire type is unknown", std::string("\x85\x01\x01\x02\x03\x04", 6), "85 01 01 02 03 04"},
      {"a bad enum value is unknown", std::string("\xb0\x01\x05", 3), "b0 01 05"},
      {"extension numbers are kept", std::string("\xc0\x3e\x07", 3), "c0 3e 07"},
      {"packed input of an unpacked field", std::string("\xda\x01\x02\x01\x02", 5), "d8 01 01 d8 01 02"},
      {"unpacked input of a packed field", std::string("\xe0\x01\x01\xe0\x01\x02", 6), "e2 01 02 01 02"},
      {"sub-messages merge", std::string("\xca\x01\x02\x08\x01\xca\x01\x02\x10\x02", 10), "ca 01 04 08 01 10 02"},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.name);
    Sink s;
    REQUIRE(s.ParsePartialFromString(c.input));
    EXPECT_EQ(Hex(s.SerializePartialAsString()), c.output);
  }
}

TEST_CASE("kitchen sink: required fields and failures") {
  Sink s;
  EXPECT_FALSE(s.IsInitialized());
  s.set_req(1);
  EXPECT(s.IsInitialized());
  s.add_rm();
  EXPECT_FALSE(s.IsInitialized());
  Sink missing;
  EXPECT_FALSE(missing.ParseFromString(std::string("\x80\x01\x01", 3)));
  // A string whose length runs past the end fails; its bit stays set.
  Sink cut;
  EXPECT_FALSE(cut.ParsePartialFromString(std::string("\xba\x01\x05\x61", 4)));
  EXPECT(cut.has_s());
}

TEST_CASE("kitchen sink: accessors, copies and swaps keep presence") {
  Sink s;
  s.set_s(nullptr);
  EXPECT(s.has_s());
  s.set_by("\x01\x02", 2);
  EXPECT_EQ(s.by(), "\x01\x02");
  Sink copy(s);
  EXPECT(copy.has_s());
  EXPECT_EQ(copy.s(), "");
  Sink assigned;
  assigned = s;
  EXPECT_EQ(assigned.SerializePartialAsString(), s.SerializePartialAsString());
  EXPECT_EQ(s.release_child(), nullptr);
  s.mutable_child()->set_req(2);
  Sink* child = s.release_child();
  EXPECT_FALSE(s.has_child());
  EXPECT_EQ(child->req(), 2);
  delete child;
  s.add_rs(nullptr);
  s.set_rs(0, "x", 1);
  EXPECT_EQ(s.rs(0), "x");

  Sink a = Full(), b;
  b.set_f40(40);
  std::string a_bytes = a.SerializeAsString();
  a.Swap(&b);
  EXPECT_EQ(b.SerializeAsString(), a_bytes);
  EXPECT(a.has_f40());
  EXPECT_FALSE(a.has_req());
}

TEST_CASE("proto3 sink: zero values are not written, unknown fields dropped") {
  Sink3 s;
  EXPECT_EQ(s.ByteSize(), 0);
  s.set_i32(0);
  s.set_s("");
  EXPECT_EQ(s.ByteSize(), 0);
  s.set_e(Sink3::FIVE);
  s.add_rp(1);
  s.add_rp(2);
  s.mutable_child()->set_b(true);
  EXPECT_EQ(Hex(s.SerializeAsString()), "b0 01 05 ca 01 03 a0 01 01 d2 01 02 01 02");
  Sink3 back;
  REQUIRE(back.ParseFromString(s.SerializeAsString() + std::string("\x08\x01", 2)));
  EXPECT_EQ(back.SerializeAsString(), s.SerializeAsString());

  Sink3 from, to;
  from.set_s("x");
  to.set_i64(9);
  to.set_s("y");
  to.MergeFrom(from);
  EXPECT_EQ(to.i64(), 9);
  EXPECT_EQ(to.s(), "x");
}

TEST_CASE("an arena-enabled class lives on its arena") {
  Arena arena;
  OnArena* m = OnArena::default_instance().New(&arena);
  EXPECT_EQ(m->GetArena(), &arena);
  m->set_a(-1);
  EXPECT_EQ(m->ByteSize(), 11);
  OnArena heap;
  EXPECT_EQ(heap.GetArena(), nullptr);
}

}  // namespace
}  // namespace proto2
