// Runs a command with "@PTY@" in its arguments replaced by the name of a fresh pseudo-terminal's
// slave end, kept alive by holding its master end until the command ends; exits with the
// command's status. Usage: with_pty COMMAND ARGUMENTS...
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: with_pty COMMAND ARGUMENTS...\n");
    return 2;
  }
  int master = -1;
  int slave = -1;
  char name[64] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 2;
  }
  close(slave);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    if (const auto at = argument.find("@PTY@"); at != std::string::npos)
      argument.replace(at, 5, name);
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    execv(pointers[0], pointers.data());
    std::perror("execv");
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 2;
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
