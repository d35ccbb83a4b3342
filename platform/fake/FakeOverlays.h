/*
 * Hands out overlays that draw nothing and only write into shared records, so a test can read each
 * overlay's screen, bounds, update count and destruction even after the overlay is gone.
 */
#pragma once

#include "platform/Overlays.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace kvf::platform::fake {

// Records every overlay made, with the bounds and updates it was given; the records outlive the overlays.
class FakeOverlays : public Overlays
{
public:
    struct Record
    {
        // QPointer turns null once the widget is deleted, so a record stays readable after its
        // widget has gone.
        QPointer<QWidget> widget;
        QRect screen;
        std::vector<QRect> bounds;
        int updates = 0;
        bool destroyed = false;
    };

    // Each record is shared by this list and its FakeOverlay, so it lives as long as either holds
    // it.
    std::vector<std::shared_ptr<Record>> made;

    std::unique_ptr<Overlay> Make(QWidget* widget, const QRect& screen) override
    {
        auto record = std::make_shared<Record>();
        record->widget = widget;
        record->screen = screen;
        made.push_back(record);
        return std::make_unique<FakeOverlay>(record);
    }

private:
    class FakeOverlay : public Overlay
    {
    public:
        explicit FakeOverlay(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
        // Marks the record so a test can see the overlay was released.
        ~FakeOverlay() override { m_record->destroyed = true; }
        void SetBounds(const QRect& bounds) override { m_record->bounds.push_back(bounds); }
        void Update() override { ++m_record->updates; }

    private:
        std::shared_ptr<Record> m_record;
    };
};

} // namespace kvf::platform::fake
