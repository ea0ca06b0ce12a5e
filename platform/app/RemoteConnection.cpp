/*
 * Owns a socket descriptor, lets one writer at a time use it, and closes it on destruction.
 */
#include "RemoteConnection.h"

#include "RemotePort.h"

#include <sys/socket.h>
#include <unistd.h>

namespace BPrivate {

RemoteConnection::RemoteConnection(int fd) : fFd(fd) {}

RemoteConnection::~RemoteConnection()
{
	close(fFd);
}

status_t RemoteConnection::Write(
    const char* bytes, size_t size, bigtime_t deadline)
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return RemotePort::WriteAll(fFd, bytes, size, deadline);
}

void RemoteConnection::Shutdown()
{
	// The descriptor stays open, so its number is not reused before the destructor.
	shutdown(fFd, SHUT_RDWR);
}

} // namespace BPrivate
