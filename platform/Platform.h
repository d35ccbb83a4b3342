#pragma once
// One small interface per desktop service the program uses. The real implementations live beside
// this file (X11/Qt/POSIX); the recording fakes in fake/ are for unit and widget tests.

#include "platform/EventPause.h"
#include "platform/Keystrokes.h"
#include "platform/SystemTray.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace kvf::platform {

// Named single-instance lock ("KVFKVF"): held until the process ends.
class SingleInstanceLock {
public:
    virtual ~SingleInstanceLock() = default;
    // True when this process now owns the lock (free, or left behind by a copy that died).
    virtual bool Acquire(const QString& name, std::chrono::milliseconds wait) = 0;
};

// Registers the vault file type with the desktop so that opening a .KVF file runs "program /r file".
class FileAssociation {
public:
    virtual ~FileAssociation() = default;
    // Failures are ignored silently.
    virtual void Write(const QString& programPath) = 0;
};

// The shell's "open" verb: a URL in the browser, a file with its viewer. Result ignored.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void Open(const QString& target) = 0;
};

// The system clipboard (not the primary selection).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // secret: also marks the text for clipboard managers to keep out of their history.
    virtual void SetText(const QString& text, bool secret) = 0;
    virtual QString Text() const = 0;
};

enum class MessageIcon { None, Information, Error, Question };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns when the user closed it.
    virtual void Show(const QString& text, const QString& caption, MessageIcon icon) = 0;
};

// The vault's open and save dialogs. nullopt when cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> OpenFile(const QString& filter) = 0;
    virtual std::optional<QString> SaveFile(const QString& filter) = 0;
};

// Blocking pause on the calling (GUI) thread.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(std::chrono::milliseconds ms) = 0;
};

// Everything the main window needs from the desktop, owned in one place and handed down.
struct Services {
    std::unique_ptr<SingleInstanceLock> lock;
    std::unique_ptr<FileAssociation> association;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<MessageBoxes> messages;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<Sleeper> sleeper;
    std::unique_ptr<Keystrokes> keystrokes;
    std::unique_ptr<EventPause> eventPause;
    std::unique_ptr<SystemTray> systemTray;
};

// The real services of this desktop.
Services MakeDesktopServices();

// "The program's folder": where the program file lies when that folder is writable (a build or a
// portable install), otherwise $XDG_DATA_HOME/vantrel-kvf/. Container folders and the manual live there.
QString ProgramFolder();

} // namespace kvf::platform
