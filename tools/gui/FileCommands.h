#pragma once
// The Files tab: files dropped on its list, and its context-menu commands Encrypt, Decrypt and Remove.
// Encrypt and Decrypt run the container's file operation on a worker thread, one at a time, with its
// progress in the status line; the window stays responsive however large the file is.

#include "gui/CommandHost.h"
#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "tools/FileContainer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/Secure.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>

class QTimer;
class QTreeWidget;

namespace kvf::tools {

// A key text the container cannot use; nothing was written.
class ContainerKeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FileCommands : public QObject
{
    Q_OBJECT
public:
    // The rows are those of the Files list (ListView2), one full path each; programFolder holds
    // Container/Encrypted and Container/Decrypted.
    FileCommands(QTreeWidget* files, gui::CommandHost& host, platform::Prompter& prompter, platform::Shell& shell,
                 platform::MessageBoxes& messages, QString programFolder, QObject* parent = nullptr);
    // A running operation is abandoned; it leaves no file behind.
    ~FileCommands() override;
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    // One row per name, in order; nothing is checked.
    void Drop(const QStringList& droppedFiles);
    // Encrypt, Decrypt and Remove first wait for a running operation to end. Encrypt and Decrypt ask before
    // replacing an existing output, then for the key (masked; Encrypt asks it twice and writes nothing when the
    // two differ); they throw ContainerKeyError for a key that holds a character outside Windows-1252.
    void Encrypt();
    void Decrypt();
    void Remove();

    bool Busy() const { return m_busy; }
    QString FolderOf(ContainerDirection direction) const;

    static QString KeyRefusal(char32_t character);

signals:
    // An operation ended and its status text is shown.
    void OperationEnded();

private:
    void Transform(ContainerDirection direction);
    // The key typed once, and for Encrypt a second time the same; nullopt after Cancel or two different keys.
    std::unique_ptr<core::SecureString> AskKey(ContainerDirection direction);
    // False when the wait was cut short because the application is quitting.
    bool WaitUntilIdle();
    void ShowProgress();
    // cause: why it failed, as kvf-cli names it ("Cannot create file "x". No space left on device").
    void Finish(bool succeeded, const QString& cause = {});

    QTreeWidget* m_files;
    gui::CommandHost& m_host;
    platform::Prompter& m_prompter;
    platform::Shell& m_shell;
    platform::MessageBoxes& m_messages;
    QString m_programFolder;
    bool m_busy = false;
    ContainerDirection m_direction = ContainerDirection::Encrypt;
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    QTimer* m_progressTimer = nullptr;
    std::jthread m_worker;
};

} // namespace kvf::tools
