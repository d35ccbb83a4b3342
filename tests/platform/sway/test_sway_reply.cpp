// The framing of sway's IPC replies: a reply is taken only whole, of the type asked, within the size limit.
#include "platform/wayland/SwayWorkspaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kvf::platform::ParseSwayReply;

// Builds a frame as the test wants it: the magic text, then length and type as raw 32-bit integers
// in host byte order, then the payload. The length is passed apart from the payload, so a case can
// make them disagree.
QByteArray Reply(const std::string& magic, quint32 length, quint32 type, const QByteArray& payload)
{
    QByteArray bytes(magic.data(), static_cast<qsizetype>(magic.size()));
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

TEST(SwayReplyTest, OnlyAWholeReplyOfTheTypeAskedIsTaken)
{
    // The same payload serves every case, so only the header decides whether a reply is taken.
    const QByteArray json = R"([{"name":"1","focused":true}])";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"whole", Reply("i3-ipc", quint32(json.size()), 1, json), true},
        {"empty payload", Reply("i3-ipc", 0, 1, {}), true},
        {"other type", Reply("i3-ipc", quint32(json.size()), 4, json), false},
        {"wrong magic", Reply("i3-ipx", quint32(json.size()), 1, json), false},
        {"short payload", Reply("i3-ipc", quint32(json.size()) + 1, 1, json), false},
        {"bytes after it", Reply("i3-ipc", quint32(json.size()) - 1, 1, json), false},
        {"header cut", QByteArray("i3-ipc\x05\x00", 8), false},
        {"nothing", QByteArray(), false},
        {"beyond the limit", Reply("i3-ipc", 0xFFFFFFFFU, 1, json), false},
    };
    // Every case asks for type 1. A taken reply must give back exactly the bytes after the 14-byte
    // header (6 magic, 4 length, 4 type).
    for (const Case& c : cases) {
        const auto payload = ParseSwayReply(c.bytes, 1);
        EXPECT_EQ(payload.has_value(), c.taken) << c.name;
        // Both conditions are checked so that a case whose acceptance already failed adds no
        // second, misleading failure.
        if (payload && c.taken) {
            EXPECT_EQ(*payload, c.bytes.mid(14)) << c.name;
        }
    }
}

TEST(SwayReplyTest, WithoutASocketThereAreNoWorkspaces)
{
    // An empty socket path stands for a session without sway, and every query must then report
    // that workspaces are unsupported.
    kvf::platform::SwayWorkspaces none{QString()};
    EXPECT_EQ(none.Availability(), kvf::platform::kNoWorkspaceSupport);
    EXPECT_EQ(none.Add(QStringLiteral("KVFDesktop1")).error, kvf::platform::kNoWorkspaceSupport);
    EXPECT_EQ(none.Current(), -1);
    // A path where no socket exists must be treated like having no socket at all.
    kvf::platform::SwayWorkspaces gone{QStringLiteral("/nonexistent/sway-ipc.sock")};
    EXPECT_EQ(gone.Availability(), kvf::platform::kNoWorkspaceSupport);
    EXPECT_FALSE(gone.FindWindowOfProcess(1).has_value());
}

} // namespace
