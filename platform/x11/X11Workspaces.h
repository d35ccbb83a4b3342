#pragma once
// Workspaces of an EWMH window manager, through the root window's properties and client messages on a
// connection of its own (opened on first use).

#include "platform/Workspaces.h"

#include <QByteArray>

#include <chrono>
#include <string>
#include <vector>

namespace kvf::platform {

class X11Workspaces final : public Workspaces
{
public:
    // display: the X display name; empty means $DISPLAY.
    explicit X11Workspaces(QByteArray display = {}, std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    ~X11Workspaces() override;
    X11Workspaces(const X11Workspaces&) = delete;
    X11Workspaces& operator=(const X11Workspaces&) = delete;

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

private:
    struct Connection;
    Connection* Open();
    std::optional<unsigned long> Cardinal(unsigned long window, const char* property);
    std::vector<unsigned long> Longs(unsigned long window, const char* property, const char* type);
    void SendToRoot(unsigned long window, const char* message, long data0, long data1, long data2 = 0);
    void SetNames(const QStringList& names);
    // Waits (bounded) until `done` holds, re-reading the server's state.
    template <typename Done> bool WaitFor(Done done);

    QByteArray m_displayName;
    std::chrono::milliseconds m_wait;
    Connection* m_connection = nullptr;
    bool m_openTried = false;
};

} // namespace kvf::platform
