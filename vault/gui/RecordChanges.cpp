/*
 * Sets a flag on any row insert, removal, move or data change in the given lists, or on a reset of
 * a list that held rows; only MarkSaved clears it, so it stays set until the next Load or Save.
 */
#include "vault/gui/RecordChanges.h"

#include <QAbstractItemModel>
#include <QTreeWidget>

namespace kvf::vault {

RecordChanges::RecordChanges(std::initializer_list<QTreeWidget*> lists)
{
    const auto changed = [this] { m_changed = true; };
    for (QTreeWidget* list : lists) {
        const QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        // Clear list empties the list through a reset, even when it holds no rows.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, model] {
            // Only the top-level rows are counted, so clearing a list that is already empty leaves
            // the flag as it was.
            if (model->rowCount() > 0) {
                m_changed = true;
            }
        });
    }
}

} // namespace kvf::vault
