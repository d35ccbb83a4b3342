// The Qt-backed services on the offscreen platform: message boxes, file dialogs and the shell's open verb.
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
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
    // The timer fires inside the nested event loop that the modal dialog in `call` runs, which is
    // what lets the answer reach the dialog.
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
                // Of the visible dialogs the last one wins, but once one is found only a
                // QMessageBox replaces it: a file dialog with an overwrite question on top yields
                // the question, in either order of the list.
                if (w->isVisible() && qobject_cast<QDialog*>(w) && (!modal || qobject_cast<QMessageBox*>(w))) {
                    modal = w;
                }
            }
        }
        // No dialog yet: `call` may not have opened it, so the tick waits for the next one.
        if (!modal) {
            return;
        }
        // The clock runs from before `call`, so the 10 s include the time the dialog takes to
        // appear.
        if (clock.elapsed() > 10000) {
            gaveUp = true;
            modal->close();
            return;
        }
        answer(modal);
    });
    timer.start(20);
    // The result type is whatever `call` returns, which is why callers of void services return a
    // dummy 0.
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
        // An ASSERT here only leaves this lambda; the dialog stays open, is answered again on the
        // next tick and at worst is closed by the 10 s limit.
        const auto answer = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->text(), QStringLiteral("KVF is already Running in Process"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
            EXPECT_EQ(box->icon(), c.expected);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            // No parent: the box is its own top-level window.
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(box->textFormat(), Qt::PlainText); // a file name like <b>x</b>.KVF shows as typed
            box->button(QMessageBox::Ok)->click();
        };
        AnsweringModal(answer, [&] {
            kvf::platform::QtMessageBoxes{}.Show(QStringLiteral("KVF is already Running in Process"),
                                                 QStringLiteral("ERROR"), c.icon);
            return 0;
        });
        // `seen` proves the box was inspected, not merely closed by the time-out.
        EXPECT_TRUE(seen);
    }
}

TEST(QtMessageBoxes, AskOffersYesNoAndCancelWhenAskedAndReturnsTheButtonPressed)
{
    using kvf::platform::Answer;
    const struct
    {
        bool withCancel;
        QMessageBox::StandardButton pressed; // NoButton: Esc
        Answer expected;
    } cases[] = {
        {true, QMessageBox::Yes, Answer::Yes},       {true, QMessageBox::No, Answer::No},
        {true, QMessageBox::Cancel, Answer::Cancel}, {true, QMessageBox::NoButton, Answer::Cancel},
        {false, QMessageBox::Yes, Answer::Yes},      {false, QMessageBox::NoButton, Answer::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withCancel << " " << c.pressed);
        const auto answer = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // The markup must reach the box as typed, not be rendered as bold.
            EXPECT_EQ(box->text(), QStringLiteral("Save <b>changes</b>?"));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
            QMessageBox::StandardButtons expected = QMessageBox::Yes | QMessageBox::No;
            if (c.withCancel) {
                expected |= QMessageBox::Cancel;
            }
            EXPECT_EQ(box->standardButtons(), expected);
            // Esc is sent as a key to the box rather than by clicking a button.
            if (c.pressed == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(c.pressed)->click();
            }
        };
        const Answer got = AnsweringModal(answer, [&] {
            return kvf::platform::QtMessageBoxes{}.Ask(QStringLiteral("Save <b>changes</b>?"),
                                                       QStringLiteral("Caption"), c.withCancel);
        });
        EXPECT_EQ(got, c.expected);
    }
}

TEST(QtMessageBoxes, AskChoiceOffersTheTwoTextsAndOnlyTheFirstAccepts)
{
    const struct
    {
        const char* name;
        int pressed; // 0: the first button, 1: the second, -1: Esc, -2: Enter (the default button)
        bool expected;
    } cases[] = {
        {"First", 0, true},
        {"Second", 1, false},
        {"Escape", -1, false},
        {"EnterTakesTheSecond", -2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Vault <i>damaged</i>."));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
            const QList<QAbstractButton*> buttons = box->buttons();
            ASSERT_EQ(buttons.size(), 2);
            QAbstractButton* first = nullptr;
            QAbstractButton* second = nullptr;
            for (QAbstractButton* button : buttons) {
                (button->text() == QStringLiteral("Load what can be read") ? first : second) = button;
            }
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->text(), QStringLiteral("Cancel"));
            // The second button is the default, so Enter declines: the -2 case expects false.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), second);
            switch (c.pressed) {
            case 0:
                first->click();
                break;
            case 1:
                second->click();
                break;
            case -1:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            default:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            }
        };
        const bool got = AnsweringModal(answer, [&] {
            return kvf::platform::QtMessageBoxes{}.AskChoice(
                QStringLiteral("Vault <i>damaged</i>."), QStringLiteral("Caption"),
                QStringLiteral("Load what can be read"), QStringLiteral("Cancel"));
        });
        EXPECT_EQ(got, c.expected);
    }
}

// Each TEST_F gets its own temporary folder and dialog service; the answer lambda stores what it
// saw in the members, which the test reads after the call returns.
class QtFileDialogsTest : public ::testing::Test
{
protected:
    // Runs `call` and answers its file dialog: records the filters and options, then picks `name` or cancels.
    // An overwrite question is recorded and refused.
    template <typename Call> std::optional<QString> answerWith(const std::optional<QString>& name, Call call)
    {
        const auto answer = [&](QWidget* modal) {
            // Checked before the file dialog, because AnsweringModal hands over the question
            // whenever one sits on top of the file dialog.
            if (auto* question = qobject_cast<QMessageBox*>(modal)) {
                m_askedToOverwrite = true;
                question->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Recorded on every tick the dialog is answered; repeated ticks store the same values
            // again.
            m_filters = dialog->nameFilters();
            m_defaultSuffix = dialog->defaultSuffix();
            if (!name) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would: selectFile() leaves a focused field alone.
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            // The name is joined to the temporary folder, so the field holds an absolute path;
            // "new vault" keeps its space.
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
    // Never reset within a test, so in a loop it shows that no iteration was asked.
    bool m_askedToOverwrite = false;
    QString m_defaultSuffix;
};

TEST_F(QtFileDialogsTest, SaveReturnsTheNameAsTypedWithoutAskingOrAddingAnExtension)
{
    // An existing vault.KVF makes the first name a case where a save dialog could ask to
    // overwrite.
    QFile existing(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString kvf = QStringLiteral("KVF Files (*.KVF)");
    for (const QString& name : {QStringLiteral("vault.KVF"), QStringLiteral("new vault")}) {
        // "new vault" comes back without ".KVF", which together with the empty default suffix
        // shows no extension is added.
        EXPECT_EQ(answerWith(name, [&] { return m_dialogs.SaveFile(kvf); }), m_dir.filePath(name));
        EXPECT_FALSE(m_askedToOverwrite);
        EXPECT_TRUE(m_defaultSuffix.isEmpty());
    }
}

// The program keeps nothing between runs: a Save and a Load leave nothing in the configuration folder.
TEST(QtFileDialogsHistory, LeavesNothingUnderTheConfigFolder)
{
    QTemporaryDir config;
    QTemporaryDir work;
    ASSERT_TRUE(config.isValid() && work.isValid());
    // The configuration folder is pointed at an empty temporary folder, so anything the dialogs
    // write there shows in the listing below.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    kvf::platform::QtFileDialogs dialogs;
    const QString vault = work.filePath(QStringLiteral("vault.KVF"));
    const auto pick = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(vault);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
    EXPECT_EQ(AnsweringModal(pick, [&] { return dialogs.SaveFile(QStringLiteral("KVF Files (*.KVF)")); }), vault);
    // The file is created between the two dialogs, so the Open dialog picks a file that exists.
    QFile file(vault);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(AnsweringModal(pick, [&] { return dialogs.OpenFile(QStringLiteral("KVF Files (*.KVF)")); }), vault);
    // Lets work queued by the dialogs run before the folder is listed.
    QCoreApplication::processEvents();
    QStringList left;
    // Hidden entries and subfolders are listed too, so a dot-file or nested file also counts as
    // left behind.
    QDirIterator it(config.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        left << it.next();
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

TEST_F(QtFileDialogsTest, OpenReturnsTheChosenFileAndCancelReturnsNothing)
{
    QFile vault(m_dir.filePath(QStringLiteral("vault.KVF")));
    ASSERT_TRUE(vault.open(QIODevice::WriteOnly));
    vault.close();
    const QString kvf = QStringLiteral("KVF Files (*.KVF)");
    // `vault.fileName()` is the full path QFile was given, the same one answerWith types.
    EXPECT_EQ(answerWith(QStringLiteral("vault.KVF"), [&] { return m_dialogs.OpenFile(kvf); }), vault.fileName());
    // A rejected dialog yields nullopt for both Open and Save.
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
        // The dialog is cancelled; only the filters it showed matter, and m_filters is overwritten
        // for each case.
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
    // Found by name ("open") through setUrlHandler, which is why the class needs Q_OBJECT and the
    // .moc include at the end of the file.
    void open(const QUrl& url) { opened << url; }
};

TEST(QtShell, UrlsStayUrlsAndPathsBecomeFileUrls)
{
    UrlRecorder recorder;
    // Every scheme the cases use goes to the recorder, so nothing is launched and each URL can be
    // checked.
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are created because a missing file is refused, as the last loop shows; mkpath also
    // makes the "C# notes?" folder.
    for (const char* name : {"help.html", "C# notes?/help.html", "docs/help.html"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString previous = QDir::currentPath();
    // The relative target "docs/help.html" is resolved against this folder.
    QDir::setCurrent(dir.path());
    const struct
    {
        QString target;
        QUrl expected;
    } cases[] = {
        {QStringLiteral("http://www.vantrelhollow.example/"),
         QUrl(QStringLiteral("http://www.vantrelhollow.example/"))},
        {QStringLiteral("HTTPS://Example.org/a?b=c#d"), QUrl(QStringLiteral("https://example.org/a?b=c#d"))},
        {dir.filePath(QStringLiteral("help.html")), QUrl::fromLocalFile(dir.filePath(QStringLiteral("help.html")))},
        // A '#' or '?' in a folder name is part of the path, not a fragment or a query.
        {dir.filePath(QStringLiteral("C# notes?/help.html")),
         QUrl::fromLocalFile(dir.filePath(QStringLiteral("C# notes?/help.html")))},
        {QStringLiteral("docs/help.html"), QUrl::fromLocalFile(QDir::current().absoluteFilePath("docs/help.html"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        recorder.opened.clear();
        EXPECT_TRUE(kvf::platform::QtShell{}.Open(c.target));
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], c.expected);
        if (c.expected.isLocalFile()) {
            // The file URL maps back to the target's absolute path: a relative target is resolved
            // against the current folder, an absolute one is unchanged.
            EXPECT_EQ(recorder.opened[0].toLocalFile(), QDir::current().absoluteFilePath(c.target));
        }
    }
    // Nothing to open, or a file that is not there: reported, never handed on.
    for (const QString& target : {QString(), dir.filePath(QStringLiteral("missing.html"))}) {
        recorder.opened.clear();
        EXPECT_FALSE(kvf::platform::QtShell{}.Open(target));
        EXPECT_TRUE(recorder.opened.isEmpty());
    }
    QDir::setCurrent(previous);
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

// A desktop without an opener (no xdg-open, no browser): Open says so instead of pretending.
TEST(QtShell, ReportsWhenNothingOpensTheTarget)
{
    // PATH is pointed at an empty folder and BROWSER removed, so no opener program can be found.
    QTemporaryDir emptyBin;
    ASSERT_TRUE(emptyBin.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    qunsetenv("BROWSER");
    // The page exists, so the failure comes from the missing opener, not from a missing file.
    const QString page = emptyBin.filePath(QStringLiteral("help.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(kvf::platform::QtShell{}.Open(QStringLiteral("https://example.org/")));
    EXPECT_FALSE(kvf::platform::QtShell{}.Open(page));
    qputenv("PATH", path);
    // BROWSER is put back only when it was set before the test.
    if (!browser.isNull()) {
        qputenv("BROWSER", browser);
    }
}

} // namespace

#include "test_desktop_dialogs.moc"
