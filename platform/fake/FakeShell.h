#pragma once

#include "platform/Shell.h"

#include <QString>
#include <QStringList>

namespace kvf::platform::fake {

class FakeShell : public Shell
{
public:
    QStringList opened;
    void Open(const QString& target) override { opened << target; }
};

} // namespace kvf::platform::fake
