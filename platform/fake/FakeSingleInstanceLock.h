#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvf::platform::fake {

class FakeSingleInstanceLock : public SingleInstanceLock
{
public:
    bool acquireResult = true;
    std::string refusal; // when set, Acquire throws it as an untrustworthy lock does
    std::vector<std::pair<QString, std::chrono::milliseconds>> calls;
    // Serve's handler (the program's answer to later starts), and AskHolder's questions and answer.
    std::function<bool(const QString&)> served;
    QStringList askedHolder;
    bool holderTakes = false;

    void Serve(std::function<bool(const QString& vaultPath)> onRequest) override { served = std::move(onRequest); }
    bool AskHolder(const QString&, const QString& vaultPath) override
    {
        askedHolder << vaultPath;
        return holderTakes;
    }

    bool Acquire(const QString& name, std::chrono::milliseconds wait) override
    {
        calls.emplace_back(name, wait);
        if (!refusal.empty()) {
            throw std::runtime_error(refusal);
        }
        return acquireResult;
    }
};

} // namespace kvf::platform::fake
