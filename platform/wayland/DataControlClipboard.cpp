/*
 * Keeps its own Wayland connection and sets the clipboard through wlr data control, serving the
 * text from this process. Connect binds the seat and the manager, creates the device, and hooks
 * the display's fd to Qt's event loop, so that Dispatch answers the compositor's Send requests.
 * SetText stores the text in Impl, offers it under several text types through a new source, and
 * makes that source the selection. Cancelled drops the source and the text when another program
 * takes the clipboard. Text reads back our own copy while a source of ours is set.
 */
#include "platform/wayland/DataControlClipboard.h"

#include "core/Secure.h"

#include "wlr-data-control-unstable-v1-client.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kvf::platform {
namespace {

// Offered only for secret text; Send writes "secret" when it is asked for this type.
constexpr const char* kSecretHintType = "x-kde-passwordManagerHint";
// The names programs ask for text by: Wayland's, and the X11 targets Xwayland programs use.
constexpr std::array<const char*, 5> kTextTypes = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                                   "TEXT"};

// Writes every byte unless the write fails: EINTR retries, and any other error or a zero-length
// write ends it silently.
void WriteAll(int fd, const char* data, std::size_t size)
{
    // The reader's end may be non-blocking on its side only; ours blocks, and a clipboard text fits a
    // pipe's buffer.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        // Clearing O_NONBLOCK makes write wait on a full pipe instead of returning EAGAIN, which
        // the loop below would take as the reader leaving.
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the reader went away
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

// The listeners get this object as their data pointer, so its address must not change while the
// proxies live; it is heap-allocated and never moved.
struct DataControlClipboard::Impl
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    // The latest clipboard offer from the compositor, held only so it can be destroyed when
    // replaced or at teardown.
    zwlr_data_control_offer_v1* selection = nullptr;
    // The source created last; null when no text of ours is on offer.
    zwlr_data_control_source_v1* source = nullptr;
    core::SecureString text; // UTF-8, what `source` serves
    bool secret = false;
    std::unique_ptr<QSocketNotifier> notifier;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        // Binds the first seat and the first manager advertised, at version 1; later ones are
        // ignored.
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !self->manager) {
            self->manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
        }
        (void)version;
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

    // Offers of other programs' clipboards are not read here: each is destroyed when the next comes.
    static void DataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
    // Called with each new clipboard offer, or null when the clipboard is empty; the previous
    // offer is destroyed, so only one is ever held.
    static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->selection) {
            zwlr_data_control_offer_v1_destroy(self->selection);
        }
        self->selection = offer;
    }
    // The compositor ended the device; nulling it makes SetText return early from then on.
    static void Finished(void* data, zwlr_data_control_device_v1*)
    {
        auto* self = static_cast<Impl*>(data);
        zwlr_data_control_device_v1_destroy(self->device);
        self->device = nullptr;
    }
    // Primary-selection offers are not kept; one is destroyed unless it is the held clipboard
    // offer, which would otherwise be destroyed twice.
    static void PrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Impl*>(data);
        if (offer && offer != self->selection) {
            zwlr_data_control_offer_v1_destroy(offer);
        }
    }
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener = {&DataOffer, &Selection, &Finished,
                                                                             &PrimarySelection};

    // Answers a paste. The hint type gets "secret" only for secret text, and every other offered
    // type gets the UTF-8 text. Closing fd either way ends the reader's data.
    static void Send(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd)
    {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(mimeType, kSecretHintType) == 0) {
            if (self->secret) {
                WriteAll(fd, "secret", 6);
            }
        } else {
            WriteAll(fd, self->text.data(), self->text.size());
        }
        close(fd);
    }
    static void Cancelled(void* data, zwlr_data_control_source_v1* source)
    {
        auto* self = static_cast<Impl*>(data);
        // Only the current source clears the stored text; any other cancelled source is only
        // destroyed.
        const bool ours = self->source == source;
        zwlr_data_control_source_v1_destroy(source);
        if (ours) {
            // Another program took the clipboard: nothing of ours stays behind.
            self->source = nullptr;
            self->text = core::SecureString();
            self->secret = false;
        }
    }
    static constexpr zwlr_data_control_source_v1_listener kSourceListener = {&Send, &Cancelled};

    // The notifier goes first so Dispatch cannot run on a half-destroyed Impl. The protocol
    // objects follow, then a flush so their destroy requests reach the compositor before the
    // disconnect.
    ~Impl()
    {
        notifier.reset();
        // Connect failed before any display existed, so nothing else was created.
        if (!display) {
            return;
        }
        if (source) {
            zwlr_data_control_source_v1_destroy(source);
        }
        if (selection) {
            zwlr_data_control_offer_v1_destroy(selection);
        }
        if (device) {
            zwlr_data_control_device_v1_destroy(device);
        }
        if (manager) {
            zwlr_data_control_manager_v1_destroy(manager);
        }
        if (seat) {
            wl_seat_destroy(seat);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        wl_display_flush(display);
        wl_display_disconnect(display);
    }

    // Reads and handles what the compositor sent (requests for our text), without blocking.
    void Dispatch()
    {
        // prepare_read fails when events are already queued; those are dispatched below without
        // reading the socket.
        if (wl_display_prepare_read(display) == 0) {
            wl_display_read_events(display);
        }
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
    }
};

std::unique_ptr<DataControlClipboard> DataControlClipboard::Connect()
{
    auto impl = std::make_unique<Impl>();
    // With a null name, libwayland connects to the display named by $WAYLAND_DISPLAY.
    impl->display = wl_display_connect(nullptr);
    if (!impl->display) {
        return nullptr;
    }
    impl->registry = wl_display_get_registry(impl->display);
    wl_registry_add_listener(impl->registry, &Impl::kRegistryListener, impl.get());
    // The first roundtrip delivers the globals to Global. Without a seat or a manager there is no
    // data control, and returning here destroys impl, which disconnects.
    if (wl_display_roundtrip(impl->display) < 0 || !impl->seat || !impl->manager) {
        return nullptr;
    }
    impl->device = zwlr_data_control_manager_v1_get_data_device(impl->manager, impl->seat);
    zwlr_data_control_device_v1_add_listener(impl->device, &Impl::kDeviceListener, impl.get());
    // The second roundtrip lets the compositor send the current selection, or Finished, which
    // nulls the device.
    if (wl_display_roundtrip(impl->display) < 0 || !impl->device) {
        return nullptr;
    }
    // The lambda keeps a raw pointer; it stays valid because the Impl object itself never moves
    // and ~Impl destroys the notifier first.
    Impl* raw = impl.get();
    impl->notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(impl->display), QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, [raw] { raw->Dispatch(); });
    return std::unique_ptr<DataControlClipboard>(new DataControlClipboard(std::move(impl)));
}

DataControlClipboard::DataControlClipboard(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

DataControlClipboard::~DataControlClipboard() = default;

void DataControlClipboard::SetText(const QString& text, bool secret)
{
    // Nothing is set without a live device or after a protocol error on the connection.
    if (!m->device || wl_display_get_error(m->display) != 0) {
        return;
    }
    QByteArray utf8 = text.toUtf8();
    m->text = core::SecureString(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // Clears the temporary UTF-8 buffer so it is not freed with the text still in it.
    core::WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    m->secret = secret;

    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(m->manager);
    zwlr_data_control_source_v1_add_listener(source, &Impl::kSourceListener, m.get());
    // All types are offered before the source becomes the selection.
    for (const char* type : kTextTypes) {
        zwlr_data_control_source_v1_offer(source, type);
    }
    if (secret) {
        // Clipboard managers (Klipper and others) keep text marked this way out of their history.
        zwlr_data_control_source_v1_offer(source, kSecretHintType);
    }
    zwlr_data_control_device_v1_set_selection(m->device, source);
    // The old source is destroyed only after the new one is the selection, so the clipboard is
    // never empty in between.
    zwlr_data_control_source_v1* previous = std::exchange(m->source, source);
    if (previous) {
        zwlr_data_control_source_v1_destroy(previous);
    }
    // Done once the compositor has handled it: the old text is no longer offered from then on.
    wl_display_roundtrip(m->display);
}

QString DataControlClipboard::Text() const
{
    // While our source is set, the text comes from our stored copy rather than from Qt's
    // clipboard.
    if (m->source) {
        return QString::fromUtf8(m->text.data(), static_cast<qsizetype>(m->text.size()));
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

} // namespace kvf::platform
