/*
 * Maps the program's message and question calls onto modal QMessageBox dialogs, each run by exec()
 * with its text shown as plain text. QtIcon turns the program's icon enum into Qt's. Ask, AskYesNo
 * and AskChoice turn the clicked button into the answer each returns, and Esc or closing the box
 * always gives the negative answer.
 */
#include "platform/qt/QtMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace kvf::platform {
namespace {

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    // Starts at NoIcon, so a value outside the four handled enumerators still gives a valid Qt
    // icon.
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        qtIcon = QMessageBox::NoIcon;
        break;
    case MessageIcon::Information:
        qtIcon = QMessageBox::Information;
        break;
    case MessageIcon::Error:
        qtIcon = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        qtIcon = QMessageBox::Question;
        break;
    }
    return qtIcon;
}

} // namespace

void QtMessageBoxes::Show(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(QtIcon(icon), caption, text, QMessageBox::Ok);
    // Messages carry file names and typed text; none of it is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Answer QtMessageBoxes::Ask(const QString& text, const QString& caption, bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) {
        buttons |= QMessageBox::Cancel;
    }
    QMessageBox box(QMessageBox::Question, caption, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Esc means Cancel when that button is offered, otherwise No, so dismissing the box never
    // reads as Yes.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Reached for Cancel and for any other result, such as closing the window; without a Cancel
    // button this counts as No.
    default:
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

bool QtMessageBoxes::AskYesNo(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(QtIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtMessageBoxes::AskChoice(const QString& text, const QString& caption, const QString& acceptText,
                               const QString& rejectText)
{
    // NoButton, because the only buttons are the two custom ones added below; exec() then returns
    // no standard button, so the clicked pointer decides the answer.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(rejectText, QMessageBox::RejectRole);
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.exec();
    // Esc and closing the box both report the reject button, so only a click on the accept button
    // returns true.
    return box.clickedButton() == accept;
}

} // namespace kvf::platform
