#pragma once
// The main window: owns every record (as rows of its four lists) and the state the commands share.
// Handlers stay thin and call into the subsystem that owns the behaviour.

#include "app/StartUp.h"
#include "components/DropTarget.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "gui/CommandHost.h"
#include "vault/gui/SharedState.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace Ui {
class Form1;
}

namespace kvf::components {
class TSlidePopUp;
}

namespace kvf::vault {
class RecordCommands;
class RecordLists;
class VaultCommands;
} // namespace kvf::vault

namespace kvf::guard {
class SessionGuard;
}
namespace kvf::components {
class TSystray;
}
namespace kvf::tools {
class FileCommands;
class TForm2;
class TForm3;
class VirtualDesktop;
} // namespace kvf::tools

namespace kvf::app {

// What the vault commands share with the window (KeyboardKeyMode, the start-up vault) is the window's own, handed
// to them as vault::SharedState&; the guard and the virtual desktop own their state. The window is also the
// commands' CommandHost: status line, popups, keyboard entry.
class Form1 : public QMainWindow, public vault::SharedState, private gui::CommandHost
{
    Q_OBJECT
public:
    enum class StartOutcome { Run, Quit };

    static constexpr int kClientWidth = 312;
    static constexpr int kWideClientWidth = 470;
    static constexpr int kClientHeight = 302;
    static constexpr int kStatusBarHeight = 19;

    // arguments[0] is the program; programFolder holds the container folders and the manual.
    Form1(platform::Services services, platform::Prompter* prompter, QStringList arguments, QString programFolder,
          QWidget* parent = nullptr);
    ~Form1() override;

    // The start sequence. Quit: the process ends with exit code 0 without showing the window.
    StartOutcome FormCreate();
    // The virtual keyboard and the desktop switch button, both hidden; made after FormCreate.
    void CreateSecondaryWindows();
    // Shows the main window, except in the copy on the second workspace, which shows only its button.
    void ShowAtStart();

    QString StatusText(int panel) const;
    bool PasswordDisplay = false; // whether the password column is shown
    const guard::SessionGuard& Guard() const { return *m_guard; }
    const tools::VirtualDesktop& Desktop() const { return *m_desktop; }
    void SetStatusText(int panel, const QString& text);

    // The drop handler of DropFileTarget1 (files dropped on ListView2).
    void DropFileTarget1Drop(components::TDropTarget& Sender, components::TShiftState ShiftState, QPoint Point,
                             std::uint32_t& Effect);

public slots:
    void TabControl1Change();
    void HidePasswords1Click();
    void Clearlist1Click();
    void StatusBar1Click();
    void ReadManual1Click();
    void About3Click();
    void Exit1Click();

    void Load1Click();
    void Save1Click();
    void LockApp1Click();
    void SetIntervals1Click();
    void Vkeyboard1Click();
    void DeleteCookies1Click();
    void Create1Click();
    void Switch1Click();

    void Add1Click();
    void Delete1Click();
    void Edit2Click();
    void UserName1Click();
    void Password1Click();
    void UserPass1Click();
    void userName2Click();
    void Password2Click();
    void UserName3Click();
    void Password3Click();

    void Add2Click();
    void Remove2Click();
    void Edit3Click();
    void Goto1Click();

    void Add3Click();
    void Remove3Click();
    void Edit4Click();

    void Encrypt1Click();
    void Decrypt1Click();
    void Remove1Click();

    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Systray1DblClick();
    void WindowRestored();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (Form1::*)();

    void SetUpLists();
    void SetUpStatusBar();
    void SetUpTimers();
    void SetUpSlidePopUp1();
    void SetUpGuard();
    void BindHandlers();
    template <typename Sender, typename Signal> void Bind(Sender* sender, Signal signal, Handler handler)
    {
        connect(sender, signal, this, [this, handler] { Run(handler); });
    }
    // Runs a handler; an error leaving it is shown in the application's error box and the program runs on.
    bool Run(Handler handler);
    bool Guarded(const std::function<void()>& work);
    void ShowError(const QString& message);

    void FormClose();
    void FormDestroy();
    void SetUpDropTarget();
    // Answers later starts while this copy holds the single-instance lock; ownVault: the vault it was opened on.
    void ServeLaterStarts(const QString& ownVault);
    // A later start taken over: the window comes to the front (after the unlock code while locked).
    void BringToFront();
    // Caption, intervals, pause and folders, shared by the ordinary and the vault start.
    void StartSteps();
    void CreateFolders();
    void SetClientWidth(int width);
    void SetStatus(const QString& text) override;
    void ShowPopup(const QString& title, const QString& text) override;
    void ShowDueNotes() override;
    QString KeyboardEntryText() const override;

    std::unique_ptr<Ui::Form1> ui;
    platform::Services m_services;
    platform::Prompter* m_prompter;
    QStringList m_arguments;
    QString m_programFolder;
    std::unique_ptr<vault::RecordLists> m_lists;
    std::unique_ptr<vault::VaultCommands> m_vaultCommands;
    std::unique_ptr<vault::RecordCommands> m_recordCommands;
    std::unique_ptr<tools::FileCommands> m_fileCommands;
    components::TDropFileTarget* DropFileTarget1 = nullptr;
    QLabel* m_statusPanels[2] = {nullptr, nullptr};
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;
    components::TSlidePopUp* SlidePopUp1 = nullptr;
    std::unique_ptr<tools::VirtualDesktop> m_desktop;
    std::unique_ptr<tools::TForm2> m_form2;
    std::unique_ptr<tools::TForm3> m_form3;
    bool m_switcherCopy = false;
    QLineEdit* Edit1 = nullptr;
    components::TSystray* Systray1 = nullptr;
    std::unique_ptr<guard::SessionGuard> m_guard;
};

} // namespace kvf::app
