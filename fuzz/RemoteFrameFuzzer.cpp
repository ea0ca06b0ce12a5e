// Feeds arbitrary bytes to the receiving side of the wire between
// programs, as a hostile peer would send them: a frame header, then the
// body it announces. Whatever is accepted must be a message frame whose
// body is exactly one message, and that message must travel again as the
// same bytes.
#include "RemotePort.h"
#include "RemoteReplyTarget.h"

#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using BPrivate::RemotePort;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < RemotePort::kHeaderSize)
		return 0;
	const char* bytes = reinterpret_cast<const char*>(data);
	RemotePort::Header header;
	if (RemotePort::DecodeHeader(bytes, &header) != B_OK)
		return 0;
	if (header.bodySize > RemotePort::kMaxFrameSize - RemotePort::kHeaderSize)
		abort();
	// The listener reads no more than the header announces; a short frame
	// waits for more bytes and is dropped at its time-out.
	size_t available = size - RemotePort::kHeaderSize;
	if (header.bodySize > available)
		return 0;
	BMessage message('Keep');
	if (RemotePort::DecodeBody(header, bytes + RemotePort::kHeaderSize,
	        header.bodySize, &message)
	    != B_OK) {
		if (message.what != 'Keep' || !message.IsEmpty())
			abort();
		return 0;
	}
	if ((header.flags & RemotePort::kIsReply) != 0)
		BPrivate::RemoteReplyTarget::MarkAsReceivedReply(message);

	// Sent on, it is the same frame again.
	std::vector<char> frame;
	if (RemotePort::BuildFrame(header, &message, &frame) != B_OK
	    || frame.size() != RemotePort::kHeaderSize + header.bodySize
	    || std::memcmp(frame.data(), bytes, frame.size()) != 0)
		abort();
	RemotePort::Header again;
	if (RemotePort::DecodeHeader(frame.data(), &again) != B_OK
	    || again.looperToken != header.looperToken
	    || again.replyChannel != header.replyChannel)
		abort();
	return 0;
}
