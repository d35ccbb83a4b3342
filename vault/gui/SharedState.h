#pragma once
// The main window's state that its commands share. The main window owns it; the command classes get it by
// reference.

#include <QString>

namespace kvf::vault {

struct SharedState
{
    bool KeyboardKeyMode = false; // Load/Save take the key from the virtual keyboard instead of asking
    bool StartupLoad = false;     // true while "kvf /r FILE" loads its vault
    QString StartupVaultPath;
};

} // namespace kvf::vault
