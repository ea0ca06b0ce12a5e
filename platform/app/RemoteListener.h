// The thread that lets other programs of the user reach this one.
// Private to the platform.
//
// It starts when the first application object is built (the program is
// reachable from then on), or when a message sent to another program names
// a handler of this one for replies. It then runs until the program ends:
// messengers may still name loopers of this program after the application
// object is gone, and they are told B_BAD_PORT_ID like any stale target.
//
// One thread serves every connection with poll(), reading at most a chunk
// of each ready connection per round, so one slow peer never holds up the
// others. A connection is closed at once when its peer runs as another
// user, or sends a frame that is malformed or too large; and when it sends
// nothing, or stops in the middle of its frame, for longer than
// RemotePort::kFrameTimeout. At most a few dozen connections are read at
// once; a new one pushes out the one open longest. Together they hold at
// most one budget of bytes (a few hundred MiB): past it, connections in
// the middle of a large frame wait, while small frames are still read.
// When the process has no descriptor left, accepting pauses for a moment
// instead of spinning on the pending connection.
//
// Each message read is answered on its connection: taken, refused for a
// target that is not there, or closed unanswered (the sender is told
// B_BUSY) when the target looper holds as many messages of peers as it
// takes (BLooper::kMostPeerMessages, kMostPeerBytes). A message taken is
// queued to its looper by tokens, as BLooper::PostMessage does, with a
// RemoteReplyTarget that carries the reply back; the connection stays
// open for the reply, and the listener watches it: once its peer has
// gone, the descriptor is let go at once.
//
// Where no private folder can be had for the socket, the program runs on
// unreachable, and says so once on standard error.
//
// The socket is bound afresh at start (a socket left by a dead process
// that had the same id is replaced) and removed when the program exits.
#ifndef _REMOTE_LISTENER_H
#define _REMOTE_LISTENER_H

#include <OS.h>

namespace BPrivate {

class RemoteListener {
public:
	// Starts the listener once per process; later calls give the first
	// result. B_OK once the socket is bound and the thread runs.
	static status_t Start();
	// True when this process listens.
	static bool IsRunning();
};

} // namespace BPrivate

#endif
