#include "AlertPeer.h"

#include <InterfaceDefs.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace BPrivate {

namespace {

std::vector<AlertPeer*>& OpenList()
{
	static std::vector<AlertPeer*> list;
	return list;
}

// Qt has no light bulb: the question mark is the nearest to an idea, which
// alerts use to propose something.
QMessageBox::Icon IconFor(alert_type type)
{
	switch (type) {
	case B_INFO_ALERT:
		return QMessageBox::Information;
	case B_IDEA_ALERT:
		return QMessageBox::Question;
	case B_WARNING_ALERT:
		return QMessageBox::Warning;
	case B_STOP_ALERT:
		return QMessageBox::Critical;
	case B_EMPTY_ALERT:
	default:
		return QMessageBox::NoIcon;
	}
}

} // namespace

AlertPeer::AlertPeer(const AlertPeerState& state, AnswerFunction answer)
    : fState(state), fAnswer(std::move(answer))
{
}

AlertPeer::~AlertPeer()
{
	std::vector<AlertPeer*>& list = OpenList();
	list.erase(std::remove(list.begin(), list.end(), this), list.end());
	// Deleting the box must not answer a second time, nor may the end of
	// the loop reach the peer while the box waits to go.
	QObject::disconnect(fFinished);
	QObject::disconnect(fQuit);
	if (fBox != nullptr)
		fBox->deleteLater();
}

void AlertPeer::Show(QWidget* parent)
{
	QMessageBox* box = new QMessageBox(parent);
	fBox = box;
	box->setWindowTitle(QString::fromStdString(fState.title));
	box->setText(QString::fromStdString(fState.text));
	box->setIcon(IconFor(fState.type));

	// One role for every button: a button box keeps the buttons of a role
	// in the order they were added under every platform's layout, so index
	// 0 stays leftmost.
	for (const std::string& label : fState.buttons) {
		fButtons.push_back(box->addButton(
		    QString::fromStdString(label), QMessageBox::ActionRole));
	}
	if (!fButtons.empty())
		box->setDefaultButton(fButtons.back());
	if (fState.escapeIndex >= 0)
		box->setEscapeButton(Button(fState.escapeIndex));
	for (size_t i = 0; i < fState.shortcuts.size() && i < fButtons.size();
	     i++) {
		const char key = fState.shortcuts[i];
		if (key == B_RETURN)
			box->setDefaultButton(fButtons[i]);
		else if (key != 0 && key != B_ESCAPE)
			fButtons[i]->setShortcut(QKeySequence(QString(QChar(key))));
	}
	_ApplyButtonWidths();

	// finished() covers every way out: a button, Enter, Escape and the
	// close button. clickedButton() is null only for the last, where the
	// box has not chosen the escape button yet.
	fFinished = QObject::connect(box, &QDialog::finished, box,
	    [this, box](int) { _Finished(box->clickedButton()); });
	fQuit = QObject::connect(QCoreApplication::instance(),
	    &QCoreApplication::aboutToQuit, box, [this] { _Finished(nullptr); });
	OpenList().push_back(this);
	box->open();
}

QPushButton* AlertPeer::Button(int32 index) const
{
	if (index < 0 || size_t(index) >= fButtons.size())
		return nullptr;
	return fButtons[index];
}

const std::vector<AlertPeer*>& AlertPeer::OpenAlerts()
{
	return OpenList();
}

void AlertPeer::_ApplyButtonWidths()
{
	if (fButtons.empty())
		return;
	switch (fState.width) {
	case B_WIDTH_FROM_WIDEST: {
		int widest = 0;
		for (QPushButton* button : fButtons)
			widest = std::max(widest, button->sizeHint().width());
		for (QPushButton* button : fButtons)
			button->setFixedWidth(widest);
		break;
	}
	case B_WIDTH_FROM_LABEL: {
		// The style's minimum button width is what "usual" means; a button
		// sized from its label drops it and keeps only the margins.
		for (QPushButton* button : fButtons) {
			QStyle* style = button->style();
			const int margins = 2
			    * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
			        + style->pixelMetric(
			            QStyle::PM_DefaultFrameWidth, nullptr, button));
			button->setFixedWidth(
			    button->fontMetrics().horizontalAdvance(button->text())
			    + margins);
		}
		break;
	}
	case B_WIDTH_AS_USUAL:
	default:
		break;
	}
}

void AlertPeer::_Finished(QAbstractButton* clicked)
{
	int32 index = fState.escapeIndex;
	for (size_t i = 0; i < fButtons.size(); i++) {
		if (fButtons[i] == clicked)
			index = int32(i);
	}
	AnswerFunction answer = std::move(fAnswer);
	// The box is inside its own signal: it goes later, the peer now.
	delete this;
	if (answer)
		answer(index);
}

} // namespace BPrivate
