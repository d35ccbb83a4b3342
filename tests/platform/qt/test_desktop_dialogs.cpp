// The Qt-backed services on the offscreen platform: message boxes, file dialogs and the shell's open verb.
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using kvf::platform::MessageIcon;

namespace {

// Runs `call`, which blocks in a modal dialog, and answers that dialog with `answer`. The answer is repeated on
// every tick until the dialog is gone, as a busy machine may not take it the first time; after 10 s the dialog
// is rejected, so that a dialog the answer cannot close fails the test instead of hanging it.
template <typename Call> auto AnsweringModal(const std::function<void(QWidget*)>& answer, Call call)
{
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    bool gaveUp = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Without a window manager the platform may report no active modal window; find the dialog
            // among the visible windows, a question box on top of its file dialog first.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && qobject_cast<QDialog*>(w) && (!modal || qobject_cast<QMessageBox*>(w))) {
                    modal = w;
                }
            }
        }
        if (!modal) {
            return;
        }
        if (clock.elapsed() > 10000) {
            gaveUp = true;
            modal->close();
            return;
        }
        answer(modal);
    });
    timer.start(20);
    auto result = call();
    EXPECT_FALSE(gaveUp) << "the dialog could not be answered";
    return result;
}

TEST(QtMessageBoxes, ShowsTextCaptionIconAndOnlyOk)
{
    const struct
    {
        MessageIcon icon;
        QMessageBox::Icon expected;
    } cases[] = {
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Information, QMessageBox::Information},
        {MessageIcon::Error, QMessageBox::Critical},
        {MessageIcon::Question, QMessageBox::Question},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        bool seen = false;
        const auto answer = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->text(), QStringLiteral("KVF is already Running in Process"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
            EXPECT_EQ(box->icon(), c.expected);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(box->textFormat(), Qt::PlainText); // a file name like <b>x</b>.KVF shows as typed
            box->button(QMessageBox::Ok)->click();
        };
        AnsweringModal(answer, [&] {
            kvf::platform::QtMessageBoxes{}.Show(QStringLiteral("KVF is already Running in Process"),
                                                 QStringLiteral("ERROR"), c.icon);
            return 0;
        });
        EXPECT_TRUE(seen);
    }
}

class QtFileDialogsTest : public ::testing::Test
{
protected:
    // Runs `call` and answers its file dialog: records the filters and options, then picks `name` or cancels.
    // An overwrite question is recorded and refused.
    template <typename Call> std::optional<QString> answerWith(const std::optional<QString>& name, Call call)
    {
        const auto answer = [&](QWidget* modal) {
            if (auto* question = qobject_cast<QMessageBox*>(modal)) {
                m_askedToOverwrite = true;
                question->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            m_filters = dialog->nameFilters();
            m_defaultSuffix = dialog->defaultSuffix();
            if (!name) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would: selectFile() leaves a focused field alone.
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            field->setText(QDir(m_dir.path()).filePath(*name));
            // Queued: an overwrite question would otherwise run inside this timer's tick, which Qt does not
            // fire again until the tick returns.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        };
        return AnsweringModal(answer, call);
    }

    QTemporaryDir m_dir;
    kvf::platform::QtFileDialogs m_dialogs;
    QStringList m_filters;
    bool m_askedToOverwrite = false;
    QString m_defaultSuffix;
};

TEST_F(QtFileDialogsTest, SaveReturnsTheNameAsTypedWithoutAskingOrAddingAnExtension)
{
    QFile existing(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString kvf = QStringLiteral("KVF Files (*.KVF)");
    for (const QString& name : {QStringLiteral("vault.KVF"), QStringLiteral("new vault")}) {
        EXPECT_EQ(answerWith(name, [&] { return m_dialogs.SaveFile(kvf); }), m_dir.filePath(name));
        EXPECT_FALSE(m_askedToOverwrite);
        EXPECT_TRUE(m_defaultSuffix.isEmpty());
    }
}

TEST_F(QtFileDialogsTest, OpenReturnsTheChosenFileAndCancelReturnsNothing)
{
    QFile vault(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(vault.open(QIODevice::WriteOnly));
    vault.close();
    const QString kvf = QStringLiteral("KVF Files (*.KVF)");
    EXPECT_EQ(answerWith(QStringLiteral("vault.KVF"), [&] { return m_dialogs.OpenFile(kvf); }), vault.fileName());
    EXPECT_EQ(answerWith(std::nullopt, [&] { return m_dialogs.OpenFile(kvf); }), std::nullopt);
    EXPECT_EQ(answerWith(std::nullopt, [&] { return m_dialogs.SaveFile(kvf); }), std::nullopt);
}

TEST_F(QtFileDialogsTest, FiltersInEitherNotationReachTheDialog)
{
    const struct
    {
        QString given;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("KVF Files (*.KVF)"), {QStringLiteral("KVF Files (*.KVF)")}},
        {QStringLiteral("KVF Files|*.KVF"), {QStringLiteral("KVF Files (*.KVF)")}},
        {QStringLiteral("Vaults|*.kvf;*.KVF|All|*"),
         {QStringLiteral("Vaults (*.kvf *.KVF)"), QStringLiteral("All (*)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        answerWith(std::nullopt, [&] { return m_dialogs.OpenFile(c.given); });
        EXPECT_EQ(m_filters, c.shown);
    }
}

// Records what the shell would be asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(QtShell, UrlsStayUrlsAndPathsBecomeFileUrls)
{
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    const struct
    {
        QString target;
        QUrl expected;
    } cases[] = {
        {QStringLiteral("http://www.vantrelhollow.example/"),
         QUrl(QStringLiteral("http://www.vantrelhollow.example/"))},
        {QStringLiteral("HTTPS://Example.org/a?b=c#d"), QUrl(QStringLiteral("https://example.org/a?b=c#d"))},
        {QStringLiteral("/opt/kvf/help.html"), QUrl::fromLocalFile(QStringLiteral("/opt/kvf/help.html"))},
        // A '#' or '?' in a folder name is part of the path, not a fragment or a query.
        {QStringLiteral("/home/ann/C# notes?/help.html"),
         QUrl::fromLocalFile(QStringLiteral("/home/ann/C# notes?/help.html"))},
        {QStringLiteral("docs/help.html"), QUrl::fromLocalFile(QDir::current().absoluteFilePath("docs/help.html"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        recorder.opened.clear();
        kvf::platform::QtShell{}.Open(c.target);
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], c.expected);
        if (c.expected.isLocalFile()) {
            EXPECT_EQ(recorder.opened[0].toLocalFile(), QDir::current().absoluteFilePath(c.target));
        }
    }
    recorder.opened.clear();
    kvf::platform::QtShell{}.Open(QString());
    EXPECT_TRUE(recorder.opened.isEmpty()) << "nothing to open";
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

} // namespace

#include "test_desktop_dialogs.moc"
