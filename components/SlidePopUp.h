#pragma once
// Small notification windows that slide out of the screen edge where the desktop's panel sits, stay for a
// time-out, slide back and close themselves; a click closes them at once. Several stack above each other
// and a new one is refused when the stack would leave the work area.

#include "components/PopupGeometry.h"
#include "components/PopupLook.h"
#include "components/PopupTimer.h"
#include "components/PopupWidgets.h"
#include "components/SlidePopUpTypes.h"
#include "components/SlidePopUpWindow.h"
#include "platform/Overlays.h"
#include "platform/Screens.h"
#include "platform/Shell.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kvf::components {

// The popup component: properties with their defaults, ShowPopUp, and the state its windows share.
class TSlidePopUp : public QObject
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TURLEvent = std::function<void(QObject* Sender, const QString& URL)>;

    // programFolder holds the manual, the default address of a click on the text.
    TSlidePopUp(QObject* owner, platform::Shell* shell, const platform::Screens* screens, const QString& programFolder);
    ~TSlidePopUp() override;

    // Shows one popup with the current property values; false, showing nothing, when there is no room.
    bool ShowPopUp();

    // Properties, each copied into the popup windows when they are shown.
    QString Text = QStringLiteral("text");
    QString URL;
    QImage IconBitmap;
    int IconLeft = 8;
    int IconTop = 8;
    int TimeOut = 10; // seconds
    int Width = 148;
    int Height = 121;
    PopupColor GradientColor1 = QColor(153, 204, 255);
    PopupColor GradientColor2 = Qt::white;
    TOrientation GradientOrientation = TOrientation::mbVertical;
    TScrollSpeed ScrollSpeed = 9;
    PopupFont Font;
    PopupFont HoverFont;
    QString Title = QStringLiteral("title");
    PopupFont TitleFont;
    TSlidePopupOptions Options = TSlidePopupOption::spAutoOpenURL | TSlidePopupOption::spCascadePopups |
                                 TSlidePopupOption::spAllowScroll | TSlidePopupOption::spAllowHyperlink;
    TAlignment TextAlignment = TAlignment::taCenter;
    TSlideImageDrawMethod BackgroundDrawMethod = TSlideImageDrawMethod::dmActualSize;
    Qt::CursorShape TextCursor = Qt::ArrowCursor;
    int PopupMarge = 2;
    int PopupStartX = 16;
    int PopupStartY = 2;
    TDefaultMonitor DefaultMonitor = TDefaultMonitor::dmDesktop;
    QImage BackgroundImage;
    TNotifyEvent OnClick;
    TURLEvent OnURLClick;

    // State shared by the windows: the popups open now, where the next one goes, the panel side last seen.
    qint32 OpenCount = 0;
    qint32 NextOffset = 0;
    TaskbarSide LastEdge = TaskbarSide::None;

    // What drives the slide steps and the time-out of windows shown from now on.
    void SetTimerFactory(PopupTimerFactory factory) { m_makeTimer = std::move(factory); }
    // Where the desktop cannot place windows (Wayland), windows shown from now on are its overlays.
    void SetOverlays(platform::Overlays* overlays) { m_overlays = overlays; }

    // The windows shown and not yet freed, oldest first.
    std::vector<TfrmSlidePopUp*> Windows() const;

private:
    friend class TfrmSlidePopUp;

    TaskbarSide TaskbarEdge(TDefaultMonitor monitor) const;
    QRect WorkArea(TDefaultMonitor monitor) const;
    std::optional<platform::ScreenAreas> Areas(TDefaultMonitor monitor) const;
    PopupMargins Margins() const { return {PopupStartX, PopupStartY, PopupMarge}; }

    platform::Shell* m_shell;
    const platform::Screens* m_screens;
    PopupTimerFactory m_makeTimer = MakeQtPopupTimer;
    platform::Overlays* m_overlays = nullptr;
    std::vector<QPointer<TfrmSlidePopUp>> m_windows;
};

} // namespace kvf::components
