#pragma once

#include <QString>

namespace kvf::platform {

// Whether the program in programDir belongs to an installation (a package or `cmake --install`): its
// desktop entry lies in the installation's share folder, <programDir>/../share/applications/.
bool IsInstalled(const QString& programDir);

// "The program's folder": where the program file lies when that folder is writable and not an
// installation (a build or a portable copy), otherwise $XDG_DATA_HOME/vantrel-kvf/. Container folders and
// the manual live there.
QString ProgramFolder();

// ProgramFolder() with its inputs made explicit: programDir when writable and not installed, else
// <dataHome>/vantrel-kvf/ (created). The result ends with a separator.
QString ProgramFolderFor(const QString& programDir, const QString& dataHome);

} // namespace kvf::platform
