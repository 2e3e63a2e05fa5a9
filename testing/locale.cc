#include "testing/locale.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testing {

bool UseCommaDecimalLocale() {
  const char* tmp = getenv("TEST_TMPDIR");
  const std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/comma_locale." + std::to_string(getpid());
  const std::string name = "de_DE.UTF-8";
  mkdir(dir.c_str(), 0755);
  const std::string target = dir + "/" + name;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8",
           target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  if (setlocale(LC_ALL, name.c_str()) == nullptr) return false;
  char buf[16];
  snprintf(buf, sizeof(buf), "%.1f", 1.5);
  return strcmp(buf, "1,5") == 0;
}

}  // namespace testing
