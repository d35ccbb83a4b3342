#include "tools/gui/Form2.h"

#include "ui_Form2.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMenuBar>

#include <utility>

namespace kvf::tools {
namespace {

const QString kClear = QStringLiteral("Clear");
const QString kBack = QStringLiteral("Back");

// The 64 keys, in their order on the keyboard; "$" and "/" stand twice.
const char* const kKeys[] = {
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D", "F", "G", "H", "J", "K", "L",    "Z",     "X", "C",
    "V", "B", "N", "M", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "[", "]", ":", "/", ">",    "<",     "!", "@",
    "#", "$", "$", "%", "^", "&", "*", "(", ")", "~", "/", "=", "-", "_", "+", "?", ".", ",", "Back", "Clear",
};

// Only A to Z: the keys' other characters (and any a user adds) are typed as they stand.
QString AsciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return text;
}

} // namespace

TForm2::TForm2(Context context, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Form2>()), m_ctx(std::move(context))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Closing only hides it; the main window decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);

    for (const char* key : kKeys) {
        ui->ListView1->addItem(QString::fromLatin1(key));
    }
    ui->ListView1->viewport()->setCursor(Qt::PointingHandCursor);
    // The key last clicked stays visibly selected while the entry field has the focus.
    QPalette palette = ui->ListView1->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    ui->ListView1->setPalette(palette);

    connect(ui->ListView1, &QListWidget::itemClicked, this, &TForm2::ListView1Click);
    connect(ui->CapsLock2, &QAction::triggered, this, &TForm2::CapsLock2Click);
    connect(ui->ShowPass1, &QAction::triggered, this, &TForm2::ShowPass1Click);
    connect(ui->Add1, &QAction::triggered, this, &TForm2::Add1Click);
    connect(ui->Copy1, &QAction::triggered, this, &TForm2::Copy1Click);
    connect(ui->Load1, &QAction::triggered, this, &TForm2::Load1Click);
    connect(ui->Save1, &QAction::triggered, this, &TForm2::Save1Click);

    // The menu bar sits above the client area.
    setFixedSize(kClientWidth, ui->MainMenu1->sizeHint().height() + kClientHeight);
    move(197, 340);
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    ui->CapsLock2->setChecked(false);
    KeyboardCapsLock = false;
}

void TForm2::ShowKeyboard()
{
    m_ctx.keyboardKeyMode = true;
    show();
    raise();
    activateWindow();
    m_ctx.setModeText(QStringLiteral("Virtual Keyboard"));
}

QString TForm2::EntryText() const
{
    return ui->Edit1->text();
}

void TForm2::ListView1Click()
{
    const QList<QListWidgetItem*> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QString caption = selected.front()->text();
    if (caption == kClear) {
        ui->Edit1->clear();
    } else if (caption == kBack) {
        QString text = ui->Edit1->text();
        text.chop(1);
        ui->Edit1->setText(text);
    } else {
        ui->Edit1->setText(ui->Edit1->text() + (KeyboardCapsLock ? caption : AsciiLower(caption)));
    }
}

void TForm2::CapsLock2Click()
{
    KeyboardCapsLock = ui->CapsLock2->isChecked();
}

void TForm2::ShowPass1Click()
{
    ui->Edit1->setEchoMode(ui->ShowPass1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TForm2::Add1Click()
{
    QString caption;
    // A cancelled box adds nothing: a key without a caption would type nothing.
    if (m_ctx.prompter->PromptForText(QStringLiteral("Add key"), QStringLiteral(" Add your own custom key"), caption,
                                      false)) {
        ui->ListView1->addItem(caption);
    }
}

void TForm2::Copy1Click()
{
    // Shown unmasked while it is copied, masked again afterwards whatever "Show Pass" says.
    ui->Edit1->setEchoMode(QLineEdit::Normal);
    ui->Edit1->selectAll();
    if (ui->Edit1->hasSelectedText()) { // copying an empty selection leaves the clipboard as it was
        m_ctx.clipboard->SetText(ui->Edit1->selectedText(), true);
        if (m_ctx.copied) {
            m_ctx.copied();
        }
    }
    ui->Edit1->setEchoMode(QLineEdit::Password);
}

void TForm2::Load1Click()
{
    m_ctx.keyboardKeyMode = true;
    m_ctx.load();
}

void TForm2::Save1Click()
{
    m_ctx.keyboardKeyMode = true;
    m_ctx.save();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    m_ctx.keyboardKeyMode = false;
    m_ctx.setModeText(QStringLiteral("Normal Keyboard"));
    QMainWindow::closeEvent(event);
}

} // namespace kvf::tools
