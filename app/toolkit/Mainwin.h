// The main window: the menus, the "Update" button, the morph slider, and
// below them the settings panels of the objects in its two slots.
//
// The window owns both slots' objects and their latest point sets, and
// keeps an object add-on's image loaded for as long as an object it made
// lives. Every change reaches the 3D window the same way: the objects are
// asked for fresh sets (CalcObjects, on 'MwUp' and after an install), and
// the set to show is built from the two cached sets (UpdateViewWindow: the
// morph at the slider's position, or a copy of the only set) and handed to
// ViewWindow::NewPoints, which takes one set per frame and so paces the
// slider to the frame rate.
//
// Everything here runs on the window's thread with the window locked,
// except the constructor (the thread that makes the window) and the one
// InstallObject() of LaunchWithAddOn(), made from the caller's thread with
// the window locked.
#ifndef _MAINWIN_H
#define _MAINWIN_H

#include <CloudWriter.h>
#include <VTBusy.h>
#include <VTObjectTrans.h>

#include <Entry.h>
#include <Messenger.h>
#include <SupportDefs.h>
#include <Window.h>
#include <image.h>

#include <exception>
#include <memory>
#include <string>

class BButton;
class BFile;
class BFilePanel;
class BMenuBar;
class BMenuItem;
class BSlider;
class BStatusBar;
class BStringView;
class BView;
class QuorbelCommander;
class VTObject;
class VTPoints;
class ViewWindow;

extern const uint32 s_MWWidth;
extern const uint32 s_MWMargin;
extern const uint32 s_MWButtonWidth;
extern const uint32 s_MWLabelSize;

// Message codes of the main window.
enum {
	kMsgLoadObject = 'MwLo',
	kMsgLoadObject2 = 'MwL2',
	kMsgFileChosen = 'MlFi',
	kMsgSave = 'MwSv',
	kMsgSaveChosen = 'MwSf',
	kMsgOpen3D = 'MwOp',
	kMsgUpdate = 'MwUp',
	kMsgMorph = 'MwMo',
	kMsgHelpAll = 'MwHl',
	kMsgHelpApplication = 'MwHA',
	kMsgHelpImages = 'MwHI',
	kMsgHelpAddOn = 'MwHD',
};

// A load or an update that takes longer than half a second shows the busy
// cursor, and a progress bar over the button row while the work reports
// how far it has come. The work stays on the window's thread; the window
// is still moved and redrawn meanwhile, as the display draws its controls
// on its own.
class MainWin : public BWindow, public BusyIndicator {
public:
	// Only the left and top of `frame` are used. Shows the window; from
	// then on it may be gone at any moment (a quit on its own thread), so
	// a maker that keeps a messenger to it has `self` filled in before.
	MainWin(BRect frame, BMessenger* self = nullptr);
	virtual ~MainWin();

	virtual void MessageReceived(BMessage* message);
	// Asks the application and the 3D window to quit; always true.
	virtual bool QuitRequested();

	// Asks each slot's object for a fresh point set.
	void CalcObjects();
	// Hands the set to show to the 3D window, if it is open.
	void UpdateViewWindow();
	// Turns a chosen file into the object of slot 1 or 2: an add-on, or
	// data that the text or the image object reads. Failures leave the
	// slot as it was and say so where the user must know.
	void LoadFile(short slot, entry_ref& ref);
	// Puts `object` (owned from now on) into the slot, in place of the
	// slot's object, and shows its panel. An object whose panel throws is
	// deleted instead, with an alert, and the slot keeps what it had:
	// false then.
	bool InstallObject(short slot, VTObject* object);
	// Writes the set the 3D window shows to the folder and name.
	void SaveFile(entry_ref& directory, const char* name);

	void ShowBusy(bool busy) override;
	void ShowProgress(float fraction) override;

private:
	friend struct MainWinTester;

	BMenuBar* _BuildMenus(bool helpTopics);
	void _ShowSamplesFirst();
	void _ShowOpenPanel(short slot);
	void _ShowSavePanel();
	void _SaveFile(const entry_ref& directory, const char* name,
	    cloud_write_format format);
	// The shift of a far cloud in a slot, which what is written takes
	// back; null for none.
	const double* _ResultShift() const;
	// The folder a save panel or an export starts in; false for none.
	bool _WritableStart(entry_ref* folder) const;
	void _Open3DWindow();
	// Where the 3D window opens when it remembers no frame.
	BRect _FirstViewFrame();
	// The dialog that exports the morph, with both sets and the view as
	// they are now; the open one comes to the front instead.
	void _OpenExportWindow();
	void _ShowAbout();
	// The form every failure alert of the window takes: one "Cancel".
	static void _Alert(const char* text);
	// Runs code of an object, which may be an add-on's: an exception it
	// lets out becomes the failure alert "Add-on error" with what the
	// exception says, and false. No exception crosses into the window.
	template <class Call> static bool _Guarded(const Call& call);
	// Takes the slot's object and panel out after it threw.
	void _RemoveObject(int index);
	void _LoadAddOn(short slot, const char* path);
	// Files dropped on the window, as if chosen in the open panel.
	void _LoadDropped(BMessage* message);
	void _LoadData(short slot, BFile& file, const char* type, const char* name);
	// After an install: the new image takes the slot, the old one goes.
	void _KeepImage(short slot, image_id image);
	void _LayOutPanels();
	// Gives the label, the slider, the progress bar and the panels that
	// follow both sides the geometry they have at the window's width,
	// outright: a child that follows both sides would otherwise shrink by
	// every narrowing, wherever it was made.
	void _FitControls();
	// A new set of what the 3D window should show, or null for nothing.
	VTPoints* _SetToShow();

	ViewWindow* fViewWindow;
	BView* fBackground;
	BMenuItem* fLoad2Item;
	BMenuItem* fSaveItem;
	BMenuItem* fUpdateItem;
	BButton* fUpdateButton;
	BStringView* fSliderLabel;
	BSlider* fSlider;
	float fFirstPanelTop;
	// The slots' objects, their panels (in the window's tree, where each
	// refers to its object, so it goes first) and their sets.
	std::unique_ptr<VTObject> fObjects[2];
	BView* fPanels[2];
	// The widths the panels came with, before any resize stretched them:
	// the window is as wide as the widest of them.
	float fPanelWidths[2];
	std::unique_ptr<VTPoints> fPoints[2];
	// The set the 3D window showed before the one it shows now, whose
	// memory the next morph takes; null when there is none.
	std::unique_ptr<VTPoints> fSpareShown;
	image_id fImages[2];
	std::unique_ptr<BFilePanel> fSavePanel;
	std::unique_ptr<QuorbelCommander> fDocumentation;
	BMessenger fExportWindow;
	BStatusBar* fProgress;
	// What the progress bar says of the work; set before it starts.
	std::string fBusyText;
	// How long work goes on before it shows as busy, and who shows it (the
	// window itself).
	bigtime_t fBusyDelay;
	BusyIndicator* fBusyIndicator;
	// The width the slider label takes once it reads "Morphing:": what
	// the text needs in the desktop's font, at least s_MWLabelSize.
	float fMorphingWidth;
};

template <class Call> bool MainWin::_Guarded(const Call& call)
{
	try {
		call();
		return true;
	} catch (const std::exception& exception) {
		_Alert((std::string("Add-on error\n") + exception.what()).c_str());
	} catch (...) {
		_Alert("Add-on error");
	}
	return false;
}

#endif
