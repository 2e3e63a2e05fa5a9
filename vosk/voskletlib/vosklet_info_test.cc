#include "vosk/voskletlib/vosklet_info.h"

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "testing/log_lines.h"
#include "testing/test.h"

namespace vosk {
namespace {

const char* const kVariables[] = {
    "VOSK_TASK_HANDLE",      "VOSK_TASK_UID",       "VOSK_TASKDIR_HANDLE", "VOSK_TASK_HOSTPORTS",
    "VOSKLET_TASK_URL",      "TAVREL_LOG_DIR",      "VOSK_CELL",           "LOCKSERVICE_LOCALITY",
    "VOSK_ALLOC_HANDLE",     kEnvTaskStateCountMap, kEnvLastTaskRestartState,
    kEnvLastTaskRestartTime, kEnvLastTaskRestartText, kEnvLastTaskFailureState,
    kEnvLastTaskFailureTime, kEnvLastTaskFailureText,
};

// Sets the task environment for a scope (everything else unset) and makes
// VoskletInfo read it.
using Environment = std::map<std::string, std::string>;

class TaskEnvironment {
 public:
  explicit TaskEnvironment(const Environment& values) {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    VoskletInfo::ResetCache();
  }
  ~TaskEnvironment() {
    for (const char* name : kVariables) unsetenv(name);
    VoskletInfo::ResetCache();
  }
};

TEST_CASE("outside a cluster task there is no task information") {
  TaskEnvironment none{Environment()};
  EXPECT_FALSE(VoskletInfo::RunningUnderVosklet());
  std::string user = "x", job = "x";
  int32 task = 5;
  EXPECT_FALSE(VoskletInfo::GetTaskInfo(&user, &job, &task));
  EXPECT_EQ(user, "");
  EXPECT_EQ(job, "");
  EXPECT_EQ(task, 0);
  ClientTaskInfo info;
  EXPECT_FALSE(VoskletInfo::GetTaskInfo(0, &info));
  EXPECT_EQ(VoskletInfo::VoskCell(), "");
  EXPECT_EQ(VoskletInfo::PlimpCell(), "");
}

TEST_CASE("task handles give task name, index, job, user and UID") {
  struct Row {
    const char* handle;
    const char* uid_env;  // null: unset
    bool parses;
    const char* name;
    int32 task;
    const char* job;
    const char* user;
    int64 uid;
  } rows[] = {
      {"logs.3.web.front.u1.77", nullptr, true, "3.web.front.u1.77", 3, "web.front", "u1", 77},
      {"logs.3.web.front.u1.77", "12", true, "3.web.front.u1.77", 3, "web.front", "u1", 12},
      {"Iinstall.u1.5", nullptr, true, "", -1, "Iinstall", "u1", 5},
      {"x", nullptr, false, "", 0, "", "", -1},
      {"x", "9", false, "", 0, "", "", 9},
  };
  for (const Row& row : rows) {
    CAPTURE(row.handle);
    std::map<std::string, std::string> env = {{"VOSK_TASK_HANDLE", row.handle}};
    if (row.uid_env != nullptr) env["VOSK_TASK_UID"] = row.uid_env;
    TaskEnvironment task(env);
    EXPECT(VoskletInfo::RunningUnderVosklet());
    const VoskletInfo::CachedData* c = VoskletInfo::cache();
    EXPECT_EQ(c->user, row.user);
    EXPECT_EQ(c->job, row.job);
    EXPECT_EQ(c->task, row.task);
    EXPECT_EQ(c->taskuid, row.uid);
    std::string name = "unchanged", user, job;
    int32 index = 99;
    EXPECT_EQ(VoskletInfo::ParseTaskHandle(row.handle, &name, &user, &job, &index), row.parses);
    if (row.parses) {
      EXPECT_EQ(name, row.name);
      EXPECT_EQ(index, row.task);
    } else {
      EXPECT_EQ(name, "unchanged");
      EXPECT_EQ(index, 99);
    }
    std::string u, j;
    int32 t = 0;
    EXPECT_EQ(VoskletInfo::GetTaskInfo(&u, &j, &t), row.parses);
  }
}

TEST_CASE("alloc handles and task-state counts") {
  std::string user, name;
  int32 index = 0;
  EXPECT(VoskletInfo::ParseAllocHandle("web.u1.2.9", &user, &name, &index));
  EXPECT_EQ(name, "web");
  EXPECT_EQ(user, "u1");
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(VoskletInfo::ParseAllocHandle("web.u1", &user, &name, &index));
  {
    TaskEnvironment task({{"VOSK_TASK_HANDLE", "1.j.u.7"}, {"VOSK_ALLOC_HANDLE", "web.u1.2.9"}});
    EXPECT_EQ(VoskletInfo::cache()->alloc_uid, 9);
    EXPECT_EQ(VoskletInfo::cache()->alloc_index, 2);
  }
  {
    TaskEnvironment task(Environment{{"VOSK_TASK_HANDLE", "1.j.u.7"}});
    EXPECT_EQ(VoskletInfo::cache()->alloc_uid, -1);
  }

  struct Row {
    const char* text;
    bool ok;
    std::map<std::string, int32> counts;
  } rows[] = {
      {"A:3  B:1", true, {{"A", 3}, {"B", 1}}},
      {"A::3", true, {{"A", 3}}},
      {"", true, {}},
      {"A:x B:1", false, {}},
      {"A:1 B", false, {}},
      {"A: B:1", false, {}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.text);
    std::map<std::string, int32> counts;
    EXPECT_EQ(VoskletInfo::ParseTaskStateCountMap(row.text, &counts), row.ok);
    if (row.ok) EXPECT_EQ(counts, row.counts);
    TaskEnvironment task({{"VOSK_TASK_HANDLE", "1.j.u.7"}, {kEnvTaskStateCountMap, row.text}});
    EXPECT_EQ(VoskletInfo::cache()->task_state_counts, row.counts);
  }
}

TEST_CASE("the port form fills the task record from the port's DNS name") {
  TaskEnvironment task({{"VOSK_TASK_HANDLE", "3.web.u1.77"},
                        {"VOSK_TASK_HOSTPORTS",
                         "3.web.u1.ab.vosk.x.y:8080,http.3.web.u1.cd.vosk.x.y:80"},
                        {kEnvLastTaskRestartTime, "1234abc"},
                        {kEnvLastTaskFailureText, "oom"}});
  ClientTaskInfo info;
  REQUIRE(VoskletInfo::GetTaskInfo(0, &info));
  EXPECT_EQ(info.port, 80);
  EXPECT_EQ(info.port_name, "http");
  EXPECT_EQ(info.cell, "cd");
  EXPECT_EQ(info.plimp_cell, "cd");
  EXPECT_EQ(info.wemra_path, "/wemra/cd/vosk/cd/wemra/u1/web/3.http");
  EXPECT_EQ(info.uid, 77);
  EXPECT_EQ(info.alloc_uid, -1);
  EXPECT_EQ(info.last_task_restart_time, 1234);
  EXPECT_EQ(info.last_task_failure_text, "oom");
  // Without VOSK_CELL the cell is the lowest port's.
  EXPECT_EQ(VoskletInfo::VoskCell(), "cd");

  ClientTaskInfo other;
  REQUIRE(VoskletInfo::GetTaskInfo(8080, &other));
  EXPECT_EQ(other.port_name, "");
  EXPECT_EQ(other.wemra_path, "/wemra/ab/vosk/ab/wemra/u1/web/3");

  testing::LogLines log;
  ClientTaskInfo missing;
  EXPECT_FALSE(VoskletInfo::GetTaskInfo(9999, &missing));
  EXPECT_EQ(missing.port, 0);
  EXPECT_EQ(log.Count("VoskletInfo::GetTaskInfo: Listening port 9999 not found."), 1);
}

TEST_CASE("host-port lists: the most specific name, bad ports skipped, a bad item ends the list") {
  struct Row {
    const char* hostports;
    bool found;
    const char* port_name;
    const char* cell;
    const char* warning;
  } rows[] = {
      // The second name extends the first: it wins.
      {"3.web.u1.ab.vosk.x.y:80,p.3.web.u1.ab.vosk.x.y:80", true, "p", "ab", nullptr},
      // The longer name came first: it stays.
      {"p.3.web.u1.ab.vosk.x.y:80,3.web.u1.ab.vosk.x.y:80", true, "p", "ab", nullptr},
      // Unrelated names: the first stays.
      {"3.web.u1.ab.vosk.x.y:80,3.web.u1.cd.vosk.x.y:80", true, "", "ab", nullptr},
      {"a:1:2,3.web.u1.ab.vosk.x.y:80", false, "", "", ": hostports with no valid host:ports"},
      {"3.web.u1.ef.vosk.x.y:70000", false, "", "", ": Vosk host port exceeds uint16 max: 70000"},
      {"3.web.u1.ef.vosk.x.y:http", false, "", "", ": Vosk host port is not a number: http"},
      {",,3.web.u1.gh.vosk.x.y:0", true, "", "gh", nullptr},
      {"other.host:80", false, "", "", "Couldn't match DNS name \"other.host\""},
  };
  for (const Row& row : rows) {
    CAPTURE(row.hostports);
    TaskEnvironment task({{"VOSK_TASK_HANDLE", "3.web.u1.77"}, {"VOSK_TASK_HOSTPORTS", row.hostports}});
    testing::LogLines log;
    ClientTaskInfo info;
    EXPECT_EQ(VoskletInfo::GetTaskInfo(0, &info), row.found);
    if (row.found) {
      EXPECT_EQ(info.cell, row.cell);
      EXPECT_EQ(info.port_name, row.port_name);
    }
    if (row.warning != nullptr) EXPECT_EQ(log.Count(row.warning), 1);
  }
}

TEST_CASE("VOSK_CELL and LOCKSERVICE_LOCALITY win when set") {
  TaskEnvironment task({{"VOSK_TASK_HANDLE", "3.web.u1.77"},
                        {"VOSK_CELL", "zz"},
                        {"LOCKSERVICE_LOCALITY", "pq"},
                        {"VOSK_TASK_HOSTPORTS", "3.web.u1.ab.vosk.x.y:80"}});
  EXPECT_EQ(VoskletInfo::VoskCell(), "zz");
  EXPECT_EQ(VoskletInfo::Cell(), "zz");
  EXPECT_EQ(VoskletInfo::PlimpCell(), "pq");
  ClientTaskInfo info;
  REQUIRE(VoskletInfo::GetTaskInfo(0, &info));
  EXPECT_EQ(info.cell, "ab");
  EXPECT_EQ(info.wemra_path, "/wemra/pq/vosk/ab/wemra/u1/web/3");
}

}  // namespace
}  // namespace vosk
