#pragma once
// Everything the main window needs from the desktop, owned in one place and handed down. A new service
// gets its own header beside this one and a member at the end of Services.

#include "platform/Clipboard.h"
#include "platform/EventPause.h"
#include "platform/FileAssociation.h"
#include "platform/FileDialogs.h"
#include "platform/Keystrokes.h"
#include "platform/MessageBoxes.h"
#include "platform/Overlays.h"
#include "platform/Processes.h"
#include "platform/Screens.h"
#include "platform/Shell.h"
#include "platform/SingleInstanceLock.h"
#include "platform/Sleeper.h"
#include "platform/SystemTray.h"
#include "platform/Workspaces.h"

#include <memory>

namespace kvf::platform {

struct Services
{
    std::unique_ptr<SingleInstanceLock> lock;
    std::unique_ptr<FileAssociation> association;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<MessageBoxes> messages;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<Sleeper> sleeper;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Workspaces> workspaces;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Keystrokes> keystrokes;
    std::unique_ptr<EventPause> eventPause;
    std::unique_ptr<SystemTray> systemTray;
    // Null where windows place themselves (X11).
    std::unique_ptr<Overlays> overlays;
};

} // namespace kvf::platform
