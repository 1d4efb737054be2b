// An MSI package behind setup, for real: the sample MSI engine as run.exe
// runs Wine's msiexec on a package wixl built, and setup cleans up after it.
#include <gtest/gtest.h>
#include "bench.h"
#include "package.h"

namespace {

const std::string PRODUCT_KEY =
    "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{5B3E8A52-7C1D-4F8E-9A61-2D0C6E3B7F41}";
const std::string INSTALLED_FILE = "C:\\Program Files (x86)\\QuarnSampleMsi\\hello.txt";

// A package folder with setup.exe, the MSI engine as run.exe, and package.msi.
Package MakeMsiPackage(const std::string& name)
{
    Package package = MakePackage(name);
    fs::copy_file(MSI_ENGINE, HostPath(package.folder + "\\run.exe"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(MSI_PACKAGE, HostPath(package.folder + "\\package.msi"));
    return package;
}

// What Windows Installer registered for the product: its name, or "".
std::string ReadRegisteredName(const Package& package)
{
    fs::path answer = HostPath(package.root + "\\registered.txt");
    Shell("wine reg query '" + PRODUCT_KEY + "' /v DisplayName > '" + answer.string()
          + "' 2>/dev/null");
    std::string text = fs::exists(answer) ? ReadFile(answer) : "";
    fs::remove(answer);
    return text.find("Quarn Sample MSI") != std::string::npos ? "Quarn Sample MSI" : "";
}

// Installs, then removes, each through setup; the package folder goes both
// times. A package that asks for a restart installs, and setup passes its
// 3010 on.
TEST(MsiPackage, InstallsAndIsRemovedThroughSetup)
{
    const struct { const char* name; const char* tail; long installed; } cases[] = {
        {"plain", "", 0},
        {"restart", "+NEEDS_RESTART=1", 3010},
    };
    for (const auto& c : cases) {
        Package install = MakeMsiPackage(std::string("msi_install_") + c.name);
        Outcome outcome = RunProgram(StartSetup(install, c.tail));
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
        EXPECT_EQ(c.installed, outcome.exitCode) << c.name;
        EXPECT_TRUE(fs::exists(HostPath(INSTALLED_FILE))) << c.name;
        EXPECT_EQ("Quarn Sample MSI", ReadRegisteredName(install)) << c.name;
        EXPECT_EQ(Entries({"tmp/"}), ListTree(HostPath(install.root))) << c.name;

        Package removal = MakeMsiPackage(std::string("msi_remove_") + c.name);
        outcome = RunProgram(StartSetup(removal, "-"));
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
        EXPECT_EQ(0, outcome.exitCode) << c.name;
        EXPECT_FALSE(fs::exists(HostPath(INSTALLED_FILE))) << c.name;
        EXPECT_EQ("", ReadRegisteredName(removal)) << c.name;
        EXPECT_EQ(Entries({"tmp/"}), ListTree(HostPath(removal.root))) << c.name;
    }
}

// A property with blanks, quoted as .NET and PowerShell 7.3 write an
// argument that holds quotes, and as Windows PowerShell 5.1 does: either
// way the engine passes INSTALLDIR="C:\My Apps\Sample" on, and the product
// lands there.
TEST(MsiPackage, APropertyWithBlanksReachesTheEngineWhole)
{
    const std::string folder = "C:\\My Apps\\Sample";
    const struct { const char* name; std::string tail; } cases[] = {
        {"escaped", "\"+INSTALLDIR=\\\"" + folder + "\\\"\""},
        {"powershell_5", "\"+INSTALLDIR=\"" + folder + "\"\""},
    };
    for (const auto& c : cases) {
        fs::remove_all(HostPath("C:\\My Apps"));
        Package install = MakeMsiPackage(std::string("msi_property_") + c.name);
        Outcome outcome = RunProgram(StartSetup(install, c.tail));
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_EQ(0, outcome.exitCode) << c.name;
        EXPECT_TRUE(fs::exists(HostPath(folder + "\\hello.txt"))) << c.name;
        // Removed again, for the cases after it; Wine's msiexec leaves the
        // file of a folder given by a property in place.
        Package removal = MakeMsiPackage(std::string("msi_property_remove_") + c.name);
        EXPECT_EQ(0, RunProgram(StartSetup(removal, "-")).exitCode) << c.name;
        EXPECT_EQ("", ReadRegisteredName(removal)) << c.name;
    }
}

// Windows Installer answers 1618 while another installation runs; Wine has
// no such lock, so msiexec is played by a recorder that answers 1618. The
// engine passes it on, and so does setup, for the deployment tool to retry;
// the package stays for that retry.
TEST(MsiPackage, AnotherInstallationRunningIsPassedOnAndTheFolderStays)
{
    Package package = MakeMsiPackage("msi_busy");
    Launch launch = StartSetup(package, "", "1618");
    RecordingCommandProcessor msiexec(launch, "msiexec.exe");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(std::vector<Box>{FAILED_BOX}, outcome.boxes) << outcome.output;
    EXPECT_EQ(1618, outcome.exitCode);
    EXPECT_EQ(Record("msiexec.exe /i \"" + package.folder + "\\package.msi\" /qn ", package.folder)
                  + "module=" + Escape("C:\\windows\\system32\\msiexec.exe") + "\n",
              ReadFile(HostPath(package.record)));
    EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/package.msi", "Apps/Tool/run.exe",
                       "Apps/Tool/setup.exe", "record.txt", "tmp/"}),
              ListTree(HostPath(package.root)));
}

}  // namespace
