#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelbus::update {

// "a.b.c.d": four numbers of 0..65535; a package version such as "1:2.1.0.0-3" gives the
// numbers of its upstream part. Nothing for any other text.
using VersionNumbers = std::array<std::uint16_t, 4>;
std::optional<VersionNumbers> versionNumbers(std::string_view text);
// Whether `candidate` is a later version than `running`, number by number from the first.
bool newerVersion(std::string_view candidate, std::string_view running);

// The version a file of the application folder carries: the version note of our programs, or
// the "Version" field of a Debian package (read by dpkg-deb). Empty for any other file.
std::string applicationFileVersion(const std::string& path);

struct NewerApplication {
  std::string path;
  std::string version;
};
// The first file of the application folder (by name; signatures left aside) that carries a
// version, when that version is later than `runningVersion`.
std::optional<NewerApplication> findNewerApplication(const std::string& folder,
                                                     const std::string& runningVersion);

// The offer made for it.
std::string installQuestion(const std::string& version);

// The maker's public key: 64 hexadecimal digits (an Ed25519 key).
bool validPublicKey(std::string_view hex);

enum class SignatureState { kValid, kMissing, kInvalid, kNoKey };
// Checks the file's detached Ed25519 signature, "<file>.sig" (64 bytes), against the public key.
// On success `verifiedCopy` receives a private copy of the very bytes that were checked, so that
// nobody can swap the file between the check and its start.
SignatureState checkSignature(const std::string& path, std::string_view publicKeyHex,
                              std::string* verifiedCopy = nullptr);
// Why a file is not started, for the user.
std::string refusalText(SignatureState state, const std::string& path);

// Hands a verified file to the desktop: a Debian package to the system's package installer
// (through xdg-open), a program started as it is. Throws with the reason when it cannot.
void handOver(const std::string& verifiedCopy);

// The whole offer: the newer application of the folder is proposed through `ask`; on Yes its
// signature is checked and only a valid one is handed over. True when it was handed over (the
// window then closes); a file refused or that cannot be started is told through `refuse`.
bool offerNewerApplication(const std::string& folder, const std::string& runningVersion,
                           std::string_view publicKeyHex,
                           const std::function<bool(const std::string&)>& ask,
                           const std::function<void(const std::string&)>& refuse);

}  // namespace zelbus::update
