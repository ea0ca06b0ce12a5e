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

	int Fd() const { return fFd; }
	// Writes a whole frame; writers take turns, so frames never interleave.
	status_t Write(const char* bytes, size_t size, bigtime_t deadline);
	// Ends the conversation for both sides; later writes fail.
	void Shutdown();

private:
	int fFd;
	std::mutex fWriteLock;
};

} // namespace BPrivate

#endif
