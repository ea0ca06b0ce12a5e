// The "Export Morph" dialog: how many frames, pictures of the view or text
// point files, which folder; then a progress bar while the frames are
// written, with "Cancel" to stop them.
//
// The dialog owns the exporter, which holds copies of both sets and of the
// view as they were when the dialog opened.
#ifndef _EXPORT_WINDOW_H
#define _EXPORT_WINDOW_H

#include "MorphExport.h"

#include <Window.h>

#include <memory>
#include <string>

class BButton;
class BFilePanel;
class BRadioButton;
class BStatusBar;
class BStringView;
class BTextControl;

enum {
	kMsgExportStart = 'MxGo',
	kMsgExportCancel = 'MxCa',
	kMsgExportChooseFolder = 'MxCh',
	kMsgExportFolderChosen = 'MxFo',
};

class ExportWindow : public BWindow {
public:
	// Shows the window at once, in the folder given (the home folder when
	// it is null or not a folder).
	// A far cloud's `shift` (or null) goes back into the point files.
	ExportWindow(const VTPoints& from, const VTPoints& to,
	    const ViewPicture& view, const char* folder = nullptr,
	    const double* shift = nullptr);
	virtual ~ExportWindow();

	virtual void MessageReceived(BMessage* message);
	// Stops a running export first; always true.
	virtual bool QuitRequested();

	// The folder the frames go to.
	const char* Folder() const { return fFolder.c_str(); }

private:
	friend struct ExportWindowTester;

	void _Start();
	void _Finished(BMessage* message);
	void _SetFolder(const char* folder);
	// The controls can be changed only while nothing runs.
	void _SetRunning(bool running);
	// The typed frame count, or 0 when it is not a whole number in range.
	int32 _ReadCount() const;

	std::unique_ptr<MorphExporter> fExporter;
	bool fRunning;
	std::string fFolder;
	BTextControl* fCount;
	BRadioButton* fPictures;
	BRadioButton* fPoints;
	BRadioButton* fOtherPoints[3];
	BStringView* fFolderText;
	BButton* fChoose;
	BStatusBar* fProgress;
	BButton* fCancel;
	BButton* fExport;
	std::unique_ptr<BFilePanel> fFolderPanel;
};

#endif
