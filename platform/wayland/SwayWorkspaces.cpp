/*
 * Controls sway's workspaces over its IPC socket, with a new Unix socket connection for each
 * request. Request frames the message with SwayReply, writes it, reads the fixed header and then
 * exactly the announced payload, each wait bounded by m_wait; Json and Command parse the answer.
 * Workspace indices are positions in Names, which lists sway's workspaces and then names added
 * here that sway does not report yet, so every method taking an index calls Names again. Window
 * lookups walk the tree reply, which Walk annotates with each node's workspace.
 */
#include "platform/wayland/SwayWorkspaces.h"

#include "platform/wayland/SwayReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace kvf::platform {
namespace {

constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetWorkspaces = 1;
constexpr quint32 kGetTree = 4;
// A name inside a sway command, quoted.
QString Quoted(QString name)
{
    // Backslashes are escaped before quotes, or the backslash added for a quote would be doubled;
    // a"b becomes "a\"b".
    name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + name + u'"';
}

// Closes the descriptor on every return path of Request; the -1 of a failed socket() is not
// closed.
class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Waits up to `ms` for the socket to allow `events`.
bool Ready(int fd, short events, int ms)
{
    // False on timeout, error, or when only other conditions such as POLLHUP come back; each call
    // waits the full `ms`, so WriteAll and ReadAll bound each wait, not their whole run.
    pollfd p{fd, events, 0};
    int result = 0;
    do {
        result = poll(&p, 1, ms);
    } while (result < 0 && errno == EINTR);
    return result > 0 && (p.revents & events) != 0;
}

bool WriteAll(int fd, const QByteArray& bytes, int ms)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!Ready(fd, POLLOUT, ms)) {
            return false;
        }
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
        const ssize_t n = send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

bool ReadAll(int fd, char* into, size_t size, int ms)
{
    size_t done = 0;
    while (done < size) {
        if (!Ready(fd, POLLIN, ms)) {
            return false;
        }
        const ssize_t n = recv(fd, into + done, size - done, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means sway closed the socket before all bytes came.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Calls `visit` for every node of the tree with the name of the workspace it is on ("" above them).
void Walk(const QJsonObject& node, const QString& workspace,
          const std::function<bool(const QJsonObject&, const QString&)>& visit)
{
    const QString here = node.value(QStringLiteral("type")).toString() == QStringLiteral("workspace")
                             ? node.value(QStringLiteral("name")).toString()
                             : workspace;
    // False skips this node's children but not its siblings; the callers' captured flag makes
    // those return at once.
    if (!visit(node, here)) {
        return;
    }
    // Floating windows sit in floating_nodes, so both arrays are followed.
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) {
            Walk(child.toObject(), here, visit);
        }
    }
}

} // namespace

// A copy of the payload only when the bytes are one whole reply of `type`.
std::optional<QByteArray> ParseSwayReply(const QByteArray& bytes, quint32 type)
{
    const auto payload =
        sway::ReplyPayload(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), type);
    if (!payload) {
        return std::nullopt;
    }
    return QByteArray(payload->data(), static_cast<qsizetype>(payload->size()));
}

SwayWorkspaces::SwayWorkspaces(QString socketPath, std::chrono::milliseconds wait)
    : m_socketPath(std::move(socketPath)), m_wait(wait)
{
}

std::optional<QByteArray> SwayWorkspaces::Request(quint32 type, const QByteArray& payload)
{
    const QByteArray path = m_socketPath.toLocal8Bit();
    sockaddr_un address{};
    // The path needs room for the terminating zero, which the zeroed address supplies; hence >=.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0 || connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    const std::string message =
        sway::Message(type, std::string_view(payload.constData(), static_cast<size_t>(payload.size())));
    const int ms = static_cast<int>(m_wait.count());
    if (!WriteAll(socket.fd(), QByteArray::fromStdString(message), ms)) {
        return std::nullopt;
    }
    // The header comes first so the payload length is known; ReplyLength caps it at kMaxPayload
    // before the resize.
    QByteArray reply(static_cast<qsizetype>(sway::kHeaderSize), Qt::Uninitialized);
    if (!ReadAll(socket.fd(), reply.data(), sway::kHeaderSize, ms)) {
        return std::nullopt;
    }
    const auto length = sway::ReplyLength(std::string_view(reply.constData(), sway::kHeaderSize), type);
    if (!length) {
        return std::nullopt;
    }
    reply.resize(static_cast<qsizetype>(sway::kHeaderSize + *length));
    if (!ReadAll(socket.fd(), reply.data() + sway::kHeaderSize, *length, ms)) {
        return std::nullopt;
    }
    return ParseSwayReply(reply, type);
}

std::optional<QJsonValue> SwayWorkspaces::Json(quint32 type)
{
    const auto reply = Request(type, {});
    if (!reply) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*reply, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    // Empty or unparsable replies give nullopt; the top level is kept as array or object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

bool SwayWorkspaces::Command(const QString& command)
{
    const auto answer = Request(kRunCommand, command.toUtf8());
    if (!answer) {
        return false;
    }
    // sway answers a command with an array of results; only the first one's success counts, and
    // unparsable answers give an empty array and false.
    const QJsonArray results = QJsonDocument::fromJson(*answer).array();
    return !results.isEmpty() && results.first().toObject().value(QStringLiteral("success")).toBool();
}

unsigned SwayWorkspaces::Availability()
{
    // Judged only by whether the workspace query is answered.
    return Json(kGetWorkspaces) ? kNoWorkspaceError : kNoWorkspaceSupport;
}

QStringList SwayWorkspaces::Names()
{
    QStringList names;
    if (const auto workspaces = Json(kGetWorkspaces)) {
        for (const QJsonValue& workspace : workspaces->toArray()) {
            names.append(workspace.toObject().value(QStringLiteral("name")).toString());
        }
    }
    // Added ones that sway does not know yet come after its own, in the order they were added.
    m_added.removeIf([&](const QString& name) { return names.contains(name); });
    return names + m_added;
}

int SwayWorkspaces::Count()
{
    return static_cast<int>(Names().size());
}

int SwayWorkspaces::Current()
{
    const auto workspaces = Json(kGetWorkspaces);
    if (!workspaces) {
        return -1;
    }
    QString focused;
    // Should several report focused, the last one wins; none gives -1.
    for (const QJsonValue& workspace : workspaces->toArray()) {
        if (workspace.toObject().value(QStringLiteral("focused")).toBool()) {
            focused = workspace.toObject().value(QStringLiteral("name")).toString();
        }
    }
    return focused.isEmpty() ? -1 : static_cast<int>(Names().indexOf(focused));
}

AddedWorkspace SwayWorkspaces::Add(const QString& name)
{
    // Nothing is sent to sway: the name is only remembered and gets an index at the end of Names;
    // an existing name returns its index.
    if (Availability() != kNoWorkspaceError) {
        return {-1, kNoWorkspaceSupport};
    }
    if (!Names().contains(name)) {
        m_added.append(name);
    }
    return {static_cast<int>(Names().indexOf(name)), kNoWorkspaceError};
}

void SwayWorkspaces::Switch(int index)
{
    const QStringList names = Names();
    if (index >= 0 && index < names.size()) {
        // sway answers once the workspace is shown.
        Command(QStringLiteral("workspace ") + Quoted(names[index]));
    }
}

void SwayWorkspaces::MoveWindow(WindowId window, int index)
{
    const QStringList names = Names();
    if (index >= 0 && index < names.size()) {
        // The container id that FindWindowOfProcess returns.
        Command(QStringLiteral("[con_id=%1] move container to workspace ").arg(window) + Quoted(names[index]));
    }
}

void SwayWorkspaces::SkipTaskbar(WindowId)
{
    // sway's bar lists workspaces, not windows: nothing to ask for.
}

std::optional<WindowId> SwayWorkspaces::FindWindowOfProcess(std::int64_t pid)
{
    const auto tree = Json(kGetTree);
    if (!tree) {
        return std::nullopt;
    }
    std::optional<WindowId> found;
    Walk(tree->toObject(), {}, [&](const QJsonObject& node, const QString&) {
        // The first matching container in walk order wins; the flag stops the rest of the walk.
        if (found) {
            return false;
        }
        const QString type = node.value(QStringLiteral("type")).toString();
        // Only containers are compared; nodes without a pid read as -1.
        if ((type == QStringLiteral("con") || type == QStringLiteral("floating_con")) &&
            node.value(QStringLiteral("pid")).toInteger(-1) == pid) {
            found = static_cast<WindowId>(node.value(QStringLiteral("id")).toInteger());
            return false;
        }
        return true;
    });
    return found;
}

std::optional<int> SwayWorkspaces::WorkspaceOfWindow(WindowId window)
{
    const auto tree = Json(kGetTree);
    if (!tree) {
        return std::nullopt;
    }
    QString workspace;
    Walk(tree->toObject(), {}, [&](const QJsonObject& node, const QString& on) {
        if (!workspace.isEmpty()) {
            return false;
        }
        if (node.value(QStringLiteral("id")).toInteger(-1) == static_cast<qint64>(window)) {
            workspace = on;
            return false;
        }
        return true;
    });
    // The scratchpad's hidden workspace is not one to switch to.
    if (workspace.isEmpty() || workspace.startsWith(QStringLiteral("__i3"))) {
        return std::nullopt;
    }
    // An index into Names, which may differ from the tree's order; nullopt if Names no longer has
    // it.
    const qsizetype index = Names().indexOf(workspace);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

} // namespace kvf::platform
