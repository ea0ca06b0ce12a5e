// The display server's side of an alert: a message box that does not block.
//
// An alert's model (BAlert) is gone or waiting by the time its dialog is up,
// so the peer is made from a copy of the alert's texts and settings and
// never looks back at the model. The server shows the box with open(), not
// exec(): a nested event loop would keep the server inside one alert while
// others, and every window, wait behind it.
//
// When the box finishes (a button, Enter, Escape, or its close button), the
// peer works out the index of the answer, hands it to the answer function,
// and deletes itself and its box. When the server's loop ends, every open
// alert answers as if closed: its caller would otherwise wait for a box
// nobody can press any more. Every call runs on the server thread, and
// the list of open alerts that the test driver reads is touched there only.
#ifndef _ALERT_PEER_H
#define _ALERT_PEER_H

#include <Alert.h>

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QPushButton;

namespace BPrivate {

// What a peer starts from: a copy of the alert.
struct AlertPeerState {
	std::string title;
	std::string text;
	// Labels from left to right, with the key set for each (or 0).
	std::vector<std::string> buttons;
	std::vector<char> shortcuts;
	alert_type type = B_INFO_ALERT;
	button_width width = B_WIDTH_AS_USUAL;
	// The answer of Escape and of closing the box.
	int32 escapeIndex = -1;
};

class AlertPeer {
public:
	typedef std::function<void(int32)> AnswerFunction;

	AlertPeer(const AlertPeerState& state, AnswerFunction answer);
	~AlertPeer();

	// Makes the box and shows it. Called once, first. A box with a parent
	// is modal to it and goes with it.
	void Show(QWidget* parent = nullptr);

	const AlertPeerState& State() const { return fState; }
	QMessageBox* Box() const { return fBox; }
	// The button of an index, or null.
	QPushButton* Button(int32 index) const;

	// The alerts on screen, the oldest first.
	static const std::vector<AlertPeer*>& OpenAlerts();

private:
	AlertPeer(const AlertPeer&) = delete;
	AlertPeer& operator=(const AlertPeer&) = delete;

	void _ApplyButtonWidths();
	// The box finished with `clicked` pressed, or none when it was closed.
	void _Finished(QAbstractButton* clicked);

	AlertPeerState fState;
	AnswerFunction fAnswer;
	QPointer<QMessageBox> fBox;
	std::vector<QPushButton*> fButtons;
	QMetaObject::Connection fFinished;
	QMetaObject::Connection fQuit;
};

} // namespace BPrivate

#endif
