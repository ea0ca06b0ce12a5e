#include "RemotePort.h"

#include "RemoteListener.h"
#include "RemoteReplyTarget.h"

#include <AppDefs.h>
#include <Message.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BPrivate {

namespace {

void PutUInt16(char* bytes, uint16 value)
{
	bytes[0] = static_cast<char>(value & 0xff);
	bytes[1] = static_cast<char>(value >> 8);
}

void PutUInt32(char* bytes, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

uint16 GetUInt16(const char* bytes)
{
	const auto* b = reinterpret_cast<const unsigned char*>(bytes);
	return static_cast<uint16>(b[0] | (b[1] << 8));
}

uint32 GetUInt32(const char* bytes)
{
	const auto* b = reinterpret_cast<const unsigned char*>(bytes);
	return static_cast<uint32>(b[0]) | (static_cast<uint32>(b[1]) << 8)
	       | (static_cast<uint32>(b[2]) << 16)
	       | (static_cast<uint32>(b[3]) << 24);
}

// A folder that only this user can enter: a real folder (not a link to
// one), owned by the user, with mode 0700.
bool IsPrivateFolder(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return false;
	return S_ISDIR(info.st_mode) && info.st_uid == getuid()
	       && (info.st_mode & 07777) == 0700;
}

// Creates `path` with mode 0700 when it is missing, then checks it; an
// existing folder is never loosened or taken over.
bool MakePrivateFolder(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return false;
	return IsPrivateFolder(path);
}

// Milliseconds for poll() until `deadline`, at least 0; -1 for none.
int PollTimeout(bigtime_t deadline)
{
	if (deadline == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = deadline - system_time();
	if (left <= 0)
		return 0;
	bigtime_t millis = (left + 999) / 1000;
	return millis > 60000 ? 60000 : static_cast<int>(millis);
}

// Waits until `fd` is ready for `events`; B_TIMED_OUT at the deadline.
status_t WaitFor(int fd, short events, bigtime_t deadline)
{
	for (;;) {
		pollfd entry = {fd, events, 0};
		int timeout = PollTimeout(deadline);
		int ready = poll(&entry, 1, timeout);
		if (ready > 0)
			return B_OK;
		if (ready < 0 && errno != EINTR)
			return B_BAD_PORT_ID;
		if (ready == 0 && deadline != B_INFINITE_TIMEOUT
		    && system_time() >= deadline)
			return B_TIMED_OUT;
	}
}

// Channel ids only need to tell a reply from a stray frame on the same
// connection; zero means "no reply wanted".
uint32 NextChannel()
{
	static std::atomic<uint32> next{1};
	uint32 channel = next.fetch_add(1);
	return channel == 0 ? next.fetch_add(1) : channel;
}

// Closes the descriptor when the send is done, however it ends.
class FdCloser {
public:
	explicit FdCloser(int fd) : fFd(fd) {}
	~FdCloser() { close(fFd); }
	FdCloser(const FdCloser&) = delete;
	FdCloser& operator=(const FdCloser&) = delete;

private:
	int fFd;
};

} // namespace

status_t RemotePort::SocketFolder(std::string* folder)
{
	if (folder == nullptr)
		return B_BAD_VALUE;
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
		std::string path = std::string(runtime) + "/vantrel-toolkit";
		if (MakePrivateFolder(path)) {
			*folder = path;
			return B_OK;
		}
	}
	const char* temporary = std::getenv("TMPDIR");
	std::string base = temporary != nullptr && temporary[0] == '/'
	                       ? std::string(temporary)
	                       : std::string("/tmp");
	std::string path = base + "/vantrel-toolkit-" + std::to_string(getuid());
	if (!MakePrivateFolder(path))
		return B_PERMISSION_DENIED;
	*folder = path;
	return B_OK;
}

status_t RemotePort::SocketPath(team_id team, std::string* path)
{
	if (path == nullptr || team <= 0)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = SocketFolder(&folder);
	if (status != B_OK)
		return status;
	std::string result = folder + "/" + std::to_string(team);
	if (result.size() >= sizeof(sockaddr_un::sun_path))
		return B_NAME_TOO_LONG;
	*path = result;
	return B_OK;
}

void RemotePort::EncodeHeader(const Header& header, char* bytes)
{
	PutUInt32(bytes, kMagic);
	PutUInt16(bytes + 4, kVersion);
	bytes[6] = static_cast<char>(header.kind);
	bytes[7] = static_cast<char>(header.flags);
	PutUInt32(bytes + 8, header.bodySize);
	PutUInt32(bytes + 12, static_cast<uint32>(header.looperToken));
	PutUInt32(bytes + 16, static_cast<uint32>(header.handlerToken));
	PutUInt32(bytes + 20, header.replyChannel);
	PutUInt32(bytes + 24, static_cast<uint32>(header.replyTeam));
	PutUInt32(bytes + 28, static_cast<uint32>(header.replyLooper));
	PutUInt32(bytes + 32, static_cast<uint32>(header.replyHandler));
}

status_t RemotePort::DecodeHeader(const char* bytes, Header* header)
{
	if (bytes == nullptr || header == nullptr)
		return B_BAD_VALUE;
	Header result;
	result.kind = static_cast<uint8>(bytes[6]);
	result.flags = static_cast<uint8>(bytes[7]);
	result.bodySize = GetUInt32(bytes + 8);
	if (GetUInt32(bytes) != kMagic || GetUInt16(bytes + 4) != kVersion
	    || result.kind < kMessage || result.kind > kAccepted
	    || (result.flags & ~kKnownFlags) != 0
	    || result.bodySize > kMaxFrameSize - kHeaderSize)
		return B_BAD_DATA;
	result.looperToken = static_cast<int32>(GetUInt32(bytes + 12));
	result.handlerToken = static_cast<int32>(GetUInt32(bytes + 16));
	result.replyChannel = GetUInt32(bytes + 20);
	result.replyTeam = static_cast<int32>(GetUInt32(bytes + 24));
	result.replyLooper = static_cast<int32>(GetUInt32(bytes + 28));
	result.replyHandler = static_cast<int32>(GetUInt32(bytes + 32));
	*header = result;
	return B_OK;
}

status_t RemotePort::DecodeBody(
    const Header& header, const char* body, size_t size, BMessage* message)
{
	if (message == nullptr || (body == nullptr && size != 0)
	    || size != header.bodySize)
		return B_BAD_DATA;
	BMessage result;
	ssize_t bodySize = static_cast<ssize_t>(size);
	if (result.Unflatten(body, bodySize) != B_OK
	    || result.FlattenedSize() != bodySize)
		return B_BAD_DATA;
	*message = result;
	return B_OK;
}

status_t RemotePort::BuildFrame(
    Header header, const BMessage* message, std::vector<char>* frame)
{
	ssize_t bodySize = message != nullptr ? message->FlattenedSize() : 0;
	if (bodySize < 0
	    || static_cast<size_t>(bodySize) > kMaxFrameSize - kHeaderSize)
		return B_BAD_VALUE;
	header.bodySize = static_cast<uint32>(bodySize);
	try {
		frame->assign(kHeaderSize + static_cast<size_t>(bodySize), 0);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	EncodeHeader(header, frame->data());
	if (message == nullptr)
		return B_OK;
	return message->Flatten(frame->data() + kHeaderSize, bodySize);
}

bigtime_t RemotePort::Deadline(bigtime_t timeout)
{
	if (timeout < 0)
		timeout = 0;
	bigtime_t now = system_time();
	if (timeout >= B_INFINITE_TIMEOUT - now)
		return B_INFINITE_TIMEOUT;
	return now + timeout;
}

status_t RemotePort::WriteAll(
    int fd, const char* bytes, size_t size, bigtime_t deadline)
{
	while (size > 0) {
		ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (written > 0) {
			bytes += written;
			size -= static_cast<size_t>(written);
			continue;
		}
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			status_t status = WaitFor(fd, POLLOUT, deadline);
			if (status != B_OK)
				return status;
			continue;
		}
		return B_BAD_PORT_ID;
	}
	return B_OK;
}

status_t RemotePort::ReadAll(
    int fd, char* bytes, size_t size, bigtime_t deadline)
{
	while (size > 0) {
		ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
		if (got > 0) {
			bytes += got;
			size -= static_cast<size_t>(got);
			continue;
		}
		if (got == 0)
			return B_BAD_PORT_ID;
		if (errno == EINTR)
			continue;
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			status_t status = WaitFor(fd, POLLIN, deadline);
			if (status != B_OK)
				return status;
			continue;
		}
		return B_BAD_PORT_ID;
	}
	return B_OK;
}

bool RemotePort::IsPeerTrusted(int fd)
{
	ucred credentials;
	socklen_t length = sizeof(credentials);
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
	    || length != sizeof(credentials))
		return false;
	return credentials.uid == getuid();
}

status_t RemotePort::Connect(team_id team, int* fd, bigtime_t deadline)
{
	std::string path;
	if (SocketPath(team, &path) != B_OK)
		return B_BAD_PORT_ID;
	int socketFd
	    = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (socketFd < 0)
		return B_NO_MORE_PORTS;
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	for (;;) {
		if (connect(socketFd, reinterpret_cast<sockaddr*>(&address),
		        sizeof(address))
		    == 0)
			break;
		// A full backlog means the peer lives but is not accepting now:
		// the sender tries again until its deadline rather than blocking.
		status_t status = B_BAD_PORT_ID;
		if (errno == EINTR)
			continue;
		if (errno == EAGAIN) {
			status = B_TIMED_OUT;
			if (deadline == B_INFINITE_TIMEOUT || system_time() < deadline) {
				snooze(1000);
				continue;
			}
		}
		close(socketFd);
		return status;
	}
	// Even in our own folder, only a program of this user is talked to.
	if (!IsPeerTrusted(socketFd)) {
		close(socketFd);
		return B_BAD_PORT_ID;
	}
	*fd = socketFd;
	return B_OK;
}

namespace {

// Reads the header of the next frame from the receiver: B_TIMED_OUT when
// none began by `deadline`, B_BAD_PORT_ID when the connection ended first,
// B_ERROR for a frame that is not an answer to `channel`.
status_t ReadHeader(int fd, uint32 channel, bigtime_t deadline,
    RemotePort::Header* header)
{
	char bytes[RemotePort::kHeaderSize];
	status_t status = RemotePort::ReadAll(fd, bytes, 1, deadline);
	if (status != B_OK)
		return status;
	// Once a frame has begun, the rest gets the time any frame may take.
	if (RemotePort::ReadAll(fd, bytes + 1, RemotePort::kHeaderSize - 1,
	        RemotePort::Deadline(RemotePort::kFrameTimeout))
	        != B_OK
	    || RemotePort::DecodeHeader(bytes, header) != B_OK
	    || header->replyChannel != channel
	    || header->kind == RemotePort::kMessage)
		return B_ERROR;
	return B_OK;
}

// Reads the receiver's word on a message just written: B_OK when it was
// taken, B_BAD_PORT_ID when its target does not exist, B_BUSY when the
// connection ended without a word (the message was not read).
status_t ReadAnswer(int fd, uint32 channel, bigtime_t deadline,
    RemotePort::Header* header)
{
	status_t status = ReadHeader(fd, channel, deadline, header);
	if (status == B_BAD_PORT_ID)
		return B_BUSY;
	if (status != B_OK)
		return status;
	if (header->kind == RemotePort::kAccepted && header->bodySize == 0)
		return B_OK;
	if (header->kind == RemotePort::kRefused)
		return B_BAD_PORT_ID;
	return B_ERROR;
}

} // namespace

status_t RemotePort::Send(const BMessenger& target, const BMessage& message,
    const BMessenger& replyTo, uint8 flags, bigtime_t timeout)
{
	Header header;
	header.kind = kMessage;
	header.flags = static_cast<uint8>(flags & kIsReply);
	header.looperToken = target.LooperToken();
	header.handlerToken = target.HandlerToken();
	if (replyTo.Team() > 0) {
		header.replyTeam = replyTo.Team();
		header.replyLooper = replyTo.LooperToken();
		header.replyHandler = replyTo.HandlerToken();
		// Replies to a handler of ours come in through our own socket.
		if (replyTo.IsTargetLocal())
			RemoteListener::Start();
	}
	std::vector<char> frame;
	status_t status = BuildFrame(header, &message, &frame);
	if (status != B_OK)
		return status;
	bigtime_t deadline = Deadline(timeout);
	int fd = -1;
	status = Connect(target.Team(), &fd, deadline);
	if (status != B_OK)
		return status;
	FdCloser closer(fd);
	status = WriteAll(fd, frame.data(), frame.size(), deadline);
	if (status != B_OK)
		return status;
	// A live receiver answers at once; one that does not within the time
	// any frame may take is stuck, whatever the caller would wait.
	bigtime_t answerDeadline = Deadline(kFrameTimeout);
	if (deadline < answerDeadline)
		answerDeadline = deadline;
	Header answer;
	return ReadAnswer(fd, header.replyChannel, answerDeadline, &answer);
}

status_t RemotePort::SendAndWait(const BMessenger& target,
    const BMessage& message, BMessage* reply, bigtime_t deliveryTimeout,
    bigtime_t replyTimeout)
{
	Header header;
	header.kind = kMessage;
	header.flags = kWantsReply;
	header.looperToken = target.LooperToken();
	header.handlerToken = target.HandlerToken();
	header.replyChannel = NextChannel();
	std::vector<char> frame;
	status_t status = BuildFrame(header, &message, &frame);
	if (status != B_OK)
		return status;
	bigtime_t deadline = Deadline(deliveryTimeout);
	int fd = -1;
	status = Connect(target.Team(), &fd, deadline);
	if (status != B_OK)
		return status;
	FdCloser closer(fd);
	status = WriteAll(fd, frame.data(), frame.size(), deadline);
	if (status != B_OK)
		return status;

	// The wait for the answers is the reply time-out: first the word that
	// the message was taken, then the reply.
	bigtime_t replyDeadline = Deadline(replyTimeout);
	Header answerHeader;
	status = ReadAnswer(fd, header.replyChannel, replyDeadline, &answerHeader);
	if (status != B_OK)
		return status;
	status = ReadHeader(fd, header.replyChannel, replyDeadline, &answerHeader);
	// Only a connection that ended stands for an unanswered message; a
	// time-out or a frame that answers nothing of ours is a failure.
	if (status != B_OK && status != B_BAD_PORT_ID)
		return status;
	BMessage answer(B_NO_REPLY);
	if (status == B_OK) {
		if (answerHeader.kind != kReply)
			return B_ERROR;
		bigtime_t rest = Deadline(kFrameTimeout);
		std::vector<char> body;
		try {
			body.resize(answerHeader.bodySize);
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		if (ReadAll(fd, body.data(), body.size(), rest) != B_OK
		    || answer.Unflatten(body.data(), static_cast<ssize_t>(body.size()))
		           != B_OK)
			return B_ERROR;
	}
	// A peer that went away while holding the message never answers: the
	// sender is told so with B_NO_REPLY, like a dropped message.
	*reply = answer;
	RemoteReplyTarget::MarkAsReceivedReply(*reply);
	return B_OK;
}

} // namespace BPrivate
