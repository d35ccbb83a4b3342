/*
 * While availability is kNoWorkspaceError the queries answer from the fields; otherwise Count is
 * 0, Names is empty and Current is -1. Add can be refused through refuseAdd and reuses names left
 * past the count, and every call to Add, Switch, MoveWindow and SkipTaskbar is logged.
 */
#pragma once
// Workspaces in memory: records switches and moves; windows of processes are set up by the test.

#include "platform/Workspaces.h"

#include <map>
#include <utility>
#include <vector>

namespace kvf::platform::fake {

class FakeWorkspaces : public Workspaces
{
public:
    unsigned availability = kNoWorkspaceError;
    bool refuseAdd = false; // the window manager ignores the request to add one
    QStringList names{QStringLiteral("1"), QStringLiteral("2")};
    // Example: names {"1","2","3"} with removed 1 gives Count 2, and the next Add overwrites
    // names[2] and brings removed to 0.
    int removed = 0; // names kept beyond the count, as some window managers do
    int current = 0;
    std::map<std::int64_t, WindowId> windowOfProcess;
    std::map<WindowId, int> workspaceOfWindow;
    std::vector<int> switches;
    std::vector<std::pair<WindowId, int>> moves;
    std::vector<WindowId> skipTaskbar;
    int adds = 0;

    unsigned Availability() override { return availability; }
    int Count() override { return availability == kNoWorkspaceError ? static_cast<int>(names.size()) - removed : 0; }
    QStringList Names() override { return availability == kNoWorkspaceError ? names : QStringList(); }
    int Current() override { return availability == kNoWorkspaceError ? current : -1; }
    AddedWorkspace Add(const QString& name) override
    {
        // Counted before any check, so refused and failed adds show in adds as well.
        ++adds;
        if (availability != kNoWorkspaceError) {
            return {-1, availability};
        }
        if (refuseAdd) {
            return {-1, kWorkspaceNotAdded};
        }
        // The new workspace's index is the count before adding: with the default two names, the
        // first Add returns index 2.
        const int index = Count();
        if (removed > 0) {
            names[index] = name;
            --removed;
        } else {
            names << name;
        }
        return {index, kNoWorkspaceError};
    }
    void Switch(int index) override
    {
        switches.push_back(index);
        // Every index is logged, but current moves only when workspaces are available and the
        // index lies inside names, leftover names included.
        if (availability == kNoWorkspaceError && index >= 0 && index < names.size()) {
            current = index;
        }
    }
    void MoveWindow(WindowId window, int index) override
    {
        moves.emplace_back(window, index);
        // Recorded placement is what WorkspaceOfWindow later reports for the window.
        workspaceOfWindow[window] = index;
    }
    void SkipTaskbar(WindowId window) override { skipTaskbar.push_back(window); }
    std::optional<WindowId> FindWindowOfProcess(std::int64_t pid) override
    {
        const auto found = windowOfProcess.find(pid);
        // Only pids the test put in windowOfProcess have a window; any other pid gives nullopt.
        return found == windowOfProcess.end() ? std::nullopt : std::optional<WindowId>(found->second);
    }
    std::optional<int> WorkspaceOfWindow(WindowId window) override
    {
        const auto found = workspaceOfWindow.find(window);
        return found == workspaceOfWindow.end() ? std::nullopt : std::optional<int>(found->second);
    }
};

} // namespace kvf::platform::fake
