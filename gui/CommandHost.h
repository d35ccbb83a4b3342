#pragma once
// What the command classes ask of the main window beyond its lists.

#include <QDate>
#include <QString>

namespace kvf::gui {

class CommandHost
{
public:
    virtual ~CommandHost() = default;
    // Status panel 0.
    virtual void SetStatus(const QString& text) = 0;
    // A reminder popup for one note.
    virtual void ShowPopup(const QString& title, const QString& text) = 0;
    // The reminders of the notes dated today, after every load.
    virtual void ShowDueNotes() = 0;
    // The virtual keyboard's entry text: the key when KeyboardKeyMode is on.
    virtual QString KeyboardEntryText() const = 0;
    virtual QDate Today() const { return QDate::currentDate(); }
};

} // namespace kvf::gui
