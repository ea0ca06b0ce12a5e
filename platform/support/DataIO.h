// Byte streams. BDataIO reads and writes in order; BPositionIO adds a
// position, so it can also read and write at a given offset.
//
// Read and Write return the number of bytes moved or a negative status.
// BMemoryIO works over a caller's buffer of fixed size (read-only when
// built from a const buffer); BMallocIO owns a buffer that grows.
#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <SupportDefs.h>

#include <cstdio>

class BDataIO {
public:
	BDataIO();
	virtual ~BDataIO();

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual status_t Flush();

	// Read or Write again until every byte has moved. They return B_OK,
	// the stream's error, or B_IO_ERROR when the stream ended early.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
	status_t WriteExactly(const void* buffer, size_t size,
		size_t* bytesWritten = nullptr);

private:
	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;
};

class BPositionIO : public BDataIO {
public:
	BPositionIO();
	virtual ~BPositionIO();

	virtual ssize_t Read(void* buffer, size_t size) override;
	virtual ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer,
		size_t size) = 0;

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	BMemoryIO(const void* data, size_t length);
	virtual ~BMemoryIO();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	virtual ssize_t WriteAt(off_t position, const void* buffer,
		size_t size) override;
	virtual off_t Seek(off_t position, uint32 seekMode) override;
	virtual off_t Position() const override;
	virtual status_t SetSize(off_t size) override;

private:
	bool fReadOnly;
	char* fBuffer;
	size_t fLength;  // bytes in use
	size_t fBufferSize;  // bytes that may be used
	size_t fPosition;
};

class BMallocIO : public BPositionIO {
public:
	BMallocIO();
	virtual ~BMallocIO();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	virtual ssize_t WriteAt(off_t position, const void* buffer,
		size_t size) override;
	virtual off_t Seek(off_t position, uint32 seekMode) override;
	virtual off_t Position() const override;
	virtual status_t SetSize(off_t size) override;

	void SetBlockSize(size_t blockSize);
	const void* Buffer() const { return fData; }
	size_t BufferLength() const { return fLength; }

private:
	size_t fBlockSize;
	size_t fMallocSize;
	size_t fLength;
	char* fData;
	off_t fPosition;
};

#endif
