#pragma once
// Options > Delete Cookies/Cache: deletes the cookie stores and the cached pages of the usual browsers
// (Firefox and the Chromium family, native, Flatpak and Snap).
//
// On this desktop the browsers keep their cookies in the profile folder, beside saved passwords,
// bookmarks and history, so only the cookie store files are deleted there, by name. The cache folders
// that hold nothing but cache entries are emptied one level deep: files directly inside go, subfolders
// are never entered. Every folder is checked first: it must lie inside the home folder, reached without
// a symbolic link, and be none of the home, the XDG folders, a browser's or a profile's own folder.
// A link found inside is removed as a link; its target is never touched. Failures are skipped silently;
// what was deleted is counted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvf::tools {

// The user's folders as the browsers place their data.
struct UserFolders
{
    std::filesystem::path home;       // $HOME, else the home of the user's account
    std::filesystem::path configHome; // $XDG_CONFIG_HOME when absolute, else home/.config
    std::filesystem::path cacheHome;  // $XDG_CACHE_HOME when absolute, else home/.cache

    // nullopt when no home folder can be found.
    static std::optional<UserFolders> FromEnvironment();
};

enum class BrowserKind { Firefox, Chromium };

struct BrowserProfile
{
    BrowserKind kind;
    std::filesystem::path folder;
};

// What the command works on, found afresh at each run.
struct BrowserFolders
{
    std::vector<std::filesystem::path> roots;  // the browsers' own folders (profiles.ini, "Local State")
    std::vector<BrowserProfile> profiles;      // the cookie stores are deleted by name in these
    std::vector<std::filesystem::path> caches; // emptied one level deep
    std::vector<std::string> browsers;         // the names of the browsers found, each once, e.g. "Firefox"
};

BrowserFolders FindBrowserFolders(const UserFolders& user);

// The profile folders a Firefox profiles.ini names, relative ones resolved against iniFolder; only
// folders inside iniFolder (the browser's own folder) are named, whatever the file says.
std::vector<std::filesystem::path> ParseProfilesIni(std::string_view text, const std::filesystem::path& iniFolder);

// Deletes the regular files and links directly in folder; subfolders and anything else stay, and
// failures are skipped. Returns how many were deleted.
int DeleteFilesInFolder(const std::filesystem::path& folder);

struct DeletedCounts
{
    int cookieStores = 0; // a store counts once, with its -wal, -shm or -journal companions
    int cacheFiles = 0;
};

// The command: cookie stores and caches of every browser found.
DeletedCounts DeleteCookiesAndCache(const UserFolders& user);

} // namespace kvf::tools
