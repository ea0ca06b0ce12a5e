#include <NodeInfo.h>

#include "StoragePrivate.h"

#include <Node.h>

#include <QByteArray>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using BPrivate::LastStorageError;

namespace {

// The freedesktop name of the attribute, so that other desktop programs
// read and write the same one.
const char* const kTypeAttribute = "user.mime_type";
const char* const kExecutableType = "application/x-vnd.Be-elfexecutable";
const char* const kFolderType = "inode/directory";

// The MIME database's content rules look no further than this into a file.
constexpr size_t kSniffLength = 16384;

// ELF object kinds that the loader can take as an add-on or a program.
constexpr unsigned kElfExecutable = 2;
constexpr unsigned kElfShared = 3;

status_t CopyType(const char* type, char* out)
{
	size_t length = strlen(type);
	if (length >= B_MIME_TYPE_LENGTH)
		return B_ENTRY_NOT_FOUND;
	memcpy(out, type, length + 1);
	return B_OK;
}

// The recorded type, when there is one that is a valid type. A missing,
// overlong or malformed attribute counts as none, so that the node still
// gets the type of its contents.
bool ReadRecordedType(int fd, char* out)
{
	char value[B_MIME_TYPE_LENGTH];
	ssize_t size = fgetxattr(fd, kTypeAttribute, value, sizeof(value) - 1);
	if (size <= 0)
		return false;
	// Some writers store the terminating NUL too.
	while (size > 0 && value[size - 1] == '\0')
		size--;
	value[size] = '\0';
	if (size == 0 || strlen(value) != size_t(size))
		return false;
	if (!BMimeType::IsValid(value))
		return false;
	return CopyType(value, out) == B_OK;
}

bool IsElfProgram(const unsigned char* head, size_t length)
{
	if (length < 18
	    || memcmp(head,
	           "\x7f"
	           "ELF",
	           4)
	           != 0)
		return false;
	// Byte 5 gives the byte order of the header's fields.
	unsigned type;
	if (head[5] == 1)
		type = head[16] | unsigned(head[17]) << 8;
	else if (head[5] == 2)
		type = unsigned(head[16]) << 8 | head[17];
	else
		return false;
	return type == kElfExecutable || type == kElfShared;
}

// The leaf name under which the descriptor was opened, for the database's
// name patterns. An unknown name only costs the patterns.
QString LeafName(int fd)
{
	char link[64];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
	char target[PATH_MAX];
	ssize_t length = readlink(link, target, sizeof(target) - 1);
	if (length <= 0)
		return QString();
	target[length] = '\0';
	const char* slash = strrchr(target, '/');
	return QString::fromLocal8Bit(slash != nullptr ? slash + 1 : target);
}

status_t TypeOfContents(int fd, char* out)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return LastStorageError();
	if (S_ISDIR(st.st_mode))
		return CopyType(kFolderType, out);
	// Reading a pipe or a device could block or have effects.
	if (!S_ISREG(st.st_mode))
		return B_ENTRY_NOT_FOUND;

	unsigned char* head = new (std::nothrow) unsigned char[kSniffLength];
	if (head == nullptr)
		return B_NO_MEMORY;
	ssize_t length = pread(fd, head, kSniffLength, 0);
	if (length < 0) {
		delete[] head;
		return LastStorageError();
	}
	if (IsElfProgram(head, size_t(length))) {
		delete[] head;
		return CopyType(kExecutableType, out);
	}

	QByteArray data(reinterpret_cast<const char*>(head), qsizetype(length));
	delete[] head;
	QMimeDatabase database;
	QMimeType type = database.mimeTypeForFileNameAndData(LeafName(fd), data);
	if (!type.isValid() || type.isDefault())
		return B_ENTRY_NOT_FOUND;
	return CopyType(type.name().toUtf8().constData(), out);
}

} // namespace

BNodeInfo::BNodeInfo() : fNode(nullptr), fStatus(B_NO_INIT) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(nullptr), fStatus(B_NO_INIT)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = nullptr;
	fStatus = node == nullptr ? B_BAD_VALUE : node->InitCheck();
	if (fStatus == B_OK)
		fNode = node;
	return fStatus;
}

status_t BNodeInfo::InitCheck() const
{
	if (fNode == nullptr)
		return fStatus;
	// The node may have been unset since.
	return fNode->InitCheck();
}

status_t BNodeInfo::GetType(char* type) const
{
	if (type == nullptr)
		return B_BAD_VALUE;
	status_t status = InitCheck();
	if (status != B_OK)
		return status;
	if (ReadRecordedType(fNode->fFd, type))
		return B_OK;
	try {
		return TypeOfContents(fNode->fFd, type);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BNodeInfo::SetType(const char* type)
{
	status_t status = InitCheck();
	if (status != B_OK)
		return status;
	int fd = fNode->fFd;
	if (type == nullptr) {
		if (fremovexattr(fd, kTypeAttribute) != 0 && errno != ENODATA)
			return LastStorageError();
		return B_OK;
	}
	if (!BMimeType::IsValid(type))
		return B_BAD_VALUE;
	if (fsetxattr(fd, kTypeAttribute, type, strlen(type), 0) != 0)
		return LastStorageError();
	return B_OK;
}
