#include "stats/ravlin/tracing/internal/cid.h"

#include <string>

#include "testing/test.h"

namespace stats_ravlin {
namespace {

TEST_CASE("built CIDs: raw text, offsets and the three labels") {
  struct Row {
    int parts;
    const char* user;
    const char* isolation;
    const char* service;
    const char* raw;
    const char* read_user;
    const char* read_isolation;
    const char* read_service;
  } rows[] = {
      {3, "owner", "gold", "batch", "owner+gold+batch", "owner", "gold", "batch"},
      {1, "owner", "", "", "owner++", "owner", "", ""},
      {2, "owner", "gold", "", "owner+gold+", "owner", "gold", ""},
      {1, "", "", "", "++", "", "", ""},
      // A "+" inside a label is not marked: the object knows its offsets.
      {3, "a+b", "c", "d", "a+b+c+d", "a+b", "c", "d"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.raw);
    CID cid;
    if (row.parts == 1) cid.Build(row.user);
    if (row.parts == 2) cid.Build(row.user, row.isolation);
    if (row.parts == 3) cid.Build(row.user, row.isolation, row.service);
    EXPECT_EQ(cid.RawToStringPiece(), row.raw);
    EXPECT_EQ(cid.User(), row.read_user);
    EXPECT_EQ(cid.IsolationClass(), row.read_isolation);
    EXPECT_EQ(cid.ServiceClass(), row.read_service);
  }
  CID three;
  three.Build("owner", "gold", "batch");
  EXPECT_EQ(three.DebugString(),
            "CID: \n isolation_offset = 6\n service_offset = 11\n total_length = 16\n"
            " we_own_data = 1\n data = owner+gold+batch");
  EXPECT_EQ(CID("solo").RawToStringPiece(), "solo++");
}

TEST_CASE("parsed CIDs split at the first two separators") {
  struct Row {
    const char* raw;
    const char* user;
    const char* isolation;
    const char* service;
  } rows[] = {
      {"owner+gold", "owner", "gold", ""},
      {"a+b+c+d", "a", "b", "c+d"},
      {"plain", "plain", "", ""},
      {"++", "", "", ""},
      {"", "", "", ""},
  };
  for (const Row& row : rows) {
    CAPTURE(row.raw);
    const std::string raw = row.raw;
    CID owned, borrowed;
    owned.RawFromStringPiece(raw);
    borrowed.RawFromStringPieceNoAlloc(raw);
    for (const CID* cid : {&owned, &borrowed}) {
      EXPECT_EQ(cid->RawToStringPiece(), row.raw);
      EXPECT_EQ(cid->User(), row.user);
      EXPECT_EQ(cid->IsolationClass(), row.isolation);
      EXPECT_EQ(cid->ServiceClass(), row.service);
    }
    EXPECT_NE(owned.RawToStringPiece().data(), raw.data());
    EXPECT_EQ(borrowed.RawToStringPiece().data(), raw.data());
  }
  const std::string user = "svc+";
  CID from_user;
  from_user.RawFromUser(user);
  EXPECT_EQ(from_user.User(), "svc");
  EXPECT_EQ(from_user.IsolationClass(), "");
  EXPECT_EQ(from_user.ServiceClass(), "");
}

TEST_CASE("Empty holds for a CID never set and for ++ only") {
  CID never;
  EXPECT(never.Empty());
  CID built;
  built.Build("");
  EXPECT(built.Empty());
  CID plus;
  plus.RawFromStringPiece("+");
  EXPECT_FALSE(plus.Empty());
  CID user;
  user.Build("u");
  EXPECT_FALSE(user.Empty());
  user.Clear();
  EXPECT(user.Empty());
  EXPECT_EQ(user.DebugString(),
            "CID: \n isolation_offset = 0\n service_offset = 0\n total_length = 0\n"
            " we_own_data = 0\n data = ");
}

TEST_CASE("labels too long for 32767 bytes are cut, service class first") {
  CID cid;
  cid.Build(std::string(40000, 'u'));
  EXPECT_EQ(cid.RawToStringPiece().size(), 32767);
  EXPECT_EQ(cid.User(), std::string(32765, 'u'));
  EXPECT_EQ(cid.IsolationClass(), "");
  EXPECT_EQ(cid.ServiceClass(), "");

  cid.Build(std::string(30000, 'u'), std::string(3000, 'i'), std::string(3000, 's'));
  EXPECT_EQ(cid.RawToStringPiece().size(), 32767);
  EXPECT_EQ(cid.User().size(), 30000);
  EXPECT_EQ(cid.IsolationClass().size(), 2765);
  EXPECT_EQ(cid.ServiceClass().size(), 0);

  int u = 10, i = 32760, s = 100;
  cid.SetOffsets(&u, &i, &s);
  EXPECT_EQ(u, 10);
  EXPECT_EQ(i, 32755);
  EXPECT_EQ(s, 0);

  // Raw texts beyond the limit are cut to it.
  const std::string huge = "a+b+" + std::string(40000, 'c');
  CID parsed, viewed;
  parsed.RawFromStringPiece(huge);
  viewed.RawFromStringPieceNoAlloc(huge);
  EXPECT_EQ(parsed.RawToStringPiece().size(), 32767);
  EXPECT_EQ(viewed.ServiceClass().size(), 32763);
  const std::string long_user(40000, 'u');  // borrowed by the CID
  CID user;
  user.RawFromUser(long_user);
  EXPECT_EQ(user.User().size(), 32767);
}

TEST_CASE("CopyFrom makes an owned copy, reusing or replacing the buffer") {
  const std::string borrowed_text = "a+b+c";
  CID source;
  source.RawFromStringPieceNoAlloc(borrowed_text);
  CID copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.RawToStringPiece(), "a+b+c");
  EXPECT_NE(copy.RawToStringPiece().data(), borrowed_text.data());
  EXPECT_EQ(copy.ServiceClass(), "c");
  EXPECT(copy.DebugString().find("we_own_data = 1") != std::string::npos);

  CID longer;
  longer.Build("a much longer user", "iso", "svc");
  copy.CopyFrom(longer);
  EXPECT_EQ(copy.RawToStringPiece(), "a much longer user+iso+svc");
  copy.CopyFrom(source);
  EXPECT_EQ(copy.RawToStringPiece(), "a+b+c");
  EXPECT_EQ(copy.IsolationClass(), "b");

  // Copying from itself keeps the text, and a borrowed text becomes owned.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.RawToStringPiece(), "a+b+c");
  source.CopyFrom(source);
  EXPECT_EQ(source.RawToStringPiece(), "a+b+c");
  EXPECT_NE(source.RawToStringPiece().data(), borrowed_text.data());

  const CID empty;
  copy.CopyFrom(empty);
  EXPECT(copy.Empty());
  EXPECT_EQ(copy.RawToStringPiece().size(), 0);
}

}  // namespace
}  // namespace stats_ravlin
