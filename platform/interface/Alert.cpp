#include <Alert.h>

#include "server/AlertPeer.h"
#include "server/DisplayServer.h"

#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Message.h>
#include <OS.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// The handler is copied out under the lock and called outside it, so a
// handler may itself run an alert or replace the handler.
std::mutex& HandlerLock()
{
	static std::mutex lock;
	return lock;
}

BPrivate::AlertHandler& InstalledHandler()
{
	static BPrivate::AlertHandler handler;
	return handler;
}

BPrivate::AlertHandler CurrentHandler()
{
	std::lock_guard<std::mutex> guard(HandlerLock());
	return InstalledHandler();
}

// An answer that is given exactly once. The server drops the task of an
// alert posted while it stops, and never shows it: when the last holder
// goes without an answer, the alert answers as if its window had been
// closed, so that Go() never waits for a dialog that will not come.
class OnceAnswer {
public:
	OnceAnswer(std::function<void(int32)> answer, int32 fallback)
	    : fAnswer(std::move(answer)), fFallback(fallback)
	{
	}
	~OnceAnswer() { Give(fFallback); }

	void Give(int32 index)
	{
		if (!fGiven.exchange(true))
			fAnswer(index);
	}

private:
	OnceAnswer(const OnceAnswer&) = delete;
	OnceAnswer& operator=(const OnceAnswer&) = delete;

	std::function<void(int32)> fAnswer;
	const int32 fFallback;
	std::atomic<bool> fGiven{false};
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0,
    const char* button1, const char* button2, button_width width,
    alert_type type)
    : fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""),
      fShortcuts{0, 0, 0}, fButtonCount(0), fWidth(width), fType(type)
{
	const char* labels[kMaxButtons] = {button0, button1, button2};
	for (const char* label : labels) {
		if (label == nullptr)
			break;
		fButtons[fButtonCount++] = label;
	}
}

BAlert::~BAlert() {}

const char* BAlert::ButtonLabel(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return nullptr;
	return fButtons[index].c_str();
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fButtonCount)
		fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return 0;
	return fShortcuts[index];
}

int32 BAlert::EscapeIndex() const
{
	for (int32 i = 0; i < fButtonCount; i++) {
		if (fShortcuts[i] == B_ESCAPE)
			return i;
	}
	for (int32 i = 0; i < fButtonCount; i++) {
		if (fButtons[i] == "Cancel")
			return i;
	}
	return fButtonCount > 0 ? 0 : -1;
}

int32 BAlert::Go()
{
	int32 answer = -1;
	BPrivate::DisplayServer* server = nullptr;
	if (BPrivate::AlertHandler handler = CurrentHandler())
		answer = handler(*this);
	else if ((server = BPrivate::DisplayServer::Get()) == nullptr)
		answer = _AnswerUnattended();
	else if (!server->IsServerThread()) {
		// The server answers on its thread; the semaphore hands the index
		// over and orders the write before the read.
		struct Waiter {
			sem_id sem;
			std::atomic<int32> answer{-1};
		};
		auto waiter = std::make_shared<Waiter>();
		waiter->sem = create_sem(0, "alert answer");
		if (waiter->sem >= 0) {
			_Show(server, [waiter](int32 index) {
				waiter->answer = index;
				release_sem(waiter->sem);
			});
			while (acquire_sem(waiter->sem) == B_INTERRUPTED) {
			}
			delete_sem(waiter->sem);
			answer = waiter->answer;
		}
	}
	delete this;
	return answer;
}

status_t BAlert::Go(BInvoker* invoker)
{
	// The invoker's message and target are copied now, so that the answer
	// never touches the invoker or this alert, which are both gone by then.
	std::shared_ptr<BMessage> message;
	BMessenger target;
	if (invoker != nullptr && invoker->Message() != nullptr) {
		message = std::make_shared<BMessage>(*invoker->Message());
		target = invoker->Messenger();
	}
	delete invoker;

	auto send = [message, target](int32 index) {
		if (message == nullptr)
			return;
		BMessage answer(*message);
		answer.AddInt32("which", index);
		target.SendMessage(&answer, BMessenger());
	};
	BPrivate::DisplayServer* server = nullptr;
	if (BPrivate::AlertHandler handler = CurrentHandler())
		send(handler(*this));
	else if ((server = BPrivate::DisplayServer::Get()) == nullptr)
		send(_AnswerUnattended());
	else {
		_Show(server, [send, server](int32 index) {
			send(index);
			server->NoteMessagePosted();
		});
	}
	delete this;
	return B_OK;
}

void BAlert::_Show(BPrivate::DisplayServer* server, AnswerFunction answer) const
{
	BPrivate::AlertPeerState state;
	state.title = fTitle;
	state.text = fText;
	for (int32 i = 0; i < fButtonCount; i++) {
		state.buttons.push_back(fButtons[i]);
		state.shortcuts.push_back(fShortcuts[i]);
	}
	state.type = fType;
	state.width = fWidth;
	state.escapeIndex = EscapeIndex();
	auto once
	    = std::make_shared<OnceAnswer>(std::move(answer), state.escapeIndex);
	server->Post([state, once] {
		(new BPrivate::AlertPeer(state, [once](int32 index) {
			once->Give(index);
		}))->Show();
	});
}

int32 BAlert::_AnswerUnattended() const
{
	// One call writes the whole line, so lines of alerts run on several
	// threads at once do not interleave.
	const std::string line = fTitle + ": " + fText + "\n";
	std::fputs(line.c_str(), stderr);
	std::fflush(stderr);
	return fButtonCount - 1;
}

BPrivate::AlertHandler BPrivate::SetAlertHandler(AlertHandler handler)
{
	std::lock_guard<std::mutex> guard(HandlerLock());
	AlertHandler previous = std::move(InstalledHandler());
	InstalledHandler() = std::move(handler);
	return previous;
}
