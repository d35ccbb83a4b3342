#pragma once

#include "platform/FileAssociation.h"

#include <QString>

namespace kvf::platform {

// The Exec= value of the desktop entry: the program, quoted by the desktop-entry rules when needed, then
// "/r %f".
QString DesktopEntryExec(const QString& programPath);

// Registers *.kvf with the desktop: a shared-mime-info package, a desktop entry that opens the file with
// "program /r file", and the program's icon, all under the data home. An installed program (IsInstalled)
// writes nothing: its installation provides all three system-wide.
class XdgFileAssociation final : public FileAssociation
{
public:
    // The same type as the installed shared-mime-info package, so a per-user registration left by a build
    // never competes with the installed one for *.kvf.
    static constexpr const char* kMimeType = "application/x-kvf-vault";
    static constexpr const char* kBaseName = "vantrel-kvf"; // file names and icon name

    // dataHome: empty means DataHome(). runUpdaters: refresh the desktop's caches afterwards.
    explicit XdgFileAssociation(QString dataHome = {}, bool runUpdaters = true);

    void Write(const QString& programPath) override;

    QString MimePackagePath() const;
    QString DesktopEntryPath() const;
    QString IconPath() const;

private:
    QString m_dataHome;
    bool m_runUpdaters;
};

} // namespace kvf::platform
