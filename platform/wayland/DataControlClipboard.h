#pragma once
// The clipboard through wlr data control (zwlr_data_control_manager_v1, offered by wlroots compositors):
// unlike a Wayland program's own clipboard it can be set and cleared while another window has the
// focus, which the clipboard expiry and Paste need.

#include "platform/Clipboard.h"

#include <memory>

namespace kvf::platform {

class DataControlClipboard final : public Clipboard
{
public:
    // Null when $WAYLAND_DISPLAY names no compositor offering data control and a seat.
    static std::unique_ptr<DataControlClipboard> Connect();
    ~DataControlClipboard() override;
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    // Serves the text as text/plain (UTF-8) and the usual X11 names of it; secret adds
    // x-kde-passwordManagerHint = "secret". Served from the event loop until another program takes the
    // clipboard.
    void SetText(const QString& text, bool secret) override;
    // The text we serve; when another program holds the clipboard, what Qt reads of it.
    QString Text() const override;

private:
    struct Impl;
    explicit DataControlClipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

} // namespace kvf::platform
