// The wire between programs of one user. Private to the platform.
//
// Every program that can be reached listens on one Unix stream socket named
// after its process id, in a folder that only the user can enter:
// $XDG_RUNTIME_DIR/vantrel-toolkit when that folder is usable (absolute,
// owned by the user, mode 0700), else vantrel-toolkit-<uid> in $TMPDIR
// (when absolute) or /tmp. A folder that is not a real folder of the user
// with mode 0700 is refused, and symbolic links are never followed there.
//
// A sender opens one connection per message and writes one frame: a fixed
// header, then one flattened message.
//
//   header, kHeaderSize bytes, every integer little-endian
//     uint32  magic          kMagic: the bytes 'V' 'T' 'R' 'F'
//     uint16  version        kVersion
//     uint8   kind           kMessage, kReply, kRefused or kAccepted
//     uint8   flags          kWantsReply, kIsReply; no other bit
//     uint32  body size      bytes of the flattened message that follows
//     int32   looper token   the target, for kMessage
//     int32   handler token
//     uint32  reply channel  the request a kReply, kRefused or kAccepted
//                            answers; zero when no reply is wanted
//     int32   reply team     where replies go when nobody waits on the
//     int32   reply looper   connection: a messenger, or team -1
//     int32   reply handler
//
// The receiver answers every message on its connection before it hands
// the message on: kAccepted (no body) once the message is queued to its
// target, or kRefused (no body) when the target looper or handler does not
// exist. A sender is told B_OK only after kAccepted: a connection that
// ends without an answer was closed unread (the receiver was busy, its
// target held as many messages of peers as it takes, or it went), and the
// sender gets an error (B_BUSY). A sender that waits (kWantsReply)
// then reads the reply from the same connection, a kReply frame.
//
// A connection carries one message. The receiver closes a connection that
// sends nothing, or stops in the middle of its frame, for kFrameTimeout;
// when it serves its most connections at once, a new one pushes out the
// one open longest, so that idle connections never keep live ones out. A
// whole frame is at most kMaxFrameSize bytes, refused from its header
// before anything is allocated.
#ifndef _REMOTE_PORT_H
#define _REMOTE_PORT_H

#include <Messenger.h>
#include <OS.h>

#include <string>
#include <vector>

class BMessage;

namespace BPrivate {

class RemotePort {
public:
	enum Kind : uint8 {
		kMessage = 1,
		kReply = 2,
		kRefused = 3,
		kAccepted = 4,
	};
	enum Flags : uint8 {
		kWantsReply = 0x01,
		kIsReply = 0x02,
		kKnownFlags = kWantsReply | kIsReply,
	};

	static constexpr uint32 kMagic = 0x46525456; // "VTRF" as little-endian
	static constexpr uint16 kVersion = 2;
	static constexpr size_t kHeaderSize = 36;
	static constexpr uint32 kMaxFrameSize = 64u * 1024 * 1024;
	static constexpr bigtime_t kFrameTimeout = 3000000;

	struct Header {
		uint8 kind = kMessage;
		uint8 flags = 0;
		uint32 bodySize = 0;
		int32 looperToken = B_NULL_TOKEN;
		int32 handlerToken = B_NULL_TOKEN;
		uint32 replyChannel = 0;
		int32 replyTeam = -1;
		int32 replyLooper = B_NULL_TOKEN;
		int32 replyHandler = B_NULL_TOKEN;
	};

	// The socket folder, created when missing. B_PERMISSION_DENIED when
	// neither candidate is a safe folder of the user.
	static status_t SocketFolder(std::string* folder);
	// The socket of `team`; B_NAME_TOO_LONG when it does not fit an
	// address.
	static status_t SocketPath(team_id team, std::string* path);

	static void EncodeHeader(const Header& header, char* bytes);
	// Reads and checks a header: B_BAD_DATA for a wrong magic, version,
	// kind or flag, or a size past kMaxFrameSize.
	static status_t DecodeHeader(const char* bytes, Header* header);
	// Reads the body of a message frame whose header was decoded: exactly
	// one flattened message of header.bodySize bytes, in its canonical form
	// (so that nothing hides after it). B_BAD_DATA otherwise; `message` is
	// then left as it was.
	static status_t DecodeBody(
	    const Header& header, const char* body, size_t size, BMessage* message);
	// The header followed by the flattened message; the header's body size
	// is filled in. B_BAD_VALUE when the frame would be too large.
	static status_t BuildFrame(
	    Header header, const BMessage* message, std::vector<char>* frame);

	// An absolute deadline `timeout` microseconds from now; timeouts that
	// would overflow give B_INFINITE_TIMEOUT.
	static bigtime_t Deadline(bigtime_t timeout);
	// Blocking transfers that give up at `deadline`: B_TIMED_OUT, or
	// B_BAD_PORT_ID when the peer closed or the connection failed.
	static status_t WriteAll(
	    int fd, const char* bytes, size_t size, bigtime_t deadline);
	static status_t ReadAll(
	    int fd, char* bytes, size_t size, bigtime_t deadline);
	// True when the process at the other end runs as this user.
	static bool IsPeerTrusted(int fd);

	// Connects to the socket of `team`; B_BAD_PORT_ID when nobody of this
	// user listens there, B_TIMED_OUT when the peer's backlog stayed full
	// until `deadline`. The descriptor is non-blocking and closed on exec.
	static status_t Connect(team_id team, int* fd, bigtime_t deadline);

	// Sends `message` to the target and returns once the target's program
	// has taken it: B_OK, B_BAD_PORT_ID when the target is gone, B_BUSY
	// when the program closed the connection without taking the message,
	// B_TIMED_OUT when it did not answer within `timeout` (at most
	// kFrameTimeout once the message is written).
	static status_t Send(const BMessenger& target, const BMessage& message,
	    const BMessenger& replyTo, uint8 flags, bigtime_t timeout);
	// Sends `message` and waits up to replyTimeout for the answer, which
	// replaces *reply only on B_OK. A message that was taken and then ends
	// without an answer gives a B_NO_REPLY reply, as a message dropped
	// unanswered does; one that was never taken gives B_BUSY.
	static status_t SendAndWait(const BMessenger& target,
	    const BMessage& message, BMessage* reply, bigtime_t deliveryTimeout,
	    bigtime_t replyTimeout);
};

} // namespace BPrivate

#endif
