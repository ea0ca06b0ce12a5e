#include "RemoteConnection.h"

#include "RemotePort.h"

#include <sys/socket.h>
#include <unistd.h>

namespace BPrivate {

RemoteConnection::RemoteConnection(int fd) : fFd(fd) {}

RemoteConnection::~RemoteConnection()
{
	if (fFd >= 0)
		close(fFd);
}

status_t RemoteConnection::Write(
    const char* bytes, size_t size, bigtime_t deadline)
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	if (fFd < 0)
		return B_BAD_PORT_ID;
	return RemotePort::WriteAll(fFd, bytes, size, deadline);
}

void RemoteConnection::Shutdown()
{
	if (fFd >= 0)
		shutdown(fFd, SHUT_RDWR);
}

void RemoteConnection::Close()
{
	// Under the writers' lock, so that no write is under way on the
	// descriptor and none starts on a number reused meanwhile.
	std::lock_guard<std::mutex> guard(fWriteLock);
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
}

} // namespace BPrivate
