#pragma once

#include <QString>

namespace kvf::platform {

// "The program's folder": where the program file lies when that folder is writable (a build or a
// portable install), otherwise $XDG_DATA_HOME/vantrel-kvf/. Container folders and the manual live there.
QString ProgramFolder();

// ProgramFolder() with its inputs made explicit: programDir when writable, else <dataHome>/vantrel-kvf/
// (created). The result ends with a separator.
QString ProgramFolderFor(const QString& programDir, const QString& dataHome);

} // namespace kvf::platform
