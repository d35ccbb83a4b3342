/*
 * Builds a fixed-size modal dialog with a wrapped prompt, one line edit and OK/Cancel buttons, all
 * placed by hand from two base units of the dialog's font: the average width of the 52 ASCII
 * letters and the line height. LayoutFor turns those units into pixels with MulDiv, and the
 * constructor stacks label, edit and buttons downwards, each placed from the bottom of the one
 * before. The Mode chooses the edit's length limit, masking with stars, or an extra Generate
 * button. DialogPrompter answers each Prompter question with such a dialog and writes the text
 * back only when OK accepts it.
 */
#include "app/PromptDialog.h"

#include "core/PasswordGenerator.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kvf::app {
namespace {

// Used only to measure the average letter width.
const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// Masked entry shows "*" for every character, whatever the style's own choice.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return u'*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

int MulDiv(int a, int b, int c)
{
    // The 64-bit product keeps int inputs from overflowing before the division, and adding half
    // the divisor rounds the magnitude. Example: 50*7/4 = 87.5 gives (350+2)/4 = 88, and -5*1/2
    // gives -(5+1)/2 = -3.
    const std::int64_t product = std::int64_t{a} * b;
    const std::int64_t half = std::abs(std::int64_t{c}) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t{c});
    return static_cast<int>(negative ? -magnitude : magnitude);
}

PromptLayout LayoutFor(int baseX, int baseY)
{
    // Widths and x positions scale by baseX/4, heights and y positions by baseY/8. Example with
    // baseX 7 and baseY 15: width 315, left 14, label top 15, text width 287, buttons 88 by 26, OK
    // at 67, Cancel at 161.
    return {MulDiv(180, baseX, 4), MulDiv(8, baseX, 4),  MulDiv(8, baseY, 8),  MulDiv(164, baseX, 4),
            MulDiv(50, baseX, 4),  MulDiv(14, baseY, 8), MulDiv(38, baseX, 4), MulDiv(92, baseX, 4)};
}

PromptDialog::PromptDialog(const QString& caption, const QString& prompt, const QString& value, Mode mode,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("PromptDialog"));
    const QFontMetrics metrics(font());
    // Integer division truncates the average width.
    m_baseX = metrics.horizontalAdvance(kAlphabet) / static_cast<int>(kAlphabet.size());
    m_baseY = metrics.height();

    setWindowTitle(caption);
    const PromptLayout layout = LayoutFor(m_baseX, m_baseY);
    const int clientWidth = layout.clientWidth;

    m_label = new QLabel(prompt, this);
    m_label->setObjectName(QStringLiteral("PromptLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    const int left = layout.left;
    const int maxWidth = layout.textWidth;
    // The text wraps at word boundaries within the maximum width; a long prompt grows downwards.
    m_label->setGeometry(left, layout.labelTop, maxWidth, m_label->heightForWidth(maxWidth));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("PromptEdit"));
    // A key takes any length, as kvf-cli takes it: a vault made there must open here; a new password too, as Edit
    // keeps one. Elsewhere the limit is set after the text would cut it: a field imported longer than the limit
    // must come back whole on OK.
    const bool masked = mode == Mode::Masked;
    // setMaxLength comes before setText because QLineEdit cuts new text to the limit it already
    // has. Example: a 300-character plain value gets a limit of 300, and a 40-character one gets
    // 255.
    m_edit->setMaxLength(mode != Mode::Plain ? std::numeric_limits<int>::max()
                                             : std::max<int>(kMaxLength, static_cast<int>(value.size())));
    m_edit->setText(value);
    if (masked) {
        // QWidget::setStyle does not take ownership of the style, so parenting it to the edit
        // frees it together with the edit.
        auto* style = new StarPasswordStyle;
        style->setParent(m_edit);
        m_edit->setStyle(style);
        m_edit->setEchoMode(QLineEdit::Password);
    }
    // The whole starting text is selected, so the first keystroke replaces it.
    m_edit->selectAll();
    // QRect::bottom is the last row, so +1 is the first row below; 5 pixels separate label and
    // edit.
    const int editTop = m_label->geometry().bottom() + 1 + 5;
    m_edit->setGeometry(left, editTop, maxWidth, m_edit->sizeHint().height());

    // 15 pixels separate the edit from the button row.
    const int buttonTop = m_edit->geometry().bottom() + 1 + 15;
    const int buttonWidth = layout.buttonWidth;
    const int buttonHeight = layout.buttonHeight;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_ok->setGeometry(layout.okLeft, buttonTop, buttonWidth, buttonHeight);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // While it has the focus, Enter presses Cancel rather than the default OK.
    m_cancel->setAutoDefault(true);
    m_cancel->setGeometry(layout.cancelLeft, buttonTop, buttonWidth, buttonHeight);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (mode == Mode::NewPassword) {
        // Three buttons in the row: Generate on the left, OK and Cancel moved right to make room.
        m_generate = new QPushButton(QStringLiteral("&Generate"), this);
        m_generate->setObjectName(QStringLiteral("GenerateButton"));
        m_generate->setAutoDefault(false);
        m_generate->setGeometry(left, buttonTop, buttonWidth, buttonHeight);
        // With baseX 7, Generate covers 14 to 101, OK moves to 112 and Cancel to 214, each 88
        // wide, so the row ends at 301, inside the 315 width.
        m_ok->move(MulDiv(64, m_baseX, 4), buttonTop);
        m_cancel->move(MulDiv(122, m_baseX, 4), buttonTop);
        connect(m_generate, &QPushButton::clicked, this, [this] {
            const core::SecureString password = core::GeneratePassword(core::kGeneratedPasswordLength);
            // The generated bytes become characters one for one through Latin-1; the selection and
            // focus let the user see or overwrite the result at once.
            m_edit->setText(QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())));
            m_edit->selectAll();
            m_edit->setFocus();
        });
    }

    // The height follows the content, ending 13 pixels below the button row, which Cancel shares
    // in every mode.
    setFixedSize(clientWidth, m_cancel->geometry().bottom() + 1 + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred on the whole primary screen, not its work area; without a screen the dialog
        // stays where it was placed.
        move(screen->geometry().center() - rect().center());
    }
    // Focus is set last, so the edit, not a button created after it, starts with the keyboard.
    m_edit->setFocus();
}

QString PromptDialog::Text() const
{
    return m_edit->text();
}

bool DialogPrompter::PromptForText(const QString& caption, const QString& prompt, QString& value, bool masked)
{
    return Ask(caption, prompt, value, masked ? PromptDialog::Mode::Masked : PromptDialog::Mode::Plain);
}

bool DialogPrompter::PromptForNewPassword(const QString& caption, const QString& prompt, QString& value)
{
    return Ask(caption, prompt, value, PromptDialog::Mode::NewPassword);
}

bool DialogPrompter::Ask(const QString& caption, const QString& prompt, QString& value, PromptDialog::Mode mode)
{
    PromptDialog dialog(caption, prompt, value, mode);
    // exec blocks in a local event loop. Cancel, Escape or closing the window returns false and
    // leaves value untouched.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Only an accepted dialog writes back, and it writes the edit's current text.
    value = dialog.Text();
    return true;
}

} // namespace kvf::app
