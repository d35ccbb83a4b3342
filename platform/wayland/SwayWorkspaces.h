#pragma once
// Workspaces of sway, through its IPC socket ($SWAYSOCK): named workspaces, the focused one, the window
// (container) of a process. sway keeps a workspace only while it holds a window or is shown, so one
// added here is remembered until a window moved there or a switch to it makes sway create it.
// Without the socket (another Wayland compositor) there are no workspaces.

#include "platform/Workspaces.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kvf::platform {

class SwayWorkspaces final : public Workspaces
{
public:
    // socketPath: sway's IPC socket; empty means no workspaces.
    explicit SwayWorkspaces(QString socketPath, std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

    unsigned Availability() override;
    int Count() override;
    QStringList Names() override;
    int Current() override;
    AddedWorkspace Add(const QString& name) override;
    void Switch(int index) override;
    void MoveWindow(WindowId window, int index) override;
    void SkipTaskbar(WindowId window) override;
    std::optional<WindowId> FindWindowOfProcess(std::int64_t pid) override;
    std::optional<int> WorkspaceOfWindow(WindowId window) override;

    // One IPC exchange: the reply's payload, nullopt when the socket cannot be reached or the reply is
    // not one. Public for the tests of the framing.
    std::optional<QByteArray> Request(quint32 type, const QByteArray& payload);

private:
    std::optional<QJsonValue> Json(quint32 type);
    bool Command(const QString& command);

    QString m_socketPath;
    std::chrono::milliseconds m_wait;
    QStringList m_added; // added, not yet known to sway
};

// The payload of one IPC reply of `type` in `bytes` (magic, length, type, payload); nullopt when the bytes
// are not a whole reply of that type.
std::optional<QByteArray> ParseSwayReply(const QByteArray& bytes, quint32 type);

} // namespace kvf::platform
