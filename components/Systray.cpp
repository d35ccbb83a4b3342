#include "components/Systray.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace kvf::components {

TSystray::TSystray(QWidget* owner, platform::SystemTray* tray) : QObject(owner), m_owner(owner), m_tray(tray)
{
    OnDblClick = [this](TSystray* sender) { RestoreApplication(sender); };
    OnRightClick = [this](TSystray* sender) { PopupAtCursor(sender); };
    setObjectName(QStringLiteral("Systray1"));
    m_singleActivation = QGuiApplication::platformName() == QLatin1String("wayland");
    m_owner->installEventFilter(this);
}

TSystray::~TSystray()
{
    RemoveIcon();
}

QIcon TSystray::IconImage() const
{
    if (!m_icon.isNull()) {
        return m_icon;
    }
    const QIcon own = m_owner->windowIcon();
    return own.isNull() ? QApplication::windowIcon() : own;
}

void TSystray::AddIcon()
{
    if (m_iconShown) {
        return;
    }
    m_trayIcon = new QSystemTrayIcon(IconImage(), this);
    m_trayIcon->setObjectName(QStringLiteral("Systray1Icon"));
    m_trayIcon->setToolTip(m_hint);
    // A StatusNotifierItem host activates the icon by a D-Bus call that waits for the handler: answered
    // first, the handler may then ask its question as long as it likes without the host timing out.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TSystray::Activated,
            m_singleActivation ? Qt::QueuedConnection : Qt::AutoConnection);
    m_trayIcon->show();
    m_iconShown = true;
}

void TSystray::Activated(QSystemTrayIcon::ActivationReason reason)
{
    // A double click arrives as a click and then a double click: the second must not run its handler
    // inside the first one's question (the unlock code).
    if (!m_enabled || m_handling) {
        return;
    }
    const QScopedValueRollback<bool> handling(m_handling, true);
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (m_singleActivation) {
            DblClick();
        } else {
            LeftClick();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        DblClick();
        break;
    case QSystemTrayIcon::Context:
        RightClick();
        break;
    default:
        break;
    }
}

void TSystray::ModifyIcon()
{
    if (!m_iconShown) {
        return;
    }
    m_trayIcon->setIcon(IconImage());
    m_trayIcon->setToolTip(m_hint);
}

void TSystray::RemoveIcon()
{
    if (!m_iconShown) {
        return;
    }
    m_trayIcon->hide();
    delete m_trayIcon;
    m_trayIcon = nullptr;
    m_iconShown = false;
}

void TSystray::SetEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (!m_owner->isMinimized() && !m_iconShown) {
        return;
    }
    if (enabled) {
        AppMinimize();
    } else if (m_iconShown) {
        RemoveIcon();
        m_owner->showMinimized();
    }
}

void TSystray::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    if (m_enabled) {
        ModifyIcon();
    }
}

void TSystray::SetHint(const QString& hint)
{
    if (hint == m_hint) {
        return;
    }
    m_hint = hint;
    if (m_enabled) {
        ModifyIcon();
    }
}

void TSystray::AppMinimize()
{
    // Without a notification area the window must stay reachable: it stays on the taskbar.
    if (!m_enabled || m_iconShown || !m_tray->Available()) {
        return;
    }
    AddIcon();
    m_owner->hide();
}

void TSystray::MinimizeApplication()
{
    if (!m_enabled || !m_tray->Available()) {
        m_owner->showMinimized();
        return;
    }
    // Not through the minimised state: a window minimised by the program and then hidden may come back
    // as an icon when restored (the window manager reads the minimised state the toolkit still keeps).
    AddIcon();
    m_owner->hide();
}

void TSystray::AppRestore()
{
    if (!m_enabled || !m_iconShown) {
        return;
    }
    m_owner->raise();
    m_owner->activateWindow();
    RemoveIcon();
    m_owner->show();
}

void TSystray::DblClick()
{
    if (OnDblClick) {
        OnDblClick(this);
    }
}

void TSystray::LeftClick()
{
    if (OnLeftClick) {
        OnLeftClick(this);
    }
}

void TSystray::RightClick()
{
    if (OnRightClick) {
        OnRightClick(this);
    }
}

void TSystray::RestoreApplication(TSystray*)
{
    m_restoring = true;
    m_owner->showNormal();
    m_restoring = false;
    AppRestore();
}

void TSystray::PopupAtCursor(TSystray*)
{
    if (m_popupMenu) {
        m_popupMenu->popup(QCursor::pos());
    }
}

bool TSystray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool was = change->oldState().testFlag(Qt::WindowMinimized);
        const bool is = m_owner->windowState().testFlag(Qt::WindowMinimized);
        if (!was && is) {
            // After the minimise has finished: showMinimized() shows the window once its state is set.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_owner->isMinimized()) {
                        AppMinimize();
                    }
                },
                Qt::QueuedConnection);
        } else if (was && !is) {
            if (m_iconShown && !m_owner->isVisible() && !m_restoring) {
                // Withdrawing a minimised window makes some window managers report it restored, though it
                // is hidden in the tray: nobody may take this for a restore. The state is left as reported;
                // setting it back to minimised would make the next restore map the window as an icon.
                return true;
            }
            AppRestore();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kvf::components
