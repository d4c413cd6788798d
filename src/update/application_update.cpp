/*
 * Finds a newer build of the application in a folder, checks its signature and starts it.
 * findNewerApplication sorts the folder's files by name and takes the first that carries a
 * version, read from the program's version note or, for a ".deb", from dpkg-deb; newerVersion
 * compares the four numbers in order. offerNewerApplication asks the user, then checkSignature
 * verifies the detached Ed25519 signature with libsodium and writes the checked bytes into a fresh
 * private folder. handOver starts that copy, never the original file, through posix_spawnp, and
 * every refusal or failure is passed to `refuse` as text.
 */
#include "update/application_update.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/file_version.h"
#include "platform/texts.h"

extern char** environ;

namespace zelbus::update {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSignatureExtension = ".sig";

std::optional<std::vector<unsigned char>> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Reads the whole file into memory; bad() tells a read error apart from the normal end of the
  // file.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

// Runs a program with its arguments (no shell) and returns its standard output, or nothing when
// it cannot be run or fails.
std::optional<std::string> output(const std::vector<std::string>& arguments) {
  int pipe[2];
  // Both ends are close-on-exec, so the child keeps only the copy that dup2 places on its standard
  // output.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  // The child's error output is discarded; only its standard output is collected.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawnp searches PATH for the program and returns an error number instead of setting
  // errno.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[512];
    // Reads until end of file, retrying on EINTR; any other read error stops with the text read so
    // far.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(pipe[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  // The child is always reaped, retrying on EINTR; output of a program that did not exit with 0 is
  // dropped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

void start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: it outlives the window that started it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    throw std::runtime_error(fmt::format(fmt::runtime(ZT("Impossible de lancer {} : {}")),
                                         arguments[0], std::strerror(error)));
}

std::string absolute(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::absolute(path, error);
  // When no absolute path can be made, the path is used as given.
  return error ? path : full.string();
}

}  // namespace

std::optional<VersionNumbers> versionNumbers(std::string_view text) {
  // A package version: an epoch before ":" and a revision after the last "-" are not ours.
  if (const auto colon = text.find(':'); colon != std::string_view::npos)
    text = text.substr(colon + 1);
  if (const auto dash = text.rfind('-'); dash != std::string_view::npos)
    text = text.substr(0, dash);
  VersionNumbers numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const auto point = text.find('.');
    const std::string_view part = text.substr(0, point);
    // Exactly four parts: each of the first three must be followed by a dot and the last by none,
    // so "1.2.3" and "1.2.3.4.5" both fail.
    if ((point == std::string_view::npos) != (i == numbers.size() - 1)) return std::nullopt;
    // from_chars into a 16-bit number refuses values above 65535, and the end check refuses
    // trailing text such as "3a"; an empty part, as in "1..2.3", fails too.
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
    if (part.empty() || error != std::errc() || end != part.data() + part.size())
      return std::nullopt;
    text = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  }
  return numbers;
}

bool newerVersion(std::string_view candidate, std::string_view running) {
  const auto offered = versionNumbers(candidate);
  if (!offered) return false;
  // A program that does not know its own version takes any valid one for newer.
  const auto own = versionNumbers(running);
  return !own || *offered > *own;
}

std::string applicationFileVersion(const std::string& path) {
  if (std::string version = fileVersionText(path); !version.empty()) return version;
  // Only a ".deb" file falls back to dpkg-deb when the file has no version note.
  if (!path.ends_with(".deb")) return {};
  const auto field = output({"dpkg-deb", "--field", absolute(path), "Version"});
  if (!field) return {};
  std::string version = *field;
  while (!version.empty() && (version.back() == '\n' || version.back() == ' ')) version.pop_back();
  return version;
}

std::optional<NewerApplication> findNewerApplication(const std::string& folder,
                                                     const std::string& runningVersion) {
  std::vector<fs::path> files;
  std::error_code error;
  // The error_code overloads make a folder that cannot be listed yield no files instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && !entry.path().string().ends_with(kSignatureExtension))
      files.push_back(entry.path());
  std::ranges::sort(files);
  for (const fs::path& file : files) {
    std::string version = applicationFileVersion(file.string());
    if (version.empty()) continue;
    // Only the first file by name that carries a version decides: when it is not newer, nothing is
    // offered, even if a later file is.
    if (!newerVersion(version, runningVersion)) return std::nullopt;
    return NewerApplication{file.string(), std::move(version)};
  }
  return std::nullopt;
}

std::string installQuestion(const std::string& version) {
  return fmt::format(fmt::runtime(ZT("Voulez-vous installer la nouvelle version V{} de Maintix ?")),
                     version);
}

bool validPublicKey(std::string_view hex) {
  // Two hex digits per key byte.
  return hex.size() == 2 * crypto_sign_PUBLICKEYBYTES && std::ranges::all_of(hex, [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c));
         });
}

SignatureState checkSignature(const std::string& path, std::string_view publicKeyHex,
                              std::string* verifiedCopy) {
  // A library that cannot start and a malformed key both count as no key.
  if (sodium_init() < 0 || !validPublicKey(publicKeyHex)) return SignatureState::kNoKey;
  unsigned char key[crypto_sign_PUBLICKEYBYTES];
  if (sodium_hex2bin(key, sizeof key, publicKeyHex.data(), publicKeyHex.size(), nullptr, nullptr,
                     nullptr) != 0)
    return SignatureState::kNoKey;
  const auto signature = fileBytes(path + std::string(kSignatureExtension));
  if (!signature) return SignatureState::kMissing;
  const auto bytes = fileBytes(path);
  // An unreadable file, a signature of the wrong length and a failed verification all give
  // kInvalid.
  if (!bytes || signature->size() != crypto_sign_BYTES ||
      crypto_sign_verify_detached(signature->data(), bytes->data(), bytes->size(), key) != 0)
    return SignatureState::kInvalid;
  if (!verifiedCopy) return SignatureState::kValid;
  // A private folder of our own, and the checked bytes in it under the file's name.
  std::string folder = (fs::temp_directory_path() / "maintix-update-XXXXXX").string();
  // mkdtemp replaces the X's with a unique name and creates the folder for its owner only.
  if (!::mkdtemp(folder.data())) return SignatureState::kInvalid;
  const std::string copy = folder + "/" + fs::path(path).filename().string();
  // O_EXCL refuses a file already there, and mode 0700 lets handOver start the copy as a program.
  const int file = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (file < 0) return SignatureState::kInvalid;
  std::size_t done = 0;
  // Writes until every checked byte is in the copy, retrying on EINTR; an error or a write of zero
  // bytes stops the loop.
  while (done < bytes->size()) {
    const ssize_t written = ::write(file, bytes->data() + done, bytes->size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  const bool closed = ::close(file) == 0;
  // A short copy or a failed close gives kInvalid and leaves verifiedCopy unset.
  if (done != bytes->size() || !closed) return SignatureState::kInvalid;
  *verifiedCopy = copy;
  return SignatureState::kValid;
}

std::string refusalText(SignatureState state, const std::string& path) {
  switch (state) {
    case SignatureState::kValid: return {};
    case SignatureState::kMissing:
      return fmt::format(fmt::runtime(ZT("{} n'est pas signé : il n'est pas lancé")), path);
    case SignatureState::kInvalid:
      return fmt::format(
          fmt::runtime(ZT("La signature de {} n'est pas valide : il n'est pas lancé")), path);
    case SignatureState::kNoKey:
      return fmt::format(
          fmt::runtime(
              ZT("Aucune clé publique de l'éditeur n'est configurée : {} n'est pas lancé")),
          path);
  }
  // Reached only for a value outside the listed states.
  return {};
}

void handOver(const std::string& verifiedCopy) {
  if (verifiedCopy.ends_with(".deb")) {
    start({"xdg-open", verifiedCopy});
    return;
  }
  start({verifiedCopy});
}

bool offerNewerApplication(const std::string& folder, const std::string& runningVersion,
                           std::string_view publicKeyHex,
                           const std::function<bool(const std::string&)>& ask,
                           const std::function<void(const std::string&)>& refuse) {
  const auto newer = findNewerApplication(folder, runningVersion);
  // `ask` is called only when a newer file was found; declining gives false.
  if (!newer || !ask(installQuestion(newer->version))) return false;
  std::string copy;
  if (const SignatureState state = checkSignature(newer->path, publicKeyHex, &copy);
      state != SignatureState::kValid) {
    refuse(refusalText(state, newer->path));
    return false;
  }
  try {
    // start throws when the program cannot be spawned, and its message goes to `refuse`.
    handOver(copy);
  } catch (const std::exception& error) {
    refuse(error.what());
    return false;
  }
  return true;
}

}  // namespace zelbus::update
