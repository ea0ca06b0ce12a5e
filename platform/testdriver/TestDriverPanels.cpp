#include <TestDriverPanels.h>

#include "server/AlertPeer.h"
#include "server/DisplayServer.h"
#include "server/FilePanelPeer.h"

#include <FilePanel.h>
#include <InterfaceDefs.h>
#include <OS.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace BPrivate {

// Reaches the peer of a panel, which only the driver may look at.
struct FilePanelAccess {
	static FilePanelPeer* Peer(BFilePanel* panel)
	{
		return panel != nullptr ? panel->fPeer : nullptr;
	}
};

namespace TestDriver {

namespace {

alert_type TypeOfIcon(QMessageBox::Icon icon)
{
	switch (icon) {
	case QMessageBox::Information:
		return B_INFO_ALERT;
	case QMessageBox::Question:
		return B_IDEA_ALERT;
	case QMessageBox::Warning:
		return B_WARNING_ALERT;
	case QMessageBox::Critical:
		return B_STOP_ALERT;
	case QMessageBox::NoIcon:
	default:
		return B_EMPTY_ALERT;
	}
}

// Waits until an alert is on screen, then runs `action` on the oldest one,
// on the server thread, and gives its status.
status_t WithNextAlert(
    const std::function<status_t(AlertPeer*)>& action, bigtime_t timeout)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return B_NO_INIT;
	const bigtime_t deadline = system_time() + timeout;
	while (true) {
		bool found = false;
		status_t status = B_OK;
		server->Call([&] {
			const std::vector<AlertPeer*>& open = AlertPeer::OpenAlerts();
			if (open.empty() || open.front()->Box() == nullptr
			    || !open.front()->Box()->isVisible())
				return;
			found = true;
			status = action(open.front());
		});
		if (found)
			return status;
		if (system_time() >= deadline)
			return B_TIMED_OUT;
		snooze(2000);
	}
}

// The buttons of a box from left to right as laid out.
std::vector<QAbstractButton*> ButtonsOnScreen(QMessageBox* box)
{
	std::vector<QAbstractButton*> buttons;
	for (QAbstractButton* button : box->buttons())
		buttons.push_back(button);
	std::sort(buttons.begin(), buttons.end(),
	    [box](QAbstractButton* a, QAbstractButton* b) {
		    return a->mapTo(box, QPoint(0, 0)).x()
		        < b->mapTo(box, QPoint(0, 0)).x();
	    });
	return buttons;
}

int32 PositionOf(
    const std::vector<QAbstractButton*>& buttons, QAbstractButton* button)
{
	auto found = std::find(buttons.begin(), buttons.end(), button);
	return found != buttons.end() ? int32(found - buttons.begin()) : -1;
}

// Runs `action` on the panel's dialog, when it shows, on the server.
status_t WithShownDialog(BFilePanel* panel,
    const std::function<status_t(FilePanelPeer*, QFileDialog*)>& action)
{
	DisplayServer* server = DisplayServer::Get();
	FilePanelPeer* peer = FilePanelAccess::Peer(panel);
	if (server == nullptr || peer == nullptr)
		return B_NO_INIT;
	status_t status = B_NOT_ALLOWED;
	server->Call([&] {
		QFileDialog* dialog = peer->Dialog();
		if (dialog != nullptr && dialog->isVisible())
			status = action(peer, dialog);
	});
	return status;
}

bool IsFolder(const char* path)
{
	struct stat st;
	return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// Types into the dialog's name field and presses Enter, which the dialog's
// default button (Open or Save) takes.
void TypeAndEnter(QFileDialog* dialog, const QString& text)
{
	// A user types into the focused field, and the dialog then drops what
	// was selected in its lists before. Without a focus that may still be
	// on its way, the driver drops it itself: what is typed is the choice.
	for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
		if (view->selectionModel() != nullptr)
			view->selectionModel()->clearSelection();
	}
	if (QLineEdit* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
		field->setText(text);
	// Enter presses the default button, which accepts: QFileDialog makes
	// accept() protected, QDialog's is public and the same virtual.
	static_cast<QDialog*>(dialog)->accept();
}

QString Quoted(const std::vector<std::string>& paths)
{
	if (paths.size() == 1)
		return QString::fromStdString(paths.front());
	QStringList names;
	for (const std::string& path : paths)
		names.append('"' + QString::fromStdString(path) + '"');
	return names.join(' ');
}

} // namespace

int32 CountAlerts()
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return 0;
	int32 count = 0;
	server->Call([&] { count = int32(AlertPeer::OpenAlerts().size()); });
	return count;
}

status_t ReadNextAlert(AlertView* view, bigtime_t timeout)
{
	if (view == nullptr)
		return B_BAD_VALUE;
	return WithNextAlert(
	    [view](AlertPeer* peer) {
		    QMessageBox* box = peer->Box();
		    AlertView seen;
		    seen.title = box->windowTitle().toStdString();
		    seen.text = box->text().toStdString();
		    seen.icon = TypeOfIcon(box->icon());
		    const std::vector<QAbstractButton*> buttons = ButtonsOnScreen(box);
		    for (QAbstractButton* button : buttons) {
			    seen.buttons.push_back(button->text().toStdString());
			    seen.buttonWidths.push_back(button->width());
		    }
		    seen.defaultButton = PositionOf(buttons, box->defaultButton());
		    seen.escapeButton = PositionOf(buttons, box->escapeButton());
		    *view = seen;
		    return B_OK;
	    },
	    timeout);
}

status_t AnswerNextAlert(
    int32 index, std::string* title, std::string* text, bigtime_t timeout)
{
	return WithNextAlert(
	    [=](AlertPeer* peer) {
		    if (title != nullptr)
			    *title = peer->Box()->windowTitle().toStdString();
		    if (text != nullptr)
			    *text = peer->Box()->text().toStdString();
		    QPushButton* button = peer->Button(index);
		    if (button == nullptr)
			    return B_BAD_INDEX;
		    button->click();
		    return B_OK;
	    },
	    timeout);
}

status_t PressAlertKey(uint32 key, bigtime_t timeout)
{
	int qtKey;
	QString text;
	switch (key) {
	case B_RETURN:
		qtKey = Qt::Key_Return;
		text = "\r";
		break;
	case B_ESCAPE:
		qtKey = Qt::Key_Escape;
		text = QString(QChar(0x1b));
		break;
	default:
		if (key < 0x20 || key > 0x7e)
			return B_BAD_VALUE;
		text = QString(QChar(char16_t(key)));
		qtKey = text.toUpper().at(0).unicode();
		break;
	}
	return WithNextAlert(
	    [=](AlertPeer* peer) {
		    // To the box itself, as when no button has the focus: Enter
		    // then means the default button, not the focused one.
		    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
		    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
		    QPointer<QMessageBox> box = peer->Box();
		    QCoreApplication::sendEvent(box, &press);
		    if (box != nullptr)
			    QCoreApplication::sendEvent(box, &release);
		    return B_OK;
	    },
	    timeout);
}

status_t CloseNextAlert(bigtime_t timeout)
{
	return WithNextAlert(
	    [](AlertPeer* peer) {
		    peer->Box()->close();
		    return B_OK;
	    },
	    timeout);
}

status_t ChooseFile(BFilePanel* panel, const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	return ChooseFiles(panel, {path});
}

status_t ChooseFiles(BFilePanel* panel, const std::vector<std::string>& paths)
{
	if (panel == nullptr || paths.empty())
		return B_BAD_VALUE;
	if (panel->PanelMode() != B_OPEN_PANEL)
		return B_BAD_VALUE;
	for (const std::string& path : paths) {
		if (!Exists(path))
			return B_ENTRY_NOT_FOUND;
	}
	return WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		TypeAndEnter(dialog, Quoted(paths));
		return B_OK;
	});
}

status_t ChooseSaveName(BFilePanel* panel, const char* folder, const char* name)
{
	if (panel == nullptr || name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	if (panel->PanelMode() != B_SAVE_PANEL)
		return B_BAD_VALUE;
	if (!IsFolder(folder))
		return B_ENTRY_NOT_FOUND;
	return WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		TypeAndEnter(dialog, QString::fromUtf8(folder));
		TypeAndEnter(dialog, QString::fromUtf8(name));
		return B_OK;
	});
}

status_t TypeKeysAndEnter(BFilePanel* panel, const char* text, bigtime_t pause)
{
	if (panel == nullptr || text == nullptr)
		return B_BAD_VALUE;
	status_t status = WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		QLineEdit* field = dialog->findChild<QLineEdit*>("fileNameEdit");
		if (field == nullptr)
			return B_ERROR;
		field->setFocus(Qt::OtherFocusReason);
		field->clear();
		for (const QChar c : QString::fromUtf8(text)) {
			QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
			QCoreApplication::sendEvent(field, &press);
			QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
			QCoreApplication::sendEvent(field, &release);
		}
		return B_OK;
	});
	if (status != B_OK)
		return status;
	// The completions come from the file model's own thread: Enter comes
	// once they show, or after the pause.
	const bigtime_t end = system_time() + pause;
	bool listed = false;
	while (!listed && system_time() < end) {
		snooze(10000);
		WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
			for (QCompleter* completer : dialog->findChildren<QCompleter*>())
				listed = listed || (completer->popup() != nullptr && completer->popup()->isVisible());
			return B_OK;
		});
	}
	// Enter takes the name, as the default button does, whether the list
	// shows or not; what is typed is the choice, as with TypeAndEnter().
	return WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		TypeAndEnter(dialog, QString::fromUtf8(text));
		return B_OK;
	});
}

int32 CountPanelLeftovers(BFilePanel* panel, bool* grabbing)
{
	DisplayServer* server = DisplayServer::Get();
	FilePanelPeer* peer = FilePanelAccess::Peer(panel);
	if (server == nullptr || peer == nullptr)
		return B_NO_INIT;
	int32 count = 0;
	bool grab = false;
	server->Call([&] {
		QFileDialog* dialog = peer->Dialog();
		if (dialog == nullptr || dialog->isVisible())
			return;
		// A completer's list is a window of its own, not a child widget.
		for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
			if (completer->popup() != nullptr && completer->popup()->isVisible())
				count++;
		}
		for (QWidget* widget : dialog->findChildren<QWidget*>()) {
			if (widget->isWindow() && widget->isVisible())
				count++;
		}
		grab = QApplication::activePopupWidget() != nullptr
		       || QWidget::keyboardGrabber() != nullptr
		       || QWidget::mouseGrabber() != nullptr;
	});
	if (grabbing != nullptr)
		*grabbing = grab;
	return count;
}

status_t EnterName(BFilePanel* panel, const char* text)
{
	if (panel == nullptr || text == nullptr)
		return B_BAD_VALUE;
	return WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		TypeAndEnter(dialog, QString::fromUtf8(text));
		return B_OK;
	});
}

status_t EnterFolder(BFilePanel* panel, const char* folder)
{
	if (panel == nullptr)
		return B_BAD_VALUE;
	if (!IsFolder(folder))
		return B_ENTRY_NOT_FOUND;
	return WithShownDialog(panel, [&](FilePanelPeer*, QFileDialog* dialog) {
		// A folder dialog would take a typed folder as the choice; its user
		// goes there through the list instead.
		if (dialog->fileMode() == QFileDialog::Directory)
			dialog->setDirectory(QString::fromUtf8(folder));
		else
			TypeAndEnter(dialog, QString::fromUtf8(folder));
		return B_OK;
	});
}

status_t ChooseSaveFormat(BFilePanel* panel, int32 index)
{
	return WithShownDialog(panel, [index](FilePanelPeer*, QFileDialog* dialog) {
		QComboBox* menu = dialog->findChild<QComboBox*>("fileTypeCombo");
		if (menu == nullptr || index < 0 || index >= menu->count())
			return B_BAD_VALUE;
		// As a click on the menu's item does: both of its signals.
		menu->setCurrentIndex(index);
		emit menu->activated(index);
		emit menu->textActivated(menu->itemText(index));
		return B_OK;
	});
}

status_t ShownSaveName(BFilePanel* panel, std::string* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	return WithShownDialog(panel, [name](FilePanelPeer*, QFileDialog* dialog) {
		QLineEdit* field = dialog->findChild<QLineEdit*>("fileNameEdit");
		if (field == nullptr)
			return B_NOT_ALLOWED;
		*name = field->text().toStdString();
		return B_OK;
	});
}

status_t CancelPanel(BFilePanel* panel)
{
	if (panel == nullptr)
		return B_BAD_VALUE;
	return WithShownDialog(panel, [](FilePanelPeer*, QFileDialog* dialog) {
		dialog->reject();
		return B_OK;
	});
}

bool PanelShowing(BFilePanel* panel)
{
	return WithShownDialog(
	           panel, [](FilePanelPeer*, QFileDialog*) { return B_OK; })
	    == B_OK;
}

std::string PanelDirectory(BFilePanel* panel)
{
	DisplayServer* server = DisplayServer::Get();
	FilePanelPeer* peer = FilePanelAccess::Peer(panel);
	if (server == nullptr || peer == nullptr)
		return std::string();
	std::string folder;
	server->Call([&] {
		if (peer->Dialog() != nullptr)
			folder = peer->Dialog()->directory().absolutePath().toStdString();
	});
	return folder;
}

} // namespace TestDriver
} // namespace BPrivate
