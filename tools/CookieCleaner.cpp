/*
 * Finds the current user's browser folders and deletes their cookie stores and cache files.
 * UserFolders::FromEnvironment settles the home and the XDG config and cache homes.
 * FindBrowserFolders probes fixed places under them, in the home's dot folders and the .var/app
 * and snap layouts, through AddFirefox and AddChromium. These fill one BrowserFolders with roots,
 * profile folders, cache folders and display names. DeleteCookiesAndCache builds a Guard from that
 * same BrowserFolders, removes the named cookie files in each profile the Guard allows and the
 * files of each cache it allows, and returns counts. Filesystem errors are kept in std::error_code
 * values and end a step quietly.
 */
#include "tools/CookieCleaner.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace kvf::tools {
namespace fs = std::filesystem;

namespace {

// The longest profiles.ini read; real ones are a few hundred bytes.
constexpr std::streamsize kMaxIniSize = 1 << 20;

// A Chromium-family browser: its folder name under the config and cache homes (the same in both).
struct ChromiumBrowser
{
    // Shown in BrowserFolders::browsers; two names appear twice in the table, and AddBrowserName
    // lists each once.
    const char* name;
    const char* folder;
    // Application folder under the home's .var/app; nullptr skips that layout.
    const char* flatpakId;
    // Folder under the home's snap folder, searched in both its common and current layouts;
    // nullptr skips it.
    const char* snapName;
};

// Every entry is tried at every layout it names; an absent browser is skipped by AddChromium's
// folder check.
constexpr std::array<ChromiumBrowser, 8> kChromiumBrowsers = {{
    {"Chromium", "chromium", "org.chromium.Chromium", "chromium"},
    {"Google Chrome", "google-chrome", "com.google.Chrome", nullptr},
    {"Brave", "BraveSoftware/Brave-Browser", "com.brave.Browser", "brave"},
    {"Microsoft Edge", "microsoft-edge", "com.microsoft.Edge", nullptr},
    {"Vivaldi", "vivaldi", "com.vivaldi.Vivaldi", nullptr},
    {"Opera", "opera", "com.opera.Opera", "opera"},
    {"Google Chrome", "google-chrome-beta", nullptr, nullptr},
    {"Microsoft Edge", "microsoft-edge-beta", nullptr, nullptr},
}};

// deleteStore removes these four together and counts them as one store.
constexpr std::array<const char*, 4> kFirefoxCookieFiles = {"cookies.sqlite", "cookies.sqlite-wal",
                                                            "cookies.sqlite-shm", "cookies.sqlite-journal"};
constexpr std::array<const char*, 2> kChromiumCookieFiles = {"Cookies", "Cookies-journal"};

// Lexically normal, without a trailing separator, so that equal folders compare equal.
fs::path Normal(const fs::path& path)
{
    // For example "/home/u/.cache/" and "/home/u/./.cache" both become "/home/u/.cache".
    fs::path normal = path.lexically_normal();
    // A path of only a root, like "/", has no relative part and is kept as it is.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

std::optional<fs::path> AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // Unset and empty are both treated as absent.
    if (!value || !*value) {
        return std::nullopt;
    }
    fs::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt; // relative XDG folders are to be ignored
    }
    return Normal(path);
}

bool IsRealDirectory(const fs::path& path)
{
    std::error_code error;
    // symlink_status reports a link as a link, so a link to a folder is not a real directory; a
    // missing path or an error gives false.
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

std::vector<fs::path> Subfolders(const fs::path& folder)
{
    std::vector<fs::path> found;
    if (!IsRealDirectory(folder)) {
        return found;
    }
    std::error_code error;
    // Iteration stops at the first error, keeping what was found so far; the sort makes the result
    // independent of the directory's own order.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsRealDirectory(it->path())) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool IsChromiumProfileName(const std::string& name)
{
    static constexpr std::string_view kNumbered = "Profile ";
    // Accepts "Default", and "Profile " followed by one or more characters that are all digits:
    // "Profile 12" yes, "Profile " and "Profile 1a" no.
    if (name == "Default") {
        return true;
    }
    if (name.size() <= kNumbered.size() || name.compare(0, kNumbered.size(), kNumbered) != 0) {
        return false;
    }
    return std::all_of(name.begin() + kNumbered.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(std::string_view text)
{
    // Strips spaces, tabs and CR, so lines of a file with CR LF endings compare cleanly; a blank
    // text gives an empty string.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string ReadSmallFile(const fs::path& path)
{
    // Only a regular file is read, not a link to one. Anything longer than kMaxIniSize is cut at
    // that size.
    if (std::error_code error; fs::symlink_status(path, error).type() != fs::file_type::regular) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(kMaxIniSize), '\0');
    in.read(text.data(), kMaxIniSize);
    // gcount is the number of bytes actually read, 0 when the file could not be opened, so an
    // unreadable file gives an empty text.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// Deletes one entry when it is a regular file or a link (the link itself); nothing else. True when deleted.
bool RemoveFileOrLink(const fs::path& path)
{
    std::error_code error;
    // For a link the link itself is removed and its target left alone; folders and other types are
    // never removed, and a failed removal gives false.
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink) {
        return fs::remove(path, error);
    }
    return false;
}

void AddBrowserName(BrowserFolders& found, const char* name)
{
    // Keeps each name once, in the order first found.
    if (std::find(found.browsers.begin(), found.browsers.end(), name) == found.browsers.end()) {
        found.browsers.emplace_back(name);
    }
}

// Where deleting is allowed: inside the home, reached without a link, never one of the protected folders
// (the home, the XDG folders, the browsers' and the profiles' own folders) nor a folder above one.
class Guard
{
public:
    Guard(const UserFolders& user, const BrowserFolders& found) : m_home(Normal(user.home))
    {
        // Protected order: home, config home, cache home, then every root and every profile folder
        // found.
        m_protected = {m_home, Normal(user.configHome), Normal(user.cacheHome)};
        for (const fs::path& root : found.roots) {
            m_protected.push_back(Normal(root));
        }
        for (const BrowserProfile& profile : found.profiles) {
            m_protected.push_back(Normal(profile.folder));
        }
    }

    // A profile folder in which the cookie stores may be deleted.
    bool MayDeleteIn(const fs::path& folder) const
    {
        const fs::path path = Normal(folder);
        // A profile may be any folder reached inside the home except the config and cache homes
        // themselves. Roots and profile folders are protected only against emptying, since
        // AddChromium can list a root itself as a profile.
        return path != m_home && path != m_protected[1] && path != m_protected[2] && InsideHomeWithoutLinks(path);
    }

    // A cache folder that may be emptied.
    bool MayEmpty(const fs::path& folder) const
    {
        const fs::path path = Normal(folder);
        // A cache must neither be a protected folder nor contain one, so a cache path equal to the
        // cache home, or to a folder above a profile, is refused.
        for (const fs::path& kept : m_protected) {
            if (IsSameOrAbove(path, kept)) {
                return false;
            }
        }
        return InsideHomeWithoutLinks(path);
    }

private:
    static bool IsSameOrAbove(const fs::path& path, const fs::path& other)
    {
        // Compares whole components: "/a/b" is above "/a/b/c" and the same as "/a/b", but not
        // above "/a/bc".
        const auto [mismatch, _] = std::mismatch(path.begin(), path.end(), other.begin(), other.end());
        return mismatch == path.end();
    }

    // Every step from the home down to path is a real folder, not a link.
    bool InsideHomeWithoutLinks(const fs::path& path) const
    {
        const fs::path relative = path.lexically_relative(m_home);
        // An empty result means a different root, "." means the home itself, and a leading ".."
        // means a path outside it; all three are refused.
        if (relative.empty() || relative == "." || *relative.begin() == "..") {
            return false;
        }
        fs::path step = m_home;
        // Each component is appended and checked in turn, so a link at any level, or a folder that
        // does not exist, ends the walk with false.
        for (const fs::path& part : relative) {
            step /= part;
            if (!IsRealDirectory(step)) {
                return false;
            }
        }
        return true;
    }

    fs::path m_home;
    // MayDeleteIn reads entries 1 and 2 by position, so the constructor must keep this order.
    std::vector<fs::path> m_protected; // home, config home, cache home first
};

void AddFirefox(BrowserFolders& found, const fs::path& root, const fs::path& cacheRoot)
{
    // A root that is missing or a link adds nothing, not even its cache folders.
    if (!IsRealDirectory(root)) {
        return;
    }
    found.roots.push_back(root);
    AddBrowserName(found, "Firefox");
    // ParseProfilesIni keeps only folders inside root.
    for (const fs::path& profile : ParseProfilesIni(ReadSmallFile(root / "profiles.ini"), root)) {
        found.profiles.push_back({BrowserKind::Firefox, profile});
    }
    // Every profile's cache, also of profiles no longer listed.
    for (const fs::path& profile : Subfolders(cacheRoot)) {
        // Queued whether or not the folder exists; MayEmpty later refuses a missing one.
        found.caches.push_back(profile / "cache2" / "entries");
    }
}

void AddChromium(BrowserFolders& found, const char* name, const fs::path& root, const fs::path& cacheRoot)
{
    if (!IsRealDirectory(root)) {
        return;
    }
    found.roots.push_back(root);
    AddBrowserName(found, name);
    // Only subfolders named like profiles count, so other folders under the root are left alone.
    for (const fs::path& folder : Subfolders(root)) {
        if (IsChromiumProfileName(folder.filename().string())) {
            found.profiles.push_back({BrowserKind::Chromium, folder});
        }
    }
    // Opera keeps its one profile in the browser's own folder: only its cookie stores are deleted there.
    if (root.filename() == "opera") {
        // This root becomes a profile, which is why MayDeleteIn does not exclude roots; as a root
        // it is still protected from emptying.
        found.profiles.push_back({BrowserKind::Chromium, root});
        found.caches.push_back(cacheRoot / "Cache" / "Cache_Data");
    }
    // Caches are matched by profile name, not against the profiles found under root, so caches of
    // removed profiles are included.
    for (const fs::path& folder : Subfolders(cacheRoot)) {
        if (IsChromiumProfileName(folder.filename().string())) {
            found.caches.push_back(folder / "Cache" / "Cache_Data");
        }
    }
}

} // namespace

std::optional<UserFolders> UserFolders::FromEnvironment()
{
    // HOME is used when set and absolute; otherwise the password entry of the real user id is
    // used, if it names an absolute folder.
    std::optional<fs::path> home = AbsoluteEnv("HOME");
    if (!home) {
        // If getpwuid_r fails with this buffer or finds no entry, home stays empty and no
        // UserFolders is returned.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* result = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
            fs::path(result->pw_dir).is_absolute()) {
            home = Normal(result->pw_dir);
        }
    }
    if (!home) {
        return std::nullopt;
    }
    UserFolders user;
    user.home = *home;
    // An unset, empty or relative XDG variable falls back to the usual folder under the home.
    user.configHome = AbsoluteEnv("XDG_CONFIG_HOME").value_or(*home / ".config");
    user.cacheHome = AbsoluteEnv("XDG_CACHE_HOME").value_or(*home / ".cache");
    return user;
}

std::vector<fs::path> ParseProfilesIni(std::string_view text, const fs::path& iniFolder)
{
    std::vector<fs::path> profiles;
    // State of the section being read; finish turns it into at most one folder and resets the path
    // and the flag.
    bool inProfile = false;
    std::string path;
    bool relative = true;
    // Only folders inside the browser's own folder: a Path= that is absolute or climbs with ".." could
    // otherwise name any folder of the home, and its cookies.sqlite would be deleted.
    const fs::path root = Normal(iniFolder);
    const auto insideRoot = [&root](const fs::path& folder) {
        const fs::path below = folder.lexically_relative(root);
        return !below.empty() && below != "." && *below.begin() != "..";
    };
    // Called at each section header and once after the loop, so the last section's Path is also
    // used.
    const auto finish = [&] {
        if (inProfile && !path.empty()) {
            const fs::path named(path);
            std::optional<fs::path> folder;
            // Any IsRelative other than "0" joins Path to iniFolder; with "0" only an absolute
            // Path is taken, and a relative one is dropped.
            if (relative) {
                folder = Normal(iniFolder / named);
            } else if (named.is_absolute()) {
                folder = Normal(named);
            }
            // With root /h/ff, Path=p.default gives /h/ff/p.default and is kept. Path=../x gives
            // /h/x and Path=/tmp/x with IsRelative=0 lies outside, so both are dropped, as is "."
            // naming the root itself.
            if (folder && insideRoot(*folder)) {
                profiles.push_back(*folder);
            }
        }
        path.clear();
        relative = true;
    };
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string line = Trim(text.substr(0, end));
        // Moves past the newline, or to the end when the last line has none.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            finish();
            // Any header starting with "[Profile" opens a profile section; other sections switch
            // reading off until the next header.
            inProfile = line.compare(0, 8, "[Profile") == 0;
            continue;
        }
        const auto equals = line.find('=');
        // Lines outside profile sections and lines without '=' are skipped.
        if (!inProfile || equals == std::string::npos) {
            continue;
        }
        const std::string key = Trim(std::string_view(line).substr(0, equals));
        const std::string value = Trim(std::string_view(line).substr(equals + 1));
        // A repeated key overwrites the earlier value within the same section.
        if (key == "Path") {
            path = value;
        } else if (key == "IsRelative") {
            relative = value != "0";
        }
    }
    finish();
    return profiles;
}

BrowserFolders FindBrowserFolders(const UserFolders& user)
{
    BrowserFolders found;
    const fs::path& home = user.home;
    const fs::path flatpak = home / ".var" / "app";
    const fs::path snap = home / "snap";

    AddFirefox(found, home / ".mozilla" / "firefox", user.cacheHome / "mozilla" / "firefox");
    // The home dot folder and the XDG config place share one cache root, so the same caches can be
    // queued twice.
    AddFirefox(found, user.configHome / "mozilla" / "firefox", user.cacheHome / "mozilla" / "firefox");
    AddFirefox(found, flatpak / "org.mozilla.firefox" / ".mozilla" / "firefox",
               flatpak / "org.mozilla.firefox" / "cache" / "mozilla" / "firefox");
    AddFirefox(found, snap / "firefox" / "common" / ".mozilla" / "firefox",
               snap / "firefox" / "common" / ".cache" / "mozilla" / "firefox");

    // Each table entry is tried under the XDG homes, then under .var/app and snap when it has
    // names for them.
    for (const ChromiumBrowser& browser : kChromiumBrowsers) {
        AddChromium(found, browser.name, user.configHome / browser.folder, user.cacheHome / browser.folder);
        if (browser.flatpakId) {
            const fs::path app = flatpak / browser.flatpakId;
            AddChromium(found, browser.name, app / "config" / browser.folder, app / "cache" / browser.folder);
        }
        if (browser.snapName) {
            const fs::path app = snap / browser.snapName;
            AddChromium(found, browser.name, app / "common" / browser.folder,
                        app / "common" / ".cache" / browser.folder);
            // Both snap layouts share the one cache folder under common.
            AddChromium(found, browser.name, app / "current" / ".config" / browser.folder,
                        app / "common" / ".cache" / browser.folder);
        }
    }

    // The same folder reached twice (a profile listed twice, XDG folders at their usual places) is
    // handled once.
    std::sort(found.caches.begin(), found.caches.end());
    // std::unique drops only neighbouring duplicates, hence the sort first. Profiles are not
    // deduplicated, but a second pass over the same folder removes nothing and so adds no count.
    found.caches.erase(std::unique(found.caches.begin(), found.caches.end()), found.caches.end());
    return found;
}

int DeleteFilesInFolder(const fs::path& folder)
{
    std::error_code error;
    std::vector<fs::path> entries;
    // Entries are collected first and removed afterwards, so the folder is not changed while it is
    // iterated; a folder that cannot be opened gives 0.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // Subfolders stay; each removed file or link counts one.
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), RemoveFileOrLink));
}

DeletedCounts DeleteCookiesAndCache(const UserFolders& user)
{
    const BrowserFolders found = FindBrowserFolders(user);
    // Built from the same BrowserFolders that the loops walk, so every found root and profile
    // folder is protected from emptying.
    const Guard guard(user, found);
    DeletedCounts deleted;
    // One store: the named files of one folder; it counts when any of them went.
    const auto deleteStore = [&deleted](const fs::path& folder, const auto& names) {
        bool any = false;
        for (const char* name : names) {
            // The call stands before || so that once any is true the remaining files are still
            // removed.
            any = RemoveFileOrLink(folder / name) || any;
        }
        // A store counts once however many of its files went.
        deleted.cookieStores += any ? 1 : 0;
    };
    for (const BrowserProfile& profile : found.profiles) {
        if (!guard.MayDeleteIn(profile.folder)) {
            continue;
        }
        if (profile.kind == BrowserKind::Firefox) {
            deleteStore(profile.folder, kFirefoxCookieFiles);
        } else {
            deleteStore(profile.folder, kChromiumCookieFiles);
            const fs::path network = profile.folder / "Network";
            // Network holds a second store of the same file names, counted separately; it must be
            // a real folder, not a link.
            if (IsRealDirectory(network)) {
                deleteStore(network, kChromiumCookieFiles);
            }
        }
    }
    for (const fs::path& cache : found.caches) {
        // A missing or linked cache folder fails MayEmpty's walk and is skipped.
        if (guard.MayEmpty(cache)) {
            deleted.cacheFiles += DeleteFilesInFolder(cache);
        }
    }
    return deleted;
}

} // namespace kvf::tools
