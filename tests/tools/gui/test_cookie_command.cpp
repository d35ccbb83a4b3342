/*
 * Checks DeleteCookiesCommand against a fake home that holds one Firefox profile and one Chromium
 * profile. The fixture writes the files, and Run calls the command with fake message boxes and a
 * callback that appends each status text to m_status. The tests then read the question asked, the
 * files left behind and the status lines. The command is expected to ask once and name the
 * browsers it found. On Yes it should delete only cookie stores and cache files and report their
 * counts. With no browser it should ask nothing.
 */
#include "tools/gui/CookieCommand.h"

#include "platform/fake/FakeMessageBoxes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kvf::tools::DeleteCookiesCommand;
using kvf::tools::UserFolders;

// A home with a Firefox and a Chromium profile: two cookie stores and three cache files.
class CookieCommandTest : public ::testing::Test
{
protected:
    CookieCommandTest()
    {
        const fs::path home = fs::path(m_temp.path().toStdString()) / "home";
        // The config and cache folders are placed inside home, so every file stays within the
        // temporary folder.
        m_user = UserFolders{home, home / ".config", home / ".cache"};
        for (const char* name :
             {".mozilla/firefox/a.default/cookies.sqlite", ".mozilla/firefox/a.default/cookies.sqlite-wal",
              ".mozilla/firefox/a.default/logins.json", ".config/chromium/Default/Cookies",
              ".cache/mozilla/firefox/a.default/cache2/entries/1", ".cache/chromium/Default/Cache/Cache_Data/f_1",
              ".cache/chromium/Default/Cache/Cache_Data/f_2"}) {
            Put(home / name);
        }
        // profiles.ini lists a.default as a profile path relative to the firefox folder.
        std::ofstream(home / ".mozilla/firefox/profiles.ini") << "[Profile0]\nPath=a.default\nIsRelative=1\n";
    }

    static void Put(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    void Run(const std::optional<UserFolders>& user)
    {
        DeleteCookiesCommand(
            m_messages, [this](const QString& text) { m_status << text; }, user);
    }

    QTemporaryDir m_temp;
    std::optional<UserFolders> m_user;
    kvf::platform::fake::FakeMessageBoxes m_messages;
    QStringList m_status;
};

TEST_F(CookieCommandTest, AsksNamingTheBrowsersThenReportsWhatWasDeleted)
{
    const fs::path store = m_user->home / ".config/chromium/Default/Cookies";
    Run(m_user); // Esc: Cancel
    ASSERT_EQ(m_messages.choices.size(), 1u);
    const auto& asked = m_messages.choices[0];
    EXPECT_EQ(asked.caption, QStringLiteral("Delete Cookies/Cache"));
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Delete the cookies and cached pages of Firefox, Chromium?")))
        << asked.text.toStdString();
    EXPECT_TRUE(fs::exists(store)) << "Cancel deletes nothing";
    EXPECT_TRUE(m_status.isEmpty());

    m_messages.choiceAnswers = {true};
    Run(m_user);
    EXPECT_FALSE(fs::exists(store));
    EXPECT_TRUE(fs::exists(m_user->home / ".mozilla/firefox/a.default/logins.json"));
    // Three cookie files were written, yet the report says two stores, so the -wal file beside
    // cookies.sqlite is not counted as a store of its own. logins.json in the same profile must
    // survive.
    EXPECT_EQ(m_status, QStringList{QStringLiteral("Deleted 2 cookie stores and 3 cache files")});
}

TEST_F(CookieCommandTest, WithoutBrowsersAsksNothing)
{
    fs::remove_all(m_user->home);
    fs::create_directories(m_user->home);
    // Both a home without browsers and no user folders at all must give "No browser found" without
    // a question.
    for (const auto& user : {m_user, std::optional<UserFolders>()}) {
        m_status.clear();
        Run(user);
        EXPECT_TRUE(m_messages.choices.empty());
        EXPECT_EQ(m_status, QStringList{QStringLiteral("No browser found")});
    }
}

} // namespace
