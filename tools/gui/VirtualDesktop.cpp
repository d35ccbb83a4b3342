#include "tools/gui/VirtualDesktop.h"

#include "tools/gui/Form3.h"

#include <QWidget>

#include <utility>

namespace kvf::tools {

VirtualDesktop::VirtualDesktop(Context context, QObject* parent) : QObject(parent), m_ctx(std::move(context))
{
    m_placeTimer.setInterval(kPlacePollMs);
    connect(&m_placeTimer, &QTimer::timeout, this, &VirtualDesktop::PlaceWindow);
}

QString VirtualDesktop::FailureText(unsigned code)
{
    return QStringLiteral("Failed to create desktop! (%1)").arg(QString::number(code, 16).toUpper());
}

int VirtualDesktop::DesktopIndex() const
{
    // A window manager may keep the names of workspaces that were removed; only existing ones count.
    const int index = static_cast<int>(m_ctx.workspaces->Names().indexOf(kDesktopName));
    return index < m_ctx.workspaces->Count() ? index : -1;
}

void VirtualDesktop::CreateVirtualDesktop()
{
    if (VirtualDesktopHandle) {
        m_ctx.setStatus(QStringLiteral("Error - Desktop Already Created!"));
        return;
    }
    if (const unsigned error = m_ctx.workspaces->Availability(); error != platform::kNoWorkspaceError) {
        m_ctx.setStatus(FailureText(error));
        return;
    }
    // A workspace of that name left by an earlier run is taken again rather than doubled.
    int index = DesktopIndex();
    if (index < 0) {
        const platform::AddedWorkspace added = m_ctx.workspaces->Add(kDesktopName);
        if (added.error != platform::kNoWorkspaceError) {
            m_ctx.setStatus(FailureText(added.error));
            return;
        }
        index = added.index;
    }
    VirtualDesktopHandle = index;
    m_ctx.setStatus(QStringLiteral("Virtual Desktop Created"));

    // The user stays where they are; only the terminal goes to the new workspace.
    PreviousDesktopHandle = m_ctx.workspaces->Current();
    for (const QString& terminal : m_ctx.terminals) {
        if (terminal.isEmpty()) {
            continue;
        }
        if (const auto pid = m_ctx.processes->StartDetached(terminal, {})) {
            m_placePid = *pid;
            m_placeIndex = index;
            m_placeClock.start();
            PlaceWindow();
            return;
        }
    }
}

void VirtualDesktop::PlaceWindow()
{
    if (const auto window = m_ctx.workspaces->FindWindowOfProcess(m_placePid)) {
        m_placeTimer.stop();
        m_ctx.workspaces->MoveWindow(*window, m_placeIndex);
        return;
    }
    // A terminal that hands its window to a server process is never found; it stays where it opened.
    if (m_placeClock.elapsed() >= kPlaceTimeoutMs) {
        m_placeTimer.stop();
    } else if (!m_placeTimer.isActive()) {
        m_placeTimer.start();
    }
}

void VirtualDesktop::Switch()
{
    const int index = DesktopIndex();
    if (index < 0) {
        return; // nothing to switch to: no workspace support, or Create was never done
    }
    m_ctx.workspaces->Switch(index);
    StartSwitcherCopy();
}

void VirtualDesktop::StartSwitcherCopy()
{
    m_ctx.processes->StartDetached(m_ctx.programPath, {QStringLiteral("/k")},
                                   {kStarterVariable + u'=' + QString::number(m_ctx.ownPid)});
}

void VirtualDesktop::ShowSwitcher(QTimer& timer3, QWidget& mainWindow, TForm3* form3)
{
    mainWindow.hide();
    if (form3 && form3->ShownAsOverlay()) {
        form3->ShowSwitcher();
    } else if (form3) {
        // The button belongs on the program's workspace even when the user has moved on meanwhile.
        if (const int index = DesktopIndex(); index >= 0) {
            m_ctx.workspaces->MoveWindow(form3->winId(), index);
        }
        form3->ShowSwitcher();
        m_ctx.workspaces->SkipTaskbar(form3->winId());
    }
    timer3.stop();
}

bool VirtualDesktop::SwitchBack()
{
    if (!m_ctx.messages->AskYesNo(
            QStringLiteral("Make Sure You Close all Running Apps Before Switching Back to The Default Desktop"),
            QStringLiteral("Are you Sure ??"), platform::MessageIcon::Information)) {
        return false;
    }
    // The workspace of the program that started this copy; the first one when it cannot be found.
    int target = 0;
    if (m_ctx.starterPid) {
        if (const auto window = m_ctx.workspaces->FindWindowOfProcess(*m_ctx.starterPid)) {
            target = m_ctx.workspaces->WorkspaceOfWindow(*window).value_or(0);
        }
    }
    VirtualDesktopHandle = target;
    m_ctx.workspaces->Switch(target);
    return true;
}

} // namespace kvf::tools
