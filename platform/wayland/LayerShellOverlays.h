#pragma once
// Overlays as layer-shell surfaces (zwlr_layer_shell_v1, offered by wlroots compositors and KDE Plasma)
// on a Wayland connection of the program's own: the widget is drawn into a shared-memory buffer at every
// change (one frame at a time, paced by the compositor's frame callbacks), and the pointer's events on
// the surface go to the widget.

#include "platform/Overlays.h"

#include <memory>

namespace kvf::platform {

class LayerShellOverlays final : public Overlays
{
public:
    // Connects to $WAYLAND_DISPLAY at once; the connection's events are read in Qt's event loop.
    LayerShellOverlays();
    ~LayerShellOverlays() override;
    LayerShellOverlays(const LayerShellOverlays&) = delete;
    LayerShellOverlays& operator=(const LayerShellOverlays&) = delete;

    // False without a connection or when the compositor offers no layer shell (GNOME): Make gives null.
    bool Available() const;

    std::unique_ptr<Overlay> Make(QWidget* widget, const QRect& screen) override;

    struct Connection;

private:
    std::shared_ptr<Connection> m_connection;
};

} // namespace kvf::platform
