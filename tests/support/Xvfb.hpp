#pragma once
// A private X server for tests that open a real window: Xvfb picks its own
// display number and says it on a pipe. It ends when its last client leaves
// (-terminate), so a test process that exits without unwinding leaves no
// server behind.

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra::test {

class Xvfb {
public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
      throw std::runtime_error("pipe failed");
    }
    mPid = fork();
    if (mPid == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-terminate", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    if (mPid < 0 || number.empty()) {
      throw std::runtime_error("Xvfb did not start");
    }
    mName = ":" + number;
    setenv("DISPLAY", mName.c_str(), 1);
  }
  ~Xvfb() {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
};

} // namespace ovra::test
