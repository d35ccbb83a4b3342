/*
 * Records every target asked to open, and answers openResult, so a test can make OpenOrTell show
 * its error box.
 */
#pragma once

#include "platform/Shell.h"

#include <QString>
#include <QStringList>

namespace kvf::platform::fake {

class FakeShell : public Shell
{
public:
    QStringList opened;
    bool openResult = true;
    bool Open(const QString& target) override
    {
        opened << target;
        return openResult;
    }
};

} // namespace kvf::platform::fake
