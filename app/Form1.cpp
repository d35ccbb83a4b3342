/*
 * Builds the main window and wires it to the subsystems that do the work: vault and record
 * commands over three of the lists, file commands over ListView2, the session guard, the virtual
 * desktop, the tray icon and the slide popup. The constructor lays out widgets, status panels and
 * timers before creating those subsystems, because their contexts take the lists, timers and
 * status callbacks. FormCreate then reads the start mode from the arguments and settles the
 * single-instance lock, and the header says the secondary windows are made after it. Menu actions,
 * timers, tray clicks, status bar clicks and drops all pass through Run or Guarded, so an
 * exception from a handler ends in an error box and the program carries on.
 */
#include "app/Form1.h"

#include "components/SlidePopUp.h"
#include "components/Systray.h"
#include "guard/SessionGuard.h"
#include "tools/gui/CookieCommand.h"
#include "tools/gui/FileCommands.h"
#include "tools/gui/Form2.h"
#include "tools/gui/Form3.h"
#include "tools/gui/VirtualDesktop.h"
#include "ui_Form1.h"
#include "vault/gui/RecordCommands.h"
#include "vault/gui/RecordLists.h"
#include "vault/gui/VaultCommands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

// The program's icon; a static library's resources need registering.
static void InitAppResources()
{
    // Must run before the ":/app/" icon path is loaded in SetUpGuard, or that icon is not found.
    Q_INIT_RESOURCE(app);
}

namespace kvf::app {
namespace {

using namespace std::chrono_literals;

// Key of the single-instance lock: Acquire claims it, AskHolder reaches the copy that holds it,
// and Serve answers later starts under it.
const QString kInstanceLockName = QStringLiteral("KVFKVF");
// How long an ordinary start waits for the lock before treating another copy as its holder.
constexpr auto kInstanceLockWait = 100ms;
// StartSteps pauses this long through the sleeper service before registering the drop target and
// creating the folders.
constexpr auto kStartPause = 1000ms;
// Password column widths: the shown width pairs with kWideClientWidth and the hidden width with
// kClientWidth in HidePasswords1Click.
constexpr int kPasswordShownWidth = 160;
constexpr int kPasswordHiddenWidth = 1;

// Report-style lists draw grid lines between cells.
class GridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the item normally, then its right and bottom edges in the Midlight colour, so
    // neighbouring cells form a grid; save and restore keep the pen change from reaching later
    // painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// A list and the widths of its leading columns, in column order; columns past the end of the
// vector are not resized.
struct ListLayout
{
    QTreeWidget* list;
    std::vector<int> widths;
};

// In the copy on the second workspace: the program that started it.
std::optional<std::int64_t> StarterPid()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(qPrintable(tools::VirtualDesktop::kStarterVariable)).toLongLong(&ok);
    // A missing, non-numeric, zero or negative value gives nullopt, which is what an ordinary
    // start sees.
    return ok && pid > 0 ? std::optional<std::int64_t>(pid) : std::nullopt;
}

} // namespace

Form1::Form1(platform::Services services, platform::Prompter* prompter, QStringList arguments, QString programFolder,
             QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Form1>()), m_services(std::move(services)), m_prompter(prompter),
      m_arguments(std::move(arguments)), m_programFolder(std::move(programFolder))
{
    // Every ui-> pointer used below exists only after setupUi.
    ui->setupUi(this);
    // The flags leave out a maximize button; with the fixed size set at the end, the window cannot
    // be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Lists, status panels and timers come first: the commands take the lists, the setStatus
    // callbacks write to panel 0, and SetUpGuard hands Timer1, Timer2 and Timer4 to the guard.
    SetUpLists();
    SetUpStatusBar();
    SetUpTimers();
    SetUpSlidePopUp1();

    // ListView2 is not part of the record lists; it belongs to the file commands below.
    m_lists = std::make_unique<vault::RecordLists>(ui->ListView1, ui->ListView3, ui->ListView4);
    // The window is passed both as the vault::SharedState the commands share and, through the
    // cast, as the privately inherited CommandHost that gives them the status line, popups and
    // keyboard entry.
    m_vaultCommands =
        std::make_unique<vault::VaultCommands>(*m_lists, *this, static_cast<gui::CommandHost&>(*this), *m_prompter,
                                               *m_services.fileDialogs, *m_services.messages);
    m_recordCommands = std::make_unique<vault::RecordCommands>(*m_lists, static_cast<gui::CommandHost&>(*this),
                                                               *m_prompter, *m_services.shell, *m_services.messages);

    m_fileCommands = std::make_unique<tools::FileCommands>(ui->ListView2, static_cast<gui::CommandHost&>(*this),
                                                           *m_prompter, *m_services.shell, *m_services.messages,
                                                           m_programFolder);
    SetUpDropTarget();
    // In a copy started on the second workspace the context carries the starter's pid; otherwise
    // starterPid is nullopt. The second terminal entry is the TERMINAL variable's value, which may
    // be empty.
    m_desktop = std::make_unique<tools::VirtualDesktop>(tools::VirtualDesktop::Context{
        .workspaces = m_services.workspaces.get(),
        .processes = m_services.processes.get(),
        .messages = m_services.messages.get(),
        .setStatus = [this](const QString& text) { SetStatusText(0, text); },
        .programPath = QCoreApplication::applicationFilePath(),
        .ownPid = QCoreApplication::applicationPid(),
        .starterPid = StarterPid(),
        .terminals = {QStringLiteral("x-terminal-emulator"), qEnvironmentVariable("TERMINAL")},
    });

    // BindHandlers comes last because it connects to Timer1 to Timer4 and to the actions, and the
    // handlers use every subsystem made above.
    SetUpGuard();
    BindHandlers();

    // The menu bar sits above the client area, as on the desktop the layout was drawn for.
    setFixedSize(kClientWidth, ui->MainMenu1->sizeHint().height() + kClientHeight);
    move(361, 140);
}

Form1::~Form1()
{
    // Runs while DropFileTarget1, a child of this window, still exists: Qt deletes children only
    // in the base destructor, after this body.
    FormDestroy();
}

void Form1::SetUpDropTarget()
{
    // Only configured here; StartSteps registers it on ListView2.
    DropFileTarget1 = new components::TDropFileTarget(this);
    DropFileTarget1->setObjectName(QStringLiteral("DropFileTarget1"));
    DropFileTarget1->Dragtypes = components::dtCopy;
    DropFileTarget1->GetDataOnEnter = false;
    DropFileTarget1->SetShowImage(true);
    DropFileTarget1->OnDrop = [this](components::TDropTarget& sender, components::TShiftState shift, QPoint point,
                                     std::uint32_t& effect) {
        // Guarded rather than Run, because this handler takes the drop's arguments; an exception
        // still ends in the error box.
        Guarded([&] { DropFileTarget1Drop(sender, shift, point, effect); });
    };
}

void Form1::SetUpLists()
{
    // The last ListView1 width is the password column, hidden at start; HidePasswords1Click later
    // resizes it.
    const ListLayout layouts[] = {
        {ui->ListView1, {100, 194, kPasswordHiddenWidth}},
        {ui->ListView3, {210, 83}},
        {ui->ListView4, {200, 95}},
        {ui->ListView2, {295}},
    };
    for (const auto& [list, widths] : layouts) {
        QHeaderView* header = list->header();
        // Lowered to 1 so sections as narrow as the hidden password column are allowed.
        header->setMinimumSectionSize(1);
        header->setSectionsMovable(false);
        // Fixed, unmovable columns keep each index meaning the same field; selectedAccount reads
        // columns 1 and 2 of ListView1 by index.
        header->setSectionResizeMode(QHeaderView::Fixed);
        int column = 0;
        for (int width : widths) {
            header->resizeSection(column++, width);
        }
        // Each delegate is parented to its own list, which deletes it.
        list->setItemDelegate(new GridLineDelegate(list));
    }

    // Copy, Send and Paste act on the selected account, so it stays visibly selected without the focus.
    QPalette palette = ui->ListView1->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // Copies the active highlight colours into the inactive group, e.g. after focus moves to
        // the menu the account row keeps its active highlight.
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    ui->ListView1->setPalette(palette);

    const std::pair<QTreeWidget*, QMenu*> menus[] = {
        {ui->ListView1, ui->PopupMenu1},
        {ui->ListView3, ui->PopupMenu4},
        {ui->ListView4, ui->PopupMenu5},
        {ui->ListView2, ui->PopupMenu3},
    };
    for (const auto& [listOfMenu, popupMenu] : menus) {
        QTreeWidget* list = listOfMenu; // a lambda captures variables, not structured bindings (clang-tidy 14)
        QMenu* menu = popupMenu;
        // The request position is in viewport coordinates, so it is mapped to the screen before
        // the menu pops up there.
        connect(list, &QWidget::customContextMenuRequested, menu,
                [list, menu](const QPoint& pos) { menu->popup(list->viewport()->mapToGlobal(pos)); });
    }
}

void Form1::SetUpStatusBar()
{
    ui->StatusBar1->setFixedHeight(kStatusBarHeight);
    // Panel 0 takes status messages through SetStatusText(0); panel 1 takes mode and hint text and
    // stretches over the rest of the bar.
    m_statusPanels[0] = new QLabel(QStringLiteral("BlowFish/SHA512 Combination "), ui->StatusBar1);
    m_statusPanels[0]->setFixedWidth(150);
    m_statusPanels[1] = new QLabel(kMakerAddress, ui->StatusBar1);
    m_statusPanels[1]->setMinimumWidth(50);
    ui->StatusBar1->addWidget(m_statusPanels[0]);
    ui->StatusBar1->addWidget(m_statusPanels[1], 1);
    // The filter on the bar and on both panels lets a left click anywhere on them reach
    // eventFilter.
    ui->StatusBar1->installEventFilter(this);
    for (QLabel* panel : m_statusPanels) {
        panel->setObjectName(panel == m_statusPanels[0] ? QStringLiteral("StatusPanel0")
                                                        : QStringLiteral("StatusPanel1"));
        // Plain text so a status message containing markup characters, such as a file name, shows
        // as written.
        panel->setTextFormat(Qt::PlainText);
        panel->installEventFilter(this);
    }
}

void Form1::SetUpGuard()
{
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    InitAppResources();
    setWindowIcon(QIcon(QStringLiteral(":/app/vantrel-kvf.svg")));
    Systray1 = new components::TSystray(this, m_services.systemTray.get());
    Systray1->SetPopupMenu(ui->PopupMenu2);
    // A single left click and a double click run the same handler; OnLeftClick gets a copy of the
    // same function.
    Systray1->OnDblClick = [this](components::TSystray*) { Run(&Form1::Systray1DblClick); };
    Systray1->OnLeftClick = Systray1->OnDblClick;
    // selectedAccount reads columns 1 and 2 of the first selected ListView1 row and gives nullopt
    // when no row is selected.
    m_guard = std::make_unique<guard::SessionGuard>(guard::SessionGuard::Context{
        .Edit1 = Edit1,
        .Timer1 = Timer1,
        .Timer2 = Timer2,
        .Timer4 = Timer4,
        .clipboard = m_services.clipboard.get(),
        .keys = m_services.keystrokes.get(),
        .pause = m_services.eventPause.get(),
        .messages = m_services.messages.get(),
        .prompter = m_prompter,
        .selectedAccount = [this]() -> std::optional<guard::Account> {
            const QList<QTreeWidgetItem*> rows = ui->ListView1->selectedItems();
            if (rows.isEmpty()) {
                return std::nullopt;
            }
            return guard::Account{rows.first()->text(1), rows.first()->text(2)};
        },
        .setStatus = [this](const QString& text) { SetStatusText(0, text); },
        .minimize = [this] { Systray1->MinimizeApplication(); },
        .restore = [this] { Systray1->RestoreApplication(Systray1); },
        .showContents = [this](bool shown) { ui->TabControl1->setVisible(shown); },
    });
}

void Form1::SetUpTimers()
{
    // Timer1, Timer2 and Timer4 tick every second and Timer3 every millisecond; none is started
    // here. Object names follow the array order, so it must stay Timer1 to Timer4.
    const std::pair<QTimer**, int> timers[] = {{&Timer1, 1000}, {&Timer2, 1000}, {&Timer3, 1}, {&Timer4, 1000}};
    int number = 1;
    for (const auto& [timer, interval] : timers) {
        *timer = new QTimer(this);
        (*timer)->setObjectName(QStringLiteral("Timer%1").arg(number++));
        (*timer)->setInterval(interval);
    }
}

// The reminder popups: the desktop's fixed-width face for the note, its sans face for title and link,
// on the blue texture.
void Form1::SetUpSlidePopUp1()
{
    SlidePopUp1 = new components::TSlidePopUp(this, m_services.shell.get(), m_services.screens.get(), m_programFolder);
    SlidePopUp1->setObjectName(QStringLiteral("SlidePopUp1"));
    SlidePopUp1->SetOverlays(m_services.overlays.get());
    SlidePopUp1->Font = {components::FixedFont(12), Qt::white};
    SlidePopUp1->HoverFont = {components::SansFont(11), Qt::blue};
    // Set after the assignment above, which replaces the whole font; the same holds for the bold
    // title.
    SlidePopUp1->HoverFont.font.setUnderline(true);
    SlidePopUp1->TitleFont = {components::SansFont(11), QPalette::WindowText};
    SlidePopUp1->TitleFont.font.setBold(true);
    SlidePopUp1->BackgroundImage = QImage(QStringLiteral(":/popup/BlueTexture.png"));
}

void Form1::BindHandlers()
{
    // Each action is bound to its handler through Run; Show1 shares the tray click handler.
    const std::pair<QAction*, Handler> actions[] = {
        {ui->Load1, &Form1::Load1Click},
        {ui->Save1, &Form1::Save1Click},
        {ui->LockApp1, &Form1::LockApp1Click},
        {ui->SetIntervals1, &Form1::SetIntervals1Click},
        {ui->HidePasswords1, &Form1::HidePasswords1Click},
        {ui->Clearlist1, &Form1::Clearlist1Click},
        {ui->Vkeyboard1, &Form1::Vkeyboard1Click},
        {ui->DeleteCookies1, &Form1::DeleteCookies1Click},
        {ui->Create1, &Form1::Create1Click},
        {ui->Switch1, &Form1::Switch1Click},
        {ui->ReadManual1, &Form1::ReadManual1Click},
        {ui->About3, &Form1::About3Click},
        {ui->Add1, &Form1::Add1Click},
        {ui->Delete1, &Form1::Delete1Click},
        {ui->Edit2, &Form1::Edit2Click},
        {ui->UserName1, &Form1::UserName1Click},
        {ui->Password1, &Form1::Password1Click},
        {ui->UserPass1, &Form1::UserPass1Click},
        {ui->userName2, &Form1::userName2Click},
        {ui->Password2, &Form1::Password2Click},
        {ui->UserName3, &Form1::UserName3Click},
        {ui->Password3, &Form1::Password3Click},
        {ui->Add2, &Form1::Add2Click},
        {ui->Remove2, &Form1::Remove2Click},
        {ui->Edit3, &Form1::Edit3Click},
        {ui->Goto1, &Form1::Goto1Click},
        {ui->Add3, &Form1::Add3Click},
        {ui->Remove3, &Form1::Remove3Click},
        {ui->Edit4, &Form1::Edit4Click},
        {ui->Encrypt1, &Form1::Encrypt1Click},
        {ui->Decrypt1, &Form1::Decrypt1Click},
        {ui->Remove1, &Form1::Remove1Click},
        {ui->Show1, &Form1::Systray1DblClick},
        {ui->Exit1, &Form1::Exit1Click},
    };
    for (const auto& [action, handler] : actions) {
        Bind(action, &QAction::triggered, handler);
    }
    // currentChanged carries an index the bound lambda drops; TabControl1Change reads currentIndex
    // itself.
    Bind(ui->TabControl1, &QTabWidget::currentChanged, &Form1::TabControl1Change);
    Bind(Timer1, &QTimer::timeout, &Form1::Timer1Timer);
    Bind(Timer2, &QTimer::timeout, &Form1::Timer2Timer);
    Bind(Timer3, &QTimer::timeout, &Form1::Timer3Timer);
    Bind(Timer4, &QTimer::timeout, &Form1::Timer4Timer);
}

bool Form1::Run(Handler handler)
{
    // Returns true only when the handler finished without throwing.
    return Guarded([this, handler] { (this->*handler)(); });
}

bool Form1::Guarded(const std::function<void()>& work)
{
    // Only std::exception and its subclasses are caught here; the error is shown and false
    // returned.
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    return false;
}

void Form1::ShowError(const QString& message)
{
    m_services.messages->Show(message, kApplicationTitle, platform::MessageIcon::Error);
}

Form1::StartOutcome Form1::FormCreate()
{
    // The start mode and the vault path both come from the arguments; StartupVaultPath keeps the
    // path for the vault commands.
    const StartChoice choice = ChooseStartMode(m_arguments);
    StartupVaultPath = choice.vaultPath;

    // Set before the switch, since HidePasswords1Click and ShowAtStart read it.
    m_switcherCopy = choice.mode == StartMode::Switcher;
    switch (choice.mode) {
    case StartMode::Switcher:
        // No taskbar button for the copy on the second desktop; closing it still ends it.
        setWindowFlag(Qt::Tool, true);
        setAttribute(Qt::WA_QuitOnClose, true);
        // The switcher copy starts Timer3, whose ticks call ShowSwitcher; it skips StartSteps, so
        // it gets no caption, folders or drop registration.
        Timer3->start();
        StartupLoad = false;
        return StartOutcome::Run;

    case StartMode::Ordinary: {
        m_services.association->Write(QCoreApplication::applicationFilePath());
        bool acquired = false;
        if (!Guarded([&] { acquired = m_services.lock->Acquire(kInstanceLockName, kInstanceLockWait); })) {
            return StartOutcome::Quit; // a lock another user could hold: said so, and no second copy risked
        }
        // Lock not acquired within kInstanceLockWait: another copy holds it.
        if (!acquired) {
            // The running copy comes to the front behind the message.
            Guarded([&] { m_services.lock->AskHolder(kInstanceLockName, QString()); });
            m_services.messages->Show(QStringLiteral("KVF is already Running in Process"), QStringLiteral("ERROR"),
                                      platform::MessageIcon::Information);
            return StartOutcome::Quit;
        }
        // An ordinary copy serves later starts with an empty own vault.
        ServeLaterStarts(QString());
        StartupLoad = false;
        KeyboardKeyMode = false;
        PasswordDisplay = false;
        // A failure in StartSteps is already reported by Run; the ordinary copy still runs.
        Run(&Form1::StartSteps);
        return StartOutcome::Run;
    }
    case StartMode::OpenVault:
        break;
    }

    // A copy already open on this vault comes to the front instead of a second window on it.
    const QString vault = VaultIdentity(choice.vaultPath);
    bool taken = false;
    // If AskHolder throws, taken stays false and this copy opens the vault itself.
    Guarded([&] { taken = m_services.lock->AskHolder(kInstanceLockName, vault); });
    if (taken) {
        return StartOutcome::Quit;
    }

    StartupLoad = true;
    KeyboardKeyMode = false;
    PasswordDisplay = false;
    auto outcome = vault::VaultCommands::LoadOutcome::Cancelled;
    // The && skips the load when StartSteps threw; outcome then stays Cancelled and loaded is
    // false.
    const bool loaded = Run(&Form1::StartSteps) && Guarded([&] { outcome = m_vaultCommands->StartupLoad(); });
    // Whatever happened, later loads go through the open dialog again.
    StartupLoad = false;
    // Only an invalid key ends the start; a cancelled or failed load leaves the window running.
    if (loaded && outcome == vault::VaultCommands::LoadOutcome::InvalidKey) {
        m_services.messages->Show(QStringLiteral("Key is Invalid"), QStringLiteral("ERROR"),
                                  platform::MessageIcon::Error);
        return StartOutcome::Quit;
    }
    // Running, it takes part in the single-instance rule, unless an ordinary copy holds the lock.
    Guarded([&] {
        // Zero wait: the lock is tried once, and only a copy that gets it serves later starts for
        // its vault.
        if (m_services.lock->Acquire(kInstanceLockName, std::chrono::milliseconds(0))) {
            ServeLaterStarts(vault);
        }
    });
    return StartOutcome::Run;
}

void Form1::ServeLaterStarts(const QString& ownVault)
{
    // Returning false tells the asking start that this copy does not take it over.
    m_services.lock->Serve([this, ownVault](const QString& requested) {
        if (!TakesOverStart(ownVault, requested)) {
            return false;
        }
        // Queued on the event loop, so the callback returns first; the timer is tied to this
        // window and is dropped if the window goes.
        QTimer::singleShot(0, this, [this] { Run(&Form1::BringToFront); });
        return true;
    });
}

void Form1::BringToFront()
{
    // As a click on the tray icon: out of the tray or the taskbar, and only after the code while locked.
    m_guard->Systray1DblClick();
    // When the guard leaves the window hidden or minimized, it is not raised.
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
    }
}

void Form1::CreateSecondaryWindows()
{
    // load and save trigger the menu actions, so they run through the same bound handlers and
    // error box; a copy from the keyboard calls the guard's StartSessionExpiry.
    m_form2 = std::make_unique<tools::TForm2>(tools::TForm2::Context{
        .keyboardKeyMode = KeyboardKeyMode,
        .setModeText = [this](const QString& text) { SetStatusText(1, text); },
        .load = [this] { ui->Load1->trigger(); },
        .save = [this] { ui->Save1->trigger(); },
        .prompter = m_prompter,
        .clipboard = m_services.clipboard.get(),
        .copied = [this] { m_guard->StartSessionExpiry(); },
    });
    m_form3 = std::make_unique<tools::TForm3>(tools::TForm3::Context{
        .switchBack = [this] { return m_desktop->SwitchBack(); },
        .closeMainWindow = [this] { close(); },
        .overlays = m_services.overlays.get(),
    });
}

void Form1::ShowAtStart()
{
    // The switcher copy never shows the main window; Timer3 shows its button instead.
    if (!m_switcherCopy) {
        show();
    }
}

void Form1::StartSteps()
{
    setWindowTitle(StartCaption());
    // Set on every ordinary and vault start, before any vault is loaded.
    m_guard->SessionInterval = 30;
    m_guard->SendInterval = 5;
    m_services.sleeper->Sleep(kStartPause);
    DropFileTarget1->RegisterTarget(ui->ListView2);
    // Can throw; Run reports the error in the error box.
    CreateFolders();
}

void Form1::CreateFolders()
{
    QDir folder(m_programFolder);
    // Container must come before its subfolders: QDir::mkdir makes one level only, so
    // "Container/Encrypted" would fail while "Container" is missing.
    for (const QString& name :
         {QStringLiteral("Container"), QStringLiteral("Container/Encrypted"), QStringLiteral("Container/Decrypted")}) {
        const QString path = folder.filePath(name);
        // An existing folder is skipped; a failed mkdir throws with the native path.
        if (!QDir(path).exists() && !folder.mkdir(name)) {
            throw std::runtime_error(
                QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(path)).toStdString());
        }
    }
}

QString Form1::StatusText(int panel) const
{
    // panel must be 0 or 1, the two status labels.
    return m_statusPanels[panel]->text();
}

void Form1::SetStatusText(int panel, const QString& text)
{
    m_statusPanels[panel]->setText(text);
}

void Form1::SetClientWidth(int width)
{
    // Only the width changes; the height stays as set in the constructor.
    setFixedWidth(width);
}

void Form1::SetStatus(const QString& text)
{
    SetStatusText(0, text);
}

void Form1::ShowDueNotes()
{
    m_recordCommands->ShowDueNotes();
}

void Form1::ShowPopup(const QString& title, const QString& text)
{
    SlidePopUp1->Title = title;
    SlidePopUp1->Text = text;
    SlidePopUp1->ShowPopUp(); // no room for one more: that note is not shown
}

QString Form1::KeyboardEntryText() const
{
    // Empty until CreateSecondaryWindows has made the keyboard window.
    return m_form2 ? m_form2->EntryText() : QString();
}

void Form1::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    // If MayClose throws, the error is shown and mayClose stays false, so the window stays open.
    Guarded([&] { mayClose = m_vaultCommands->MayClose(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The clipboard is overwritten before the base class accepts the close.
    FormClose();
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, whichever other windows are open.
    if (event->isAccepted()) {
        QCoreApplication::quit();
    }
}

void Form1::FormClose()
{
    // Overwrite whatever credential may still be on the clipboard.
    m_guard->PutOnClipboard(QStringLiteral(" "), false);
}

void Form1::FormDestroy()
{
    try {
        DropFileTarget1->RevokeTarget();
    } catch (const std::exception&) {
        // Nobody is left to tell: the window is going.
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // The status bar and both panels are treated as one clickable area.
    const bool onStatusBar = watched == ui->StatusBar1 || watched == m_statusPanels[0] || watched == m_statusPanels[1];
    if (onStatusBar && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Run(&Form1::StatusBar1Click);
        // Returning true consumes the release so the widget never sees it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::TabControl1Change()
{
    // The array order maps tab index to panel: 0 Panel1, 1 Panel3, 2 Panel4, 3 Panel2.
    QWidget* panels[] = {ui->Panel1, ui->Panel3, ui->Panel4, ui->Panel2};
    for (QWidget* panel : panels) {
        panel->hide();
    }
    const int index = ui->TabControl1->currentIndex();
    // An index of -1, with no current tab, leaves every panel hidden.
    if (index >= 0 && index < 4) {
        panels[index]->show();
    }
    // Tab 3 is the one showing Panel2, so its drag and drop hint goes to panel 1.
    if (index == 3) {
        SetStatusText(1, QStringLiteral("Drag&Drop The Files"));
    }
}

void Form1::HidePasswords1Click()
{
    if (m_switcherCopy) {
        return; // the copy on the second workspace shows only its button
    }
    QHeaderView* header = ui->ListView1->header();
    // Toggles: showing widens the password column to 160 and the window to 470; hiding narrows
    // them to 1 and 312. The menu text names the next action.
    if (!PasswordDisplay) {
        ui->HidePasswords1->setText(QStringLiteral("Hide Password"));
        header->resizeSection(vault::kAccountPassword, kPasswordShownWidth);
        SetClientWidth(kWideClientWidth);
        PasswordDisplay = true;
    } else {
        ui->HidePasswords1->setText(QStringLiteral("Show Password"));
        header->resizeSection(vault::kAccountPassword, kPasswordHiddenWidth);
        SetClientWidth(kClientWidth);
        PasswordDisplay = false;
    }
}

void Form1::Clearlist1Click()
{
    m_recordCommands->ClearAccounts();
}

void Form1::StatusBar1Click()
{
    // Opens the address in the status panel, or reports through the message service if it cannot.
    platform::OpenOrTell(*m_services.shell, *m_services.messages, kMakerAddress);
}

void Form1::ReadManual1Click()
{
    platform::OpenOrTell(*m_services.shell, *m_services.messages, ManualPath(m_programFolder));
}

void Form1::About3Click()
{
    m_services.messages->Show(AboutText(), QStringLiteral("About This Software"), platform::MessageIcon::None);
}

void Form1::Exit1Click()
{
    // From the tray menu the window is hidden, and the tray icon still counts as an open window: closing
    // alone would not end the program.
    if (close()) {
        QCoreApplication::quit();
    }
}

void Form1::Load1Click()
{
    m_vaultCommands->Load();
}

void Form1::Save1Click()
{
    m_vaultCommands->Save();
}

void Form1::LockApp1Click()
{
    m_guard->LockApp();
}

void Form1::SetIntervals1Click()
{
    m_guard->SetIntervals();
}

void Form1::Vkeyboard1Click()
{
    m_form2->ShowKeyboard();
}

void Form1::DeleteCookies1Click()
{
    // Status messages from the cookie command go to panel 0; the user folders come from the
    // environment.
    tools::DeleteCookiesCommand(
        *m_services.messages, [this](const QString& text) { SetStatusText(0, text); },
        tools::UserFolders::FromEnvironment());
}

void Form1::Create1Click()
{
    m_desktop->CreateVirtualDesktop();
}

void Form1::Switch1Click()
{
    m_desktop->Switch();
}

void Form1::Add1Click()
{
    m_recordCommands->AddAccount();
}

void Form1::Delete1Click()
{
    m_recordCommands->DeleteAccount();
}

void Form1::Edit2Click()
{
    m_recordCommands->EditAccount();
}

void Form1::UserName1Click()
{
    m_guard->Copy(guard::Field::UserName);
}

void Form1::Password1Click()
{
    m_guard->Copy(guard::Field::Password);
}

void Form1::UserPass1Click()
{
    m_guard->Copy(guard::Field::UserAndPassword);
}

void Form1::userName2Click()
{
    m_guard->Send(guard::Field::UserName);
}

void Form1::Password2Click()
{
    m_guard->Send(guard::Field::Password);
}

void Form1::UserName3Click()
{
    m_guard->Paste(guard::Field::UserName);
}

void Form1::Password3Click()
{
    m_guard->Paste(guard::Field::Password);
}

void Form1::Add2Click()
{
    m_recordCommands->AddBookmark();
}

void Form1::Remove2Click()
{
    m_recordCommands->RemoveBookmark();
}

void Form1::Edit3Click()
{
    m_recordCommands->EditBookmark();
}

void Form1::Goto1Click()
{
    m_recordCommands->VisitBookmark();
}

void Form1::Add3Click()
{
    m_recordCommands->AddNote();
}

void Form1::Remove3Click()
{
    m_recordCommands->RemoveNote();
}

void Form1::Edit4Click()
{
    m_recordCommands->EditNote();
}

void Form1::Encrypt1Click()
{
    m_fileCommands->Encrypt();
}

void Form1::Decrypt1Click()
{
    m_fileCommands->Decrypt();
}

void Form1::Remove1Click()
{
    m_fileCommands->Remove();
}

void Form1::DropFileTarget1Drop(components::TDropTarget&, components::TShiftState, QPoint, std::uint32_t&)
{
    // The drop's arguments are unused; the file list comes from the target itself.
    m_fileCommands->Drop(DropFileTarget1->DroppedFiles);
}

void Form1::Timer1Timer()
{
    m_guard->Timer1Timer();
}

void Form1::Timer2Timer()
{
    m_guard->Timer2Timer();
}

void Form1::Timer3Timer()
{
    // Timer3 is passed itself along with this window and the switch button window.
    m_desktop->ShowSwitcher(*Timer3, *this, m_form3.get());
}

void Form1::Timer4Timer()
{
    m_guard->Timer4Timer();
}

void Form1::Systray1DblClick()
{
    m_guard->Systray1DblClick();
}

void Form1::WindowRestored()
{
    m_guard->WindowRestored();
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only a change out of the minimized state counts; the guard's WindowRestored runs on the next
    // event loop turn.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() &&
        static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized)) {
        // Asked once the window manager has finished restoring the window.
        QTimer::singleShot(0, this, [this] { Run(&Form1::WindowRestored); });
    }
}

} // namespace kvf::app
