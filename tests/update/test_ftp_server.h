#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace zelbus::test {

// A child program whose first output line the test may read (the server's port), terminated and
// reaped when the object dies. Its standard input is a pipe that closes when this process ends.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& arguments, const std::string& logFile,
                bool readFirstLine = true) {
    int pipe[2], input[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    // Its input stays open as long as this process lives.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ::close(input[0]);
    input_ = input[1];
    if (error != 0) {
      ::close(pipe[0]);
      throw std::runtime_error("cannot start " + arguments[0]);
    }
    // The first line; the child closes its output once it listens.
    std::FILE* out = ::fdopen(pipe[0], "r");
    char line[128] = {};
    if (readFirstLine && !std::fgets(line, sizeof line, out)) line[0] = '\0';
    std::fclose(out);
    firstLine_ = line;
  }
  ~ServerProcess() {
    ::kill(pid_, SIGTERM);
    ::close(input_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& firstLine() const { return firstLine_; }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
  std::string firstLine_;
};

// The update tests' FTP server (pyftpdlib under the system's Python) serving `root`.
class TestFtpServer {
 public:
  explicit TestFtpServer(const std::string& root, std::vector<std::string> options = {},
                         const std::string& logFile = "/dev/null")
      : process_(arguments(root, std::move(options)), logFile) {
    if (!process_.firstLine().starts_with("PORT "))
      throw std::runtime_error("the test FTP server did not start: " + process_.firstLine());
    port_ = std::stoi(process_.firstLine().substr(5));
  }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  static constexpr const char* kUser = "maintix";
  static constexpr const char* kPassword = "Mot-De-Passe-7f3a";

 private:
  static std::vector<std::string> arguments(const std::string& root,
                                            std::vector<std::string> options) {
    std::vector<std::string> all = {"/usr/bin/python3", MAINTIX_FTP_SERVER_SCRIPT,
                                    "--root",           root,
                                    "--user",           kUser,
                                    "--password",       kPassword};
    all.insert(all.end(), options.begin(), options.end());
    return all;
  }
  ServerProcess process_;
  int port_ = 0;
};

}  // namespace zelbus::test
