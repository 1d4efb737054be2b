// Organisations sign what they ship. The programs' layout is unusual (a
// linker script of their own, headers compacted after the link, a checksum
// computed again), so a signature must still verify, and the signed
// programs must still run.
#include <gtest/gtest.h>
#include "bench.h"
#include "package.h"

namespace {

const std::string SCRATCH = std::string(PREFIX_DIR) + "-signing";

// A throwaway code-signing certificate, made once for the suite.
class Signing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fs::remove_all(SCRATCH);
        fs::create_directories(SCRATCH);
        ASSERT_EQ(0, Shell("cd '" + SCRATCH + "' && openssl req -x509 -newkey rsa:2048 -nodes"
                           " -keyout key.pem -out cert.pem -days 2 -subj '/CN=Test code signing'"
                           " -addext extendedKeyUsage=codeSigning >/dev/null 2>&1"));
    }
    static void TearDownTestSuite() { fs::remove_all(SCRATCH); }

    // Signs a built program into the scratch folder; returns the signed copy.
    static std::string Sign(const std::string& built, const std::string& name)
    {
        std::string out = SCRATCH + "/" + name;
        EXPECT_EQ(0, Shell("osslsigncode sign -certs '" + SCRATCH + "/cert.pem' -key '" + SCRATCH
                           + "/key.pem' -h sha256 -n 'Test package' -in '" + built + "' -out '"
                           + out + "' >/dev/null"));
        return out;
    }

    static int Verify(const std::string& signedProgram)
    {
        return Shell("osslsigncode verify -CAfile '" + SCRATCH + "/cert.pem' -in '" + signedProgram
                     + "' >/dev/null 2>&1");
    }
};

TEST_F(Signing, EveryProgramOfBothArchitecturesVerifies)
{
    for (std::string arch : {"x64", "x86"}) {
        fs::path built = fs::path(WINDOWS_BIN_DIR).parent_path() / ("windows-" + arch);
        for (std::string program : {"setup.exe", "Kestrowind.exe"}) {
            std::string signedProgram = Sign((built / program).string(), arch + "-" + program);
            EXPECT_EQ(0, Verify(signedProgram)) << arch << " " << program;
            EXPECT_GT(fs::file_size(signedProgram), fs::file_size(built / program));
            // A signature that verifies anything would prove nothing.
            std::string tampered = signedProgram + ".tampered";
            fs::copy_file(signedProgram, tampered, fs::copy_options::overwrite_existing);
            ASSERT_EQ(0, Shell("printf 'X' | dd of='" + tampered
                               + "' bs=1 seek=700 conv=notrunc 2>/dev/null"));
            EXPECT_NE(0, Verify(tampered)) << arch << " " << program;
        }
    }
}

TEST_F(Signing, SignedProgramsRun)
{
    std::string setup = Sign(std::string(WINDOWS_BIN_DIR) + "/setup.exe", "setup.exe");
    std::string popper = Sign(std::string(WINDOWS_BIN_DIR) + "/Kestrowind.exe", "Kestrowind.exe");

    Package package = MakePackage("signed_setup");
    fs::copy_file(setup, HostPath(package.folder + "\\setup.exe"), fs::copy_options::overwrite_existing);
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    ExpectCleanRun(package, launch, "run.exe --install ");

    fs::copy_file(popper, HostPath("C:\\bench\\signed Kestrowind.exe"), fs::copy_options::overwrite_existing);
    Outcome outcome = RunProgram({"C:\\bench\\signed Kestrowind.exe", "Kestrowind.exe Signed"});
    const Box shown = {"Kestrowind", "Signed\n", "OK", "none"};
    EXPECT_EQ(std::vector<Box>{shown}, outcome.boxes) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
}

}  // namespace
