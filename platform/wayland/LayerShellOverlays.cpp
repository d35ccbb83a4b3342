/*
 * Shows Qt widgets as overlay-layer surfaces of the Wayland layer shell, on a Wayland connection
 * the program opens itself. A shared Connection binds the compositor, shared-memory, layer-shell
 * and seat globals, reads the socket from Qt's event loop, and flushes pending requests just
 * before the loop waits. Each LayerSurface registers itself by id in the connection's map and
 * creates its surface once it has non-empty bounds. After the compositor's first configure, it
 * renders the widget into a shared-memory buffer, with at most one frame pending until the frame
 * callback. Pointer events become surface ids and are queued to the application object, so they
 * reach the widget only after dispatch returns and only while the overlay still exists.
 */
#include "platform/wayland/LayerShellOverlays.h"

#include "platform/qt/WidgetPointer.h"

// The C header names a parameter `namespace`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// Renamed only while the protocol header is read; the #undef right after gives the keyword back
// before any C++ code of this file uses it.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kvf::platform {
namespace {

class LayerSurface;

// Maps evdev button codes to Qt's; any other button, such as a side button, gives NoButton, and
// the button handler then drops the event.
Qt::MouseButton QtButton(uint32_t button)
{
    switch (button) {
    case BTN_LEFT:
        return Qt::LeftButton;
    case BTN_RIGHT:
        return Qt::RightButton;
    case BTN_MIDDLE:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

} // namespace

// Owned by LayerShellOverlays and by every overlay it makes, so the Wayland objects outlive the
// last overlay; queued pointer work holds only the weak_ptr from weak_from_this and does nothing
// once the connection is gone.
struct LayerShellOverlays::Connection : std::enable_shared_from_this<Connection>
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    // Set when a roundtrip, dispatch or flush fails; from then on nothing is dispatched or
    // flushed, no surface is created or drawn, and Make returns null.
    bool broken = false;
    std::unique_ptr<QSocketNotifier> notifier;
    // Kept so that the destructor can cut it before the display it uses is disconnected.
    QMetaObject::Connection aboutToBlock;

    // The overlays by id: pointer events are handed on later, when the overlay may be gone.
    std::map<quint64, LayerSurface*> surfaces;
    // Starts at 1 because 0 means no overlay: SurfaceId gives 0 for a null surface and Post drops
    // id 0.
    quint64 nextId = 1;
    // Motion and button events carry no surface, so they go to the overlay the pointer last
    // entered; 0 after a leave.
    quint64 pointerSurface = 0;
    QPointF pointerPos;

    ~Connection();
    bool Open();
    void Flush();
    void Dispatch();
    // Null once the overlay's destructor has erased its entry.
    LayerSurface* Find(quint64 id) const
    {
        const auto it = surfaces.find(id);
        return it == surfaces.end() ? nullptr : it->second;
    }
    // Runs `handle` on the overlay's pointer once the connection's dispatch has returned: the widget's
    // handlers may run a nested event loop (a question box), which dispatches this connection again.
    void Post(quint64 id, std::function<void(WidgetPointer&)> handle);
};

namespace {

// One overlay at m_bounds on m_screen. Schedule marks it dirty, then creates the surface, draws at
// once, or leaves drawing to the pending configure or frame callback.
class LayerSurface final : public Overlay
{
public:
    LayerSurface(std::shared_ptr<LayerShellOverlays::Connection> connection, QWidget* widget, const QRect& screen)
        : m_c(std::move(connection)), m_widget(widget), m_screen(screen),
          m_pointer(std::make_shared<WidgetPointer>(widget)), m_id(m_c->nextId++)
    {
        // Lets pointer events find this overlay by the id that Create stores as the surface's user
        // data.
        m_c->surfaces[m_id] = this;
    }

    ~LayerSurface() override
    {
        // Erased first, so queued pointer work that runs later finds nothing; the frame callback
        // goes before the surface, so its done handler can no longer reach this object.
        m_c->surfaces.erase(m_id);
        if (m_frame) {
            wl_callback_destroy(m_frame);
        }
        if (m_layer) {
            zwlr_layer_surface_v1_destroy(m_layer);
        }
        if (m_surface) {
            wl_surface_destroy(m_surface);
        }
        for (const auto& buffer : m_buffers) {
            Free(*buffer);
        }
        // Sends the destruction now rather than at the loop's next aboutToBlock.
        m_c->Flush();
    }

    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The placement follows in Create or at the next Draw, both of which call Place.
    void SetBounds(const QRect& bounds) override
    {
        m_bounds = bounds;
        Schedule();
    }

    void Update() override { Schedule(); }

    // Shared: a click may close the widget, and with it this overlay, while the pointer hands it on.
    std::shared_ptr<WidgetPointer> Pointer() const { return m_pointer; }

private:
    // One wl_buffer over its own shared-memory mapping; busy from its commit until the
    // compositor's release event.
    struct Buffer
    {
        wl_buffer* buffer = nullptr;
        // The sentinel that Free checks before unmapping.
        void* data = MAP_FAILED;
        size_t size = 0;
        QSize pixels;
        bool busy = false;
    };

    // Leaves the fields as they are; every caller discards the Buffer afterwards.
    static void Free(Buffer& buffer)
    {
        if (buffer.buffer) {
            wl_buffer_destroy(buffer.buffer);
        }
        if (buffer.data != MAP_FAILED) {
            munmap(buffer.data, buffer.size);
        }
    }

    // Dirty is set even when nothing can be drawn yet, so a later configure or frame callback
    // draws the latest state; three Updates while a frame is pending give one Draw when done
    // arrives.
    void Schedule()
    {
        m_dirty = true;
        if (m_c->broken || m_closed) {
            return;
        }
        // Without a surface it creates one, which waits for configure; a configured surface with
        // no frame pending draws now.
        if (!m_surface) {
            Create();
        } else if (m_configured && !m_frame) {
            Draw();
        }
        // Requests leave now rather than only when the loop next waits.
        m_c->Flush();
    }

    void Create()
    {
        // Nothing is created and m_surface stays null, so the next Schedule with non-empty bounds
        // tries again.
        if (m_bounds.isEmpty()) {
            return;
        }
        m_surface = wl_compositor_create_surface(m_c->compositor);
        // The id, not the pointer, is stored: SurfaceId turns it back for pointer events, and Find
        // may then no longer resolve it.
        wl_surface_set_user_data(m_surface, reinterpret_cast<void*>(static_cast<uintptr_t>(m_id)));
        // A null output lets the compositor choose the output.
        m_layer = zwlr_layer_shell_v1_get_layer_surface(m_c->layerShell, m_surface, nullptr,
                                                        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "kvf");
        // The size the configure suggests is not used: the one set in Place stands. The first
        // configure draws at once if something was scheduled and no frame is pending.
        static const zwlr_layer_surface_v1_listener listener = {
            .configure =
                [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
                    auto* self = static_cast<LayerSurface*>(data);
                    zwlr_layer_surface_v1_ack_configure(layer, serial);
                    self->m_configured = true;
                    if (self->m_dirty && !self->m_frame) {
                        self->Draw();
                    }
                },
            .closed = [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerSurface*>(data)->m_closed = true; },
        };
        zwlr_layer_surface_v1_add_listener(m_layer, &listener, this);
        // The overlay never takes keyboard focus.
        zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        // Anchor, margins and size must go with the first commit, since the compositor's configure
        // answers that state.
        Place();
        wl_surface_commit(m_surface); // the first commit carries no buffer: the compositor answers with configure
    }

    // Anchored at the screen's corner nearest to the bounds, with the distances to its edges as margins:
    // a popup sliding up from the bottom keeps its bottom edge, as a window of its own would.
    void Place()
    {
        // Screen (0,0,1920,1080) and bounds (1700,900,200,150) give left 1700, right 20, top 900,
        // bottom 30, so anchor RIGHT|BOTTOM with margins 900, 20, 30, 1700.
        const int left = m_bounds.x() - m_screen.x();
        const int right = m_screen.x() + m_screen.width() - m_bounds.x() - m_bounds.width();
        const int top = m_bounds.y() - m_screen.y();
        const int bottom = m_screen.y() + m_screen.height() - m_bounds.y() - m_bounds.height();
        const uint32_t anchor =
            (left < right ? ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT : ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT) |
            (top < bottom ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
        // Unchanged geometry sends no requests, though Draw calls Place for every frame.
        const Placement placement{anchor, top, right, bottom, left, m_bounds.size()};
        if (placement == m_placed) {
            return;
        }
        m_placed = placement;
        zwlr_layer_surface_v1_set_anchor(m_layer, anchor);
        zwlr_layer_surface_v1_set_margin(m_layer, top, right, bottom, left);
        zwlr_layer_surface_v1_set_size(m_layer, static_cast<uint32_t>(m_bounds.width()),
                                       static_cast<uint32_t>(m_bounds.height()));
    }

    // Returns a buffer the compositor does not hold, always of `pixels` size, since the erase
    // leaves only busy buffers of other sizes. A new one is made only while all are busy; null
    // when memfd, ftruncate or mmap fails, and Draw then skips the frame.
    Buffer* FreeBuffer(QSize pixels)
    {
        // Buffers of an older size are dropped once the compositor has let go of them.
        std::erase_if(m_buffers, [&](const std::unique_ptr<Buffer>& buffer) {
            if (buffer->busy || buffer->pixels == pixels) {
                return false;
            }
            Free(*buffer);
            return true;
        });
        for (const auto& buffer : m_buffers) {
            if (!buffer->busy) {
                return buffer.get();
            }
        }
        auto buffer = std::make_unique<Buffer>();
        buffer->pixels = pixels;
        // Four bytes a pixel: 200×150 gives a stride of 800 and 120000 bytes.
        const int stride = pixels.width() * 4;
        buffer->size = static_cast<size_t>(stride) * static_cast<size_t>(pixels.height());
        const int fd = memfd_create("kvf-overlay", MFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        if (ftruncate(fd, static_cast<off_t>(buffer->size)) == 0) {
            buffer->data = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (buffer->data == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        // The pool only carves out this one buffer; the buffer stays valid after the pool is
        // destroyed and the fd closed, and the mapping keeps this side's memory.
        wl_shm_pool* pool = wl_shm_create_pool(m_c->shm, fd, static_cast<int32_t>(buffer->size));
        buffer->buffer =
            wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        // Data is the Buffer itself, whose address the unique_ptr keeps fixed while the vector
        // grows.
        static const wl_buffer_listener listener = {
            .release = [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
        };
        wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
        m_buffers.push_back(std::move(buffer));
        return m_buffers.back().get();
    }

    // One frame: the widget's top-left part of the bounds' size, then wait for the compositor's frame
    // callback before the next.
    void Draw()
    {
        // m_widget is a QPointer, so it turns null when the widget is deleted.
        if (!m_widget || m_bounds.isEmpty() || m_closed) {
            return;
        }
        // A changed position or size goes out with the same commit as the new buffer.
        Place();
        Buffer* buffer = FreeBuffer(m_bounds.size());
        if (!buffer) {
            return;
        }
        const QSize pixels = buffer->pixels;
        // ARGB8888 is the QImage layout on little-endian machines, the only ones with wl_shm here.
        QImage image(static_cast<uchar*>(buffer->data), pixels.width(), pixels.height(), pixels.width() * 4,
                     QImage::Format_ARGB32_Premultiplied);
        // A reused buffer still holds an older frame; transparent leaves parts the widget does not
        // paint see-through.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setOpacity(m_widget->windowOpacity()); // what a window's opacity does elsewhere
            // The widget's top-left region, clipped to the buffer's size.
            m_widget->render(&painter, QPoint(), QRegion(0, 0, pixels.width(), pixels.height()));
        }
        wl_surface_attach(m_surface, buffer->buffer, 0, 0);
        wl_surface_damage(m_surface, 0, 0, pixels.width(), pixels.height());
        // Asked before the commit so that the callback belongs to this frame; while m_frame is
        // set, Schedule does not draw.
        m_frame = wl_surface_frame(m_surface);
        static const wl_callback_listener listener = {
            .done =
                [](void* data, wl_callback* callback, uint32_t) {
                    auto* self = static_cast<LayerSurface*>(data);
                    wl_callback_destroy(callback);
                    self->m_frame = nullptr;
                    if (self->m_dirty) {
                        self->Draw();
                    }
                },
        };
        wl_callback_add_listener(m_frame, &listener, this);
        wl_surface_commit(m_surface);
        buffer->busy = true;
        // Any Schedule before done sets it again, and the done handler then redraws.
        m_dirty = false;
    }

    // The anchor, margins and size last sent; Place compares against it field by field.
    struct Placement
    {
        uint32_t anchor = 0;
        int top = 0, right = 0, bottom = 0, left = 0;
        QSize size;
        bool operator==(const Placement&) const = default;
    };

    std::shared_ptr<LayerShellOverlays::Connection> m_c;
    QPointer<QWidget> m_widget;
    QRect m_screen;
    std::shared_ptr<WidgetPointer> m_pointer;
    quint64 m_id;
    QRect m_bounds;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_callback* m_frame = nullptr;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    // All zero with an empty size at first, so the first Place after Create always sends its
    // requests.
    Placement m_placed;
    // Set by the first configure; until then Schedule attaches no buffer.
    bool m_configured = false;
    bool m_dirty = false;
    bool m_closed = false;
};

// The inverse of the cast in Create; 0 for a null surface.
quint64 SurfaceId(wl_surface* surface)
{
    return surface ? static_cast<quint64>(reinterpret_cast<uintptr_t>(wl_surface_get_user_data(surface))) : 0;
}

// The seat is bound at version 1, so only enter, leave, motion, button and axis arrive. Each
// handler just records state and posts, so no widget code runs inside wl_display_dispatch.
const wl_pointer_listener kPointerListener = [] {
    wl_pointer_listener l{};
    l.enter = [](void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<LayerShellOverlays::Connection*>(data);
        c->pointerSurface = SurfaceId(surface);
        c->pointerPos = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
        // The entry position goes to the widget as a move.
        c->Post(c->pointerSurface, [pos = c->pointerPos](WidgetPointer& p) { p.Move(pos); });
    };
    l.leave = [](void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        auto* c = static_cast<LayerShellOverlays::Connection*>(data);
        // Posted to the surface being left; clearing afterwards makes later motion go nowhere, as
        // Post drops id 0.
        c->Post(SurfaceId(surface), [](WidgetPointer& p) { p.Leave(); });
        c->pointerSurface = 0;
    };
    l.motion = [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<LayerShellOverlays::Connection*>(data);
        c->pointerPos = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
        c->Post(c->pointerSurface, [pos = c->pointerPos](WidgetPointer& p) { p.Move(pos); });
    };
    l.button = [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        auto* c = static_cast<LayerShellOverlays::Connection*>(data);
        const Qt::MouseButton qtButton = QtButton(button);
        if (qtButton == Qt::NoButton) {
            return;
        }
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        // Captured by value, since the lambda runs after this handler has returned.
        c->Post(c->pointerSurface, [=](WidgetPointer& p) { pressed ? p.Press(qtButton) : p.Release(qtButton); });
    };
    // Scrolling is not passed on.
    l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    return l;
}();

const wl_seat_listener kSeatListener = [] {
    wl_seat_listener l{};
    // Capabilities can change while connected: the pointer is made once and destroyed when the
    // seat loses it.
    l.capabilities = [](void* data, wl_seat* seat, uint32_t capabilities) {
        auto* c = static_cast<LayerShellOverlays::Connection*>(data);
        const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (hasPointer && !c->pointer) {
            c->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(c->pointer, &kPointerListener, c);
        } else if (!hasPointer && c->pointer) {
            wl_pointer_destroy(c->pointer);
            c->pointer = nullptr;
        }
    };
    l.name = [](void*, wl_seat*, const char*) {};
    return l;
}();

// Binds the first compositor, shm, layer shell and seat advertised, each at the lower of the
// offered version and the one these handlers use; other globals and removals are ignored.
const wl_registry_listener kRegistryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            auto* c = static_cast<LayerShellOverlays::Connection*>(data);
            const auto bind = [&](const wl_interface* type, uint32_t highest) {
                return wl_registry_bind(registry, name, type, std::min(version, highest));
            };
            if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !c->compositor) {
                c->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
            } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !c->shm) {
                c->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
            } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !c->layerShell) {
                c->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
            } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat) {
                c->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
                // Listening at once lets the seat's capabilities arrive in Open's second
                // roundtrip.
                wl_seat_add_listener(c->seat, &kSeatListener, c);
            }
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

} // namespace

// False without a display, after a failed roundtrip, or when the compositor, shm or layer shell is
// missing; a seat is optional, and without one no pointer input arrives.
bool LayerShellOverlays::Connection::Open()
{
    display = wl_display_connect(nullptr);
    if (!display) {
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The globals, then the seat's capabilities.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        broken = true;
        return false;
    }
    if (!compositor || !shm || !layerShell) {
        return false;
    }
    notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    // The notifier as receiver ends the connection together with the notifier.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { Dispatch(); });
    // Requests made by Qt's handlers leave before the loop waits; events read meanwhile are handled.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // Events already read into libwayland's queue do not make the fd readable again, so they
        // are dispatched here before the loop waits.
        aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier.get(), [this] {
            if (!broken) {
                wl_display_dispatch_pending(display);
            }
            Flush();
        });
    }
    return true;
}

void LayerShellOverlays::Connection::Dispatch()
{
    if (broken) {
        return;
    }
    // Called when the fd is readable, so the read does not wait long.
    if (wl_display_dispatch(display) < 0) {
        // The compositor went away: the overlays stay as they are, nothing is drawn any more.
        broken = true;
        notifier->setEnabled(false);
    }
}

void LayerShellOverlays::Connection::Flush()
{
    // EAGAIN means the socket is full: the requests stay queued and leave at a later flush. Any
    // other error marks the connection broken.
    if (display && !broken && wl_display_flush(display) < 0 && errno != EAGAIN) {
        broken = true;
    }
}

// Queued to the application object, so it runs from the event loop after the current dispatch; the
// weak pointer and the id keep it from touching a destroyed connection or overlay.
void LayerShellOverlays::Connection::Post(quint64 id, std::function<void(WidgetPointer&)> handle)
{
    if (id == 0) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), id, handle = std::move(handle)] {
            const auto c = weak.lock();
            if (!c) {
                return;
            }
            if (LayerSurface* surface = c->Find(id)) {
                // The copy keeps the WidgetPointer alive even when `handle` destroys the overlay.
                const std::shared_ptr<WidgetPointer> pointer = surface->Pointer();
                handle(*pointer);
            }
            // The click may have closed it.
            if (LayerSurface* surface = c->Find(id)) {
                // Redraws after the widget's reaction to the input, such as a hover or a press.
                surface->Update();
            }
        },
        Qt::QueuedConnection);
}

// Runs after the last overlay and LayerShellOverlays let go. The aboutToBlock hook and notifier go
// first, so neither touches the display after it is disconnected; proxies are destroyed before the
// disconnect.
LayerShellOverlays::Connection::~Connection()
{
    QObject::disconnect(aboutToBlock);
    notifier.reset();
    if (!display) {
        return;
    }
    if (pointer) {
        wl_pointer_destroy(pointer);
    }
    if (seat) {
        wl_seat_destroy(seat);
    }
    if (layerShell) {
        zwlr_layer_shell_v1_destroy(layerShell);
    }
    if (shm) {
        wl_shm_destroy(shm);
    }
    if (compositor) {
        wl_compositor_destroy(compositor);
    }
    if (registry) {
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
}

// On any failure the connection is dropped, its destructor closes what Open made, and Available
// gives false.
LayerShellOverlays::LayerShellOverlays() : m_connection(std::make_shared<Connection>())
{
    if (!m_connection->Open()) {
        m_connection.reset();
    }
}

LayerShellOverlays::~LayerShellOverlays() = default;

bool LayerShellOverlays::Available() const
{
    return m_connection != nullptr;
}

std::unique_ptr<Overlay> LayerShellOverlays::Make(QWidget* widget, const QRect& screen)
{
    // Each overlay shares the connection, which stays open while any overlay lives.
    if (!m_connection || m_connection->broken || !widget) {
        return nullptr;
    }
    return std::make_unique<LayerSurface>(m_connection, widget, screen);
}

} // namespace kvf::platform
