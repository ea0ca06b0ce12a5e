// Clears the DF_1_PIE flag of a position-independent executable, so that
// the dynamic loader accepts to load it into another program as an image;
// the file still runs as a program. Only what is needed is read, and it is
// all checked: the file must be a little-endian 64-bit ELF file of type
// ET_DYN with one PT_DYNAMIC segment whose entries lie inside the file.
// Anything else is refused and the file is left as it was. A file without
// the flag needs nothing and succeeds.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadAt(int fd, off_t position, void* buffer, size_t size)
{
	char* bytes = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = pread(fd, bytes, size, position);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		bytes += got;
		position += got;
		size -= size_t(got);
	}
	return true;
}

bool WriteAt(int fd, off_t position, const void* buffer, size_t size)
{
	const char* bytes = static_cast<const char*>(buffer);
	while (size > 0) {
		ssize_t put = pwrite(fd, bytes, size, position);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		bytes += put;
		position += put;
		size -= size_t(put);
	}
	return true;
}

bool InFile(uint64_t offset, uint64_t size, uint64_t fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

// The file offset of the dynamic section's DT_FLAGS_1 entry, 0 when there
// is none, or a message on *problem.
off_t FindFlagsEntry(int fd, uint64_t fileSize, const char** problem)
{
	Elf64_Ehdr header;
	if (!InFile(0, sizeof(header), fileSize)
	    || !ReadAt(fd, 0, &header, sizeof(header))
	    || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
		*problem = "not an ELF file";
		return -1;
	}
	if (header.e_ident[EI_CLASS] != ELFCLASS64
	    || header.e_ident[EI_DATA] != ELFDATA2LSB
	    || header.e_ident[EI_VERSION] != EV_CURRENT) {
		*problem = "not a little-endian 64-bit ELF file";
		return -1;
	}
	if (header.e_type != ET_DYN) {
		*problem = "not a position-independent executable";
		return -1;
	}
	if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0
	    || header.e_phnum == PN_XNUM
	    || !InFile(header.e_phoff,
	        uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), fileSize)) {
		*problem = "its program headers are damaged";
		return -1;
	}

	// 1. The one dynamic segment.
	Elf64_Phdr dynamic;
	int found = 0;
	for (uint16_t i = 0; i < header.e_phnum; i++) {
		Elf64_Phdr segment;
		if (!ReadAt(fd, off_t(header.e_phoff + i * sizeof(segment)), &segment,
		        sizeof(segment))) {
			*problem = "cannot be read";
			return -1;
		}
		if (segment.p_type == PT_DYNAMIC) {
			dynamic = segment;
			found++;
		}
	}
	if (found != 1 || dynamic.p_filesz % sizeof(Elf64_Dyn) != 0
	    || !InFile(dynamic.p_offset, dynamic.p_filesz, fileSize)) {
		*problem = "its dynamic segment is missing or damaged";
		return -1;
	}

	// 2. Its entries, up to DT_NULL, which must be there.
	uint64_t count = dynamic.p_filesz / sizeof(Elf64_Dyn);
	off_t flags = 0;
	for (uint64_t i = 0; i < count; i++) {
		off_t at = off_t(dynamic.p_offset + i * sizeof(Elf64_Dyn));
		Elf64_Dyn entry;
		if (!ReadAt(fd, at, &entry, sizeof(entry))) {
			*problem = "cannot be read";
			return -1;
		}
		if (entry.d_tag == DT_NULL)
			return flags;
		if (entry.d_tag == DT_FLAGS_1) {
			if (flags != 0) {
				*problem = "it has two DT_FLAGS_1 entries";
				return -1;
			}
			flags = at;
		}
	}
	*problem = "its dynamic segment has no end";
	return -1;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2 || argv[1][0] == '-') {
		fputs("usage: vtlclearpie EXECUTABLE\n"
		      "Clears the PIE flag of EXECUTABLE so that it can be loaded as "
		      "an image.\n",
		    argc == 2 && strcmp(argv[1], "--help") == 0 ? stdout : stderr);
		return argc == 2 && strcmp(argv[1], "--help") == 0 ? 0 : 2;
	}
	const char* path = argv[1];
	int fd = open(path, O_RDWR | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		fprintf(stderr, "vtlclearpie: %s: cannot be opened as a file\n", path);
		if (fd >= 0)
			close(fd);
		return 1;
	}

	const char* problem = nullptr;
	off_t at = FindFlagsEntry(fd, uint64_t(st.st_size), &problem);
	int result = 0;
	if (at < 0) {
		fprintf(stderr, "vtlclearpie: %s: %s\n", path, problem);
		result = 1;
	} else if (at > 0) {
		Elf64_Dyn entry;
		if (!ReadAt(fd, at, &entry, sizeof(entry))) {
			result = 1;
		} else if ((entry.d_un.d_val & DF_1_PIE) != 0) {
			entry.d_un.d_val &= ~uint64_t(DF_1_PIE);
			if (!WriteAt(fd, at, &entry, sizeof(entry)))
				result = 1;
		}
		if (result != 0)
			fprintf(stderr, "vtlclearpie: %s: cannot be changed\n", path);
	}
	if (close(fd) != 0 && result == 0) {
		fprintf(stderr, "vtlclearpie: %s: cannot be written\n", path);
		result = 1;
	}
	return result;
}
