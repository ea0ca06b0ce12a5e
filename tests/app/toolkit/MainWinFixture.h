// A main window for the tests, over a folder of files of every kind a user
// may choose, and a reader of the window's private state.
#ifndef _MAIN_WIN_FIXTURE_H
#define _MAIN_WIN_FIXTURE_H

#include "Mainwin.h"

#include "../../platform/TestThreads.h"
#include "../AlertLog.h"
#include "Preferences.h"
#include "QuorbelCommander.h"
#include "VTImageObject.h"
#include "VTTO_ConfigView.h"
#include "VTTextObject.h"
#include "ViewWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Autolock.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <Slider.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <TestDriverMenus.h>
#include <TestDriverPanels.h>
#include <VTObject.h>
#include <VTPoints.h>

#include <image.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace driver = BPrivate::TestDriver;

// Reads the main window's private state with the window locked.
struct MainWinTester {
	explicit MainWinTester(MainWin* window) : w(window) {}

	VTObject* Object(int slot) const
	{
		BAutolock lock(w);
		return w->fObjects[slot - 1].get();
	}
	BView* Panel(int slot) const
	{
		BAutolock lock(w);
		return w->fPanels[slot - 1];
	}
	BRect PanelFrame(int slot) const
	{
		BAutolock lock(w);
		return w->fPanels[slot - 1]->Frame();
	}
	image_id Image(int slot) const
	{
		BAutolock lock(w);
		return w->fImages[slot - 1];
	}
	uint32 Count(int slot) const
	{
		BAutolock lock(w);
		return w->fPoints[slot - 1] != nullptr
		           ? w->fPoints[slot - 1]->CountPoints()
		           : 0;
	}
	// A copy of the slot's latest set, empty for none.
	VTPoints Points(int slot) const
	{
		BAutolock lock(w);
		const VTPoints* points = w->fPoints[slot - 1].get();
		return points != nullptr ? VTPoints(*points) : VTPoints();
	}
	std::string Label() const
	{
		BAutolock lock(w);
		return w->fSliderLabel->Text();
	}
	float LabelWidth() const
	{
		BAutolock lock(w);
		return w->fSliderLabel->Bounds().Width();
	}
	// The frames of the row's controls, and the button's right edge.
	BRect LabelFrame() const
	{
		BAutolock lock(w);
		return w->fSliderLabel->Frame();
	}
	BRect SliderFrame() const
	{
		BAutolock lock(w);
		return w->fSlider->Frame();
	}
	float ButtonRight() const
	{
		BAutolock lock(w);
		return w->fUpdateButton->Frame().right;
	}
	bool SliderHidden() const
	{
		BAutolock lock(w);
		return w->fSlider->IsHidden();
	}
	float FirstPanelTop() const { return w->fFirstPanelTop; }
	BFilePanel* SavePanel() const
	{
		BAutolock lock(w);
		return w->fSavePanel.get();
	}
	bool UpdateEnabled() const
	{
		BAutolock lock(w);
		return w->fUpdateButton->IsEnabled();
	}
	ViewWindow* View() const
	{
		BAutolock lock(w);
		return w->fViewWindow;
	}
	BStatusBar* Progress() const { return w->fProgress; }
	// Work shows as busy after `delay`, told to `indicator`.
	void WatchBusy(bigtime_t delay, BusyIndicator* indicator)
	{
		BAutolock lock(w);
		w->fBusyDelay = delay;
		w->fBusyIndicator = indicator != nullptr ? indicator : w;
	}

	// What the window leaves to the end of the process, taken so that a
	// test can free it once the window is gone: the add-on images, whose
	// code the window's objects ran until it went.
	struct Leftovers {
		image_id images[2];

		void Free()
		{
			for (image_id image : images) {
				if (image >= 0)
					unload_add_on(image);
			}
		}
	};
	Leftovers Take() const
	{
		BAutolock lock(w);
		return {{w->fImages[0], w->fImages[1]}};
	}

	MainWin* w;
};

inline status_t RefFor(const char* path, entry_ref* ref)
{
	return BEntry(path).GetRef(ref);
}

inline std::vector<char> Read(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class MainWinFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-mainwin-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		g_Preferences = new Preferences((fRoot / "ToolKit").c_str());
		WriteFiles();
		fWindow = new MainWin(BRect(100, 100, 300, 300));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	void TearDown() override
	{
		// The 3D window and its drawing thread are gone before the test
		// ends, as the application waits for them at quit.
		if (ViewWindow* view = MainWinTester(fWindow).View()) {
			const BMessenger messenger(view);
			messenger.SendMessage(B_QUIT_REQUESTED);
			EXPECT_TRUE(
			    vttest::Eventually([&] { return !messenger.IsValid(); }));
		}
		Close();
		driver::WaitIdle();
		delete g_Preferences;
		g_Preferences = nullptr;
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

	// The files of the tests, of every kind a user may choose.
	void WriteFiles()
	{
		WritePoints("points.txt", 300);
		WritePoints("other.txt", 120);
		std::ofstream(fRoot / "page.html")
		    << "<!DOCTYPE html>\n<html><body>a page</body></html>\n";
		std::ofstream(fRoot / "empty.txt");
		std::ofstream noise(fRoot / "noise", std::ios::binary);
		for (int i = 0; i < 512; i++)
			noise.put(char((i * 7919 + 13) % 256));
		noise.close();
		std::vector<char> elf
		    = Read(fs::path(VTL_TEST_ADDONS) / "addon-type1.so");
		elf.resize(200);
		std::ofstream(fRoot / "truncated.so", std::ios::binary)
		    .write(elf.data(), std::streamsize(elf.size()));
		// A 4 by 2 picture in the PPM format.
		std::string ppm = "P6\n4 2\n255\n";
		for (int i = 0; i < 8; i++)
			ppm += std::string{char(30 * i), char(200), char(255 - 30 * i)};
		std::ofstream(fRoot / "picture.ppm", std::ios::binary) << ppm;
	}

	void WritePoints(const char* name, unsigned int count)
	{
		VTPoints ring = VTPoints::Circle(count);
		ASSERT_EQ(WriteTextPointFile((fRoot / name).c_str(), ring), B_OK);
	}

	std::string AddOn(const char* name) const
	{
		return (fs::path(VTL_TEST_ADDONS) / (std::string(name) + ".so"))
		    .string();
	}

	// What the open panel sends for a file chosen for the slot.
	void Choose(int16 slot, const std::string& path)
	{
		BMessage chosen(kMsgFileChosen);
		chosen.AddInt16("Number", slot);
		entry_ref ref;
		ASSERT_EQ(RefFor(path.c_str(), &ref), B_OK) << path;
		chosen.AddRef("refs", &ref);
		ASSERT_EQ(BMessenger(fWindow).SendMessage(&chosen), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}
	void Choose(int16 slot, const char* name)
	{
		Choose(slot, (fRoot / name).string());
	}

	// Quits the window, and frees what it leaves for the end of the process.
	void Close()
	{
		MainWinTester::Leftovers leftovers = MainWinTester(fWindow).Take();
		if (fWindow->Lock())
			fWindow->Quit();
		leftovers.Free();
	}

	void Send(uint32 what)
	{
		ASSERT_EQ(BMessenger(fWindow).SendMessage(what), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	std::vector<driver::ShownMenuItem> Shown(const char* menu)
	{
		std::vector<driver::ShownMenuItem> items;
		EXPECT_EQ(driver::GetShownItems(fWindow, menu, &items), B_OK) << menu;
		return items;
	}

	fs::path fRoot;
	MainWin* fWindow = nullptr;
};

#endif
