#pragma once

#include "platform/FileDialogs.h"

namespace kvf::platform {

// QFileDialog's static dialogs. Filters may be given as "Description|*.a;*.b" pairs or in Qt's own form.
// Qt's file dialogs keep their folder history in the user's "QtProject" settings; the program keeps nothing
// between runs, so while one of these exists that history has nowhere to go.
class QtFileDialogs final : public FileDialogs
{
public:
    QtFileDialogs();
    std::optional<QString> OpenFile(const QString& filter) override;
    std::optional<QString> SaveFile(const QString& filter) override;
};

} // namespace kvf::platform
