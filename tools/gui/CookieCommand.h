#pragma once
// Options > Delete Cookies/Cache as the user meets it: a question naming the browsers found, then the
// deletion, then what was deleted in the status line.

#include "platform/MessageBoxes.h"
#include "tools/CookieCleaner.h"

#include <QString>

#include <functional>
#include <optional>

namespace kvf::tools {

// user: the folders to work in (nullopt when there is no home folder; nothing is deleted then).
void DeleteCookiesCommand(platform::MessageBoxes& messages, const std::function<void(const QString&)>& setStatus,
                          const std::optional<UserFolders>& user);

} // namespace kvf::tools
