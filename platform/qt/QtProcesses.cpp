/*
 * Starts a program detached from this process and returns its process id, or nothing if it could
 * not start. Its environment is the system one, with the given NAME=value entries overriding, and
 * its standard input comes from the null device.
 */
#include "platform/qt/QtProcesses.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace kvf::platform {

std::optional<std::int64_t> QtProcesses::StartDetached(const QString& program, const QStringList& arguments,
                                                       const QStringList& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        const qsizetype equals = entry.indexOf(u'=');
        // An entry without '=', or one starting with it (an empty name), is skipped; "A=b=c" sets
        // A to "b=c".
        if (equals > 0) {
            variables.insert(entry.left(equals), entry.mid(equals + 1));
        }
    }
    process.setProcessEnvironment(variables);
    // The started program must not inherit our terminal's input or hold our output open.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return std::nullopt;
    }
    return pid;
}

} // namespace kvf::platform
