// The Qt-backed services on the offscreen platform: message boxes, file dialogs and the shell's open verb.
#include "platform/DesktopServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using kvf::platform::MessageIcon;

namespace {

// Runs `answer` on the first modal dialog that comes up while the caller is blocked in it.
void whenModalShows(std::function<void(QWidget*)> answer)
{
    // The timer is parented to qApp and polls every 10 ms. A modal only appears after the caller
    // has entered the dialog's own event loop, and that loop is what fires the timer.
    auto* timer = new QTimer(qApp);
    // Takes `answer` by value, because this function returns long before the dialog comes up.
    // Stopping and deleteLater() make the answer run only once.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start(10);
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
        // Capturing by reference is sound here because Show() blocks until the box is answered. A
        // failed ASSERT_NE only leaves the lambda, and `seen` then stays false.
        whenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->text(), QStringLiteral("KVF is already Running in Process"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
            EXPECT_EQ(box->icon(), c.expected);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box->parentWidget(), nullptr);
            // Clicking Ok closes the box so that Show() returns; without it the test would hang in
            // the modal loop.
            box->button(QMessageBox::Ok)->click();
        });
        kvf::platform::QtMessageBoxes{}.Show(QStringLiteral("KVF is already Running in Process"),
                                             QStringLiteral("ERROR"), c.icon);
        // Proves that the box really came up modal and was inspected, not just that Show()
        // returned.
        EXPECT_TRUE(seen);
    }
}

class QtFileDialogsTest : public ::testing::Test
{
protected:
    // Answers the next file dialog: records its filters and options, then picks `name` or cancels.
    void answerWith(std::optional<QString> name)
    {
        // Captures the name by value for the same reason as above: the dialog appears only after
        // this function has returned.
        whenModalShows([this, name](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            m_filters = dialog->nameFilters();
            // True while the dialog would still ask before overwriting an existing file.
            m_confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            m_defaultSuffix = dialog->defaultSuffix();
            if (name) {
                // Pointing the dialog at the temporary folder makes the selected name resolve
                // inside it, which is the path the tests expect back.
                dialog->setDirectory(m_dir.path());
                dialog->selectFile(*name);
                // The cast reaches QDialog::accept(), which ends the dialog with the selected file
                // as its answer.
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides accept()
            } else {
                dialog->reject();
            }
        });
    }

    QTemporaryDir m_dir;
    kvf::platform::QtFileDialogs m_dialogs;
    QStringList m_filters;
    // Starts true so that a test expecting false only passes once a dialog has really been seen.
    bool m_confirmsOverwrite = true;
    QString m_defaultSuffix;
};

TEST_F(QtFileDialogsTest, SaveReturnsTheNameAsTypedWithoutAskingOrAddingAnExtension)
{
    QFile existing(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // One name exists already and one has no extension. The result must be the path exactly as
    // typed, with no ".KVF" added and no overwrite prompt, which would block the test.
    for (const QString& name : {QStringLiteral("vault.KVF"), QStringLiteral("new vault")}) {
        answerWith(name);
        EXPECT_EQ(m_dialogs.SaveFile(QStringLiteral("KVF Files (*.KVF)")), m_dir.filePath(name));
        EXPECT_FALSE(m_confirmsOverwrite);
        EXPECT_TRUE(m_defaultSuffix.isEmpty());
    }
}

TEST_F(QtFileDialogsTest, OpenReturnsTheChosenFileAndCancelReturnsNothing)
{
    QFile vault(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(vault.open(QIODevice::WriteOnly));
    vault.close();
    answerWith(QStringLiteral("vault.KVF"));
    EXPECT_EQ(m_dialogs.OpenFile(QStringLiteral("KVF Files (*.KVF)")), vault.fileName());
    answerWith(std::nullopt);
    EXPECT_EQ(m_dialogs.OpenFile(QStringLiteral("KVF Files (*.KVF)")), std::nullopt);
    answerWith(std::nullopt);
    EXPECT_EQ(m_dialogs.SaveFile(QStringLiteral("KVF Files (*.KVF)")), std::nullopt);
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
        // Cancelling at once is enough, since only the filters the dialog was given are checked.
        answerWith(std::nullopt);
        m_dialogs.OpenFile(c.given);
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
    // Must stay a slot named "open", because setUrlHandler names it by string.
    void open(const QUrl& url) { opened << url; }
};

TEST(QtShell, UrlsStayUrlsAndPathsBecomeFileUrls)
{
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        // Registering a handler for each scheme sends QDesktopServices::openUrl to the recorder
        // instead of a real browser or file manager.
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
            // For absolute targets absoluteFilePath returns them unchanged, so this checks that
            // every local path round-trips through the URL.
            EXPECT_EQ(recorder.opened[0].toLocalFile(), QDir::current().absoluteFilePath(c.target));
        }
    }
    recorder.opened.clear();
    // An empty target must open nothing at all.
    kvf::platform::QtShell{}.Open(QString());
    EXPECT_TRUE(recorder.opened.isEmpty()) << "nothing to open";
    // The handlers are removed again so that later tests reach the real shell.
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Keeps any platform chosen from outside and otherwise uses offscreen. It must be set before
    // QApplication is built so that the dialogs run without a display.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toLocal8Bit());
    // Built after InitGoogleTest, which has already removed GoogleTest's own flags from argc and
    // argv.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_desktop_dialogs.moc"
