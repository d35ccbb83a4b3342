#pragma once
// Virtual Desk > Create and Switch: a workspace of its own ("KVFDesktop1") with a terminal on it, and a
// copy of the program there ("kvf /k") whose only window is the button that switches back.

#include "platform/MessageBoxes.h"
#include "platform/Processes.h"
#include "platform/Workspaces.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace kvf::tools {

class TForm3;

class VirtualDesktop : public QObject
{
    Q_OBJECT
public:
    static inline const QString kDesktopName = QStringLiteral("KVFDesktop1");
    // Tells the copy which program started it, so that it can switch back to that program's workspace.
    static inline const QString kStarterVariable = QStringLiteral("KVF_SWITCH_BACK_PID");
    static constexpr int kPlacePollMs = 20;
    static constexpr int kPlaceTimeoutMs = 10000;

    struct Context
    {
        platform::Workspaces* workspaces = nullptr;
        platform::Processes* processes = nullptr;
        platform::MessageBoxes* messages = nullptr;
        std::function<void(const QString&)> setStatus; // status panel 0
        QString programPath;                           // the running program file
        std::int64_t ownPid = 0;
        std::optional<std::int64_t> starterPid; // in the copy: the program that started it
        QStringList terminals;                  // tried in this order
    };

    explicit VirtualDesktop(Context context, QObject* parent = nullptr);

    // "Failed to create desktop! (%x)" with the code in upper-case hexadecimal.
    static QString FailureText(unsigned code);

    // Create: the workspace (once per run) and a terminal on it.
    void CreateVirtualDesktop();
    // Switch: that workspace made current, and a copy of the program started there.
    void Switch();
    void StartSwitcherCopy();

    // The copy's first tick: the main window gives way to the switch-back button.
    void ShowSwitcher(QTimer& timer3, QWidget& mainWindow, TForm3* form3);
    // The switch-back button: true when the user agreed and the starter's workspace is current again.
    bool SwitchBack();

    // The workspace Create made (in the copy: the one Yes returned to), and the one current before it.
    std::optional<int> VirtualDesktopHandle;
    std::optional<int> PreviousDesktopHandle;

private:
    int DesktopIndex() const;
    void PlaceWindow();

    Context m_ctx;
    QTimer m_placeTimer;
    QElapsedTimer m_placeClock;
    std::int64_t m_placePid = 0;
    int m_placeIndex = -1;
};

} // namespace kvf::tools
