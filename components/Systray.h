#pragma once
// TSystray: moves the application into the notification area while it is minimised. Minimising adds the
// icon and takes the window off the taskbar; restoring takes the icon away and shows the window again.
// Mouse actions on the icon become OnLeftClick, OnDblClick and OnRightClick.

#include "platform/SystemTray.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

class QWidget;

namespace kvf::components {

class TSystray : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(TSystray* sender)>;

    // owner: the application's main window, watched for minimise and restore. tray: whether a
    // notification area exists; without one the window stays on the taskbar when minimised.
    TSystray(QWidget* owner, platform::SystemTray* tray);
    ~TSystray() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    bool IconShown() const { return m_iconShown; }
    // The icon as the desktop sees it; null while none is shown.
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }

    Event OnDblClick;
    Event OnLeftClick;
    Event OnRightClick;

    virtual void AppMinimize();
    virtual void AppRestore();
    virtual void DblClick();
    virtual void LeftClick();
    virtual void RightClick();

    // Whether a single activation of the icon counts as the double click: on Wayland the tray is a
    // StatusNotifierItem, whose hosts send one activation and never a double click. Set at construction
    // from the Qt platform. The icon's activations are then handled after the host's call has returned.
    bool SingleActivationRestores() const { return m_singleActivation; }
    void SetSingleActivationRestores(bool single) { m_singleActivation = single; }

    // Minimises the application: straight into the notification area when the icon may be shown there.
    void MinimizeApplication();

    // The defaults of OnDblClick and OnRightClick.
    void RestoreApplication(TSystray* sender);
    void PopupAtCursor(TSystray* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddIcon();
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void ModifyIcon();
    void RemoveIcon();
    QIcon IconImage() const;

    QWidget* m_owner;
    platform::SystemTray* m_tray;
    bool m_iconShown = false;
    bool m_enabled = true;
    bool m_restoring = false; // RestoreApplication is bringing the window back
    bool m_handling = false;  // a mouse action's handler runs
    bool m_singleActivation = false;
    QIcon m_icon;
    QString m_hint;
    QPointer<QMenu> m_popupMenu; // not owned; none once the menu is gone
    QSystemTrayIcon* m_trayIcon = nullptr;
};

} // namespace kvf::components
