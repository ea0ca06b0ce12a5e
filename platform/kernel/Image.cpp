#include "image.h"

#include <Errors.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The loaded images. A handle leaves the table before dlclose() runs, so a
// lookup never sees a handle that is being closed.
struct ImageTable {
	std::mutex lock;
	std::map<image_id, void*> images;
	image_id nextId = 1;
};

ImageTable& Images()
{
	static ImageTable* table = new ImageTable;
	return *table;
}

bool InFile(uint64 offset, uint64 size, uint64 fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

// Whether the open file is an ELF shared object of this machine whose
// segments all lie inside it. The loader maps segments without checking
// them against the file's size, and touching a page past the end of a cut
// file kills the program, so this is checked first.
bool IsLoadableElf(int fd, uint64 fileSize)
{
	ElfW(Ehdr) header;
	if (!InFile(0, sizeof(header), fileSize)
	    || pread(fd, &header, sizeof(header), 0) != ssize_t(sizeof(header))
	    || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
	    || header.e_ident[EI_CLASS]
	           != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)
	    || header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))
	    || header.e_phnum == 0
	    || !InFile(header.e_phoff, uint64(header.e_phnum) * sizeof(ElfW(Phdr)),
	        fileSize)) {
		return false;
	}
	for (unsigned i = 0; i < header.e_phnum; i++) {
		ElfW(Phdr) segment;
		off_t at = off_t(header.e_phoff + i * sizeof(segment));
		if (pread(fd, &segment, sizeof(segment), at)
		    != ssize_t(sizeof(segment)))
			return false;
		if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC)
			continue;
		if (!InFile(segment.p_offset, segment.p_filesz, fileSize)
		    || segment.p_filesz > segment.p_memsz) {
			return false;
		}
	}
	return true;
}

// Whether the file is one the loader can be given. It gives no useful
// status of its own, so this tells a missing or wrong file from one that
// the loader refuses.
status_t CheckFile(const char* path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		if (errno == ENOENT || errno == ENOTDIR)
			return B_ENTRY_NOT_FOUND;
		if (errno == EACCES)
			return B_PERMISSION_DENIED;
		return B_ERROR;
	}
	struct stat st;
	bool loadable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
	                && IsLoadableElf(fd, uint64(st.st_size));
	close(fd);
	return loadable ? B_OK : B_NOT_AN_EXECUTABLE;
}

// Whether the symbol at the address belongs to the object and is of the
// kind asked for. dladdr1() names the nearest exported symbol at or below
// the address, so only that symbol's own address tells its kind.
bool IsSymbolOf(void* handle, void* address, int32 type)
{
	struct link_map* self = nullptr;
	if (dlinfo(handle, RTLD_DI_LINKMAP, &self) != 0 || self == nullptr)
		return false;
	Dl_info info;
	struct link_map* owner = nullptr;
	if (dladdr1(
	        address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)
	        == 0
	    || owner != self) {
		return false;
	}
	if (type == B_SYMBOL_TYPE_ANY)
		return true;

	void* entry = nullptr;
	if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr
	    || info.dli_saddr != address || info.dli_sname == nullptr) {
		return false;
	}
	const ElfW(Sym)* symbol = static_cast<const ElfW(Sym)*>(entry);
	unsigned kind = ELF64_ST_TYPE(symbol->st_info);
	if (type == B_SYMBOL_TYPE_TEXT)
		return kind == STT_FUNC || kind == STT_GNU_IFUNC;
	return kind == STT_OBJECT || kind == STT_COMMON;
}

} // namespace

image_id load_add_on(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	status_t status = CheckFile(path);
	if (status != B_OK)
		return status;

	// A name without a slash would be searched for in the library path;
	// the caller means the file it named.
	std::string file;
	try {
		file = strchr(path, '/') != nullptr ? path : std::string("./") + path;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// The loader may run the image's constructors, which may load images
	// too, so the table is not locked around it.
	void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
		return B_MISSING_LIBRARY;

	ImageTable& table = Images();
	std::unique_lock<std::mutex> locker(table.lock);
	if (table.nextId == INT32_MAX) {
		locker.unlock();
		dlclose(handle);
		return B_ERROR;
	}
	image_id id = table.nextId;
	try {
		table.images.emplace(id, handle);
	} catch (const std::bad_alloc&) {
		locker.unlock();
		dlclose(handle);
		return B_NO_MEMORY;
	}
	table.nextId++;
	return id;
}

status_t unload_add_on(image_id image)
{
	ImageTable& table = Images();
	void* handle;
	{
		std::lock_guard<std::mutex> locker(table.lock);
		auto found = table.images.find(image);
		if (found == table.images.end())
			return B_BAD_IMAGE_ID;
		handle = found->second;
		table.images.erase(found);
	}
	// The image's destructors run here, outside the lock.
	dlclose(handle);
	return B_OK;
}

status_t get_image_symbol(
    image_id image, const char* name, int32 symbolType, void** location)
{
	if (name == nullptr || location == nullptr
	    || (symbolType != B_SYMBOL_TYPE_DATA && symbolType != B_SYMBOL_TYPE_TEXT
	        && symbolType != B_SYMBOL_TYPE_ANY)) {
		return B_BAD_VALUE;
	}
	ImageTable& table = Images();
	// The lock is held throughout, so the image cannot be closed meanwhile.
	std::lock_guard<std::mutex> locker(table.lock);
	auto found = table.images.find(image);
	if (found == table.images.end())
		return B_BAD_IMAGE_ID;
	void* handle = found->second;

	dlerror();
	void* address = dlsym(handle, name);
	if (address == nullptr || !IsSymbolOf(handle, address, symbolType))
		return B_MISSING_SYMBOL;
	*location = address;
	return B_OK;
}
