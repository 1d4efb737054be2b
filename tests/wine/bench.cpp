#include "bench.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdlib.h>

namespace {

const char* WINE_TIMEOUT = "120";
std::string benchFolder = "C:\\bench";

std::string Unescape(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            plain += (char)std::stoi(text.substr(i + 2, 2), nullptr, 16);
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Owns the prefix for the whole test binary: copied from the template,
// server kept warm, and only this prefix's server stopped at the end.
class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("WINEPREFIX", PREFIX_DIR, 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("DISPLAY");
        std::string prefix = PREFIX_DIR;
        ASSERT_EQ(0, Shell("rm -rf '" + prefix + "' && mkdir -p \"$(dirname '" + prefix
                           + "')\" && cp -a '" PREFIX_TEMPLATE "' '" + prefix + "'"));
        // A heavily loaded Wine now and then fails its first start with an
        // internal error ("ShellExecuteEx failed"): the warm-up is tried
        // again, as the launcher tries its starts again.
        int warmed = -1;
        for (int attempt = 0; attempt < 3 && warmed != 0; ++attempt)
            warmed = Shell("wineserver -p && wine cmd /c exit");
        ASSERT_EQ(0, warmed);
        fs::path bench = HostPath(benchFolder);
        fs::create_directories(bench);
        for (const char* program : {"setup.exe", "Kestrowind.exe", "setup_short_wait.exe",
                                    "setup_elevated.exe", "tests/helpers/launch.exe",
                                    "tests/helpers/engine.exe", "tests/helpers/admin_engine.exe"}) {
            fs::path from = fs::path(WINDOWS_BIN_DIR) / program;
            fs::copy_file(from, bench / from.filename(), fs::copy_options::overwrite_existing);
        }
    }
    void TearDown() override { Shell("wineserver -k; wineserver -w"); }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

}  // namespace

std::string Escape(const std::string& text)
{
    std::string escaped;
    char hex[8];
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e || c == '\\') {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            escaped += hex;
        } else {
            escaped += (char)c;
        }
    }
    return escaped;
}

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "{\"" << Escape(box.caption) << "\", \"" << Escape(box.text) << "\", "
               << box.buttons << ", " << box.icon << (box.reading.empty() ? "" : ", ")
               << box.reading << "}";
}

std::string Ansi(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = utf8[i];
        if (c < 0x80) {
            bytes += (char)c;
        } else if (c >= 0xc2 && c <= 0xc3 && i + 1 < utf8.size()) {
            bytes += (char)(((c & 0x1f) << 6) | (utf8[i + 1] & 0x3f));
            ++i;
        } else if (c >= 0xc0) {
            // A letter the code page lacks: one '?' for each UTF-16 unit.
            unsigned length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            bytes += length == 4 ? "??" : "?";
            i += length - 1;
        }
    }
    return bytes;
}

fs::path HostPath(const std::string& windowsPath)
{
    std::string drive = std::string(1, (char)tolower(windowsPath.at(0))) + ":";
    fs::path path = fs::path(PREFIX_DIR) / "dosdevices" / drive;
    std::stringstream in(windowsPath.substr(3));
    std::string part;
    while (std::getline(in, part, '\\'))
        if (!part.empty())
            path /= part;
    return path;
}

const std::string& BenchFolder()
{
    return benchFolder;
}

int Shell(const std::string& command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes the launcher's request and returns the host command that runs it.
static std::string LaunchCommand(const Launch& launch)
{
    static int counter = 0;
    std::string request = "app=" + Escape(launch.app) + "\ncmdline=" + Escape(launch.cmdline)
        + "\ncwd=" + Escape(launch.cwd) + "\nshow=" + std::to_string(launch.show)
        + "\ntree=" + (launch.tree ? "1" : "0") + "\ndesktop=" + Escape(launch.desktop)
        + "\nlend=" + (launch.lend ? "1" : "0") + "\npipe=" + (launch.pipe ? "1" : "0")
        + "\nkilljob=" + (launch.killJob ? (launch.jobHoldsAll ? "2" : "1") : "0")
        + "\npress=" + (launch.press ? "1" : "0") + "\n";
    if (launch.timeoutMs > 0)
        request += "timeout=" + std::to_string(launch.timeoutMs) + "\n";
    for (const auto& [name, value] : launch.env)
        request += "env=" + Escape(name + "=" + value) + "\n";
    std::string requestName = "request" + std::to_string(++counter) + ".txt";
    WriteFile(HostPath(benchFolder) / requestName, request);
    // Wine reads both from the environment on this machine's side.
    std::string locale = launch.locale.empty() ? "" : "LC_ALL=" + launch.locale + " ";
    std::string overrides = launch.dllOverrides.empty()
        ? ""
        : "WINEDLLOVERRIDES='mscoree,mshtml=;" + launch.dllOverrides + "' ";
    std::string debug = launch.wineDebug.empty() ? "" : "WINEDEBUG='" + launch.wineDebug + "' ";
    return locale + overrides + debug + "timeout " + WINE_TIMEOUT + " wine '"
        + HostPath(benchFolder + "\\launch.exe").string() + "' 'C:\\bench\\" + requestName + "'";
}

void StartInBackground(const Launch& launch)
{
    Shell(LaunchCommand(launch) + " >/dev/null 2>&1 &");
}

Outcome RunProgram(const Launch& launch)
{
    std::string command = LaunchCommand(launch) + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    char line[70000];
    while (pipe && fgets(line, sizeof line, pipe)) {
        outcome.output += line;
        std::string text = line;
        // The launcher's C run-time writes text-mode line ends.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::vector<std::string> fields = SplitTabs(text);
        if (fields.size() == 6 && fields[0] == "box")
            outcome.boxes.push_back(
                {Unescape(fields[1]), Unescape(fields[2]), fields[3], fields[4], fields[5]});
        else if (fields.size() == 3 && fields[0] == "time")
            outcome.endedAfter = std::stod(fields[1]);
        else if (fields.size() == 2 && fields[0] == "eof")
            outcome.pipeEndedAfter = std::stod(fields[1]);
        else if (fields.size() == 2 && fields[0] == "exit")
            outcome.exitCode = std::stol(fields[1]);
        else if (text == "timeout")
            outcome.timedOut = true;
    }
    if (pipe)
        pclose(pipe);
    return outcome;
}

fs::path MapDrive(char letter, const std::string& name)
{
    fs::path target = fs::path(PREFIX_DIR).parent_path() / (std::string(PREFIX_DIR).substr(
        std::string(PREFIX_DIR).rfind('/') + 1) + "-" + name);
    fs::remove_all(target);
    fs::create_directories(target);
    fs::path link = fs::path(PREFIX_DIR) / "dosdevices" / (std::string(1, letter) + ":");
    fs::remove(link);
    fs::create_directory_symlink(target, link);
    RestartServer();
    return target;
}

void RestartServer()
{
    Shell("wineserver -k; wineserver -w; wineserver -p && wine cmd /c exit");
}

std::set<std::string> ListTree(const fs::path& root)
{
    std::set<std::string> entries;
    if (!fs::exists(root))
        return entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string()
                       + (entry.is_directory() ? "/" : ""));
    return entries;
}

std::string FreshFolder(const std::string& name)
{
    std::string folder = "C:\\" + name;
    fs::remove_all(HostPath(folder));
    fs::create_directories(HostPath(folder));
    return folder;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
