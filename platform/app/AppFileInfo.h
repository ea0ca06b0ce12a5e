// The identity that a program file carries in its resources: its
// signature, launch flags, version and the file types it opens.
//
// The build attaches them (cmake/AppIdentity.cmake) as resources of id 1:
// 'MIMS' "BEOS:APP_SIG", 'APPF' "BEOS:APP_FLAGS", 'APPV'
// "BEOS:APP_VERSION" and 'MSGG' "BEOS:FILE_TYPES". This class only reads
// them. Everything it reads is checked as untrusted: a signature must be a
// NUL-terminated text shorter than B_MIME_TYPE_LENGTH, flags exactly four
// bytes, a version exactly one version_info record with NUL-terminated
// texts, the types a well-formed flattened message.
#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <SupportDefs.h>

#include <memory>

class BFile;
class BMessage;
class BResources;

enum version_kind {
	B_APP_VERSION_KIND,
	B_SYSTEM_VERSION_KIND,
};

enum {
	B_DEVELOPMENT_VERSION = 0,
	B_ALPHA_VERSION,
	B_BETA_VERSION,
	B_GAMMA_VERSION,
	B_GOLDEN_MASTER_VERSION,
	B_FINAL_VERSION,
};

struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

class BAppFileInfo {
public:
	BAppFileInfo();
	// The same as constructing and calling SetTo().
	explicit BAppFileInfo(BFile* file);
	~BAppFileInfo();

	// Reads the resources of an open file; B_BAD_VALUE for a null or
	// closed file, or the error of reading its resources.
	status_t SetTo(BFile* file);
	status_t InitCheck() const { return fStatus; }

	// `signature` must hold B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND
	// when the file has no such resource, B_BAD_DATA when it is malformed;
	// the out value is then untouched.
	status_t GetSignature(char* signature) const;
	status_t GetAppFlags(uint32* flags) const;
	// Only the application's own version is kept: the system kind gives
	// B_ENTRY_NOT_FOUND.
	status_t GetVersionInfo(version_info* info, version_kind kind) const;
	// Fills `types` (emptied first) with the string field "types".
	status_t GetSupportedTypes(BMessage* types) const;

private:
	BAppFileInfo(const BAppFileInfo&) = delete;
	BAppFileInfo& operator=(const BAppFileInfo&) = delete;

	const void* _Load(uint32 type, const char* name, size_t* size) const;

	std::unique_ptr<BResources> fResources;
	status_t fStatus;
};

#endif
