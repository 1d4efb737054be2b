// What users see in their own language: setup's boxes in the fifteen
// languages it has texts for, right to left where the language reads so,
// English exactly as always for every other language, and a system error
// described in the system's own words. Wine takes the user-interface
// language from the Unix locale of the process.
#include <gtest/gtest.h>
#include "bench.h"
#include "package.h"

namespace {

// An engine that failed, in a user's language.
struct LanguageCase {
    const char* name;
    std::string locale;
    Box box;
};

class Language : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Language, ShowsTheBoxInTheUsersLanguage)
{
    LanguageCase c = GetParam();
    Package package = MakePackage(std::string("language_") + c.name);
    Launch launch = StartSetup(package, "", "3");
    launch.locale = c.locale;
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    ASSERT_EQ(1u, outcome.boxes.size()) << outcome.output;
    // The button is the system's own, in its words: Wine's "OK" in Arabic
    // and Hebrew is its own translation.
    Box shown = outcome.boxes[0];
    if (c.box.buttons.empty())
        shown.buttons = "";
    bool rightToLeft = c.box.reading == "right-to-left";
    shown.reading = c.box.reading = "";
    EXPECT_EQ(c.box, shown) << outcome.output;
    // setup asks for text read from the right and set at the right
    // (MB_RTLREADING, MB_RIGHT), as Windows lays it out; Wine mirrors the
    // whole box for such a language instead, whatever the flags say. The
    // choice of the flags is the host table's (BoxTexts).
    EXPECT_EQ(rightToLeft, outcome.boxes[0].reading != "left-to-right") << outcome.output;
    EXPECT_EQ(1, outcome.exitCode);
    // The log stays in English, for administrators' tools.
    EXPECT_NE(std::string::npos, ReadFile(HostPath(log)).find("] box shown: Setup is not successful"))
        << ReadFile(HostPath(log));
}

const LanguageCase LANGUAGE_CASES[] = {
    {"german", "de_DE.UTF-8",
     {"Setupfehler", "Setup war nicht erfolgreich", "OK", "none", "left-to-right"}},
    {"japanese", "ja_JP.UTF-8",
     {"セットアップ エラー", "セットアップは正常に完了しませんでした", "OK", "none",
      "left-to-right"}},
    {"arabic", "ar_SA.UTF-8",
     {"فشل الإعداد", "لم يكتمل الإعداد بنجاح", "", "none", "right-to-left"}},
    {"hebrew", "he_IL.UTF-8",
     {"כשל בהתקנה", "ההתקנה לא הצליחה", "", "none", "right-to-left"}},
    {"chinese_hong_kong", "zh_HK.UTF-8",
     {"安裝失敗", "安裝未成功", "OK", "none", "left-to-right"}},
    {"portuguese_portugal", "pt_PT.UTF-8",
     {"Falha na instalação", "A instalação não foi concluída com êxito", "OK", "none",
      "left-to-right"}},
    // No translation: the English texts, exactly as they have always been.
    {"swedish", "sv_SE.UTF-8",
     {"Setup Failure", "Setup is not successful", "OK", "none", "left-to-right"}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, Language, ::testing::ValuesIn(LANGUAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// setup's other texts, and the words it puts around what the user typed.
TEST(Language, EveryTextOfSetupIsTranslated)
{
    Package package = MakePackage("language_other_texts");
    Launch tooLong = StartSetup(package, "+" + std::string(600, 'a'));
    tooLong.locale = "ja_JP.UTF-8";
    Outcome outcome = RunProgram(tooLong);
    EXPECT_EQ((std::vector<Box>{{"セットアップ エラー", "引数が長すぎます。", "OK", "none"}}),
              outcome.boxes);
    EXPECT_EQ(1, outcome.exitCode);
    Launch open{"C:\\bench\\setup.exe", "setup.exe %C:\\missing.txt"};
    open.locale = "de_DE.UTF-8";
    outcome = RunProgram(open);
    EXPECT_EQ((std::vector<Box>{{"ShellExecute",
                                 "Fehler beim Ausführen von ShellExecute(C:\\missing.txt)", "OK",
                                 "icon"}}),
              outcome.boxes);
    EXPECT_EQ(0, outcome.exitCode);
}

// A system error: its code, and under it what the system says it means,
// in the user's language; the log keeps the code alone.
TEST(Language, ASystemErrorIsDescribedInTheSystemsWords)
{
    for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        Package package = MakePackage(std::string("language_system_error_") + locale[0]);
        fs::remove(HostPath(package.folder + "\\run.exe"));
        Launch launch = StartSetup(package, "");
        launch.locale = locale;
        std::string log = package.root + "\\setup.log";
        launch.env.push_back({"SETUP_LOG", log});
        Outcome outcome = RunProgram(launch);
        ASSERT_EQ(1u, outcome.boxes.size()) << outcome.output;
        const std::string code = "LastError(00000002)\r\n";
        EXPECT_EQ(code, outcome.boxes[0].text.substr(0, code.size())) << locale;
        EXPECT_GT(outcome.boxes[0].text.size(), code.size() + 4) << locale;
        EXPECT_NE(std::string::npos, ReadFile(HostPath(log)).find("] box shown: LastError(00000002)\r\n"))
            << ReadFile(HostPath(log));
    }
}

}  // namespace
