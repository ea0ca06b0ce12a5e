// One accepted connection of the listener. Private to the platform.
//
// The listener reads frames from it; reply targets of the messages read
// write their replies to it from the receiving loopers' threads. The
// descriptor is closed only when the last of them lets go, so a reply that
// comes after the listener dropped the connection fails cleanly instead of
// writing to a descriptor that was reused meanwhile.
#ifndef _REMOTE_CONNECTION_H
#define _REMOTE_CONNECTION_H

#include <OS.h>

#include <mutex>

namespace BPrivate {

class RemoteConnection {
public:
	explicit RemoteConnection(int fd);
	~RemoteConnection();
	RemoteConnection(const RemoteConnection&) = delete;
	RemoteConnection& operator=(const RemoteConnection&) = delete;

	// The descriptor, for the listener's thread alone; -1 once closed.
	int Fd() const { return fFd; }
	// Writes a whole frame; writers take turns, so frames never interleave.
	// B_BAD_PORT_ID once the connection is closed.
	status_t Write(const char* bytes, size_t size, bigtime_t deadline);
	// Ends the conversation for both sides; later writes fail.
	void Shutdown();
	// Lets go of the descriptor now, for a peer that has gone: a reply to
	// it could go nowhere, and the descriptor is needed for others. Later
	// writes fail. The listener's thread alone closes.
	void Close();

private:
	int fFd;
	std::mutex fWriteLock;
};

} // namespace BPrivate

#endif
