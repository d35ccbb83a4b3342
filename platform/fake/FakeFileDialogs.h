/*
 * Answers open and save dialogs from two separate queues, and records every filter asked for by
 * either dialog in one shared list.
 */
#pragma once

#include "platform/FileDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace kvf::platform::fake {

// Answers come from queues; an empty queue (or nullopt) means the dialog was cancelled.
class FakeFileDialogs : public FileDialogs
{
public:
    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    QStringList filters;
    std::optional<QString> OpenFile(const QString& filter) override { return Next(openAnswers, filter); }
    std::optional<QString> SaveFile(const QString& filter) override { return Next(saveAnswers, filter); }

private:
    // The filter is logged before the queue is checked, so a cancelled dialog still leaves its
    // filter behind; each queued answer is used once, front first.
    std::optional<QString> Next(std::deque<std::optional<QString>>& q, const QString& filter)
    {
        filters << filter;
        if (q.empty()) {
            return std::nullopt;
        }
        auto answer = q.front();
        q.pop_front();
        return answer;
    }
};

} // namespace kvf::platform::fake
