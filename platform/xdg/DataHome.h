#pragma once

#include <QString>

namespace kvf::platform {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString DataHome();

} // namespace kvf::platform
