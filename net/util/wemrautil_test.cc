#include "net/util/wemrautil.h"

#include <string>
#include <vector>

#include "strings/strcat.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

const std::string kDomain = kWEMRADNSSiteDomain;

TEST_CASE("Cluster-task and generic names round-trip through their DNS forms") {
  struct Case {
    std::string name, dns, back;
  } cases[] = {
      {"/wemra/ab/vosk/ab-x/wemra/u/j/3.http", "http.3.j.u.ab-x.vosk." + kDomain,
       "/wemra/ab/vosk/ab-x/wemra/u/j/3:http"},
      {"/wemra/ab/vosk/ab-x/wemra/u/j/3:http", "http.3.j.u.ab-x.vosk." + kDomain,
       "/wemra/ab/vosk/ab-x/wemra/u/j/3:http"},
      {"/wemra/ab/vosk/ab-x/wemra/u/j/3:http:8080", "http.3.j.u.ab-x.vosk." + kDomain,
       "/wemra/ab/vosk/ab-x/wemra/u/j/3:http"},
      {"/wemra/ab/vosk/ab-x/wemra/u/j/0007", "7.j.u.ab-x.vosk." + kDomain,
       "/wemra/ab/vosk/ab-x/wemra/u/j/7"},
      {"/wemra/ab/vosk/ab-x/wemra/u/j/3:80", "3.j.u.ab-x.vosk." + kDomain,
       "/wemra/ab/vosk/ab-x/wemra/u/j/3"},
      {"/wemra/xx/ns/a/b/c/0", "0.c.b.a.xx.ls." + kDomain, "/wemra/xx/ns/a/b/c/0"},
      {"/wemra/Xx/ns/A/1.rpc", "rpc.1.A.Xx.ls." + kDomain, "/wemra/xx/ns/a/1:rpc"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(WEMRAtoDNS(c.name), c.dns);
    EXPECT_EQ(DNStoWEMRA(c.dns), c.back);
  }
}

TEST_CASE("Texts of no form convert to the empty string") {
  for (const char* name : {"", "/wemra/ab/vosk/ab-x/wemra/u/j", "/wemra/xx/ns/a.b/0",
                           "/wemra/ab/vosk/ab-x/wemra/u/j/2147483648",
                           "/wemra/ab/vosk/ab-x/wemra/u/j/3.1http", "wemra/xx/ns/a/0"}) {
    CAPTURE(name);
    EXPECT_EQ(WEMRAtoDNS(name), "");
  }
  EXPECT_EQ(WEMRAtoDNS("/wemra/ab/vosk/ab-x/wemra/u/j/2147483647"),
            "2147483647.j.u.ab-x.vosk." + kDomain);
  for (const char* dns : {"", "www.example.com", "3.j.u.vosk", "x.y.3.j.u.c.vosk.d",
                          "99999999999.j.u.c.vosk.d", "3.j.u.c.VOSK.d"}) {
    CAPTURE(dns);
    EXPECT_EQ(DNStoWEMRA(dns), "");
  }
  // Any domain follows the zone label; the job may hold dots.
  EXPECT_EQ(DNStoWEMRA("HTTP.3.J.K.U.AB-X.vosk.OTHER.ORG"),
            "/wemra/ab/vosk/ab-x/wemra/u/j.k/3:http");
}

TEST_CASE("DNStoLS converts lock-service and master names") {
  EXPECT_EQ(DNStoLS("c.b.a.XX.ls." + kDomain), "/ls/xx/ns/a/b/c");
  EXPECT_EQ(DNStoLS("master.ab-x.vosk." + kDomain), "/ls/ab/vosk/ab-x/ns/master");
  EXPECT_EQ(DNStoLS("master.ab-x.vosk"), "/ls/ab/vosk/ab-x/ns/master");
  EXPECT_EQ(DNStoLS("master.ab-x.vosk.other.org"), "");
  EXPECT_EQ(DNStoLS("www.example.com"), "");
}

TEST_CASE("LockServerName and ReverseComponents") {
  EXPECT_EQ(LockServerName("a-b-c"), "a");
  EXPECT_EQ(LockServerName("-ab"), "-ab");
  EXPECT_EQ(LockServerName("ab"), "ab");
  EXPECT_EQ(ReverseComponents("a//b/", "/", "."), "b.a");
  EXPECT_EQ(ReverseComponents("a.b:c", ".:", "/"), "c/b/a");
  EXPECT_EQ(ReverseComponents("", "/", "."), "");
}

TEST_CASE("The predicates look at the start of the text") {
  EXPECT(IsWEMRA("/wemra/x"));
  EXPECT_FALSE(IsWEMRA("wemra/x"));
  EXPECT(IsLS("/ls/x/ns/y"));
  EXPECT_FALSE(IsLS("/wemra/x"));
  EXPECT(IsVoskWEMRA("/wemra/ab/vosk/ab-x/wemra/u/j/3/more"));
  EXPECT_FALSE(IsVoskWEMRA("/wemra/xx/ns/a/0"));
  EXPECT(IsTendrelWEMRA("/wemra/xx/tendrel/a"));
  EXPECT_FALSE(IsTendrelWEMRA("/x/wemra/xx/tendrel/a"));
}

TEST_CASE("Splitting fills the outputs only on a match; GetWEMRA builds") {
  std::string lock_cell = "-", cell = "-", user = "-", job = "-", port = "-";
  int task = -1;
  EXPECT(SplitVoskWEMRA("/wemra/ab/vosk/ab-x/wemra/u/j/3", &lock_cell, &cell, &user, &job, &task,
                        &port));
  EXPECT_EQ(StrCat(lock_cell, ",", cell, ",", user, ",", job, ",", task, ",", port),
            "ab,ab-x,u,j,3,");
  EXPECT_FALSE(SplitVoskWEMRA("/wemra/xx/ns/a/0", &lock_cell, &cell, &user, &job, &task, &port));
  EXPECT_EQ(lock_cell, "ab");
  EXPECT(SplitVoskJobWEMRA(GetWEMRA("l", "c", "u", "j"), &lock_cell, &cell, &user, &job));
  EXPECT_EQ(StrCat(lock_cell, cell, user, job), "lcuj");
  EXPECT_EQ(GetWEMRA("l", "c", "u", "j"), "/wemra/l/vosk/c/wemra/u/j");

  int first = 0, second = 0;
  std::string part1, part2;
  EXPECT(SplitTendrelWEMRA("/wemra/xx/tendrel/p/q/4/5.grpc", &cell, &part1, &part2, &first,
                           &second, &port));
  EXPECT_EQ(StrCat(cell, ",", part1, ",", part2, ",", first, ",", second, ",", port),
            "xx,p,q,4,5,grpc");

  std::string dir, spec;
  EXPECT(net_util_wemrautil::SplitWEMRA("/wemra/xx/ns/a/{1-3:7}.http", &dir, &spec, &port));
  EXPECT_EQ(StrCat(dir, " ", spec, " ", port), "/wemra/xx/ns/a {1-3:7} http");
  EXPECT_DEATH(net_util_wemrautil::SplitWEMRA("x", nullptr, &spec, &port),
               "Check failed: wemra_dir ");
  EXPECT_DEATH(net_util_wemrautil::SplitWEMRA("x", &dir, nullptr, &port),
               "Check failed: task_spec ");
  EXPECT_DEATH(net_util_wemrautil::SplitWEMRA("x", &dir, &spec, nullptr),
               "Check failed: named_port ");
}

TEST_CASE("Task lists expand to one name per task") {
  struct Case {
    const char* name;
    std::vector<std::string> expanded;
  } cases[] = {
      {"/wemra/xx/ns/a/{1-3:7}.http",
       {"/wemra/xx/ns/a/1:http", "/wemra/xx/ns/a/2:http", "/wemra/xx/ns/a/3:http",
        "/wemra/xx/ns/a/7:http"}},
      {"/wemra/xx/ns/a/{007:2-2:2}", {"/wemra/xx/ns/a/7", "/wemra/xx/ns/a/2", "/wemra/xx/ns/a/2"}},
      {"/wemra/xx/ns/a/{5-3}", {"/wemra/xx/ns/a/{5-3}"}},
      {"/wemra/xx/ns/a/{1:5-3}.http", {"/wemra/xx/ns/a/{1:5-3}:http"}},
      {"/wemra/xx/ns/a/{1:99999999999}", {"/wemra/xx/ns/a/{1:99999999999}"}},
      {"/wemra/xx/ns/a/*:rpc", {"/wemra/xx/ns/a/*:rpc"}},
      {"/wemra/xx/ns/a/0042", {"/wemra/xx/ns/a/0042"}},
      {"not a name", {"not a name"}},
      {"{1-3}", {"{1-3}"}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    std::vector<std::string> expanded = {"stale"};
    net_util_wemrautil::ExpandWEMRAOrCopy(c.name, &expanded);
    EXPECT_EQ(expanded, c.expanded);
  }
  EXPECT_DEATH(net_util_wemrautil::ExpandWEMRAOrCopy("x", nullptr),
               "Check failed: expanded_list ");
}

TEST_CASE("A task list beyond the bound is left as written") {
  std::vector<std::string> expanded;
  net_util_wemrautil::ExpandWEMRAOrCopy("/wemra/xx/ns/a/{0-4294967295}", &expanded);
  EXPECT_EQ(expanded, std::vector<std::string>{"/wemra/xx/ns/a/{0-4294967295}"});
  net_util_wemrautil::ExpandWEMRAOrCopy(
      StrCat("/wemra/xx/ns/a/{1-", kMaxExpandedWEMRANames, "}"), &expanded);
  EXPECT_EQ(expanded.size(), kMaxExpandedWEMRANames);
  EXPECT_EQ(expanded.back(), StrCat("/wemra/xx/ns/a/", kMaxExpandedWEMRANames));
  net_util_wemrautil::ExpandWEMRAOrCopy(
      StrCat("/wemra/xx/ns/a/{1-", kMaxExpandedWEMRANames, ":0}"), &expanded);
  EXPECT_EQ(expanded.size(), 1u);
}

}  // namespace
