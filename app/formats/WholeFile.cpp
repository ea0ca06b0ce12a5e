#include "WholeFile.h"

#include "VTCloudFile.h"

#include <VTBusy.h>

#include <Entry.h>
#include <File.h>
#include <NodeInfo.h>
#include <VTThreads.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

bool FileBytes::Allocate(size_t size)
{
	Reset();
	if (size == 0)
		return false;
	// Small files are not worth a mapping of their own.
	if (size < (size_t(1) << 20)) {
		fData = new (std::nothrow) char[size];
		fSize = fData != nullptr ? size : 0;
		return fData != nullptr;
	}
	// The pages are not made ready here: the threads that read the file
	// fault their own parts in, at once.
	void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE,
	    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (pages == MAP_FAILED)
		return false;
	fData = static_cast<char*>(pages);
	fSize = size;
	fMapped = true;
	return true;
}

void FileBytes::Reset()
{
	if (fMapped)
		munmap(fData, fSize);
	else
		delete[] fData;
	fData = nullptr;
	fSize = 0;
	fMapped = false;
}

status_t ReadWholeFile(BFile& file, FileBytes* data, unsigned long* size)
{
	off_t length = 0;
	if (file.GetSize(&length) != B_OK || length <= 0)
		return B_BAD_VALUE;
	FileBytes bytes;
	if (!bytes.Allocate(size_t(length)))
		return B_IO_ERROR;
	// Pieces are read at once, each at its place, by threads that also
	// fault in their parts of the fresh memory (the kernel clears pages far
	// slower than one thread copies them); the first piece is read here in
	// parts that tell how far the reading has come. A file that shrinks
	// meanwhile is refused.
	const off_t piece = off_t(4) << 20;
	const size_t pieces = std::clamp<size_t>(
	    size_t(length / piece), 1, VTPrivate::CoreCount(16));
	// One flag each: a vector of bool would share bytes between threads.
	std::vector<char> whole(pieces, 0);
	VTPrivate::RunParts(pieces, [&](size_t i) {
		const off_t from = length / off_t(pieces) * off_t(i);
		const off_t to
		    = i + 1 == pieces ? length : length / off_t(pieces) * off_t(i + 1);
		for (off_t at = from; at < to;) {
			const size_t want = size_t(std::min(piece, to - at));
			if (file.ReadAt(at, bytes.Data() + at, want) != ssize_t(want))
				return;
			at += off_t(want);
			if (i == 0)
				ReportProgress(float(double(at - from) / double(to - from)));
		}
		whole[i] = 1;
	});
	if (std::find(whole.begin(), whole.end(), 0) != whole.end())
		return B_IO_ERROR;
	// A read that meets the file being cut short may give zeros in place
	// of the bytes that were there, and all of them: a file that is
	// shorter now than when its size was taken is refused too.
	off_t after = 0;
	if (file.GetSize(&after) != B_OK || after < length)
		return B_IO_ERROR;
	data->Swap(bytes);
	*size = (unsigned long)length;
	return B_OK;
}

status_t OpenTypedFile(const entry_ref& ref, BFile* file, char* type)
{
	status_t status = file->SetTo(&ref, B_READ_ONLY);
	if (status != B_OK)
		return status;
	// The point-cloud headers decide whatever the name or a recorded type
	// says; everything else is typed as the desktop types it.
	char head[kCloudSniffLength];
	const ssize_t length = file->ReadAt(0, head, sizeof(head));
	if (const char* cloud
	    = CloudTypeOfContent(head, length > 0 ? size_t(length) : 0)) {
		std::strcpy(type, cloud);
		return B_OK;
	}
	BNodeInfo info(file);
	status = info.GetType(type);
	if (status == B_OK) {
		if (const char* cloud = CloudTypeOfNamedText(
		        ref.name, type, head, length > 0 ? size_t(length) : 0))
			std::strcpy(type, cloud);
	}
	return status;
}
