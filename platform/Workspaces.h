#pragma once
// The window manager's workspaces (virtual desktops), as the EWMH root-window properties describe them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kvf::platform {

using WindowId = std::uint64_t;

// Why a workspace could not be added; shown to the user as an upper-case hexadecimal code.
enum WorkspaceError : unsigned {
    kNoWorkspaceError = 0,
    kNoDisplay = 0x1,          // no X11 display to talk to (e.g. a pure Wayland session)
    kNoWorkspaceSupport = 0x2, // the window manager announces no workspaces (EWMH)
    kWorkspaceNotAdded = 0x3,  // the window manager did not add the workspace in time
};

struct AddedWorkspace
{
    int index = -1;
    unsigned error = kNoWorkspaceError;
};

class Workspaces
{
public:
    virtual ~Workspaces() = default;
    // kNoWorkspaceError when the window manager keeps workspaces the program can add and switch.
    virtual unsigned Availability() = 0;
    virtual int Count() = 0;
    virtual QStringList Names() = 0;
    // The visible workspace, -1 when unknown.
    virtual int Current() = 0;
    // Appends one workspace with this name at the end.
    virtual AddedWorkspace Add(const QString& name) = 0;
    // Makes the workspace the visible one; returns once the window manager did (bounded wait).
    virtual void Switch(int index) = 0;
    // Puts a top-level window on the workspace; works before and after the window is shown.
    virtual void MoveWindow(WindowId window, int index) = 0;
    // Asks the window manager to keep a shown window out of taskbars.
    virtual void SkipTaskbar(WindowId window) = 0;
    // The first managed top-level window of the process that is not a dialog of another window.
    virtual std::optional<WindowId> FindWindowOfProcess(std::int64_t pid) = 0;
    // nullopt when the window is unknown or shown on every workspace.
    virtual std::optional<int> WorkspaceOfWindow(WindowId window) = 0;
};

} // namespace kvf::platform
