#include "util/regexp/rgx/prog.h"

#include <memory>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace rgx {
namespace {

// A program over hand-built instructions; instruction 0 must be kInstFail.
std::unique_ptr<Prog> MakeProg(const std::vector<Prog::Inst>& insts,
                               int start, int start_unanchored) {
  std::unique_ptr<Prog> prog(new Prog);
  std::unique_ptr<Prog::Inst[]> array(new Prog::Inst[insts.size()]);
  for (size_t i = 0; i < insts.size(); i++) array[i] = insts[i];
  prog->set_instructions(std::move(array), static_cast<int>(insts.size()));
  prog->set_start(start);
  prog->set_start_unanchored(start_unanchored);
  return prog;
}

Prog::Inst Fail() {
  Prog::Inst i;
  i.InitFail();
  return i;
}
Prog::Inst Byte(int lo, int hi, int out, int fold = 0) {
  Prog::Inst i;
  i.InitByteRange(lo, hi, fold, out);
  return i;
}
Prog::Inst Alt(int out, int out1) {
  Prog::Inst i;
  i.InitAlt(out, out1);
  return i;
}
Prog::Inst Match(int id = 0) {
  Prog::Inst i;
  i.InitMatch(id);
  return i;
}
Prog::Inst Nop(int out) {
  Prog::Inst i;
  i.InitNop(0);
  i.set_out(out);
  return i;
}

// 'a' followed by anything: 1-4, with the unanchored prefix 5-6.
std::vector<Prog::Inst> AThenAnything() {
  return {Fail(),          Byte('a', 'a', 2), Alt(3, 4), Byte(0x00, 0xFF, 2),
          Match(),         Alt(6, 1),         Byte(0x00, 0xFF, 5)};
}

TEST_CASE("EmptyFlags gives the assertions that hold at a position") {
  struct Case {
    std::string text;
    int pos;
    uint32 flags;
  } cases[] = {
      {"", 0, 0x2F},
      {"ab", 0, 0x15},
      {"ab", 1, kEmptyNonWordBoundary},
      {"ab", 2, kEmptyEndText | kEmptyEndLine | kEmptyWordBoundary},
      {"a\n", 2, 0x2B},
      {"a\n", 1, kEmptyEndLine | kEmptyWordBoundary},
      {"\nb", 1, kEmptyBeginLine | kEmptyWordBoundary},
      {" ", 0, kEmptyBeginText | kEmptyBeginLine | kEmptyNonWordBoundary},
      {"a b", 1, kEmptyWordBoundary},
      {"_9", 1, kEmptyNonWordBoundary},
      {"\xc3\xa9", 1, kEmptyNonWordBoundary},  // non-ASCII bytes are non-word
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.pos);
    EXPECT_EQ(Prog::EmptyFlags(c.text, c.text.data() + c.pos), c.flags);
  }
  EXPECT(Prog::IsWordChar('_'));
  EXPECT(Prog::IsWordChar('Z'));
  EXPECT_FALSE(Prog::IsWordChar('-'));
  EXPECT_FALSE(Prog::IsWordChar(0xE9));
}

TEST_CASE("Instructions pack their fields and dump as one line") {
  Prog::Inst fold = Byte('a', 'z', 7, 1);
  EXPECT(fold.Matches('Q'));
  EXPECT(fold.Matches('q'));
  EXPECT_FALSE(fold.Matches('['));
  EXPECT_FALSE(fold.Matches(256));
  EXPECT_EQ(fold.Dump(), "byte/i [61-7a] -> 7");
  EXPECT_EQ(Byte(0, 0xFF, 3).Dump(), "byte [00-ff] -> 3");
  EXPECT_FALSE(Byte(0, 0xFF, 3).Matches(256));

  Prog::Inst cap;
  cap.InitCapture(2, 3);
  EXPECT_EQ(cap.Dump(), "capture 2 -> 3");
  EXPECT_EQ(cap.cap(), 2);
  Prog::Inst ew;
  ew.InitEmptyWidth(static_cast<EmptyOp>(kEmptyBeginLine | kEmptyEndText), 4);
  EXPECT_EQ(ew.Dump(), "emptywidth 0x9 -> 4");
  EXPECT_EQ(Match(5).Dump(), "match! 5");
  Prog::Inst nop;
  nop.InitNop(9);  // the argument is ignored
  EXPECT_EQ(nop.Dump(), "nop -> 0");
  EXPECT_EQ(Fail().Dump(), "fail");
  Prog::Inst alt = Alt(1, 2);
  EXPECT_EQ(alt.Dump(), "alt -> 1 | 2");

  // The setters keep the other fields of the first word.
  alt.set_last();
  alt.set_out(12);
  EXPECT_EQ(alt.out(), 12);
  EXPECT_EQ(alt.last(), 1);
  EXPECT_EQ(alt.opcode(), kInstAlt);
  alt.set_opcode(kInstAltMatch);
  EXPECT_EQ(alt.out(), 12);
  EXPECT_EQ(alt.last(), 1);
  EXPECT_EQ(alt.Dump(), "altmatch -> 12 | 2");
  alt.set_out_opcode(5, kInstAlt);
  EXPECT_EQ(alt.out(), 5);
  EXPECT_EQ(alt.last(), 1);
  EXPECT_EQ(sizeof(Prog::Inst), 8u);
}

TEST_CASE("Instruction accessors and builders check the opcode") {
  EXPECT_DEATH(Byte('a', 'a', 1).cap(), "Check failed: opcode() == kInstCapture");
  EXPECT_DEATH(Match().out1(),
               "Check failed: opcode() == kInstAlt || opcode() == kInstAltMatch ");
  EXPECT_DEATH(Alt(1, 2).lo(), "Check failed: opcode() == kInstByteRange");
  EXPECT_DEATH(Alt(1, 2).match_id(), "Check failed: opcode() == kInstMatch");
  EXPECT_DEATH(Alt(1, 2).empty(), "Check failed: opcode() == kInstEmptyWidth");
  EXPECT_DEATH(Alt(1, 2).greedy(nullptr), "Check failed: opcode() == kInstAltMatch");
  EXPECT_DEATH(Alt(1, 2).InitAlt(3, 4), "Check failed: out_opcode_ == 0");
}

TEST_CASE("Byte classes follow the marked ranges") {
  Prog none;
  none.ComputeByteMap();
  EXPECT_EQ(none.bytemap_range(), 1);
  bool all_zero = true;
  for (int b = 0; b < 256; b++) all_zero = all_zero && none.bytemap()[b] == 0;
  EXPECT(all_zero);

  Prog whole;
  whole.MarkByteRange(0x00, 0xFF);
  whole.ComputeByteMap();
  EXPECT_EQ(whole.bytemap_range(), 1);

  Prog letters;
  letters.MarkByteRange('a', 'z');
  letters.MarkByteRange('a', 'z');
  letters.MarkByteRange('\n', '\n');
  letters.ComputeByteMap();
  EXPECT_EQ(letters.bytemap_range(), 5);
  EXPECT_EQ(letters.bytemap()[0], 0);
  EXPECT_EQ(letters.bytemap()['\n'], 1);
  EXPECT_EQ(letters.bytemap()['\n' + 1], 2);
  EXPECT_EQ(letters.bytemap()['a'], 3);
  EXPECT_EQ(letters.bytemap()['z'], 3);
  EXPECT_EQ(letters.bytemap()['z' + 1], 4);
  const uint8 highest[] = {9, 10, 0x60, 0x7A, 0xFF};
  for (int c = 0; c < 5; c++) {
    CAPTURE(c);
    EXPECT_EQ(letters.unbytemap()[c], highest[c]);
  }
  EXPECT(letters.byterange().Test('z'));
  EXPECT_FALSE(letters.byterange().Test('a'));

  EXPECT_DEATH(letters.MarkByteRange(5, 3), "lo <= hi");
  EXPECT_DEATH(letters.MarkByteRange(-1, 3), "lo >= 0");
  EXPECT_DEATH(letters.MarkByteRange(0, 256), "hi <= 255");
}

TEST_CASE("Dumps list the instructions reachable from an entry") {
  std::unique_ptr<Prog> prog = MakeProg(AThenAnything(), 1, 5);
  EXPECT_EQ(prog->Dump(),
            "1. byte [61-61] -> 2\n"
            "2. alt -> 3 | 4\n"
            "3. byte [00-ff] -> 2\n"
            "4. match! 0\n");
  EXPECT_EQ(prog->DumpUnanchored(),
            "5. alt -> 6 | 1\n"
            "6. byte [00-ff] -> 5\n"
            "1. byte [61-61] -> 2\n"
            "2. alt -> 3 | 4\n"
            "3. byte [00-ff] -> 2\n"
            "4. match! 0\n");

  std::unique_ptr<Prog> nothing = MakeProg({Fail()}, 0, 0);
  EXPECT_EQ(nothing->Dump(), "");
  EXPECT_EQ(nothing->DumpUnanchored(), "");
}

TEST_CASE("Optimize skips no-ops and marks match-everything loops") {
  std::unique_ptr<Prog> prog = MakeProg(AThenAnything(), 1, 5);
  prog->Optimize();
  EXPECT_EQ(prog->inst(2)->opcode(), kInstAltMatch);
  EXPECT(prog->inst(2)->greedy(prog.get()));
  EXPECT_EQ(prog->inst(5)->opcode(), kInstAlt);

  // The loop may also be the second branch.
  std::unique_ptr<Prog> lazy = MakeProg(
      {Fail(), Byte('a', 'a', 2), Alt(4, 3), Byte(0x00, 0xFF, 2), Match()}, 1, 1);
  lazy->Optimize();
  EXPECT_EQ(lazy->inst(2)->opcode(), kInstAltMatch);
  EXPECT_FALSE(lazy->inst(2)->greedy(lazy.get()));

  // The unanchored prefix loop before start is never marked.
  std::unique_ptr<Prog> empty =
      MakeProg({Fail(), Alt(2, 3), Byte(0x00, 0xFF, 1), Match()}, 3, 1);
  empty->Optimize();
  EXPECT_EQ(empty->inst(1)->opcode(), kInstAlt);

  // A loop over less than every byte does not match everything.
  std::unique_ptr<Prog> partial = MakeProg(
      {Fail(), Alt(2, 3), Byte(0x00, 0xFE, 1), Match()}, 1, 1);
  partial->Optimize();
  EXPECT_EQ(partial->inst(1)->opcode(), kInstAlt);

  std::unique_ptr<Prog> nops = MakeProg(
      {Fail(), Nop(2), Nop(3), Byte('x', 'x', 4), Nop(5), Match()}, 1, 1);
  nops->Optimize();
  EXPECT_EQ(nops->Dump(),
            "1. nop -> 3\n"
            "3. byte [78-78] -> 5\n"
            "5. match! 0\n");
}

TEST_CASE("Flatten rewrites the program into lists") {
  std::unique_ptr<Prog> prog = MakeProg(AThenAnything(), 1, 5);
  prog->Flatten();
  EXPECT_EQ(prog->size(), 6);
  EXPECT_EQ(prog->start_unanchored(), 1);
  EXPECT_EQ(prog->start(), 3);
  EXPECT_EQ(prog->DumpUnanchored(),
            "1+ byte [00-ff] -> 1\n"
            "2. nop -> 3\n"
            "3. byte [61-61] -> 4\n"
            "4+ byte [00-ff] -> 4\n"
            "5. match! 0\n");
  EXPECT_EQ(prog->Dump(),
            "3. byte [61-61] -> 4\n"
            "4+ byte [00-ff] -> 4\n"
            "5. match! 0\n");
  EXPECT_EQ(prog->inst(0)->opcode(), kInstFail);
  EXPECT_EQ(prog->inst(0)->last(), 1);
  // Only once.
  prog->Flatten();
  EXPECT_EQ(prog->size(), 6);

  // After Optimize the match-everything loop keeps its marker.
  std::unique_ptr<Prog> optimized = MakeProg(AThenAnything(), 1, 5);
  optimized->Optimize();
  optimized->Flatten();
  EXPECT_EQ(optimized->Dump(),
            "3. byte [61-61] -> 4\n"
            "4+ altmatch -> 5 | 6\n"
            "5+ byte [00-ff] -> 4\n"
            "6. match! 0\n");

  // With one entry, list 1 is both.
  std::unique_ptr<Prog> anchored =
      MakeProg({Fail(), Byte('a', 'a', 2), Match()}, 1, 1);
  anchored->Flatten();
  EXPECT_EQ(anchored->start(), anchored->start_unanchored());
  EXPECT_EQ(anchored->Dump(),
            "1. byte [61-61] -> 2\n"
            "2. match! 0\n");

  std::unique_ptr<Prog> nothing = MakeProg({Fail()}, 0, 0);
  nothing->Flatten();
  EXPECT_EQ(nothing->start(), 0);
  EXPECT_EQ(nothing->start_unanchored(), 0);
  EXPECT_EQ(nothing->size(), 1);
}

}  // namespace
}  // namespace rgx
