/*
 * Records each program path passed to Write, in call order, and changes no real association.
 */
#pragma once

#include "platform/FileAssociation.h"

#include <QString>
#include <QStringList>

namespace kvf::platform::fake {

class FakeFileAssociation : public FileAssociation
{
public:
    QStringList writes; // program paths
    void Write(const QString& programPath) override { writes << programPath; }
};

} // namespace kvf::platform::fake
