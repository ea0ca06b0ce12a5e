// The toolkit's application, run on a thread of its own as main() runs it,
// for the tests and checks that work the whole program.
#ifndef _RUNNING_TOOLKIT_H
#define _RUNNING_TOOLKIT_H

#include "VTLTApp.h"

#include "../../platform/TestThreads.h"

#include <AppDefs.h>
#include <Messenger.h>
#include <TestDriver.h>
#include <Window.h>

#include <atomic>

class RunningToolkit {
public:
	// Starts the application; true once its main window shows and is idle.
	// The window joins the application as it is made, and shows itself
	// last. May be called again once the application has ended.
	bool Start()
	{
		fGroup.Run([this] {
			VTLTApp application;
			fApplication = &application;
			application.Run();
			fApplication = nullptr;
		});
		return vttest::Eventually([this] {
			VTLTApp* application = fApplication.load();
			BWindow* window
			    = application != nullptr && application->CountWindows() >= 1
			          ? application->WindowAt(0)
			          : nullptr;
			return window != nullptr && !window->IsHidden();
		}) && BPrivate::TestDriver::WaitIdle(Window(0));
	}

	VTLTApp* Application() const { return fApplication.load(); }
	BWindow* Window(int32 index) const
	{
		return Application()->WindowAt(index);
	}
	int32 CountWindows() const { return Application()->CountWindows(); }

	// Waits for the application to end; true once it has.
	bool Ended() { return fGroup.JoinAll() && fApplication.load() == nullptr; }

	// Asks a running application to quit, and waits for it.
	bool Stop()
	{
		if (VTLTApp* application = fApplication.load())
			BMessenger(application).SendMessage(B_QUIT_REQUESTED);
		return fGroup.JoinAll();
	}

private:
	vttest::ThreadGroup fGroup;
	std::atomic<VTLTApp*> fApplication{nullptr};
};

#endif
