// Mail goes through a recording script in place of the mail program: it
// stores its arguments, one per line, and the mail body it reads.
#include "base/log_email.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/init_tavrel.h"
#include "base/log_destination.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

DECLARE_string(logmailer);
DECLARE_string(alsologtoemail);
DECLARE_int32(logemaillevel);

namespace {

// A mail program that records what it was given in dir.
std::string RecordingMailer(const testing::TempDir& dir) {
  const std::string script = dir.File("mailer");
  testing::WriteFileOrDie(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.File("args") +
                                      "\ncat > " + dir.File("body") + "\n");
  chmod(script.c_str(), 0755);
  return script;
}

TEST_CASE("a mail runs the mail program with the quoted subject and addresses") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    FLAGS_logmailer = RecordingMailer(dir);
    SetVLOGLevel("log_email", 4);
    printf("%d", SendEmail("a@example.com,b@example.com", "it's $HOME; rm -rf /", "the body\n"));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1");
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("args")),
            "-sit's $HOME; rm -rf /\na@example.com,b@example.com\n");
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("body")), "the body\n");
  EXPECT(r.err.find("] Trying to send TITLE:it's $HOME; rm -rf / BODY:the body\n to "
                    "a@example.com,b@example.com\n") != std::string::npos);
  EXPECT(r.err.find("] Mailing command: " + dir.File("mailer") +
                    " -s\"it's \\$HOME; rm -rf /\" a@example.com,b@example.com\n") !=
         std::string::npos);
}

TEST_CASE("a mail to nobody runs nothing") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    FLAGS_logmailer = RecordingMailer(dir);
    printf("%d%d", SendEmail("", "s", "b"), SendEmail(nullptr, "s", "b"));
    FILE* f = fopen(dir.File("args").c_str(), "r");
    printf("%d", f != nullptr);
  });
  EXPECT_EQ(r.out, "000");
}

TEST_CASE("without logging, mail reports go to stderr") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    FLAGS_logmailer = RecordingMailer(dir);
    SendEmailInternal("x@example.com", "subject", "body", false);
  });
  EXPECT_EQ(r.err, "Trying to send TITLE: subject BODY: body to x@example.com\n");
}

TEST_CASE("lines at logemaillevel and above are mailed to alsologtoemail") {
  testing::TempDir dir, log_dir;
  testing::ChildResult r = testing::RunInChild([&] {
    std::vector<std::string> args = {"prog", "--silent_init", "--log_dir=" + log_dir.path(),
                                     "--logemaillevel=2", "--alsologtoemail=ops@example.com",
                                     "--logmailer=" + RecordingMailer(dir)};
    testing::Args argv(args);
    InitTavrelExceptChangeRootAndUser("", argv.argc(), argv.argv(), true);
    LOG(WARNING) << "not mailed";
    LOG(ERROR) << "mailed";
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("args")), "-s[LOG] ERROR: prog\nops@example.com\n");
  const std::string body = testing::ReadFileOrDie(dir.File("body"));
  const std::string host = base_logging::LogDestination::hostname();
  EXPECT_EQ(body.rfind(host + "\n\nE", 0), 0u);
  EXPECT(body.find("] mailed\n") != std::string::npos);
  EXPECT_EQ(body.find("not mailed"), std::string::npos);
}

TEST_CASE("only a failed wait makes a mail fail; the mail program's status is its own") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_logmailer = "/no/such/mailer";
    // The shell runs and reports the missing program with its own status.
    printf("%d", SendEmail("x@example.com", "s", "b"));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1");
  EXPECT_EQ(r.err.find("Problems sending mail"), std::string::npos);
}

TEST_CASE("a mail program that exits without reading the body does not end the sender") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_logmailer = "true";
    // Larger than a pipe's buffer: the writer meets the closed pipe.
    const std::string body(1 << 20, 'b');
    printf("%d", SendEmail("x@example.com", "s", body.c_str()));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1");
}

}  // namespace
