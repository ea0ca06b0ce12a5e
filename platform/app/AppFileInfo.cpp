/*
 * Loads the resources of a program file once and decodes them on request. SetTo() decides fStatus,
 * and each getter returns that status before it looks for data. The getters then share one path:
 * _Load() finds the resource by type and name, its size and content are checked, and the caller's
 * variable is written last, so a refused resource leaves it alone.
 */
#include <AppFileInfo.h>

#include <File.h>
#include <Message.h>
#include <MimeType.h>
#include <Resources.h>

#include <cstring>

namespace {

const uint32 kSignatureType = 'MIMS';
const uint32 kFlagsType = 'APPF';
const uint32 kVersionType = 'APPV';
const uint32 kTypesType = 'MSGG';

// True when `text` holds a NUL within its first `size` bytes.
bool IsTerminated(const char* text, size_t size)
{
	return std::memchr(text, '\0', size) != nullptr;
}

} // namespace

BAppFileInfo::BAppFileInfo() : fStatus(B_NO_INIT) {}

BAppFileInfo::BAppFileInfo(BFile* file) : BAppFileInfo()
{
	SetTo(file);
}

// Defaulted here, where BResources is a complete type: the header merely declares it, and
// unique_ptr needs the full type to delete it.
BAppFileInfo::~BAppFileInfo() = default;

status_t BAppFileInfo::SetTo(BFile* file)
{
	// The old resources go first, so a failed SetTo() cannot leave data of the previous file
	// behind.
	fResources.reset();
	if (file == nullptr || file->InitCheck() != B_OK) {
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	auto resources = std::make_unique<BResources>();
	fStatus = resources->SetTo(file);
	// Resources are kept on success alone, so fResources is set exactly when fStatus is B_OK.
	if (fStatus == B_OK)
		fResources = std::move(resources);
	return fStatus;
}

const void* BAppFileInfo::_Load(
    uint32 type, const char* name, size_t* size) const
{
	if (fResources == nullptr)
		return nullptr;
	return fResources->LoadResource(type, name, size);
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	size_t size = 0;
	// The size counts the NUL: "a/b" is stored as 4 bytes with a strlen of 3. The last byte is
	// checked before strlen runs, which keeps strlen inside the data.
	const auto* data
	    = static_cast<const char*>(_Load(kSignatureType, "BEOS:APP_SIG", &size));
	if (data == nullptr)
		return B_ENTRY_NOT_FOUND;
	// The text and its NUL, nothing after it.
	if (size == 0 || size > B_MIME_TYPE_LENGTH || data[size - 1] != '\0'
	    || std::strlen(data) != size - 1)
		return B_BAD_DATA;
	std::memcpy(signature, data, size);
	return B_OK;
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
	if (flags == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	size_t size = 0;
	const auto* data = static_cast<const unsigned char*>(
	    _Load(kFlagsType, "BEOS:APP_FLAGS", &size));
	if (data == nullptr)
		return B_ENTRY_NOT_FOUND;
	// The bytes are joined lowest first, whatever the byte order of the machine: 02 01 00 00 gives
	// 258.
	if (size != 4)
		return B_BAD_DATA;
	*flags = static_cast<uint32>(data[0]) | static_cast<uint32>(data[1]) << 8
	         | static_cast<uint32>(data[2]) << 16
	         | static_cast<uint32>(data[3]) << 24;
	return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(
    version_info* info, version_kind kind) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (kind != B_APP_VERSION_KIND)
		return B_ENTRY_NOT_FOUND;
	size_t size = 0;
	const auto* data = static_cast<const unsigned char*>(
	    _Load(kVersionType, "BEOS:APP_VERSION", &size));
	if (data == nullptr)
		return B_ENTRY_NOT_FOUND;
	if (size != sizeof(version_info))
		return B_BAD_DATA;
	version_info result;
	uint32* numbers[] = {&result.major, &result.middle, &result.minor,
	    &result.variety, &result.internal};
	// The five numbers fill bytes 0 to 19; short_info follows at 20 and long_info at 84, 340 bytes
	// in all.
	for (int i = 0; i < 5; i++) {
		const unsigned char* bytes = data + 4 * i;
		*numbers[i] = static_cast<uint32>(bytes[0])
		              | static_cast<uint32>(bytes[1]) << 8
		              | static_cast<uint32>(bytes[2]) << 16
		              | static_cast<uint32>(bytes[3]) << 24;
	}
	std::memcpy(result.short_info, data + 20, sizeof(result.short_info));
	std::memcpy(result.long_info, data + 20 + sizeof(result.short_info),
	    sizeof(result.long_info));
	if (!IsTerminated(result.short_info, sizeof(result.short_info))
	    || !IsTerminated(result.long_info, sizeof(result.long_info)))
		return B_BAD_DATA;
	*info = result;
	return B_OK;
}

status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const
{
	if (types == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	size_t size = 0;
	const auto* data = static_cast<const char*>(
	    _Load(kTypesType, "BEOS:FILE_TYPES", &size));
	if (data == nullptr)
		return B_ENTRY_NOT_FOUND;
	// Unflattened into a local message, so that malformed data does not reach the caller's.
	BMessage result;
	if (result.Unflatten(data, static_cast<ssize_t>(size)) != B_OK)
		return B_BAD_DATA;
	*types = result;
	return B_OK;
}
