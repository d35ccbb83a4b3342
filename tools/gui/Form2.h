#pragma once
// The virtual keyboard: the vault key is composed by clicking keys with the mouse. While it is open the
// main window's Load and Save take the key from its entry field.

#include "platform/Clipboard.h"
#include "platform/Prompter.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class Form2;
}

namespace kvf::tools {

class TForm2 : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 431;
    static constexpr int kClientHeight = 218;

    struct Context
    {
        bool& keyboardKeyMode;                           // the main window's KeyboardKeyMode
        std::function<void(const QString&)> setModeText; // the main window's status panel 1
        std::function<void()> load;                      // the main window's File > Load
        std::function<void()> save;                      // the main window's File > Save
        platform::Prompter* prompter = nullptr;
        platform::Clipboard* clipboard = nullptr;
        std::function<void()> copied; // after Copy: the clipboard's expiry countdown, as for every Copy
    };

    explicit TForm2(Context context, QWidget* parent = nullptr);
    ~TForm2() override;

    // Options > Virtual Keyboard of the main window: key mode on, the window shown and in front.
    void ShowKeyboard();
    // The whole entry text: the key of Load and Save in key mode.
    QString EntryText() const;

    bool KeyboardCapsLock = false;

public slots:
    void ListView1Click();
    void CapsLock2Click();
    void ShowPass1Click();
    void Add1Click();
    void Copy1Click();
    void Load1Click();
    void Save1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::Form2> ui;
    Context m_ctx;
};

} // namespace kvf::tools
