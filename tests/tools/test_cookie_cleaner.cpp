/*
 * Tests the browser cookie and cache cleaner on a throwaway folder tree. The fixture builds a home
 * with profiles.ini-based profiles, including one with an absolute path outside the home, three
 * profile trees under the config folder, their caches, sandboxed copies under .var/app, symlinks
 * that point out of the tree, and files that must survive. Tests take a Snapshot of every entry
 * before and after a run and compare the maps, so any extra deletion or changed byte shows up.
 * Separate tests cover DeleteFilesInFolder, ParseProfilesIni and UserFolders::FromEnvironment.
 */
#include "tools/CookieCleaner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kvf::tools::DeleteCookiesAndCache;
using kvf::tools::DeleteFilesInFolder;
using kvf::tools::ParseProfilesIni;
using kvf::tools::UserFolders;

// Owns one unique temporary folder and removes it with everything inside when destroyed; copying
// is deleted so only one owner ever removes it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's buffer has to be
        // writable; data() on a non-const std::string gives that.
        std::string pattern = (fs::temp_directory_path() / "kvf-cookies-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            // Without a folder there is nothing safe to write the fixture into, so the run stops.
            std::abort();
        }
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        // The error_code overload keeps remove_all from throwing in a destructor.
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Writes a file (and its folders) whose content is its own relative name, so every file is unique.
void Put(const fs::path& root, const std::string& relative, const std::optional<std::string>& content = std::nullopt)
{
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    // Unless content is given, the file holds its own relative path, so Snapshot can tell files
    // apart and notice any rewrite.
    std::ofstream(path, std::ios::binary) << content.value_or(relative);
}

void Link(const fs::path& root, const std::string& relative, const fs::path& target)
{
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    // create_symlink throws if the path already exists, so each link may be made only once.
    fs::create_symlink(target, path);
}

// Every entry below root: a file's bytes, a link's target, or a mark for a folder. Links not followed.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    // recursive_directory_iterator does not follow links to folders by default, so folders reached
    // through links are neither walked nor listed twice.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        // symlink_status describes the link itself, so a link to a file is recorded by its target,
        // not by the target's bytes.
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "<folder>";
        } else if (!fs::is_regular_file(status)) {
            // A FIFO is only marked; opening it for reading would block.
            entries[name] = "<special>";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return entries;
}

// A home with two Firefox profiles (and one outside the home), Chromium and Chrome profiles, Flatpak
// Firefox and Brave, their caches, and the things that must stay.
class CookieCleanerTest : public ::testing::Test
{
protected:
    // Traps worth knowing: the cache entries hold a subfolder and a link to an outside file; one
    // Cookies-journal is a link to an outside file; "Profile 2" and one Cache_Data folder are
    // links to outside folders holding files that must stay; a "System Profile" folder and a "Code
    // Cache" must stay; and the .var/app profiles.ini uses CRLF line endings.
    CookieCleanerTest()
    {
        const fs::path root = m_temp.Path();
        m_user = {root / "home", root / "home/.config", root / "home/.cache"};
        const std::string firefox = "home/.mozilla/firefox/";
        // Profile1 comes before Profile0, and Profile2 names an absolute folder outside the home,
        // which must be left alone.
        Put(root, firefox + "profiles.ini",
            "[General]\nStartWithLastProfile=1\n\n"
            "[Profile1]\nName=work\nIsRelative=1\nPath=abcd.work\n\n"
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=wxyz.default-release\nDefault=1\n\n"
            "[Profile2]\nName=elsewhere\nIsRelative=0\nPath=" +
                (root / "outside/ffprofile").string() +
                "\n\n"
                "[Install4F96D1932A9F858E]\nDefault=wxyz.default-release\n");
        Put(root, firefox + "installs.ini");
        for (const char* name : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-shm", "logins.json", "key4.db",
                                 "places.sqlite", "cookies.sqlite.bak", ".parentlock"}) {
            Put(root, firefox + "wxyz.default-release/" + name);
        }
        for (const char* name : {"cookies.sqlite", "cookies.sqlite-journal", "places.sqlite", "logins.json"}) {
            Put(root, firefox + "abcd.work/" + name);
        }
        Put(root, "outside/ffprofile/cookies.sqlite");
        const std::string ffCache = "home/.cache/mozilla/firefox/wxyz.default-release/";
        for (const char* name :
             {"cache2/entries/0A1B2C", "cache2/entries/FFEE00", "cache2/entries/.hidden", "cache2/entries/sub/inner",
              "cache2/index", "cache2/doomed/1", "startupCache/scriptCache.bin"}) {
            Put(root, ffCache + name);
        }
        Put(root, "outside/target.txt");
        Link(root, ffCache + "cache2/entries/link", root / "outside/target.txt");

        for (const char* name : {"Cookies", "History", "Login Data", "Bookmarks", "Preferences", "Network/Cookies",
                                 "Network/Cookies-journal", "Network/TransportSecurity"}) {
            Put(root, std::string("home/.config/chromium/Default/") + name);
        }
        Put(root, "home/.config/chromium/Local State");
        Put(root, "outside/journal-target");
        Link(root, "home/.config/chromium/Default/Cookies-journal", root / "outside/journal-target");
        Put(root, "outside/chromeprofile/Cookies");
        Link(root, "home/.config/chromium/Profile 2", root / "outside/chromeprofile");
        Put(root, "outside/cachedir/precious");
        Link(root, "home/.cache/chromium/Default/Cache/Cache_Data", root / "outside/cachedir");

        for (const char* name : {"Profile 1/Cookies", "Profile 1/Cookies-journal", "Profile 1/History",
                                 "Profile 1/Login Data", "Profile 1/Bookmarks", "System Profile/Cookies"}) {
            Put(root, std::string("home/.config/google-chrome/") + name);
        }
        for (const char* name : {"Cache/Cache_Data/f_000001", "Cache/Cache_Data/data_0", "Cache/Cache_Data/index",
                                 "Cache/Cache_Data/sub/x", "Code Cache/js/index"}) {
            Put(root, std::string("home/.cache/google-chrome/Profile 1/") + name);
        }

        const std::string flatpak = "home/.var/app/org.mozilla.firefox/";
        Put(root, flatpak + ".mozilla/firefox/profiles.ini", "[Profile0]\r\nPath=flat.default\r\nIsRelative=1\r\n");
        Put(root, flatpak + ".mozilla/firefox/flat.default/cookies.sqlite");
        Put(root, flatpak + ".mozilla/firefox/flat.default/logins.json");
        Put(root, flatpak + "cache/mozilla/firefox/flat.default/cache2/entries/ABCDEF");
        const std::string brave = "home/.var/app/com.brave.Browser/";
        Put(root, brave + "config/BraveSoftware/Brave-Browser/Default/Cookies");
        Put(root, brave + "config/BraveSoftware/Brave-Browser/Default/Login Data");
        Put(root, brave + "cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f_00000a");

        Put(root, "home/.bashrc");
        Put(root, "home/.config/user-dirs.dirs");
        Put(root, "home/.cache/fontconfig/cache-1");
    }

    TempFolder m_temp;
    UserFolders m_user;
};

TEST_F(CookieCleanerTest, DeletesExactlyTheCookieStoresAndTheFlatCacheFiles)
{
    const auto before = Snapshot(m_temp.Path());
    // A store counts once per folder, not per file: wxyz.default-release loses three files but
    // counts 1. Stores: wxyz, abcd, the .var/app profile, Default, Default/Network, Profile 1 and
    // the .var/app Default make 7. Cache files: 4 entries (0A1B2C, FFEE00, .hidden, link), 3 in
    // Cache_Data, and 1 each under .var/app make 9.
    const auto counts = DeleteCookiesAndCache(m_user);
    const auto after = Snapshot(m_temp.Path());
    // Stores: two native and one Flatpak Firefox profile, Chromium's profile and its Network folder, Chrome,
    // Brave. Cache files: the flat entries below, links included.
    EXPECT_EQ(counts.cookieStores, 7);
    EXPECT_EQ(counts.cacheFiles, 9);

    const std::set<std::string> deleted = {
        "home/.mozilla/firefox/wxyz.default-release/cookies.sqlite",
        "home/.mozilla/firefox/wxyz.default-release/cookies.sqlite-wal",
        "home/.mozilla/firefox/wxyz.default-release/cookies.sqlite-shm",
        "home/.mozilla/firefox/abcd.work/cookies.sqlite",
        "home/.mozilla/firefox/abcd.work/cookies.sqlite-journal",
        "home/.cache/mozilla/firefox/wxyz.default-release/cache2/entries/0A1B2C",
        "home/.cache/mozilla/firefox/wxyz.default-release/cache2/entries/FFEE00",
        "home/.cache/mozilla/firefox/wxyz.default-release/cache2/entries/.hidden",
        "home/.cache/mozilla/firefox/wxyz.default-release/cache2/entries/link",
        "home/.config/chromium/Default/Cookies",
        "home/.config/chromium/Default/Cookies-journal",
        "home/.config/chromium/Default/Network/Cookies",
        "home/.config/chromium/Default/Network/Cookies-journal",
        "home/.config/google-chrome/Profile 1/Cookies",
        "home/.config/google-chrome/Profile 1/Cookies-journal",
        "home/.cache/google-chrome/Profile 1/Cache/Cache_Data/f_000001",
        "home/.cache/google-chrome/Profile 1/Cache/Cache_Data/data_0",
        "home/.cache/google-chrome/Profile 1/Cache/Cache_Data/index",
        "home/.var/app/org.mozilla.firefox/.mozilla/firefox/flat.default/cookies.sqlite",
        "home/.var/app/org.mozilla.firefox/cache/mozilla/firefox/flat.default/cache2/entries/ABCDEF",
        "home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Cookies",
        "home/.var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f_00000a",
    };
    auto expected = before;
    for (const std::string& name : deleted) {
        // erase returning 1 proves each expected deletion really existed, so a misspelt path fails
        // here instead of passing silently.
        ASSERT_EQ(expected.erase(name), 1u) << "not in the fixture: " << name;
    }
    // Everything else, byte for byte: passwords, history, bookmarks, the profile outside the home, the
    // cache's subfolder, the link's target, the folders behind links.
    EXPECT_EQ(after, expected);
}

TEST_F(CookieCleanerTest, NamesEachBrowserFoundOnce)
{
    const std::vector<std::string> expected = {"Firefox", "Chromium", "Google Chrome", "Brave"};
    // Browsers are listed in the order found, and one found both natively and under .var/app is
    // named once.
    EXPECT_EQ(kvf::tools::FindBrowserFolders(m_user).browsers, expected);
}

TEST_F(CookieCleanerTest, RunsAgainWithoutHarmAndWithoutBrowsers)
{
    DeleteCookiesAndCache(m_user);
    const auto once = Snapshot(m_temp.Path());
    // The second run must change nothing and count nothing.
    const auto again = DeleteCookiesAndCache(m_user);
    EXPECT_EQ(Snapshot(m_temp.Path()), once);
    EXPECT_EQ(again.cookieStores + again.cacheFiles, 0);

    TempFolder empty;
    fs::create_directory(empty.Path() / "home");
    const UserFolders bare{empty.Path() / "home", empty.Path() / "home/.config", empty.Path() / "home/.cache"};
    const auto none = DeleteCookiesAndCache(bare);
    EXPECT_EQ(none.cookieStores + none.cacheFiles, 0);
    EXPECT_TRUE(kvf::tools::FindBrowserFolders(bare).browsers.empty());
    // The only entry left in the bare tree is "home" itself.
    EXPECT_EQ(Snapshot(empty.Path()).size(), 1u);
}

TEST_F(CookieCleanerTest, NeverWorksOutsideTheHomeNorInItsOwnFolders)
{
    const fs::path root = m_temp.Path();
    // A profiles.ini that names the home itself and folders of the home outside the browser's folder,
    // and caches that live outside the home.
    Put(root, "home/.mozilla/firefox/profiles.ini",
        "[Profile0]\nPath=../..\nIsRelative=1\n[Profile1]\nPath=../../Documents/work\n[Profile2]\nIsRelative=0\nPath=" +
            (root / "home/Projects").string() + "\n");
    Put(root, "home/cookies.sqlite");
    Put(root, "home/Documents/work/cookies.sqlite");
    Put(root, "home/Projects/cookies.sqlite");
    Put(root, "elsewhere/cache/google-chrome/Default/Cache/Cache_Data/f_1");
    Put(root, "elsewhere/config/google-chrome/Default/Cookies");
    const auto before = Snapshot(root);
    // Config and cache homes outside the home are ignored, and the home's own .config is not
    // looked at because a different config home is given.
    DeleteCookiesAndCache({root / "home", root / "elsewhere/config", root / "elsewhere/cache"});
    const auto after = Snapshot(root);
    EXPECT_EQ(after.count("home/cookies.sqlite"), 1u) << "the home is no profile";
    EXPECT_EQ(after.count("home/Documents/work/cookies.sqlite"), 1u) << "outside the browser's folder";
    EXPECT_EQ(after.count("home/Projects/cookies.sqlite"), 1u) << "outside the browser's folder";
    EXPECT_EQ(after.count("elsewhere/cache/google-chrome/Default/Cache/Cache_Data/f_1"), 1u);
    EXPECT_EQ(after.count("elsewhere/config/google-chrome/Default/Cookies"), 1u);
    EXPECT_EQ(after.count("home/.config/chromium/Default/Cookies"), 1u) << "not the configured config home";
}

TEST(DeleteFilesInFolderTest, DeletesFilesAndLinksDirectlyInsideOnly)
{
    TempFolder temp;
    const fs::path& root = temp.Path();
    for (const char* name : {"folder/a.txt", "folder/b.txt", "folder/.hidden", "folder/sub/c.txt", "target"}) {
        Put(root, name);
    }
    Link(root, "folder/link", root / "target");
    Link(root, "folder/sublink", root / "folder/sub");
    ASSERT_EQ(::mkfifo((root / "folder/pipe").c_str(), 0600), 0);
    fs::create_directory(root / "empty");

    // Regular files and links directly inside are deleted, a link to a folder included, but not
    // the subfolder, its contents or the FIFO. An empty or missing folder gives 0 without
    // throwing.
    EXPECT_EQ(DeleteFilesInFolder(root / "folder"), 5); // a.txt, b.txt, .hidden and the two links
    EXPECT_EQ(DeleteFilesInFolder(root / "empty"), 0);
    EXPECT_EQ(DeleteFilesInFolder(root / "missing"), 0);

    const auto after = Snapshot(root);
    std::set<std::string> names;
    for (const auto& [name, _] : after) {
        names.insert(name);
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"empty", "folder", "folder/pipe", "folder/sub", "folder/sub/c.txt", "target"}));
    // Deleting the link must leave its target's bytes untouched.
    EXPECT_EQ(after.at("target"), "target");
}

TEST(ProfilesIniTest, NamesTheProfileFolders)
{
    struct Case
    {
        const char* text;
        std::vector<fs::path> expected;
    };
    const fs::path ini = "/home/u/.mozilla/firefox";
    // Worked cases: spaces around "=" and the value, and CRLF, are trimmed. An absolute path
    // counts only with IsRelative=0, and a relative path under IsRelative=0 is dropped.
    // "x/../../firefox/y" normalises back to ini/y, while "../firefox-other/p" is a sibling folder
    // that only shares a prefix and is refused. Only Profile sections with a Path count, and a
    // last line without a newline still counts. Lines before any section and a broken header are
    // ignored.
    const Case cases[] = {
        {"[Profile0]\nName=a\nIsRelative=1\nPath=x.default\n", {ini / "x.default"}},
        {"[Profile0]\r\nPath = Profiles/y.dev \r\n", {ini / "Profiles/y.dev"}},
        {"[Profile0]\nIsRelative=0\nPath=/home/u/.mozilla/firefox/z\n[Profile1]\nIsRelative=0\nPath=relative\n",
         {ini / "z"}},
        // Only folders inside the browser's own folder: not elsewhere, not above, not the folder itself.
        {"[Profile0]\nIsRelative=0\nPath=/data/ff/z\n[Profile1]\nIsRelative=0\nPath=/home/u/Documents\n", {}},
        {"[Profile0]\nIsRelative=0\nPath=/home/u/.mozilla/firefox\n[Profile1]\nPath=.\n[Profile2]\nPath=../firefox\n",
         {}},
        {"[Profile0]\nPath=x/../../firefox/y\n[Profile1]\nPath=../firefox-other/p\n", {ini / "y"}},
        {"[General]\nPath=not-a-profile\n[Install1]\nDefault=x\n[Profile3]\nName=no path\n", {}},
        {"[Profile0]\nPath=../a/./b\n[Profile1]\nPath=c", {ini / "c"}},
        {"Path=before-any-section\n[Profile0\nPath=broken-header\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseProfilesIni(c.text, ini), c.expected) << c.text;
    }
}

TEST(UserFoldersTest, FollowsHomeAndTheXdgVariables)
{
    struct Case
    {
        const char* home;
        const char* config;
        const char* cache;
        UserFolders expected;
    };
    const Case cases[] = {
        {"/h/u", nullptr, nullptr, {"/h/u", "/h/u/.config", "/h/u/.cache"}},
        {"/h/u/", "/x/conf/", "/y/cache", {"/h/u", "/x/conf", "/y/cache"}},
        {"/h/u", "relative/conf", "", {"/h/u", "/h/u/.config", "/h/u/.cache"}},
    };
    // setenv and unsetenv change the whole process's environment, so the cases run one after
    // another and the variables are reset at the end.
    const auto set = [](const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    // getenv may return null; an unset HOME is saved as empty and unset again afterwards.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        set("HOME", c.home);
        set("XDG_CONFIG_HOME", c.config);
        set("XDG_CACHE_HOME", c.cache);
        // Trailing slashes are dropped from HOME and from an absolute XDG value. A relative or
        // empty XDG value is ignored, and the default under HOME is used instead.
        const auto user = UserFolders::FromEnvironment();
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->home, c.expected.home);
        EXPECT_EQ(user->configHome, c.expected.configHome);
        EXPECT_EQ(user->cacheHome, c.expected.cacheHome);
    }
    set("HOME", savedHome.empty() ? nullptr : savedHome.c_str());
    set("XDG_CONFIG_HOME", nullptr);
    set("XDG_CACHE_HOME", nullptr);
}

} // namespace
