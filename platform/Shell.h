#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

namespace kvf::platform {

// The shell's "open" verb: a URL in the browser, a file with its viewer.
class Shell
{
public:
    virtual ~Shell() = default;
    // False when nothing on this desktop could open it (no opener, or a file that is not there).
    virtual bool Open(const QString& target) = 0;
};

// Opens target with the shell; when nothing opens it, says in a message box what could not be opened.
inline void OpenOrTell(Shell& shell, MessageBoxes& messages, const QString& target)
{
    if (!shell.Open(target)) {
        messages.Show(QStringLiteral("\"%1\" could not be opened: it does not exist, or no program on this desktop "
                                     "opens it.")
                          .arg(target),
                      QStringLiteral("ERROR"), MessageIcon::Error);
    }
}

} // namespace kvf::platform
