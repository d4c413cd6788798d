/*
 * Tests three things: how versions are compared, how package signatures are checked, and how a
 * newer package is found. SignatureTest creates a fresh libsodium signing key pair for each test
 * and gives the public half to checkSignature as hex. It writes detached signatures next to the
 * files they sign, under the name path + ".sig". It also builds real Debian packages with dpkg-deb
 * inside a temporary folder, and findNewerApplication is pointed at that folder.
 */
#include "update/application_update.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>

#include "support/temp_folder.h"
#include "update/update_view_log.h"

namespace zelbus::update {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationVersionTest, VersionsAreComparedNumberByNumber) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  } cases[] = {
      {"2.1.0.0", "2.0.9.9", true},
      {"2.0.10.0", "2.0.9.9", true},
      {"2.0.9.9", "2.0.9.9", false},
      {"2.0.9.8", "2.0.9.9", false},
      {"1:2.1.0.0-3", "2.0.9.9", true},
      {"2.1.0", "2.0.9.9", false},
      {"2.1.0.x", "2.0.9.9", false},
      {"2.1.0.70000", "2.0.9.9", false},
      {"2.1.0.0", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(newerVersion(c.offered, c.running), c.newer) << c.offered << " / " << c.running;
  // The question puts a V in front of the offered version.
  EXPECT_EQ(installQuestion("2.1.0.0"),
            "Voulez-vous installer la nouvelle version V2.1.0.0 de Maintix ?");
}

class SignatureTest : public ::testing::Test {
 protected:
  // The hex buffer holds two digits per key byte plus the terminating null that sodium_bin2hex
  // writes.
  SignatureTest() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey_, secretKey_);
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, publicKey_, sizeof publicKey_);
    publicKeyHex_ = hex;
  }

  // Signs the file's current bytes, so calling it again after the file changes makes a signature
  // that matches the new content.
  void sign(const std::string& path) {
    const std::string bytes = test::readFile(path);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secretKey_);
    test::writeFile(path + ".sig",
                    std::string(reinterpret_cast<char*>(signature), sizeof signature));
  }

  // A Debian package of the given version, built by dpkg-deb.
  std::string package(const std::string& version) {
    // The version goes into both the control file and the output name; if dpkg-deb fails, the test
    // fails but the path is still returned.
    const fs::path tree = folder_.path() / ("tree-" + version);
    test::writeFile(tree / "DEBIAN/control", "Package: maintix\nVersion: " + version +
                                                 "\nArchitecture: all\nMaintainer: test <t@t>\n"
                                                 "Description: test\n");
    const std::string deb = folder_.file("maintix_" + version + "_all.deb");
    const std::string command =
        "dpkg-deb --build " + tree.string() + " " + deb + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return deb;
  }

  test::TempFolder folder_;
  unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
  std::string publicKeyHex_;
};

// With no .sig file the state is kMissing. On kValid, copy receives a path in another folder
// holding the verified bytes under the original file name, and the test removes that folder
// itself.
TEST_F(SignatureTest, OnlyTheUntouchedSignedBytesAreHandedOn) {
  const std::string file = folder_.file("maintix_2.1.0.0_all.deb");
  test::writeFile(file, "package bytes");
  EXPECT_EQ(checkSignature(file, publicKeyHex_), SignatureState::kMissing);
  sign(file);
  std::string copy;
  ASSERT_EQ(checkSignature(file, publicKeyHex_, &copy), SignatureState::kValid);
  EXPECT_EQ(test::readFile(copy), "package bytes");
  EXPECT_EQ(fs::path(copy).filename(), "maintix_2.1.0.0_all.deb");
  fs::remove_all(fs::path(copy).parent_path());

  // One byte changed after signing.
  test::writeFile(file, "package bytez");
  std::string none;
  // On any failure the output path is left empty, so a caller never gets bytes that did not
  // verify.
  EXPECT_EQ(checkSignature(file, publicKeyHex_, &none), SignatureState::kInvalid);
  EXPECT_TRUE(none.empty());
  // Another key, no key, a damaged signature.
  sign(file);
  unsigned char other[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(other, otherSecret);
  char otherHex[2 * crypto_sign_PUBLICKEYBYTES + 1];
  sodium_bin2hex(otherHex, sizeof otherHex, other, sizeof other);
  EXPECT_EQ(checkSignature(file, otherHex), SignatureState::kInvalid);
  // An empty key, or a key with its first two hex digits dropped, is kNoKey rather than kInvalid.
  EXPECT_EQ(checkSignature(file, ""), SignatureState::kNoKey);
  EXPECT_EQ(checkSignature(file, publicKeyHex_.substr(2)), SignatureState::kNoKey);
  // A signature of the wrong length counts as invalid, not as missing.
  test::writeFile(file + ".sig", "short");
  EXPECT_EQ(checkSignature(file, publicKeyHex_), SignatureState::kInvalid);
  EXPECT_EQ(refusalText(SignatureState::kInvalid, file),
            "La signature de " + file + " n'est pas valide : il n'est pas lancé");
}

TEST_F(SignatureTest, APackageIsOfferedOnlyWhenItsVersionIsLater) {
  const std::string deb = package("2.1.0.0");
  sign(deb);
  EXPECT_EQ(applicationFileVersion(deb), "2.1.0.0");
  const auto offered = findNewerApplication(folder_.path().string(), "2.0.9.9");
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->path, deb);
  EXPECT_EQ(offered->version, "2.1.0.0");
  EXPECT_FALSE(findNewerApplication(folder_.path().string(), "2.1.0.0"));
  EXPECT_FALSE(findNewerApplication(folder_.path().string(), "2.1.0.1"));
  EXPECT_EQ(applicationFileVersion(deb + ".sig"), "");
}

}  // namespace
}  // namespace zelbus::update
