#include "DisplayServer.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace BPrivate {

namespace {

// Set once the server runs, so that Shutdown() never starts one.
std::atomic<bool> s_started{false};

// True when DISPLAY names a local X server whose socket exists. Qt ends
// the process when it cannot reach the display it was told to use, so a
// stale DISPLAY must count as no display at all.
bool LocalXServerReachable(const char* display)
{
	const char* colon = std::strrchr(display, ':');
	if (colon == nullptr)
		return false;
	// "host:0" is a remote server; leave it to Qt.
	if (colon != display && std::strncmp(display, "unix:", 5) != 0)
		return true;
	std::string number(colon + 1);
	number = number.substr(0, number.find('.'));
	if (number.empty())
		return false;
	struct stat info;
	return stat(("/tmp/.X11-unix/X" + number).c_str(), &info) == 0;
}

// True when a Wayland compositor answers on the socket WAYLAND_DISPLAY
// names: a path of its own, or a name in XDG_RUNTIME_DIR. Qt ends the
// process when the compositor it was told of is not there, and a session
// that ended may leave the variable behind.
bool WaylandCompositorReachable(const char* name)
{
	std::string path = name;
	if (path[0] != '/') {
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		if (runtime == nullptr || runtime[0] != '/')
			return false;
		path = std::string(runtime) + "/" + path;
	}
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	const bool reached
	    = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
	close(fd);
	return reached;
}

bool OnMainThread()
{
	return syscall(SYS_gettid) == getpid();
}

// The end of the program, seen from its main thread. exit() runs the
// destructors of the calling thread's thread_local objects before any
// handler of atexit() and any static destructor, so this is the one
// moment when the display can still be torn down safely, whatever the
// program did before: Qt registers the destructors of its globals as it
// first needs them, many after the server started, and those run ahead
// of any handler the server could have registered at its start.
struct ExitWatch {
	bool armed = false;
	~ExitWatch()
	{
		if (armed)
			DisplayServer::Shutdown();
	}
};
thread_local ExitWatch t_exitWatch;

void WatchExit()
{
	if (OnMainThread())
		t_exitWatch.armed = true;
}

// Libraries linked with the program are set up on its main thread; one
// loaded later arms the watch when the server starts on the main thread.
const bool s_watchingExit = (WatchExit(), true);

} // namespace

struct DisplayServer::Impl {
	std::thread thread;
	// Cleared when the loop has ended: a later thread may get the same id.
	std::atomic<std::thread::id> serverThread{};
	QApplication* application = nullptr;
	// Set once the loop can take tasks.
	QObject* context = nullptr;
	// Wakes the loop: the only thing a posting thread does to the server
	// besides queueing under `lock`, so that no data of Qt's is shared
	// between threads behind Qt's own locks.
	int wakeUp = -1;
	std::atomic<uint64> activity{0};

	std::mutex lock;
	std::condition_variable ready;
	bool started = false;
	bool stopping = false;
	// Set when Shutdown() was called while Qt's globals still live.
	bool tearDown = false;
	// Tasks wait here, under `lock`, rather than in Qt's event queue: the
	// hand-over then goes through a mutex that every thread checker sees,
	// and Qt only carries the wake-up.
	std::deque<std::function<void()>> tasks;
	bool wakeUpPending = false;

	// Adds a task; `lock` must be held.
	void Enqueue(std::function<void()> task)
	{
		tasks.push_back(std::move(task));
		if (!wakeUpPending) {
			wakeUpPending = true;
			uint64_t one = 1;
			while (write(wakeUp, &one, sizeof(one)) < 0 && errno == EINTR) {
			}
		}
	}

	// Runs the tasks queued so far, in order, on the server thread.
	void Drain()
	{
		uint64_t count;
		while (read(wakeUp, &count, sizeof(count)) < 0 && errno == EINTR) {
		}
		std::deque<std::function<void()>> batch;
		{
			std::lock_guard<std::mutex> guard(lock);
			batch.swap(tasks);
			wakeUpPending = false;
		}
		for (std::function<void()>& task : batch)
			task();
	}

	// Runs the event loop until the process ends. Tasks that arrive once
	// the loop has stopped are dropped (Post checks `stopping`).
	void Run()
	{
		static int argc = 1;
		static char name[] = "vantrel-toolkit";
		static char* argv[] = {name, nullptr};
		// Deleted only when the loop is stopped from main: at exit Qt's own
		// globals may already be gone, and tearing the application down then
		// could touch freed memory.
		QApplication* app = new QApplication(argc, argv);
		// Windows come and go with their loopers; the last one closing is
		// no reason to stop serving the others.
		app->setQuitOnLastWindowClosed(false);
		QObject* target = new QObject;
		wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		QSocketNotifier* notifier
		    = new QSocketNotifier(wakeUp, QSocketNotifier::Read, target);
		QObject::connect(notifier, &QSocketNotifier::activated, target,
		    [this] { Drain(); });
		{
			std::lock_guard<std::mutex> guard(lock);
			application = app;
			context = target;
			serverThread = std::this_thread::get_id();
			started = true;
		}
		ready.notify_all();
		app->exec();

		bool tear;
		{
			std::lock_guard<std::mutex> guard(lock);
			tear = tearDown;
		}
		if (!tear) {
			serverThread = std::thread::id();
			return;
		}
		// Qt's per-thread caches (fonts among them) belong to this thread
		// and must go with it: left to exit, they would be destroyed from
		// the main thread. Windows first, then the application.
		QList<QPointer<QWidget>> windows;
		for (QWidget* widget : QApplication::topLevelWidgets())
			windows.append(widget);
		for (const QPointer<QWidget>& widget : windows)
			delete widget.data();
		delete target;
		delete app;
		serverThread = std::thread::id();
	}
};

DisplayServer::DisplayServer()
	: fImpl(new Impl)
{
}

DisplayServer::~DisplayServer()
{
	delete fImpl;
}

bool DisplayServer::Available()
{
	const char* platform = std::getenv("QT_QPA_PLATFORM");
	if (platform != nullptr && platform[0] != '\0')
		return true;
	const char* wayland = std::getenv("WAYLAND_DISPLAY");
	if (wayland != nullptr && wayland[0] != '\0' && WaylandCompositorReachable(wayland))
		return true;
	const char* display = std::getenv("DISPLAY");
	return display != nullptr && display[0] != '\0'
		&& LocalXServerReachable(display);
}

DisplayServer* DisplayServer::Get()
{
	// Started once and kept until the process ends; at exit the event loop
	// is stopped and its thread joined before static objects go, so that
	// Qt is never torn down under a running loop.
	static DisplayServer* server = []() -> DisplayServer* {
		if (!Available())
			return nullptr;
		WatchExit();
		DisplayServer* created = new DisplayServer;
		Impl* impl = created->fImpl;
		impl->thread = std::thread([impl] { impl->Run(); });
		std::unique_lock<std::mutex> guard(impl->lock);
		impl->ready.wait(guard, [impl] { return impl->started; });
		guard.unlock();
		s_started.store(true);
		std::atexit([] { DisplayServer::_Stop(false); });
		return created;
	}();
	return server;
}

void DisplayServer::Shutdown()
{
	_Stop(true);
}

void DisplayServer::ShutdownFirstAtExit()
{
	// Handlers run in the reverse order of registering, so this one runs
	// before the destructors of Qt's globals, which were registered earlier.
	static std::once_flag registered;
	std::call_once(registered, [] { std::atexit([] { Shutdown(); }); });
}

void DisplayServer::_Stop(bool tearDown)
{
	if (!s_started.load())
		return;
	Impl* impl = Get()->fImpl;
	{
		// What was posted before still runs (windows that went free their
		// peers), then the loop ends. exit(), not quit(): quit() first asks
		// every window to close, and a window that refuses (one without a
		// close box, or one whose looper decides) would keep the loop
		// running for ever.
		std::lock_guard<std::mutex> guard(impl->lock);
		if (impl->application != nullptr && !impl->stopping) {
			impl->Enqueue([] { QCoreApplication::exit(0); });
			impl->tearDown = tearDown;
		}
		impl->stopping = true;
	}
	if (impl->thread.joinable()
	    && impl->thread.get_id() != std::this_thread::get_id())
		impl->thread.join();
}

void DisplayServer::Post(std::function<void()> task)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	if (fImpl->stopping || fImpl->context == nullptr)
		return;
	fImpl->Enqueue(std::move(task));
}

void DisplayServer::Call(const std::function<void()>& task)
{
	if (IsServerThread()) {
		task();
		return;
	}
	struct Done {
		std::mutex lock;
		std::condition_variable signal;
		bool finished = false;
	};
	auto done = std::make_shared<Done>();
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		if (fImpl->stopping || fImpl->context == nullptr)
			return;
		// The task is run by reference: the caller waits for it below.
		fImpl->Enqueue([&task, done] {
			task();
			std::lock_guard<std::mutex> guard(done->lock);
			done->finished = true;
			done->signal.notify_all();
		});
	}
	std::unique_lock<std::mutex> guard(done->lock);
	done->signal.wait(guard, [&done] { return done->finished; });
}

bool DisplayServer::IsServerThread() const
{
	return std::this_thread::get_id() == fImpl->serverThread;
}

uint64 DisplayServer::Activity() const
{
	return fImpl->activity.load(std::memory_order_relaxed);
}

void DisplayServer::NoteMessagePosted()
{
	fImpl->activity.fetch_add(1, std::memory_order_relaxed);
}

} // namespace BPrivate
