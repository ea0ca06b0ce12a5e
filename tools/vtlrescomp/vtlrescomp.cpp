// Adds, replaces and removes the resources of a file in place: the file's
// resource block is rewritten, or appended when it has none, so a file never
// carries two blocks. The operations run in the order given and the file
// is written once, after all of them succeeded.
#include <Errors.h>
#include <File.h>
#include <Resources.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns the command line into a list of operations, loads FILE's resources into a BResources
// object, applies the operations to that object and writes it back with WriteTo. The whole command
// line is parsed, and the bytes of each value gathered, before FILE is opened. The parsing helpers
// report failure as false, while Usage and Fail print a message and return the exit status, which
// travels up through ReadValue and ParseOperations to main.
const char kUsage[]
    = "usage: vtlrescomp FILE [--clear] [OPERATION]... [--list]\n"
      "\n"
      "Changes the resources of FILE in place; FILE is created when\n"
      "resources are added to it or it is cleared, and must exist\n"
      "otherwise.\n"
      "\n"
      "  --clear                   drop every resource FILE has\n"
      "  --add TYPE ID NAME KIND VALUE\n"
      "                            add a resource, replacing the one of the\n"
      "                            same TYPE and ID; KIND VALUE is one of\n"
      "                              --string TEXT  the text and a NUL\n"
      "                              --int32 N      4 bytes, little-endian\n"
      "                              --file PATH    the bytes of PATH\n"
      "                              --hex DIGITS   the bytes the hex digits\n"
      "                                             spell, two per byte\n"
      "  --remove TYPE ID          remove a resource\n"
      "  --list                    print every resource as TYPE ID SIZE NAME\n"
      "  --help                    print this text\n"
      "\n"
      "TYPE is four characters ('ULNG', 'RAWT', 'CSTR', 'MIMS', 'APPV'),\n"
      "ID a decimal 32-bit number, NAME the resource's name or - for none.\n"
      "Exit status: 0 done, 1 failed (resources unchanged), 2 bad command "
      "line.\n";

bool ParseType(const char* text, type_code* type)
{
	// The length is counted in bytes, so a character that takes several bytes in UTF-8 counts more
	// than once.
	if (strlen(text) != 4)
		return false;
	uint32 value = 0;
	// The first character ends up in the highest byte: "CSTR" becomes 0x43535452. Without the
	// unsigned cast, a byte from 0x80 up could be sign-extended and overwrite the characters
	// already shifted in.
	for (int i = 0; i < 4; i++)
		value = value << 8 | static_cast<unsigned char>(text[i]);
	*type = value;
	return true;
}

bool ParseInt32(const char* text, int32* value)
{
	// strtoll would leave end on the terminating NUL for an empty text, so the check below would
	// accept it as 0.
	if (text[0] == '\0')
		return false;
	char* end;
	// strtoll sets errno on overflow but does not reset it on success, so an older error would
	// reject a good number.
	errno = 0;
	long long parsed = strtoll(text, &end, 10);
	// The wider type lets the range be checked before narrowing: 2147483648 parses but is refused
	// here, as is "12x", where end stops at the x.
	if (*end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	*value = int32(parsed);
	return true;
}

std::string TypeText(type_code type)
{
	std::string text;
	// Highest byte first, which undoes the packing in ParseType. Bytes outside printable ASCII
	// become dots, so different types can print alike.
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char(type >> shift);
		text += (c >= 0x20 && c < 0x7f) ? c : '.';
	}
	return text;
}

bool ReadWholeFile(const char* path, std::vector<char>* bytes)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	bytes->assign(std::istreambuf_iterator<char>(in), {});
	return !in.bad();
}

int Fail(const char* what, const char* detail)
{
	fprintf(stderr, "vtlrescomp: %s: %s\n", what, detail);
	return 1;
}

int Usage(const char* problem)
{
	fprintf(stderr, "vtlrescomp: %s\n%s", problem, kUsage);
	return 2;
}

// The value of one --add clause, as the bytes to store.
int ReadValue(const char* kind, const char* value, std::vector<char>* bytes)
{
	if (strcmp(kind, "--string") == 0) {
		// The extra 1 takes in the NUL, so an empty text is stored as one byte.
		bytes->assign(value, value + strlen(value) + 1);
	} else if (strcmp(kind, "--int32") == 0) {
		int32 number;
		if (!ParseInt32(value, &number))
			return Usage("--int32 needs a 32-bit decimal number");
		// Shifting the unsigned form gives the same bytes on any host, lowest first: 258 is stored
		// as 02 01 00 00 and -2 as FE FF FF FF.
		uint32 bits = uint32(number);
		bytes->clear();
		for (int shift = 0; shift < 32; shift += 8)
			bytes->push_back(char(bits >> shift));
	} else if (strcmp(kind, "--hex") == 0) {
		// Binary records (a version, a flattened message) come from build
		// scripts that cannot write NUL bytes themselves.
		size_t length = strlen(value);
		if (length % 2 != 0
		    || strspn(value, "0123456789abcdefABCDEF") != length)
			return Usage("--hex needs an even number of hex digits");
		bytes->clear();
		for (size_t i = 0; i < length; i += 2) {
			// The NUL ends the number after two digits, so "1f2a" gives 0x1f and then 0x2a.
			char pair[3] = {value[i], value[i + 1], '\0'};
			bytes->push_back(char(strtoul(pair, nullptr, 16)));
		}
	} else if (strcmp(kind, "--file") == 0) {
		if (!ReadWholeFile(value, bytes))
			return Fail(value, "cannot be read");
	} else {
		return Usage(
		    "the value's kind must be --string, --int32, --hex or --file");
	}
	return 0;
}

void List(const BResources& resources)
{
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	// GetResourceInfo returns false once the index passes the last resource, which ends the loop.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size);
	     i++) {
		printf("'%s' %" PRId32 " %zu %s\n", TypeText(type).c_str(), id, size,
		    name[0] != '\0' ? name : "-");
	}
}

// One change the command line asks for.
struct Operation {
	bool add;
	type_code type;
	int32 id;
	// Points into argv rather than owning a copy; null when no name was given and for every
	// removal.
	const char* name;
	std::vector<char> bytes;
};

// Reads the operations after FILE, --clear and --list included, before
// any file is touched: 0, or the exit status of a bad command line.
int ParseOperations(int argc, char** argv, bool* clobber, bool* list,
    std::vector<Operation>* operations)
{
	// FILE is argv[1], so options start at 2. --clear is recognized only here; further along it is
	// an unknown option.
	int next = 2;
	*clobber = next < argc && strcmp(argv[next], "--clear") == 0;
	if (*clobber)
		next++;
	while (next < argc) {
		const char* option = argv[next];
		if (strcmp(option, "--list") == 0) {
			*list = true;
			next++;
			continue;
		}
		bool add = strcmp(option, "--add") == 0;
		if (!add && strcmp(option, "--remove") != 0)
			return Usage("unknown option");
		// The count includes the option itself: --add and its five arguments make 6, --remove and
		// its two make 3. The same numbers advance next below.
		if (add && argc - next < 6)
			return Usage("--add needs TYPE ID NAME KIND VALUE");
		if (!add && argc - next < 3)
			return Usage("--remove needs TYPE ID");
		Operation operation = {add, 0, 0, nullptr, {}};
		if (!ParseType(argv[next + 1], &operation.type))
			return Usage("TYPE must be four characters");
		if (!ParseInt32(argv[next + 2], &operation.id))
			return Usage("ID must be a 32-bit decimal number");
		if (add) {
			if (strcmp(argv[next + 3], "-") != 0)
				operation.name = argv[next + 3];
			// ReadValue has already printed its message; its status is 2 for a malformed value and
			// 1 for a --file that cannot be read.
			if (int result = ReadValue(
			        argv[next + 4], argv[next + 5], &operation.bytes))
				return result;
		}
		operations->push_back(std::move(operation));
		next += add ? 6 : 3;
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	// Looked for first, so help needs no FILE and touches none.
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
			fputs(kUsage, stdout);
			return 0;
		}
	}
	// Keeps a forgotten FILE from turning an option into a file name. A file whose name starts
	// with a dash can be given as ./-name.
	if (argc < 2 || argv[1][0] == '-')
		return Usage("the first argument must be the file");

	const char* path = argv[1];
	bool clobber = false;
	bool list = false;
	std::vector<Operation> operations;
	if (int result = ParseOperations(argc, argv, &clobber, &list, &operations))
		return result;

	// A file is made only for resources to be written into it; one that is
	// only read must be there.
	bool writes = clobber || !operations.empty();
	// --remove and --list alone never create FILE.
	bool creates = clobber;
	for (const Operation& operation : operations)
		creates = creates || operation.add;
	uint32 mode = writes ? B_READ_WRITE : B_READ_ONLY;
	BFile file(path, mode | (creates ? B_CREATE_FILE : 0));
	if (file.InitCheck() == B_ENTRY_NOT_FOUND)
		return Fail(path, "no such file");
	if (file.InitCheck() != B_OK) {
		return Fail(path, writes ? "cannot be opened for reading and writing"
		                         : "cannot be opened for reading");
	}

	BResources resources;
	// With clobber set, the object starts empty instead of taking over what FILE holds.
	status_t status = resources.SetTo(&file, clobber);
	if (status == B_BAD_DATA)
		return Fail(path, "its resources are damaged (use --clear)");
	if (status != B_OK)
		return Fail(path, "its resources cannot be read");

	// Each operation sees the result of those before it, so removing a resource that --clear has
	// dropped fails, while removing one added earlier in the same run works.
	for (const Operation& operation : operations) {
		if (operation.add
		    && resources.AddResource(operation.type, operation.id,
		           operation.bytes.data(), operation.bytes.size(),
		           operation.name)
		           != B_OK) {
			return Fail(TypeText(operation.type).c_str(),
			    "cannot be added (is its name used by another id?)");
		}
		if (!operation.add
		    && resources.RemoveResource(operation.type, operation.id) != B_OK)
			return Fail(TypeText(operation.type).c_str(), "no such resource");
	}

	// A run that only lists has opened FILE read-only and must skip this.
	if (writes && resources.WriteTo(&file) != B_OK)
		return Fail(path, "cannot be written");
	// Shows the resources as they stand after the operations, wherever --list stood among them.
	if (list)
		List(resources);
	return 0;
}
