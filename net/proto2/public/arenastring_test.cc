#include "net/proto2/public/arenastring.h"

#include <string>
#include <thread>
#include <vector>

#include "net/proto2/internal/metadata.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/generated_message_util.h"
#include "net/proto2/public/repeated_field.h"
#include "net/proto2/public/string_piece_field_support.h"
#include "net/proto2/internal/test_messages.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace internal {
namespace {

using io::ArrayInputStream;
using io::CodedInputStream;

// The bytes an operation takes from the arena, cleanup nodes included.
template <typename Op>
uint64 ArenaBytes(Arena* arena, Op op) {
  const uint64 before = arena->SpaceUsed();
  op();
  return arena->SpaceUsed() - before;
}
constexpr uint64 kCleanupNode = 24;

TEST_CASE("The standard string has the layout arena strings are built over") {
  std::string short_string("abc");
  const char* object = reinterpret_cast<const char*>(&short_string);
  EXPECT_EQ(short_string.data(), object + 16);
  ArenaString* local = ArenaString::Create(nullptr, "abc");
  EXPECT_EQ(local->str(), "abc");
  EXPECT_EQ(local->str().size(), 3u);
  EXPECT_EQ(local->state(), ArenaString::LOCAL);
  ArenaString::DeleteHeap(local);
}

TEST_CASE("Arena strings cost one block of the documented size and no cleanup") {
  Arena arena;
  const std::string* def = &GetEmptyString();
  ArenaStringPtr field;
  field.UnsafeSetDefault(def);
  EXPECT_EQ(ArenaBytes(&arena, [&] { field.Set(def, std::string(15, 'a'), &arena); }), 32u);
  EXPECT(field.IsArenaString());
  EXPECT_EQ(field.AsArenaString()->state(), ArenaString::LOCAL);
  ArenaStringPtr trailing;
  trailing.UnsafeSetDefault(def);
  // 32 + 16 + 1 bytes, rounded up to 8.
  EXPECT_EQ(ArenaBytes(&arena, [&] { trailing.Set(def, std::string(16, 'b'), &arena); }), 56u);
  EXPECT_EQ(trailing.AsArenaString()->state(), ArenaString::TRAILING);
  EXPECT_EQ(trailing.Get(), std::string(16, 'b'));
}

TEST_CASE("Update keeps the block while the value fits") {
  Arena arena;
  const std::string* def = &GetEmptyString();
  ArenaStringPtr field;
  field.UnsafeSetDefault(def);
  field.Set(def, std::string(20, 'x'), &arena);
  ArenaString* block = field.AsArenaString();
  EXPECT_EQ(ArenaBytes(&arena, [&] { field.Set(def, std::string(10, 'y'), &arena); }), 0u);
  EXPECT_EQ(field.AsArenaString(), block);
  EXPECT_EQ(field.Get(), std::string(10, 'y'));
  field.Set(def, std::string(20, 'z'), &arena);
  EXPECT_EQ(field.AsArenaString(), block);
  field.ClearToEmpty(def, &arena);
  EXPECT_EQ(field.AsArenaString(), block);
  EXPECT_EQ(field.Get(), "");
  field.Set(def, std::string(21, 'w'), &arena);
  EXPECT_NE(field.AsArenaString(), block);
  EXPECT_EQ(field.Get(), std::string(21, 'w'));
  // A value viewing the string itself.
  ArenaString* s = field.AsArenaString();
  EXPECT_EQ(ArenaString::Update(&arena, s, StringPiece(s->str()).substr(5)), s);
  EXPECT_EQ(s->str(), std::string(16, 'w'));

  // Without an arena the outgrown block is freed.
  ArenaString* heap = ArenaString::Create(nullptr, "short");
  heap = ArenaString::Update(nullptr, heap, std::string(40, 'q'));
  EXPECT_EQ(heap->state(), ArenaString::TRAILING);
  ArenaString::DeleteHeap(heap);
}

TEST_CASE("Mutable of a trailing arena string makes it ALLOCATED with one destructor registered") {
  Arena arena;
  const std::string* def = &GetEmptyString();
  ArenaStringPtr field;
  field.UnsafeSetDefault(def);
  field.Set(def, std::string(20, 'm'), &arena);
  ArenaString* s = field.AsArenaString();
  std::string* mutable_string = nullptr;
  EXPECT_EQ(ArenaBytes(&arena, [&] { mutable_string = field.Mutable(def, &arena); }), kCleanupNode);
  EXPECT(field.IsString());
  EXPECT_EQ(static_cast<void*>(mutable_string), static_cast<void*>(s));
  EXPECT_EQ(s->state(), ArenaString::ALLOCATED);
  EXPECT_EQ(*mutable_string, std::string(20, 'm'));
  EXPECT_EQ(ArenaBytes(&arena, [&] { field.Mutable(def, &arena)->append(100, 'n'); }), 0u);
  EXPECT_EQ(field.Get().size(), 120u);

  ArenaStringPtr local;
  local.UnsafeSetDefault(def);
  local.Set(def, StringPiece("tiny"), &arena);
  std::string* grown = local.Mutable(def, &arena);
  grown->append(50, 'g');  // the arena runs its destructor, freeing this
  EXPECT_EQ(local.Get(), "tiny" + std::string(50, 'g'));

  ArenaStringPtr fresh;
  fresh.UnsafeSetDefault(def);
  EXPECT_EQ(ArenaBytes(&arena, [&] { fresh.Mutable(def, &arena)->assign("x"); }), kCleanupNode);
}

TEST_CASE("Release and SetAllocated hand strings over on and off arenas") {
  const std::string* def = &GetEmptyString();
  Arena arena;
  ArenaStringPtr field;
  field.UnsafeSetDefault(def);
  EXPECT_EQ(field.Release(def, &arena), nullptr);
  EXPECT_EQ(field.UnsafeArenaRelease(def, &arena), nullptr);
  field.ClearToDefault(def, &arena);
  field.Destroy(def, &arena);
  EXPECT(field.IsDefault(def));
  field.Set(def, std::string(30, 'r'), &arena);
  std::string* released = field.Release(def, &arena);
  EXPECT_EQ(*released, std::string(30, 'r'));
  EXPECT(field.IsDefault(def));
  delete released;
  field.SetAllocated(def, new std::string("owned by the arena"), &arena);
  EXPECT_EQ(field.Get(), "owned by the arena");
  field.SetAllocated(def, nullptr, &arena);
  EXPECT(field.IsDefault(def));

  ArenaStringPtr heap;
  heap.UnsafeSetDefault(def);
  heap.Set(def, StringPiece("heap"), nullptr);
  EXPECT(heap.IsString());
  heap.SetAllocated(def, new std::string("replaced"), nullptr);
  std::string* mine = heap.Release(def, nullptr);
  EXPECT_EQ(*mine, "replaced");
  delete mine;
  // A heap arena string, as a reader without an arena makes it.
  ArenaString* read = ArenaString::Create(nullptr, std::string(40, 'h'));
  heap.UnsafeSetArenaString(read);
  std::string* out = heap.Release(def, nullptr);
  EXPECT_EQ(*out, std::string(40, 'h'));
  delete out;
  heap.UnsafeSetArenaString(ArenaString::Create(nullptr, std::string(40, 'i')));
  heap.Mutable(def, nullptr)->append("!");
  EXPECT_EQ(heap.Get(), std::string(40, 'i') + "!");
  heap.Destroy(def, nullptr);
  EXPECT(heap.IsDefault(def));
}

TEST_CASE("The NoArena forms treat the word as a plain string pointer") {
  std::string with_default = "dflt";
  const std::string* def = &with_default;
  ArenaStringPtr a;
  a.UnsafeSetDefault(def);
  EXPECT_EQ(a.GetNoArena(def), "dflt");
  EXPECT_EQ(a.ReleaseNoArena(def), nullptr);
  a.ClearToEmptyNoArena(def);
  EXPECT_EQ(with_default, "dflt");
  *a.MutableNoArena(def) += "+";
  EXPECT_EQ(a.GetNoArena(def), "dflt+");
  a.ClearToDefaultNoArena(def);
  EXPECT_EQ(a.GetNoArena(def), "dflt");
  a.SetNoArena(def, StringPiece("new"));
  ArenaStringPtr b;
  b.UnsafeSetDefault(def);
  b.AssignWithDefault(def, a);
  EXPECT_EQ(b.GetNoArena(def), "new");
  EXPECT_NE(&b.GetNoArena(def), &a.GetNoArena(def));
  b.AssignWithDefault(def, b);
  a.SetAllocatedNoArena(def, nullptr);
  EXPECT(a.IsDefault(def));
  std::string* taken = b.ReleaseNoArena(def);
  delete taken;
  b.SetAllocatedNoArena(def, new std::string("adopted"));
  b.DestroyNoArena(def);
  EXPECT(b.IsDefault(def));
}

TEST_CASE("Tag checks are fatal") {
  ArenaStringPtr p;
  p.UnsafeSetDefault(&GetEmptyString());
  EXPECT_DEATH(p.AsArenaString(), "Check failed: IsArenaString() ");
  p.UnsafeSetArenaString(ArenaString::Create(nullptr, "x"));
  EXPECT_DEATH(p.AsString(), "Check failed: IsString() ");
  EXPECT_DEATH(ArenaString::CreateUninitializedSizeInArena(nullptr, 3),
               "Check failed: arena != __null ");
  char buffer[64];
  EXPECT_DEATH(new (buffer) ArenaString(std::string(16, 'a').data(), 16),
               "Check failed: length <= kVersaBufferLength ");
  ArenaString::DeleteHeap(p.AsArenaString());
}

TEST_CASE("a length past the current limit is refused before the arena reserves it") {
  Arena arena;
  // A declared length of 2^28 - 1 followed by three bytes.
  const std::string bytes = std::string("\xff\xff\xff\x7f") + "abc";
  CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()),
                         static_cast<int>(bytes.size()));
  input.PushLimit(static_cast<int>(bytes.size()));
  const uint64 before = arena.SpaceAllocated();
  EXPECT_EQ(ReadArenaString(&input, &arena), nullptr);
  EXPECT_LT(arena.SpaceAllocated() - before, uint64{1} << 20);
}

TEST_CASE("Reading into arena strings, across buffers and at a short end") {
  Arena arena;
  const std::string value(50, 'v');
  const std::string bytes = "\x32" + value;
  const int block_sizes[] = {-1, 7, 1};
  for (int block : block_sizes) {
    CAPTURE(block);
    ArrayInputStream stream(bytes.data(), static_cast<int>(bytes.size()), block);
    CodedInputStream input(&stream);
    ArenaString* s = ReadArenaString(&input, &arena);
    REQUIRE(s != nullptr);
    EXPECT_EQ(s->str(), value);
    ArrayInputStream again(bytes.data(), static_cast<int>(bytes.size()), block);
    CodedInputStream input2(&again);
    uint32 length;
    REQUIRE(input2.ReadVarint32(&length));
    ArenaString* heap = nullptr;
    EXPECT(ArenaString::ReadFrom(&input2, static_cast<int>(length), &heap, nullptr));
    EXPECT_EQ(heap->str(), value);
    ArenaString::DeleteHeap(heap);
  }
  const std::string truncated = bytes.substr(0, 20);
  ArrayInputStream short_stream(truncated.data(), 20, 7);
  CodedInputStream short_input(&short_stream);
  EXPECT_EQ(ReadArenaString(&short_input, &arena), nullptr);
  CodedInputStream flat(reinterpret_cast<const uint8*>(truncated.data()), 20);
  uint32 length;
  flat.ReadVarint32(&length);
  ArenaString* out = nullptr;
  EXPECT_FALSE(ArenaString::ReadFrom(&flat, static_cast<int>(length), &out, nullptr));
  EXPECT_FALSE(ArenaString::ReadFrom(&flat, -1, &out, nullptr));
  CodedInputStream empty(reinterpret_cast<const uint8*>(""), 0);
  EXPECT(ArenaString::ReadFrom(&empty, 0, &out, &arena));
  EXPECT_EQ(out->str(), "");
  // An aliasing stream hands its own bytes; they are still copied in.
  CodedInputStream aliasing(reinterpret_cast<const uint8*>(value.data()), 50);
  aliasing.EnableAliasing(true);
  EXPECT(ArenaString::ReadFrom(&aliasing, 50, &out, &arena));
  EXPECT_EQ(out->str(), value);
  EXPECT_NE(out->str().data(), value.data());
}

TEST_CASE("StringPieceField reuses its buffer, copies itself and reads with aliasing") {
  StringPieceField field;
  field.CopyFrom(StringPiece("a longer value"));
  const char* buffer = field.data();
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 14);
  field.CopyFrom(StringPiece("short"));
  EXPECT_EQ(field.data(), buffer);
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 14);
  field.CopyFrom(field.Get().substr(1));
  EXPECT_EQ(field.Get(), "hort");
  field.CopyFrom(Cord("from a cord, longer still"));
  EXPECT_EQ(field.Get(), "from a cord, longer still");
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 25);
  StringPieceField other(StringPiece("borrowed"));
  field.MergeFrom(other);
  EXPECT_EQ(field.Get(), "borrowed");
  field.Clear();
  EXPECT_EQ(field.size(), 0);
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 25);

  const std::string bytes = "input bytes";
  StringPieceField aliased;
  CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()), 11);
  input.EnableAliasing(true);
  EXPECT(aliased.ReadFrom(&input, 5));
  EXPECT_EQ(aliased.data(), bytes.data());
  EXPECT_EQ(aliased.SpaceUsedExcludingSelf(), 0);
  EXPECT_FALSE(aliased.ReadFrom(&input, 50));
  EXPECT_EQ(aliased.Get(), "input");
  EXPECT(aliased.ReadFrom(&input, 0));
  EXPECT_EQ(aliased.size(), 0);

  Arena arena;
  StringPieceField on_arena(&arena);
  on_arena.CopyFrom(StringPiece("arena bytes"));
  EXPECT_EQ(on_arena.GetArenaNoVirtual(), &arena);
  on_arena.Swap(&on_arena);
  EXPECT_EQ(StringPieceField::default_instance().size(), 0);
}

TEST_CASE("Shared empty defaults are made once and the string space report") {
  std::vector<const std::string*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &GetEmptyString(); });
  for (std::thread& t : threads) t.join();
  for (const std::string* s : seen) EXPECT_EQ(s, &GetEmptyStringAlreadyInited());
  EXPECT(GetEmptyCord().empty());
  EXPECT_EQ(GetEmptyStringPieceField().size(), 0);
  EXPECT(Infinity() > 1e308);
  EXPECT(NaN() != NaN());
  EXPECT_EQ(StringSpaceUsedExcludingSelf(std::string(15, 's')), 0);
  std::string long_string(100, 'l');
  EXPECT_EQ(StringSpaceUsedExcludingSelf(long_string), static_cast<int>(long_string.capacity()));
  EXPECT(kEmptyString.empty());
}

TEST_CASE("AllAreInitialized walks every element of a repeated message field") {
  test::Nested prototype;
  RepeatedPtrField<test::Nested> field;
  EXPECT(AllAreInitialized(field));
  field.Add(&prototype)->set_id(1);
  field.Add(&prototype);
  field.Add(&prototype)->set_id(3);
  EXPECT_FALSE(AllAreInitialized(field));
  field.Mutable(1)->set_id(2);
  EXPECT(AllAreInitialized(field));
}

// ---- The metadata word

TEST_CASE("The metadata word's three states") {
  InternalMetadataWithArena heap;
  EXPECT_EQ(heap.arena(), nullptr);
  EXPECT_EQ(heap.raw_word(), nullptr);
  EXPECT_EQ(&heap.unknown_fields(), &UnknownFieldSet::default_instance());
  heap.mutable_unknown_fields()->AddVarint(1, 1);
  EXPECT(heap.have_unknown_fields());
  EXPECT_EQ(heap.arena(), nullptr);
  UnknownFieldSet* set = heap.mutable_unknown_fields();
  heap.Clear();
  EXPECT(heap.have_unknown_fields());
  EXPECT(heap.unknown_fields().empty());
  EXPECT_EQ(heap.mutable_unknown_fields(), set);

  Arena arena;
  InternalMetadataWithArena on_arena(&arena);
  EXPECT_EQ(on_arena.arena(), &arena);
  EXPECT_EQ(on_arena.raw_word(), static_cast<void*>(&arena));
  const uint64 used = ArenaBytes(&arena, [&] { on_arena.mutable_unknown_fields()->AddFixed32(2, 3); });
  EXPECT_EQ(used, sizeof(InternalMetadataWithArena::Container) + kCleanupNode);
  EXPECT_EQ(on_arena.arena(), &arena);
  EXPECT_NE(on_arena.raw_word(), static_cast<void*>(&arena));
}

TEST_CASE("Swap and MergeFrom of metadata words") {
  Arena arena;
  InternalMetadataWithArena a(&arena), b, c, d;
  c.Swap(&d);
  EXPECT_FALSE(c.have_unknown_fields());
  EXPECT_FALSE(d.have_unknown_fields());
  a.mutable_unknown_fields()->AddVarint(7, 7);
  b.Swap(&a);
  EXPECT_EQ(b.unknown_fields().field(0).number(), 7);
  EXPECT(a.unknown_fields().empty());
  EXPECT_EQ(a.arena(), &arena);
  EXPECT_EQ(b.arena(), nullptr);
  InternalMetadataWithArena e;
  e.mutable_unknown_fields();
  c.MergeFrom(e);
  EXPECT(c.have_unknown_fields());
  c.MergeFrom(b);
  EXPECT_EQ(c.unknown_fields().field_count(), 1);
}

}  // namespace
}  // namespace internal
}  // namespace proto2
