#include "platform/DesktopServices.h"

#include "platform/posix/FlockSingleInstanceLock.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtEventPause.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtProcesses.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtSystemTray.h"
#include "platform/qt/ThreadSleeper.h"
#include "platform/wayland/DataControlClipboard.h"
#include "platform/wayland/LayerShellOverlays.h"
#include "platform/wayland/SwayWorkspaces.h"
#include "platform/wayland/WaylandKeystrokes.h"
#include "platform/x11/X11Workspaces.h"
#include "platform/x11/XTestKeystrokes.h"
#include "platform/xdg/XdgFileAssociation.h"

#include <QGuiApplication>

namespace kvf::platform {
namespace {

// On a Wayland session the keystrokes, the clipboard, the workspaces and the overlays talk to the
// compositor; XTest and EWMH would reach only the X programs behind Xwayland.
bool OnWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

// On Wayland only sway's workspaces can be reached (through its IPC socket); on other compositors there
// are none.
std::unique_ptr<Workspaces> MakeWorkspaces()
{
    if (OnWayland()) {
        return std::make_unique<SwayWorkspaces>(qEnvironmentVariable("SWAYSOCK"));
    }
    return std::make_unique<X11Workspaces>();
}

// A Wayland window cannot place itself: popups and the switch-back button become layer-shell surfaces.
// Without layer shell (GNOME) they stay windows, placed by the compositor.
std::unique_ptr<Overlays> MakeOverlays()
{
    if (!OnWayland()) {
        return nullptr;
    }
    auto overlays = std::make_unique<LayerShellOverlays>();
    return overlays->Available() ? std::move(overlays) : nullptr;
}

std::unique_ptr<Keystrokes> MakeKeystrokes()
{
    if (!OnWayland()) {
        return std::make_unique<XTestKeystrokes>();
    }
    // Without the virtual-keyboard protocol it stays unavailable, and Send and Paste say so.
    return std::make_unique<WaylandKeystrokes>();
}

std::unique_ptr<Clipboard> MakeClipboard()
{
    if (OnWayland()) {
        if (auto clipboard = DataControlClipboard::Connect()) {
            return clipboard;
        }
    }
    return std::make_unique<QtClipboard>();
}

} // namespace

Services MakeDesktopServices()
{
    Services services;
    services.lock = std::make_unique<FlockSingleInstanceLock>();
    services.association = std::make_unique<XdgFileAssociation>();
    services.shell = std::make_unique<QtShell>();
    services.clipboard = MakeClipboard();
    services.messages = std::make_unique<QtMessageBoxes>();
    services.fileDialogs = std::make_unique<QtFileDialogs>();
    services.sleeper = std::make_unique<ThreadSleeper>();
    services.screens = std::make_unique<QtScreens>();
    services.workspaces = MakeWorkspaces();
    services.processes = std::make_unique<QtProcesses>();
    services.keystrokes = MakeKeystrokes();
    services.eventPause = std::make_unique<QtEventPause>();
    services.systemTray = std::make_unique<QtSystemTray>();
    services.overlays = MakeOverlays();
    return services;
}

} // namespace kvf::platform
