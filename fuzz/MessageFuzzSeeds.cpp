// Writes a few flattened messages into a folder, as the seed corpus of the
// message fuzzer: each kind of field, nesting, specifiers and an empty one.
#include <Message.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Flattens the message into a buffer of exactly its flattened size and writes that as one file,
// replacing what was there. Returns false if flattening, opening, writing or closing fails.
bool Write(const std::string& folder, const char* name,
	const BMessage& message)
{
	std::vector<char> bytes(message.FlattenedSize());
	if (message.Flatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return false;
	std::string path = folder + "/" + name;
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	bool written = std::fwrite(bytes.data(), 1, bytes.size(), file)
		== bytes.size();
	// The close comes first so that the file is closed even after a short write. Its result counts
	// too, since buffered bytes may reach the disk only then.
	return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
		return 2;
	}
	std::string folder = argv[1];

	BMessage empty;

	BMessage settings('Pref');
	// Each nested message is filled before it is added, because AddMessage stores its contents as
	// they are at that moment.
	BMessage frame('RecP');
	frame.AddRect("rect", BRect(100, 80, 499, 379));
	settings.AddMessage("Main WindowA", &frame);
	BMessage number('IntP');
	number.AddInt32("int", 5);
	settings.AddMessage("Do QBA installA", &number);
	BMessage path('StrP');
	path.AddString("str", "/boot/home");
	settings.AddMessage("FilePanelPathA", &path);

	BMessage scalars('all ');
	scalars.AddInt8("int8", -1);
	scalars.AddUInt8("uint8", 1);
	scalars.AddInt16("int16", -2);
	scalars.AddUInt16("uint16", 2);
	// Adding twice under one name gives a single field with two items, here of fixed size and in
	// "string" of variable size.
	scalars.AddInt32("int32", -3);
	scalars.AddInt32("int32", 3);
	scalars.AddUInt32("uint32", 3);
	scalars.AddInt64("int64", -4);
	scalars.AddUInt64("uint64", 4);
	scalars.AddBool("bool", true);
	scalars.AddFloat("float", 0.5f);
	scalars.AddDouble("double", 0.25);
	scalars.AddString("string", "one");
	scalars.AddString("string", "two");
	scalars.AddPoint("point", BPoint(1, 2));
	scalars.AddPointer("pointer", nullptr);
	BMessenger messenger;
	messenger.SetTo(1, 2, -2);
	scalars.AddMessenger("messenger", messenger);

	BMessage archive('ARCV');
	// The sizes agree with NumPoints: two points of three floats are six floats, and two colours
	// of four bytes are eight bytes.
	const float coords[6] = {0, 1, 2, 3, 4, 5};
	const unsigned char colors[8] = {255, 0, 0, 255, 0, 255, 0, 255};
	archive.AddInt32("NumPoints", 2);
	archive.AddData("Coords", B_FLOAT_TYPE, coords, sizeof coords);
	archive.AddData("Colors", 'RGBC', colors, sizeof colors);
	archive.AddString("class", "VTPoints");
	archive.AddData("Empty", B_RAW_TYPE, nullptr, 0);

	BMessage scripting(B_SET_PROPERTY);
	// The three calls give a direct, an index and a name specifier, stacked in this order.
	scripting.AddSpecifier("Topic");
	scripting.AddSpecifier("Book", 2);
	scripting.AddSpecifier("Index", "Summary");
	scripting.AddBool("data", true);

	// The chain stops at the first failure, and seeds already written stay in the folder. The
	// folder must exist, as opening a file does not create it.
	bool ok = Write(folder, "empty", empty)
		&& Write(folder, "settings", settings)
		&& Write(folder, "scalars", scalars)
		&& Write(folder, "archive", archive)
		&& Write(folder, "scripting", scripting);
	if (!ok) {
		std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0],
			folder.c_str());
		return 1;
	}
	return 0;
}
