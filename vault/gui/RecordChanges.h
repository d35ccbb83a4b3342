#pragma once
// Whether the records on screen differ from the last vault loaded or saved: any row added, removed or
// edited in the three record lists, by whatever command, counts.

#include <QObject>

#include <initializer_list>

class QTreeWidget;

namespace kvf::vault {

class RecordChanges : public QObject
{
public:
    explicit RecordChanges(std::initializer_list<QTreeWidget*> lists);

    bool Changed() const { return m_changed; }
    // The lists now match a vault file (after a Load or a Save).
    void MarkSaved() { m_changed = false; }
    // The lists differ from their file even though no row changed (a damaged vault was loaded).
    void MarkChanged() { m_changed = true; }

private:
    bool m_changed = false;
};

} // namespace kvf::vault
