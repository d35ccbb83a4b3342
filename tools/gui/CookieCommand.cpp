/*
 * Runs the cookie and cache deletion from the menu: it finds the browsers, asks once with their
 * names, deletes only after the user chooses Delete, and reports the counts in the status line.
 */
#include "tools/gui/CookieCommand.h"

#include <QStringList>

namespace kvf::tools {

void DeleteCookiesCommand(platform::MessageBoxes& messages, const std::function<void(const QString&)>& setStatus,
                          const std::optional<UserFolders>& user)
{
    // Without a home folder nothing is searched, and the empty browser list then ends the command,
    // so the later *user is reached only when user holds a value.
    const BrowserFolders found = user ? FindBrowserFolders(*user) : BrowserFolders{};
    if (found.browsers.empty()) {
        setStatus(QStringLiteral("No browser found"));
        return;
    }
    QStringList names;
    for (const std::string& name : found.browsers) {
        names << QString::fromStdString(name);
    }
    const QString question = QStringLiteral("Delete the cookies and cached pages of %1?\n"
                                            "This signs you out of the websites you are signed in to there. "
                                            "Passwords, bookmarks and history stay.")
                                 .arg(names.join(QStringLiteral(", ")));
    // Cancel is the default: a stray Enter deletes nothing.
    if (!messages.AskChoice(question, QStringLiteral("Delete Cookies/Cache"), QStringLiteral("&Delete"),
                            QStringLiteral("Cancel"))) {
        return;
    }
    // DeleteCookiesAndCache finds the folders afresh itself; found served only to name the
    // browsers in the question.
    const DeletedCounts deleted = DeleteCookiesAndCache(*user);
    setStatus(QStringLiteral("Deleted %1 cookie stores and %2 cache files")
                  .arg(deleted.cookieStores)
                  .arg(deleted.cacheFiles));
}

} // namespace kvf::tools
