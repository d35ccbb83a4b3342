#pragma once
// The real desktop services of this platform (Qt, POSIX and the freedesktop conventions). Callers use
// MakeDesktopServices(); the classes are visible here so that tests can point them at temporary folders.

#include "platform/Services.h"

#include <QString>

namespace kvf::platform {

// Where the single-instance lock of `name` lives: $XDG_RUNTIME_DIR/<name>.lock, or, without a runtime
// folder, <temp>/<name>-<uid>.lock so that two users never share one.
QString LockFilePath(const QString& name);

// An advisory flock() on the lock file. The kernel drops it when the process dies, which is what lets a
// copy start after an earlier one crashed. The lock is held until this object is destroyed.
class FlockSingleInstanceLock final : public SingleInstanceLock
{
public:
    // folder: where the lock file is made; empty means the folder of LockFilePath().
    explicit FlockSingleInstanceLock(QString folder = {});
    ~FlockSingleInstanceLock() override;
    FlockSingleInstanceLock(const FlockSingleInstanceLock&) = delete;
    FlockSingleInstanceLock& operator=(const FlockSingleInstanceLock&) = delete;

    bool Acquire(const QString& name, std::chrono::milliseconds wait) override;

private:
    QString pathFor(const QString& name) const;

    QString m_folder;
    int m_fd = -1;
};

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString DataHome();

// The Exec= value of the desktop entry: the program, quoted by the desktop-entry rules when needed, then
// "/r %f".
QString DesktopEntryExec(const QString& programPath);

// Registers *.kvf with the desktop: a shared-mime-info package, a desktop entry that opens the file with
// "program /r file", and the program's icon, all under the data home.
class XdgFileAssociation final : public FileAssociation
{
public:
    static constexpr const char* kMimeType = "application/x-kvf";
    static constexpr const char* kBaseName = "vantrel-kvf"; // file names and icon name

    // dataHome: empty means DataHome(). runUpdaters: refresh the desktop's caches afterwards.
    explicit XdgFileAssociation(QString dataHome = {}, bool runUpdaters = true);

    void Write(const QString& programPath) override;

    QString mimePackagePath() const;
    QString desktopEntryPath() const;
    QString iconPath() const;

private:
    QString m_dataHome;
    bool m_runUpdaters;
};

class QtShell final : public Shell
{
public:
    void Open(const QString& target) override;
};

class QtClipboard final : public Clipboard
{
public:
    static constexpr const char* kSecretHintFormat = "x-kde-passwordManagerHint";

    void SetText(const QString& text, bool secret) override;
    QString Text() const override;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    void Show(const QString& text, const QString& caption, MessageIcon icon) override;
};

class QtFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> OpenFile(const QString& filter) override;
    std::optional<QString> SaveFile(const QString& filter) override;
};

class ThreadSleeper final : public Sleeper
{
public:
    void Sleep(std::chrono::milliseconds ms) override;
};

// The real services of this desktop.
Services MakeDesktopServices();

// "The program's folder": where the program file lies when that folder is writable (a build or a
// portable install), otherwise $XDG_DATA_HOME/vantrel-kvf/. Container folders and the manual live there.
QString ProgramFolder();

// ProgramFolder() with its inputs made explicit: programDir when writable, else <dataHome>/vantrel-kvf/
// (created). The result ends with a separator.
QString ProgramFolderFor(const QString& programDir, const QString& dataHome);

} // namespace kvf::platform
