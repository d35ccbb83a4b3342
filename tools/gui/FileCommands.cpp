/*
 * Drives the Files tab's commands. On the GUI thread it checks the selected row, asks about
 * replacing and for the key, then hands source, destination and key to one std::jthread running
 * TransformFile. The worker stores progress in two atomics that a 100 ms timer shows in the status
 * line. It then posts Finish back to the GUI thread, which joins it, shows the result, clears
 * m_busy and emits OperationEnded. Every new command first waits in a nested event loop for that
 * signal.
 */
#include "tools/gui/FileCommands.h"

#include "core/Cp1252.h"
#include "core/Secure.h"
#include "core/Utf8.h"
#include "gui/FilePath.h"
#include "gui/SecureUtf8.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace kvf::tools {
namespace {

using namespace std::chrono_literals;

const QString kKeyCaption = QStringLiteral("Key");
const QString kKeyPrompt = QStringLiteral("Enter The Key");
const QString kConfirmPrompt = QStringLiteral("Confirm The Key");

struct DirectionTexts
{
    QString folder;  // below the program folder
    QString working; // followed by the percentage done
    QString done;
    QString failed;
};

DirectionTexts TextsOf(ContainerDirection direction)
{
    if (direction == ContainerDirection::Encrypt) {
        return {QStringLiteral("Container/Encrypted"), QStringLiteral("Encrypting"), QStringLiteral("File Encrypted"),
                QStringLiteral("Error Encrypting")};
    }
    return {QStringLiteral("Container/Decrypted"), QStringLiteral("Decrypting"), QStringLiteral("File Decrypted"),
            QStringLiteral("Error Decrypting")};
}

// Thrown by the progress report to abandon an operation whose window has gone.
struct Abandoned
{
};

// Only the first selected row is used; with no selection it returns nullptr, which Transform
// returns on and Remove's delete ignores.
QTreeWidgetItem* SelectedRow(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// The key as Windows-1252 bytes, the form the container's key is hashed in, on the heap so that handing
// it to the worker moves no copy of it.
std::unique_ptr<core::SecureString> KeyBytes(QString& text)
{
    // The typed text is overwritten with NUL characters right after conversion, so the key does
    // not stay readable in the QString.
    const core::SecureString utf8 = gui::SecureUtf8(text);
    text.fill(QChar(u'\0'));
    try {
        return std::make_unique<core::SecureString>(core::KeyToCp1252(utf8.View()));
    } catch (const core::KeyCharacterError& e) {
        // A character outside Windows-1252 becomes ContainerKeyError carrying KeyRefusal's
        // message, which reaches the caller of Encrypt or Decrypt.
        throw ContainerKeyError(FileCommands::KeyRefusal(e.Character()).toStdString());
    }
}

} // namespace

FileCommands::FileCommands(QTreeWidget* files, gui::CommandHost& host, platform::Prompter& prompter,
                           platform::Shell& shell, platform::MessageBoxes& messages, QString programFolder,
                           QObject* parent)
    : QObject(parent), m_files(files), m_host(host), m_prompter(prompter), m_shell(shell), m_messages(messages),
      m_programFolder(std::move(programFolder))
{
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100ms);
    connect(m_progressTimer, &QTimer::timeout, this, &FileCommands::ShowProgress);
}

FileCommands::~FileCommands()
{
    // The worker sees the stop request at its next progress report, which throws Abandoned; join
    // then waits for TransformFile to unwind.
    m_worker.request_stop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

QString FileCommands::KeyRefusal(char32_t character)
{
    return QString::fromStdString("The key holds the character " + core::QuotedCharacter(character) +
                                  ", which a container key cannot hold: keys are Windows-1252 text. Nothing was "
                                  "written.");
}

QString FileCommands::FolderOf(ContainerDirection direction) const
{
    return QDir(m_programFolder).filePath(TextsOf(direction).folder);
}

void FileCommands::Drop(const QStringList& droppedFiles)
{
    for (const QString& name : droppedFiles) {
        m_files->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    }
}

void FileCommands::Encrypt()
{
    Transform(ContainerDirection::Encrypt);
}

void FileCommands::Decrypt()
{
    Transform(ContainerDirection::Decrypt);
}

void FileCommands::Remove()
{
    if (!WaitUntilIdle()) {
        return;
    }
    delete SelectedRow(m_files);
}

bool FileCommands::WaitUntilIdle()
{
    // Loops because the nested loop runs other events, which may start another operation before
    // this one resumes; ended stays false when the loop quits for another reason, as when the
    // application quits.
    while (m_busy) {
        QEventLoop loop;
        bool ended = false;
        const auto connection = connect(this, &FileCommands::OperationEnded, &loop, [&] {
            ended = true;
            loop.quit();
        });
        loop.exec();
        disconnect(connection);
        if (!ended) {
            return false;
        }
    }
    return true;
}

void FileCommands::Transform(ContainerDirection direction)
{
    if (!WaitUntilIdle()) {
        return;
    }
    const QTreeWidgetItem* row = SelectedRow(m_files);
    if (!row) {
        return;
    }
    // The row may go while the operation runs; its text is what counts.
    const QString source = row->text(0);
    // Only the file name is kept: /data/x.bin encrypted goes to
    // programFolder/Container/Encrypted/x.bin, so two sources with the same name share one
    // destination.
    const QString destination = QDir(FolderOf(direction)).filePath(QFileInfo(source).fileName());
    std::error_code error;
    // symlink_status does not follow links, so a dangling link at the destination also counts as
    // existing and is asked about; the question defaults to No.
    if (std::filesystem::exists(std::filesystem::symlink_status(gui::ToPath(destination), error)) &&
        m_messages.Ask(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(destination),
                       QStringLiteral("Confirm Replace"), false) != platform::Answer::Yes) {
        return;
    }
    std::unique_ptr<core::SecureString> key = AskKey(direction);
    if (!key) {
        return;
    }

    // m_busy is set before the worker starts, so any command arriving meanwhile waits; this first
    // ShowProgress puts 0% on screen at once instead of after the first tick.
    m_busy = true;
    m_direction = direction;
    m_done = 0;
    m_total = 0;
    ShowProgress();
    m_progressTimer->start();
    m_worker = std::jthread([this, direction, source = gui::ToPath(source), destination = gui::ToPath(destination),
                             key = std::move(key)](std::stop_token stop) mutable {
        bool succeeded = false;
        QString cause;
        try {
            // Runs on the worker thread: it only stores to atomics and checks the stop token,
            // throwing Abandoned to end the operation.
            TransformFile(direction, source, destination, key->View(), [&](std::uint64_t done, std::uint64_t total) {
                m_done = done;
                m_total = total;
                if (stop.stop_requested()) {
                    throw Abandoned{};
                }
            });
            succeeded = true;
        } catch (const std::exception& e) {
            cause = QString::fromStdString(e.what()); // the operation left nothing behind
        } catch (...) {
            // Abandoned: the window has gone, nobody reads the status.
        }
        key.reset(); // wiped as it goes
        // Finish is queued to this object's thread, the GUI thread, so m_busy, the timer and the
        // status line are touched from one thread only.
        QMetaObject::invokeMethod(
            this, [this, succeeded, cause] { Finish(succeeded, cause); }, Qt::QueuedConnection);
    });
}

std::unique_ptr<core::SecureString> FileCommands::AskKey(ContainerDirection direction)
{
    QString keyText;
    if (!m_prompter.PromptForText(kKeyCaption, kKeyPrompt, keyText, true)) {
        return nullptr;
    }
    std::unique_ptr<core::SecureString> key = KeyBytes(keyText);
    if (direction == ContainerDirection::Decrypt) {
        return key;
    }
    // A mistyped key would make the encrypted file unreadable, so it is typed twice.
    QString again;
    if (!m_prompter.PromptForText(kKeyCaption, kConfirmPrompt, again, true)) {
        return nullptr;
    }
    const std::unique_ptr<core::SecureString> second = KeyBytes(again);
    if (*second != *key) {
        m_messages.Show(QStringLiteral("The two keys differ. Nothing was written."), kKeyCaption,
                        platform::MessageIcon::Error);
        return nullptr;
    }
    return key;
}

void FileCommands::ShowProgress()
{
    const std::uint64_t total = m_total;
    // E.g. 3 MiB done of 12 MiB shows 25%; a total of 0, before the first report, shows 0% instead
    // of dividing by zero.
    const std::uint64_t percent = total == 0 ? 0 : m_done * 100 / total;
    m_host.SetStatus(QStringLiteral("%1 %2%").arg(TextsOf(m_direction).working).arg(percent));
}

void FileCommands::Finish(bool succeeded, const QString& cause)
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_progressTimer->stop();
    // m_busy is cleared before OperationEnded is emitted, so a waiting command sees the operation
    // as over when its loop wakes.
    m_busy = false;
    const DirectionTexts texts = TextsOf(m_direction);
    // A failure without a message, as after Abandoned, shows only the failed text.
    m_host.SetStatus(succeeded         ? texts.done
                     : cause.isEmpty() ? texts.failed
                                       : QStringLiteral("%1: %2").arg(texts.failed, cause));
    if (succeeded) {
        m_shell.Open(FolderOf(m_direction));
    }
    emit OperationEnded();
}

} // namespace kvf::tools
