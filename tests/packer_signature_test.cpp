// The packer's verdicts on real Authenticode signatures, one table for the
// Linux packer (natively) and packer.exe (this program under Wine): files
// signed at test time by osslsigncode with throwaway keys
// (tests/make_signed_setups), intact, with one byte changed in the signer's
// signature, its certificate's key, the issuer's signature, the signed
// content or the code, and signed again with RSA-PSS. For each, `info` must
// tell the verdict, `verify --signed` must pass exactly the files that
// verify, and that must be osslsigncode's own verdict on the file (for the
// PSS files, which osslsigncode does not check, openssl's on their signer's
// signature).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli.h"

namespace {

// The folder of signed files, as this program's system names it.
std::string SignedPath(const std::string& name) {
    std::string dir = SIGNED_SETUPS;
#ifdef _WIN32
    dir = "Z:" + dir;
#endif
    return dir + "/" + name;
}

// What osslsigncode said of each file: "ok" or "fails".
std::map<std::string, std::string> OsslsigncodeVerdicts() {
    std::map<std::string, std::string> verdicts;
    std::ifstream list(SignedPath("osslsigncode.txt"));
    std::string file, verdict;
    while (list >> file >> verdict) verdicts[file] = verdict;
    return verdicts;
}

// The line `info` gives after "signed        ".
std::string SignedLine(const std::string& file) {
    std::ostringstream out, err;
    EXPECT_EQ(packer::RunPacker({"info", SignedPath(file)}, out, err, false), 0) << err.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("signed        ", 0) == 0) return line.substr(14);
    return "(no signed line)";
}

const std::string kVerifies = "the signature verifies, and its certificate by its issuer's (trust not checked)";
const std::string kFails = "yes (Authenticode), but the signature does not verify: ";

struct Case {
    const char* file;
    std::string signedLine;
    int verifyStatus;  // of verify --signed
};

TEST(PackerSignature, VerdictsOnSignedFilesAgreeWithOsslsigncode) {
    const std::map<std::string, std::string> osslsigncode = OsslsigncodeVerdicts();
    ASSERT_EQ(osslsigncode.size(), 15u) << "tests/make_signed_setups did not run (ctest runs it first)";
    const Case cases[] = {
        {"SETUP.exe", "no", 1},
        {"sha256.exe", "yes (Authenticode, SHA-256, RSA-2048): " + kVerifies, 0},
        {"sha384.exe", "yes (Authenticode, SHA-384, RSA-2048): " + kVerifies, 0},
        {"sha512.exe", "yes (Authenticode, SHA-512, RSA-2048): " + kVerifies, 0},
        {"sha1.exe", "yes (Authenticode, SHA-1, RSA-2048): " + kVerifies, 0},
        {"chain.exe", "yes (Authenticode, SHA-256, RSA-2048): " + kVerifies, 0},
        {"issuer-missing.exe",
         "yes (Authenticode, SHA-256, RSA-2048): the signature verifies (its issuer's certificate is not in the "
         "file; trust not checked)",
         0},
        {"bad-signature.exe", kFails + "the signer's signature does not verify with its certificate's public key", 1},
        {"bad-key.exe", kFails + "the signer's signature does not verify with its certificate's public key", 1},
        {"bad-chain-key.exe", kFails + "the signer's signature does not verify with its certificate's public key", 1},
        {"bad-issuer-signature.exe",
         kFails + "the signer's certificate was not signed by its issuer's certificate in the file", 1},
        {"bad-content.exe",
         kFails + "its signed content is not what the signer signed (the messageDigest attribute differs)", 1},
        {"changed.exe", "yes (Authenticode, SHA-256, RSA-2048), but the file was changed after signing", 1},
        {"pss.exe", "yes (Authenticode, SHA-256, RSA-2048 PSS): " + kVerifies, 0},
        {"pss-other-key.exe", kFails + "the signer's signature does not verify with its certificate's public key", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(SignedLine(c.file), c.signedLine);
        std::ostringstream out, err;
        const int status =
            packer::RunPacker({"verify", SignedPath(c.file), SignedPath("game.exe"), "--signed"}, out, err, false);
        EXPECT_EQ(status, c.verifyStatus) << out.str() << err.str();
        ASSERT_EQ(osslsigncode.count(c.file), 1u);
        EXPECT_EQ(osslsigncode.at(c.file), status == 0 ? "ok" : "fails") << "the packer and osslsigncode disagree";
    }
}

}  // namespace
