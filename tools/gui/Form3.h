#pragma once
// The switch-back button of the copy that runs on the program's own workspace: a small frameless window
// kept above every other window.

#include "platform/Overlays.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace Ui {
class Form3;
}

namespace kvf::tools {

class TForm3 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 146;
    static constexpr int kClientHeight = 33;
    static constexpr int kOpacity = 170; // of 255

    struct Context
    {
        std::function<bool()> switchBack;       // asks, and switches back when the user agrees
        std::function<void()> closeMainWindow;  // ends this copy through the main window's close handling
        platform::Overlays* overlays = nullptr; // where windows cannot place themselves (Wayland)
    };

    explicit TForm3(Context context, QWidget* parent = nullptr);
    ~TForm3() override;

    // Shows the window and starts keeping it on top.
    void ShowSwitcher();
    // Shown as the desktop's overlay rather than as a window of its own: above every workspace, and
    // the window manager has nothing to move or keep out of taskbars.
    bool ShownAsOverlay() const { return m_overlay != nullptr; }

public slots:
    void SpeedButton1Click();
    void Timer1Timer();

private:
    std::unique_ptr<Ui::Form3> ui;
    Context m_ctx;
    QTimer* Timer1 = nullptr;
    std::unique_ptr<platform::Overlay> m_overlay;
};

} // namespace kvf::tools
