// Streams over memory. Positions may lie beyond the end: reading there gives
// nothing, and writing there first fills the gap with zero bytes, as a file
// would. Negative positions are refused with B_BAD_VALUE and change nothing.

#include <DataIO.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kDefaultMallocBlockSize = 256;
constexpr off_t kMaxOffset = std::numeric_limits<off_t>::max();

// The position a Seek() asks for, or B_BAD_VALUE when it is negative, would
// overflow or the mode is unknown.
off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t end)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = current;
			break;
		case SEEK_END:
			base = end;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (position > 0 && base > kMaxOffset - position)
		return B_BAD_VALUE;
	off_t target = base + position;
	return target < 0 ? off_t(B_BAD_VALUE) : target;
}

// Bytes that may be copied out of `length` bytes from `position` on.
size_t Available(off_t position, size_t size, size_t length)
{
	if (static_cast<uint64>(position) >= length)
		return 0;
	return std::min(size, length - static_cast<size_t>(position));
}

}  // namespace

// #pragma mark - BDataIO

BDataIO::BDataIO() = default;

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void* /*buffer*/, size_t /*size*/)
{
	return B_UNSUPPORTED;
}

ssize_t BDataIO::Write(const void* /*buffer*/, size_t /*size*/)
{
	return B_UNSUPPORTED;
}

status_t BDataIO::Flush()
{
	return B_OK;
}

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	auto* bytes = static_cast<char*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t result = Read(bytes + done, size - done);
		if (result < 0) {
			status = static_cast<status_t>(result);
			break;
		}
		if (result == 0) {
			status = B_IO_ERROR;  // The stream ended early.
			break;
		}
		done += static_cast<size_t>(result);
	}
	if (bytesRead != nullptr)
		*bytesRead = done;
	return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size,
	size_t* bytesWritten)
{
	const auto* bytes = static_cast<const char*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t result = Write(bytes + done, size - done);
		if (result < 0) {
			status = static_cast<status_t>(result);
			break;
		}
		if (result == 0) {
			status = B_IO_ERROR;  // No room left.
			break;
		}
		done += static_cast<size_t>(result);
	}
	if (bytesWritten != nullptr)
		*bytesWritten = done;
	return status;
}

// #pragma mark - BPositionIO

BPositionIO::BPositionIO() = default;

BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	ssize_t result = ReadAt(Position(), buffer, size);
	if (result > 0)
		Seek(result, SEEK_CUR);
	return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	ssize_t result = WriteAt(Position(), buffer, size);
	if (result > 0)
		Seek(result, SEEK_CUR);
	return result;
}

status_t BPositionIO::SetSize(off_t /*size*/)
{
	return B_UNSUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// Seeking is not const, but going to the end and back leaves the
	// stream as it was.
	auto* self = const_cast<BPositionIO*>(this);
	off_t position = self->Position();
	off_t end = self->Seek(0, SEEK_END);
	if (end < 0)
		return static_cast<status_t>(end);
	self->Seek(position, SEEK_SET);
	*size = end;
	return B_OK;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length)
	: fReadOnly(false), fBuffer(static_cast<char*>(data)),
	  fLength(data != nullptr ? length : 0), fBufferSize(fLength),
	  fPosition(0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
	: BMemoryIO(const_cast<void*>(data), length)
{
	fReadOnly = true;
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	size_t count = Available(position, size, fLength);
	if (count > 0)
		std::memcpy(buffer, fBuffer + position, count);
	return static_cast<ssize_t>(count);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	// The buffer is the caller's and cannot grow: write what fits.
	size_t count = Available(position, size, fBufferSize);
	if (count == 0)
		return 0;
	size_t start = static_cast<size_t>(position);
	if (start > fLength)
		std::memset(fBuffer + fLength, 0, start - fLength);
	std::memmove(fBuffer + start, buffer, count);
	fLength = std::max(fLength, start + count);
	return static_cast<ssize_t>(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode,
		static_cast<off_t>(fPosition), static_cast<off_t>(fLength));
	if (target >= 0)
		fPosition = static_cast<size_t>(target);
	return target;
}

off_t BMemoryIO::Position() const
{
	return static_cast<off_t>(fPosition);
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(size) > fBufferSize)
		return B_NO_MEMORY;
	size_t newLength = static_cast<size_t>(size);
	if (newLength > fLength)
		std::memset(fBuffer + fLength, 0, newLength - fLength);
	fLength = newLength;
	return B_OK;
}

// #pragma mark - BMallocIO

BMallocIO::BMallocIO()
	: fBlockSize(kDefaultMallocBlockSize), fMallocSize(0), fLength(0),
	  fData(nullptr), fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
	std::free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	size_t count = Available(position, size, fLength);
	if (count > 0)
		std::memcpy(buffer, fData + position, count);
	return static_cast<ssize_t>(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if (size > static_cast<size_t>(std::numeric_limits<ssize_t>::max())
		|| static_cast<uint64>(position) > static_cast<uint64>(kMaxOffset) - size)
		return B_BAD_VALUE;
	// The caller may write a part of our own buffer back into it; growing
	// can move the buffer, so remember such a source by its offset.
	const auto* source = static_cast<const char*>(buffer);
	bool own = fData != nullptr && source >= fData
		&& source < fData + fMallocSize;
	size_t sourceOffset = own ? static_cast<size_t>(source - fData) : 0;

	off_t end = position + static_cast<off_t>(size);
	if (static_cast<uint64>(end) > fLength) {
		status_t status = SetSize(end);
		if (status != B_OK)
			return status;
	}
	std::memmove(fData + position, own ? fData + sourceOffset : source, size);
	return static_cast<ssize_t>(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode, fPosition,
		static_cast<off_t>(fLength));
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(size) > std::numeric_limits<size_t>::max()
			- fBlockSize)
		return B_NO_MEMORY;
	size_t newLength = static_cast<size_t>(size);
	if (newLength == 0) {
		std::free(fData);
		fData = nullptr;
		fMallocSize = 0;
		fLength = 0;
		return B_OK;
	}
	// The allocation is always a whole number of blocks.
	size_t newMallocSize = (newLength + fBlockSize - 1) / fBlockSize * fBlockSize;
	if (newMallocSize != fMallocSize) {
		void* data = std::realloc(fData, newMallocSize);
		if (data == nullptr)
			return B_NO_MEMORY;
		fData = static_cast<char*>(data);
		fMallocSize = newMallocSize;
	}
	if (newLength > fLength)
		std::memset(fData + fLength, 0, newLength - fLength);
	fLength = newLength;
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	// Later allocations round to the new size; the present one stays.
	fBlockSize = std::max(blockSize, size_t(1));
}
