#pragma once
// The one modal dialog through which the program asks for a single line of text. Its layout is computed
// from the dialog's font, so it keeps its proportions at any font size.

#include "platform/Prompter.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvf::app {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// The dialog's positions and sizes for its base units (average letter width x, text height y).
struct PromptLayout
{
    int clientWidth, left, labelTop, textWidth, buttonWidth, buttonHeight, okLeft, cancelLeft;
};
PromptLayout LayoutFor(int baseX, int baseY);

class PromptDialog : public QDialog
{
    Q_OBJECT
public:
    // The most characters that can be typed into a plain prompt; a longer starting text is offered whole. A
    // key and a new password have no limit.
    static constexpr int kMaxLength = 255;

    enum class Mode {
        Plain,       // shown as typed, at most kMaxLength typed characters
        Masked,      // a key: "*" for every character, any length
        NewPassword, // a new account's password: shown as typed, any length, with a Generate button
    };

    PromptDialog(const QString& caption, const QString& prompt, const QString& value, Mode mode,
                 QWidget* parent = nullptr);
    PromptDialog(const QString& caption, const QString& prompt, const QString& value, bool masked,
                 QWidget* parent = nullptr)
        : PromptDialog(caption, prompt, value, masked ? Mode::Masked : Mode::Plain, parent)
    {
    }

    QString Text() const;

    // Base units of the layout: average letter width and text height of the dialog's font.
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX = 0;
    int m_baseY = 0;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_generate = nullptr; // only for a new password
};

// The real prompter of the program: a PromptDialog per question, owned by the application.
class DialogPrompter : public platform::Prompter
{
public:
    bool PromptForText(const QString& caption, const QString& prompt, QString& value, bool masked) override;
    bool PromptForNewPassword(const QString& caption, const QString& prompt, QString& value) override;

private:
    static bool Ask(const QString& caption, const QString& prompt, QString& value, PromptDialog::Mode mode);
};

} // namespace kvf::app
