#pragma once
// A file name from the program's dialogs and lists as the file system takes it (the locale's encoding).

#include <QFile>
#include <QString>

#include <filesystem>

namespace kvf::gui {

inline std::filesystem::path ToPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace kvf::gui
