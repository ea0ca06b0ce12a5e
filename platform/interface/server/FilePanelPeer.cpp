#include "FilePanelPeer.h"

#include "AlertPeer.h"
#include "DisplayServer.h"

#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHideEvent>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>
#include <vector>

namespace BPrivate {

namespace {

// Asks the panel's BRefFilter about each entry the dialog would list. The
// filter is read from the shared state at every question, so that
// SetRefFilter() takes effect on the next refilter.
class RefFilterProxy : public QSortFilterProxyModel {
public:
	RefFilterProxy(std::shared_ptr<FilePanelShared> shared, QObject* parent)
	    : QSortFilterProxyModel(parent), fShared(std::move(shared))
	{
	}

	void Refilter() { invalidateFilter(); }

protected:
	bool filterAcceptsRow(int row, const QModelIndex& parent) const override
	{
		BRefFilter* filter;
		{
			std::lock_guard<std::mutex> guard(fShared->lock);
			filter = fShared->filter;
		}
		auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
		if (filter == nullptr || files == nullptr)
			return true;
		const std::string path
		    = files->filePath(files->index(row, 0, parent)).toStdString();
		BEntry entry(path.c_str());
		entry_ref ref;
		if (entry.GetRef(&ref) != B_OK)
			return true;
		BNode node(&ref);
		struct stat st = {};
		node.GetStat(&st);
		char type[B_MIME_TYPE_LENGTH] = "";
		BNodeInfo info(&node);
		if (info.InitCheck() != B_OK || info.GetType(type) != B_OK)
			type[0] = '\0';
		return filter->Filter(&ref, &node, &st, type);
	}

private:
	std::shared_ptr<FilePanelShared> fShared;
};

// The dialog, with every way of choosing (the button, Enter, a double
// click) passing through the panel's check first.
class PanelDialog : public QFileDialog {
public:
	typedef std::function<bool(const QStringList&)> CheckFunction;

	explicit PanelDialog(CheckFunction check) : fCheck(std::move(check)) {}

	void accept() override
	{
		if (fCheck(selectedFiles()))
			QFileDialog::accept();
	}

	// Takes the choice without asking again: the user has agreed.
	void AcceptChecked() { QFileDialog::accept(); }

protected:
	// The name field's list of completions is a window of its own, which
	// stays on screen with the keyboard and the mouse when the dialog is
	// closed from the keyboard: it goes with the dialog, and does not come
	// back while the dialog is away (the file model may offer completions
	// a moment later).
	void hideEvent(QHideEvent* event) override
	{
		for (QCompleter* completer : findChildren<QCompleter*>()) {
			if (QAbstractItemView* list = completer->popup()) {
				list->hide();
				if (!fWatched.contains(list)) {
					list->installEventFilter(this);
					fWatched.append(list);
				}
			}
		}
		QFileDialog::hideEvent(event);
	}
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (event->type() == QEvent::Show && !isVisible()
		    && fWatched.contains(static_cast<QWidget*>(watched))) {
			QMetaObject::invokeMethod(
			    static_cast<QWidget*>(watched), "hide", Qt::QueuedConnection);
		}
		return QFileDialog::eventFilter(watched, event);
	}

private:
	CheckFunction fCheck;
	QList<QPointer<QWidget>> fWatched;
};

// The menu's text for a format: its label, and the pattern of its files.
QString FilterOf(const BFilePanel::save_format& format)
{
	return QString::fromStdString(
	    format.label + " (*" + format.extension + ")");
}

// Which of the formats a file name ends with, by extension in any case; -1
// for none.
int32 FormatOfName(
    const std::vector<BFilePanel::save_format>& formats, const QString& name)
{
	for (size_t i = 0; i < formats.size(); i++) {
		if (!formats[i].extension.empty()
		    && name.endsWith(QString::fromStdString(formats[i].extension),
		        Qt::CaseInsensitive))
			return int32(i);
	}
	return -1;
}

// The entry_ref of a path, or an unset one when the path's folder is gone.
// With `traverse` a link gives the entry it points to.
entry_ref RefFor(const QString& path, bool traverse)
{
	entry_ref ref;
	BEntry entry(path.toStdString().c_str(), traverse);
	if (entry.GetRef(&ref) != B_OK)
		return entry_ref();
	return ref;
}

} // namespace

FilePanelPeer::FilePanelPeer(
    const FilePanelSetup& setup, std::shared_ptr<FilePanelShared> shared)
    : fSetup(setup), fShared(std::move(shared))
{
}

FilePanelPeer::~FilePanelPeer()
{
	// The question goes unanswered, before the dialog it belongs to.
	delete fQuestion;
	if (fDialog != nullptr) {
		// Closing the dialog here is the program's doing, not the user's:
		// nobody is told, and the file model, which goes with the dialog,
		// reaches no half-gone peer.
		for (const QMetaObject::Connection& connection : fConnections)
			QObject::disconnect(connection);
		delete fDialog;
	}
}

void FilePanelPeer::Show()
{
	if (fDialog == nullptr)
		_Build();
	fDialog->show();
	fDialog->raise();
	fDialog->activateWindow();
}

void FilePanelPeer::Hide()
{
	// A panel the program hid sends nothing, so its question goes too,
	// unanswered.
	delete fQuestion;
	fQuestion = nullptr;
	if (fDialog != nullptr)
		fDialog->hide();
}

void FilePanelPeer::SetDirectory(const std::string& path)
{
	if (fDialog != nullptr)
		fDialog->setDirectory(QString::fromStdString(path));
}

void FilePanelPeer::SetSaveText(const std::string& text)
{
	if (fDialog != nullptr && fSetup.mode == B_SAVE_PANEL)
		fDialog->selectFile(QString::fromStdString(text));
}

void FilePanelPeer::SetFormats()
{
	if (fDialog == nullptr || fSetup.mode != B_SAVE_PANEL)
		return;
	std::vector<BFilePanel::save_format> formats;
	int32 chosen;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		formats = fShared->formats;
		chosen = fShared->chosenFormat;
	}
	if (formats.empty()) {
		fDialog->setNameFilters(QStringList());
		fDialog->setDefaultSuffix(QString());
		return;
	}
	QStringList filters;
	for (const BFilePanel::save_format& format : formats)
		filters.append(FilterOf(format));
	fDialog->setNameFilters(filters);
	fDialog->selectNameFilter(filters[chosen]);
	fDialog->setDefaultSuffix(
	    QString::fromStdString(formats[size_t(chosen)].extension).mid(1));
}

void FilePanelPeer::_FormatChosen(const QString& filter)
{
	std::vector<BFilePanel::save_format> formats;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		formats = fShared->formats;
	}
	int32 chosen = -1;
	for (size_t i = 0; i < formats.size(); i++) {
		if (FilterOf(formats[i]) == filter)
			chosen = int32(i);
	}
	if (chosen < 0)
		return;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->chosenFormat = chosen;
	}
	const QString extension
	    = QString::fromStdString(formats[size_t(chosen)].extension);
	fDialog->setDefaultSuffix(extension.mid(1));
	// The name typed so far keeps its stem and takes the new extension.
	QLineEdit* field = fDialog->findChild<QLineEdit*>("fileNameEdit");
	if (field == nullptr || field->text().isEmpty())
		return;
	QString name = field->text();
	const int32 old = FormatOfName(formats, name);
	if (old >= 0)
		name.chop(int(formats[size_t(old)].extension.size()));
	field->setText(name + extension);
}

void FilePanelPeer::RefilterEntries()
{
	if (fDialog == nullptr)
		return;
	if (auto* proxy = dynamic_cast<RefFilterProxy*>(fDialog->proxyModel()))
		proxy->Refilter();
}

void FilePanelPeer::_Build()
{
	QFileDialog* dialog = new PanelDialog(
	    [this](const QStringList& chosen) { return _MayAccept(chosen); });
	dialog->setOption(QFileDialog::DontUseNativeDialog, true);
	if (fSetup.mode == B_SAVE_PANEL) {
		dialog->setWindowTitle("Save");
		dialog->setAcceptMode(QFileDialog::AcceptSave);
		dialog->setFileMode(QFileDialog::AnyFile);
		// The panel asks itself, without a nested loop.
		dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
	} else {
		dialog->setWindowTitle("Open");
		dialog->setAcceptMode(QFileDialog::AcceptOpen);
		const bool foldersOnly = (fSetup.nodeFlavors & B_DIRECTORY_NODE) != 0
		    && (fSetup.nodeFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) == 0;
		if (foldersOnly) {
			dialog->setFileMode(QFileDialog::Directory);
			dialog->setOption(QFileDialog::ShowDirsOnly, true);
		} else {
			dialog->setFileMode(fSetup.allowMultipleSelection
			        ? QFileDialog::ExistingFiles
			        : QFileDialog::ExistingFile);
		}
		dialog->setProxyModel(new RefFilterProxy(fShared, dialog));
	}
	dialog->setWindowModality(fSetup.modal ? Qt::ApplicationModal : Qt::NonModal);

	std::string directory;
	std::string saveText;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		directory = fShared->directory;
		saveText = fShared->saveText;
	}
	dialog->setDirectory(QString::fromStdString(directory));
	if (fSetup.mode == B_SAVE_PANEL && !saveText.empty())
		dialog->selectFile(QString::fromStdString(saveText));
	fConnections.push_back(
	    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
	        [this](const QString& filter) { _FormatChosen(filter); }));

	// The user moves between folders in many ways (a double click, the
	// path typed in, the history and parent buttons); directoryEntered()
	// misses some of them, the file model's new root none.
	fConnections.push_back(QObject::connect(dialog,
	    &QFileDialog::directoryEntered, dialog,
	    [this](const QString& path) { _FolderShown(path); }));
	if (QFileSystemModel* files = dialog->findChild<QFileSystemModel*>()) {
		fConnections.push_back(QObject::connect(files,
		    &QFileSystemModel::rootPathChanged, dialog,
		    [this](const QString& path) { _FolderShown(path); }));
	}
	fConnections.push_back(QObject::connect(
	    dialog, &QDialog::accepted, dialog, [this] { _Accepted(); }));
	fConnections.push_back(QObject::connect(
	    dialog, &QDialog::rejected, dialog, [this] { _Rejected(); }));
	fDialog = dialog;
	SetFormats();
}

bool FilePanelPeer::_MayAccept(const QStringList& chosen)
{
	if (chosen.isEmpty() || fQuestion != nullptr)
		return false;
	if (fSetup.mode != B_SAVE_PANEL) {
		// A name that is not there stays in the field to be corrected.
		for (const QString& path : chosen) {
			if (!QFileInfo::exists(path))
				return false;
		}
		return true;
	}
	const QFileInfo file(chosen.first());
	// Qt goes into a folder that is chosen.
	if (file.isDir())
		return true;
	// A name typed with folders in it saves into that folder, which must be
	// there: the target is told of a folder it can write into.
	const QString name = file.fileName();
	if (name.isEmpty() || name == "." || name == ".."
	    || !QFileInfo(file.absolutePath()).isDir())
		return false;
	if (!file.exists() && !file.isSymLink())
		return true;
	_AskToReplace(file.absoluteFilePath());
	return false;
}

void FilePanelPeer::_AskToReplace(const QString& path)
{
	AlertPeerState state;
	state.title = fDialog->windowTitle().toStdString();
	state.text = "The file \"" + QFileInfo(path).fileName().toStdString()
	    + "\" already exists in the specified folder. Do you want to "
	      "replace it?";
	state.buttons = {"Cancel", "Replace"};
	state.shortcuts = {0, 0};
	state.type = B_WARNING_ALERT;
	state.escapeIndex = 0;
	fAsked = path;
	fQuestion = new AlertPeer(state, [this](int32 index) {
		fQuestion = nullptr;
		auto* dialog = static_cast<PanelDialog*>(fDialog.data());
		if (index != 1 || dialog == nullptr)
			return;
		// The program may have changed the name or folder meanwhile: the
		// agreement holds for the file asked about only.
		const QStringList chosen = dialog->selectedFiles();
		if (!chosen.isEmpty()
		    && QFileInfo(chosen.first()).absoluteFilePath() == fAsked)
			dialog->AcceptChecked();
	});
	fQuestion->Show(fDialog);
}

void FilePanelPeer::_Accepted()
{
	const QStringList chosen = fDialog->selectedFiles();
	std::unique_ptr<BMessage> message;
	bool hideWhenDone;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		message = fShared->message != nullptr
		    ? std::make_unique<BMessage>(*fShared->message)
		    : std::make_unique<BMessage>(fSetup.mode == B_SAVE_PANEL
		              ? uint32(B_SAVE_REQUESTED)
		              : uint32(B_REFS_RECEIVED));
		hideWhenDone = fShared->hideWhenDone;
	}

	QString folder = fDialog->directory().absolutePath();
	if (fSetup.mode == B_SAVE_PANEL) {
		if (chosen.isEmpty())
			return;
		// The name may have been typed with folders in it: the folder is
		// where the file goes, not where the dialog was.
		const QFileInfo file(chosen.first());
		folder = QFileInfo(file.absolutePath()).canonicalFilePath();
		const entry_ref directory = RefFor(folder, true);
		if (folder.isEmpty() || !directory.IsSet()) {
			// The folder went away after the check: the user chooses again.
			fDialog->show();
			return;
		}
		message->AddRef("directory", &directory);
		message->AddString("name", file.fileName().toStdString().c_str());
		std::lock_guard<std::mutex> guard(fShared->lock);
		if (!fShared->formats.empty()) {
			// The chosen format when the name ends with its extension (two
			// formats may share one), else the first the name's extension
			// gives, else the chosen one.
			const std::vector<BFilePanel::save_format>& formats
			    = fShared->formats;
			const int32 chosen = fShared->chosenFormat;
			int32 format = FormatOfName(formats, file.fileName());
			if (format < 0
			    || file.fileName().endsWith(
			        QString::fromStdString(formats[size_t(chosen)].extension),
			        Qt::CaseInsensitive))
				format = chosen;
			message->AddInt32("format", format);
		}
	} else {
		// A link stands for what it points to, unless links are what the
		// panel picks.
		const bool traverse = (fSetup.nodeFlavors & B_SYMLINK_NODE) == 0;
		for (const QString& path : chosen) {
			const entry_ref ref = RefFor(path, traverse);
			if (ref.IsSet())
				message->AddRef("refs", &ref);
		}
	}
	_FolderShown(folder);
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->showing = !hideWhenDone;
	}
	// Accepting hid the dialog; a panel that stays up comes back at once.
	if (!hideWhenDone)
		fDialog->show();
	_Send(message.get());
}

void FilePanelPeer::_Rejected()
{
	BMessage cancel(B_CANCEL);
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		const uint32 what = fShared->message != nullptr
		    ? fShared->message->what
		    : (fSetup.mode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED)
		                                   : uint32(B_REFS_RECEIVED));
		cancel.AddInt32("old_what", int32(what));
		fShared->showing = false;
	}
	_Send(&cancel);
}

void FilePanelPeer::_FolderShown(const QString& path)
{
	if (path.isEmpty())
		return;
	// The folder itself, not a link to it, as SetPanelDirectory() keeps.
	const QString real = QFileInfo(path).canonicalFilePath();
	const std::string folder
	    = (real.isEmpty() ? QDir(path).absolutePath() : real).toStdString();
	std::lock_guard<std::mutex> guard(fShared->lock);
	fShared->directory = folder;
}

void FilePanelPeer::_Send(BMessage* message)
{
	BMessenger target;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		target = fShared->target;
	}
	// Local targets take the message at once, so this never waits.
	target.SendMessage(message, BMessenger());
	if (DisplayServer* server = DisplayServer::Get())
		server->NoteMessagePosted();
}

} // namespace BPrivate
