/*
 * Runs the small switch-back window that stays above other windows, either as an ordinary
 * frameless tool window or through an overlay. The constructor fixes its size, opacity and
 * position and asks the context's overlay factory, if one is given, for an overlay on the primary
 * screen. ShowSwitcher shows the window, hands any overlay its bounds and starts a 300 ms timer.
 * The timer's ticks raise the window only when there is no overlay. The button tears everything
 * down only after the context's switchBack agrees.
 */
#include "tools/gui/Form3.h"

#include "ui_Form3.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace kvf::tools {

TForm3::TForm3(Context context, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Form3>()), m_ctx(std::move(context))
{
    ui->setupUi(this);
    // Frameless, no taskbar entry, above the other windows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    // 170 of 255 gives an opacity of about 0.67.
    setWindowOpacity(kOpacity / 255.0);
    setFixedSize(kClientWidth, kClientHeight);
    move(467, -2);
    if (m_ctx.overlays) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the overlay gets an empty rectangle.
        m_overlay = m_ctx.overlays->Make(this, screen ? screen->geometry() : QRect());
        if (m_overlay) {
            // With an overlay, the window itself stays off screen and the overlay displays it.
            setAttribute(Qt::WA_DontShowOnScreen);
        }
    }

    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    ui->SpeedButton1->setFont(font);
    QPalette palette = ui->SpeedButton1->palette();
    // The button text takes the palette's active highlight colour, so it stands out like a
    // selection.
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Active, QPalette::Highlight));
    ui->SpeedButton1->setPalette(palette);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm3::SpeedButton1Click);
}

TForm3::~TForm3() = default;

void TForm3::ShowSwitcher()
{
    show();
    if (m_overlay) {
        // Bounds are read after show(), so the overlay gets the geometry the shown window has.
        m_overlay->SetBounds(geometry());
        m_overlay->Update();
    }
    Timer1->start();
}

void TForm3::SpeedButton1Click()
{
    // A refusal leaves the window, overlay and timer running, so the user can press again.
    if (!m_ctx.switchBack()) {
        return;
    }
    m_ctx.closeMainWindow();
    close();
    m_overlay.reset();
    Timer1->stop();
}

void TForm3::Timer1Timer()
{
    // Other windows set to stay on top may have covered it since the last tick. An overlay stays above.
    if (!m_overlay) {
        raise();
    }
}

} // namespace kvf::tools
