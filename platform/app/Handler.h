// A handler receives messages on the thread of the looper it belongs to.
//
// Every handler has a token in the process-wide registry from construction
// to destruction, which is how messengers name it. A handler belongs to at
// most one looper at a time (AddHandler) and is then called only with that
// looper locked. A message that a handler does not understand goes to its
// next handler; at the end of the chain a waiting sender is answered with
// B_MESSAGE_NOT_UNDERSTOOD.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <Archivable.h>

#include <string>

class BLooper;
class BMessage;
class BMessenger;

namespace BPrivate {
class TokenSpace;
}

class BHandler : public BArchivable {
public:
	BHandler(const char* name = nullptr);
	// Rebuilds a handler from its archive: "_name" is its name.
	BHandler(BMessage* archive);
	virtual ~BHandler();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void MessageReceived(BMessage* message);

	// The looper this handler belongs to, or null.
	BLooper* Looper() const;
	status_t LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	void SetName(const char* name);
	const char* Name() const;

	// A handler never forwards to itself.
	virtual void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const { return fNextHandler; }

private:
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	friend class BLooper;
	friend class BMessenger;
	friend class BPrivate::TokenSpace;

	void Register();

	int32 fToken;
	std::string fName;
	// Written only with the registry mutex held, so that a messenger can
	// check from any thread which looper a handler belongs to.
	BLooper* fLooper;
	BHandler* fNextHandler;
};

#endif
