#include "RemoteListener.h"

#include "RemoteConnection.h"
#include "RemotePort.h"
#include "RemoteReplyTarget.h"
#include "TokenSpace.h"

#include <Message.h>
#include <Messenger.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

// More simultaneous peers than any real conversation needs; beyond this
// the connection open longest makes room, so that a flood can neither use
// up descriptors nor keep live senders out.
const size_t kMaxConnections = 64;
// A ready connection gives at most this much per round.
const size_t kReadChunk = 64 * 1024;
// What all the connections being read may hold together: past it, those
// in the middle of a large frame wait until others have finished or timed
// out, so many peers that each announce a large frame and send most of it
// cost no more than this. Frames of a chunk or less are always read, so
// that such peers never hold up the usual small messages (at most a chunk
// each beyond the budget).
const size_t kReadBudget = size_t(256) << 20;
// How long accepting pauses when the process has no descriptor left for
// a new connection: the pending connection keeps the socket ready, and
// polling it again at once would spin.
const bigtime_t kAcceptPause = 100000;

// One connection and the frame being read from it.
struct Reader {
	std::shared_ptr<RemoteConnection> connection;
	std::vector<char> buffer;
	RemotePort::Header header;
	size_t frameSize = 0; // zero until the header has been read
	bigtime_t openedAt = 0;
	bigtime_t frameStart = 0;

	// A connection must begin its frame, and finish it once begun, within
	// the frame time-out.
	bigtime_t Deadline() const
	{
		return (buffer.empty() ? openedAt : frameStart)
		       + RemotePort::kFrameTimeout;
	}
};

// What reading from a connection came to.
enum class Outcome {
	kMore,      // the frame is not complete yet
	kDelivered, // its one message was handed on: the listener lets go
	kBad,       // malformed, refused or broken: closed at once
};

class Listener {
public:
	explicit Listener(int listenFd) : fListenFd(listenFd) {}

	void Run();

private:
	void _Accept();
	void _MakeRoom();
	Outcome _Read(Reader& reader);
	bool _Deliver(Reader& reader);
	int _PollTimeout(bigtime_t now) const;
	// The bytes that the readers hold.
	size_t _Buffered() const;
	// Closes the connections kept for replies whose peers have gone:
	// `awaiting` were polled from fds[first] on.
	void _CloseDeparted(const std::vector<pollfd>& fds, size_t first,
	    const std::vector<std::shared_ptr<RemoteConnection>>& awaiting);

	int fListenFd;
	std::vector<Reader> fReaders;
	// Connections handed on with a message whose sender waits for the
	// reply: watched, so that one whose peer has gone lets go of its
	// descriptor at once instead of when the reply is written.
	std::vector<std::weak_ptr<RemoteConnection>> fAwaitingReply;
	bigtime_t fAcceptPausedUntil = 0;
};

// The socket file, removed at exit by the process that bound it (a child
// made by fork() shares the memory but not the socket's ownership).
char s_socketPath[sizeof(sockaddr_un::sun_path)];
pid_t s_socketOwner = -1;

void RemoveSocket()
{
	if (s_socketOwner == getpid())
		unlink(s_socketPath);
}

std::mutex s_startLock;
bool s_started = false;
status_t s_startStatus = B_NO_INIT;

void Listener::Run()
{
	std::vector<pollfd> fds;
	for (;;) {
		// 1. What to wait for: new connections (unless accepting pauses),
		//    frames of the readers that may read (those in the middle of a
		//    frame wait while the budget is spent), and the hang-up of the
		//    peers that wait for replies.
		fds.clear();
		const bool accepting = system_time() >= fAcceptPausedUntil;
		fds.push_back({fListenFd, short(accepting ? POLLIN : 0), 0});
		const bool spent = _Buffered() + kReadChunk > kReadBudget;
		for (const Reader& reader : fReaders) {
			const bool waits = spent && reader.frameSize > kReadChunk;
			fds.push_back({reader.connection->Fd(), short(waits ? 0 : POLLIN), 0});
		}
		// Held through the round, so that no descriptor polled is closed
		// (and its number reused) meanwhile; those replied to are gone.
		const size_t firstAwaiting = fds.size();
		std::vector<std::shared_ptr<RemoteConnection>> awaiting;
		std::vector<std::weak_ptr<RemoteConnection>> stillAwaiting;
		for (const auto& weak : fAwaitingReply) {
			std::shared_ptr<RemoteConnection> connection = weak.lock();
			if (connection == nullptr || connection->Fd() < 0)
				continue;
			fds.push_back({connection->Fd(), POLLRDHUP, 0});
			stillAwaiting.push_back(weak);
			awaiting.push_back(std::move(connection));
		}
		fAwaitingReply = std::move(stillAwaiting);
		int ready = poll(fds.data(), fds.size(), _PollTimeout(system_time()));
		if (ready < 0 && errno != EINTR)
			return;

		// 2. Readers first: new connections are appended behind them.
		std::vector<Reader> kept;
		kept.reserve(fReaders.size());
		size_t freed = 0;
		bigtime_t now = system_time();
		for (size_t i = 0; i < fReaders.size(); i++) {
			Reader& reader = fReaders[i];
			Outcome outcome = Outcome::kMore;
			if (ready > 0 && fds[i + 1].revents != 0)
				outcome = _Read(reader);
			if (outcome == Outcome::kMore && now > reader.Deadline())
				outcome = Outcome::kBad;
			if (outcome == Outcome::kMore) {
				kept.push_back(std::move(reader));
				continue;
			}
			freed += reader.buffer.capacity();
			if (outcome == Outcome::kBad)
				reader.connection->Shutdown();
		}
		fReaders = std::move(kept);
		// Large frames are freed by now; their memory goes back to the
		// system rather than stay with the process.
		if (freed > kReadBudget / 4)
			malloc_trim(0);
		// 3. Replies that can go nowhere.
		if (ready > 0)
			_CloseDeparted(fds, firstAwaiting, awaiting);
		// 4. New connections.
		if (ready > 0 && accepting && fds[0].revents != 0)
			_Accept();
	}
}

size_t Listener::_Buffered() const
{
	size_t bytes = 0;
	for (const Reader& reader : fReaders)
		bytes += reader.buffer.capacity();
	return bytes;
}

void Listener::_CloseDeparted(const std::vector<pollfd>& fds, size_t first,
    const std::vector<std::shared_ptr<RemoteConnection>>& awaiting)
{
	for (size_t i = first; i < fds.size(); i++) {
		if ((fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
			awaiting[i - first]->Close();
	}
}

int Listener::_PollTimeout(bigtime_t now) const
{
	bigtime_t earliest = B_INFINITE_TIMEOUT;
	for (const Reader& reader : fReaders) {
		bigtime_t end = reader.Deadline();
		earliest = end < earliest ? end : earliest;
	}
	if (now < fAcceptPausedUntil)
		earliest = std::min(earliest, fAcceptPausedUntil);
	if (earliest == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t millis = (earliest - now) / 1000 + 1;
	return millis < 1 ? 1 : static_cast<int>(millis);
}

void Listener::_Accept()
{
	for (;;) {
		int fd = accept4(
		    fListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (fd < 0) {
			if (errno == EINTR || errno == ECONNABORTED)
				continue;
			// Out of descriptors or memory: the connection waits in the
			// backlog, and accepting pauses for a moment.
			if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS
			    || errno == ENOMEM)
				fAcceptPausedUntil = system_time() + kAcceptPause;
			return;
		}
		// Only programs of this user are served; the rest are closed
		// before a byte of theirs is read.
		if (!RemotePort::IsPeerTrusted(fd)) {
			close(fd);
			continue;
		}
		Reader reader;
		reader.connection = std::make_shared<RemoteConnection>(fd);
		reader.openedAt = system_time();
		// A sender writes its frame as soon as it is connected, so most
		// frames are already here: they are served before anything else
		// can push them out.
		Outcome outcome = _Read(reader);
		if (outcome == Outcome::kBad)
			reader.connection->Shutdown();
		if (outcome != Outcome::kMore)
			continue;
		_MakeRoom();
		fReaders.push_back(std::move(reader));
	}
}

void Listener::_MakeRoom()
{
	if (fReaders.size() < kMaxConnections)
		return;
	auto oldest = std::min_element(fReaders.begin(), fReaders.end(),
	    [](const Reader& a, const Reader& b) { return a.openedAt < b.openedAt; });
	oldest->connection->Shutdown();
	fReaders.erase(oldest);
}

Outcome Listener::_Read(Reader& reader)
{
	// The buffer grows with the bytes that arrived, never with the size a
	// header claims, so a peer that announces a large frame and stops
	// costs no more than what it sent.
	size_t goal
	    = reader.frameSize != 0 ? reader.frameSize : RemotePort::kHeaderSize;
	size_t have = reader.buffer.size();
	size_t chunk = goal - have < kReadChunk ? goal - have : kReadChunk;
	// Within the budget of all readers: a frame begun waits while it is
	// spent (its time-out still runs).
	if (goal > kReadChunk && reader.buffer.capacity() < have + chunk
	    && _Buffered() + chunk > kReadBudget)
		return Outcome::kMore;
	try {
		// Grown by halves rather than doubled: the capacity is what the
		// budget counts.
		if (reader.buffer.capacity() < have + chunk)
			reader.buffer.reserve(std::min(goal, have + chunk + have / 2));
		reader.buffer.resize(have + chunk);
	} catch (const std::bad_alloc&) {
		return Outcome::kBad;
	}
	ssize_t got = recv(reader.connection->Fd(), reader.buffer.data() + have,
	    chunk, MSG_DONTWAIT);
	if (got <= 0) {
		reader.buffer.resize(have);
		bool waiting = got < 0
		               && (errno == EAGAIN || errno == EWOULDBLOCK
		                   || errno == EINTR);
		return waiting ? Outcome::kMore : Outcome::kBad;
	}
	reader.buffer.resize(have + static_cast<size_t>(got));
	if (have == 0)
		reader.frameStart = system_time();

	if (reader.frameSize == 0
	    && reader.buffer.size() == RemotePort::kHeaderSize) {
		// Only messages come in here; replies travel on the sender's own
		// connection.
		if (RemotePort::DecodeHeader(reader.buffer.data(), &reader.header)
		        != B_OK
		    || reader.header.kind != RemotePort::kMessage)
			return Outcome::kBad;
		reader.frameSize = RemotePort::kHeaderSize + reader.header.bodySize;
	}
	if (reader.frameSize == 0 || reader.buffer.size() < reader.frameSize)
		return Outcome::kMore;
	return _Deliver(reader) ? Outcome::kDelivered : Outcome::kBad;
}

// Writes a frame without a body that answers the message read: the write
// never waits, and the frame fits any socket's buffer.
void Answer(Reader& reader, RemotePort::Kind kind)
{
	RemotePort::Header answer;
	answer.kind = kind;
	answer.replyChannel = reader.header.replyChannel;
	std::vector<char> frame;
	if (RemotePort::BuildFrame(answer, nullptr, &frame) == B_OK)
		reader.connection->Write(frame.data(), frame.size(), 0);
}

bool Listener::_Deliver(Reader& reader)
{
	const RemotePort::Header& header = reader.header;
	const char* body = reader.buffer.data() + RemotePort::kHeaderSize;
	auto message = std::make_unique<BMessage>();
	if (RemotePort::DecodeBody(header, body, header.bodySize, message.get())
	    != B_OK)
		return false;
	if ((header.flags & RemotePort::kIsReply) != 0)
		RemoteReplyTarget::MarkAsReceivedReply(*message);

	bool known;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		known = TokenSpace::ResolveLocked(header.looperToken,
		            header.handlerToken, nullptr, nullptr)
		        == B_OK;
	}
	// The sender learns that its target is gone, as a local sender would.
	if (!known) {
		Answer(reader, RemotePort::kRefused);
		return true;
	}
	// A looper that holds as much from peers as it takes refuses more: the
	// connection closes unanswered, and the sender is told B_BUSY.
	const status_t room
	    = TokenSpace::ReserveForPeer(header.looperToken, header.handlerToken, header.bodySize);
	if (room == B_BAD_PORT_ID) {
		Answer(reader, RemotePort::kRefused);
		return true;
	}
	if (room != B_OK)
		return false;
	// Said before the message is queued, so that it comes ahead of the
	// reply on the connection.
	Answer(reader, RemotePort::kAccepted);

	if ((header.flags & RemotePort::kWantsReply) != 0) {
		RemoteReplyTarget::Attach(
		    *message, std::make_shared<RemoteReplyTarget>(
		                  reader.connection, header.replyChannel));
		fAwaitingReply.push_back(reader.connection);
	} else if (header.replyTeam > 0) {
		BMessenger returnAddress;
		returnAddress.SetTo(
		    header.replyTeam, header.replyLooper, header.replyHandler);
		RemoteReplyTarget::Attach(
		    *message, returnAddress.IsTargetLocal()
		                  ? ReplyTarget::ForMessenger(returnAddress)
		                  : std::make_shared<RemoteReplyTarget>(returnAddress));
	}
	// A target that went since it was looked up drops the message, as for
	// a local sender; a waiting sender then gets B_NO_REPLY.
	TokenSpace::PostFromPeer(header.looperToken, header.handlerToken,
	    std::move(message), header.bodySize);
	return true;
}

status_t Bind(int* listenFd)
{
	std::string path;
	status_t status = RemotePort::SocketPath(current_team(), &path);
	if (status != B_OK)
		return status;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return B_NO_MORE_PORTS;
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	// The name is this process's id, so a file of that name was left by a
	// dead process that had the same id; it is replaced.
	unlink(path.c_str());
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
	    || listen(fd, SOMAXCONN) != 0) {
		close(fd);
		return B_NO_MORE_PORTS;
	}
	std::memcpy(s_socketPath, path.c_str(), path.size() + 1);
	s_socketOwner = getpid();
	*listenFd = fd;
	return B_OK;
}

} // namespace

status_t RemoteListener::Start()
{
	std::lock_guard<std::mutex> guard(s_startLock);
	if (s_started)
		return s_startStatus;
	s_started = true;
	int listenFd = -1;
	s_startStatus = Bind(&listenFd);
	if (s_startStatus == B_PERMISSION_DENIED) {
		// Nothing else would ever tell why other programs cannot find
		// this one.
		std::fprintf(stderr,
		    "%s: other programs cannot reach this one: neither "
		    "$XDG_RUNTIME_DIR/vantrel-toolkit nor "
		    "vantrel-toolkit-%u in the temporary folder is a private "
		    "folder of this user (mode 0700, not a link)\n",
		    program_invocation_short_name, static_cast<unsigned>(getuid()));
	}
	if (s_startStatus != B_OK)
		return s_startStatus;
	std::atexit(RemoveSocket);
	// The listener lives as long as the process: messages may arrive while
	// static objects are destroyed, so nothing of it is ever freed.
	auto* listener = new Listener(listenFd);
	try {
		std::thread([listener] { listener->Run(); }).detach();
	} catch (const std::system_error&) {
		RemoveSocket();
		close(listenFd);
		delete listener;
		s_startStatus = B_NO_MORE_THREADS;
	}
	return s_startStatus;
}

bool RemoteListener::IsRunning()
{
	std::lock_guard<std::mutex> guard(s_startLock);
	return s_started && s_startStatus == B_OK;
}

} // namespace BPrivate
