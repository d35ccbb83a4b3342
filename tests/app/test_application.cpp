/*
 * Checks that KvfApplication turns an exception thrown from an event handler into a plain-text
 * message box titled with the application title, makes sendEvent return false and keeps
 * dispatching events, and that the application carries its name and an 8-point font. main picks
 * the offscreen platform unless one is already set, then builds the one application object before
 * gtest runs.
 */
#include "app/KvfApplication.h"
#include "app/StartUp.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An object whose event handler fails, as a command's handler may.
class FailingHandler : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            // The text holds markup, so a rich-text box would lose the tags and fail the
            // comparison below.
            throw std::runtime_error("Cannot open file \"/<b>x</b>.KVF\". No such file or directory");
        }
        return QObject::event(event);
    }
};

TEST(KvfApplicationTest, HandlerErrorIsShownAndTheProgramRunsOn)
{
    QString shownText, shownTitle;
    bool plain = false;
    // The box is modal, so it is inspected from a zero-delay timer that fires inside its loop;
    // accepting it lets sendEvent return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        plain = box->textFormat() == Qt::PlainText;
        box->accept();
    });
    FailingHandler handler;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&handler, &event));
    EXPECT_EQ(shownText, QStringLiteral("Cannot open file \"/<b>x</b>.KVF\". No such file or directory"));
    EXPECT_TRUE(plain) << "a file name in the message is not markup";
    EXPECT_EQ(shownTitle, kvf::app::kApplicationTitle);

    // Events keep flowing afterwards.
    bool later = false;
    // A timer queued after the failure still fires, which shows the event loop survived the
    // exception.
    QTimer::singleShot(0, [&] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
}

TEST(KvfApplicationTest, CarriesTheTitleAndTheSmallFont)
{
    EXPECT_EQ(QCoreApplication::applicationName(), kvf::app::kApplicationTitle);
    EXPECT_EQ(QApplication::font().pointSize(), 8);
}

} // namespace

int main(int argc, char** argv)
{
    // Widget tests need no display; discovery at build time runs this too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kvf::app::KvfApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
