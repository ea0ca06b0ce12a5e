/*
 * Exercises load_add_on(), get_image_symbol() and unload_add_on() on prebuilt test images, and the
 * command named by VTL_CLEARPIE on copies and damaged files. A typical test loads an image, looks
 * symbols up by name and type, reads or calls what it gets, and unloads the image again. The
 * expected numbers are those the test images define, 3 and 42 for the add-on, 1 and 7 for the
 * library, so both sides must change together. Files a test makes go into a folder that the
 * fixture creates before the test and removes after it.
 */
#include <Errors.h>
#include <image.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Lookups give a void*, so a test casts it to this type before the call; it must match the
// signature of InstantiateValue() in the test images.
typedef int32 (*ValueFunction)();

// A fresh folder for the files a test makes, removed afterwards.
class ImageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp() replaces the six X in place, so this has to be a writable string, and it holds
		// the real folder name afterwards.
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "vtl-image-XXXXXX")
		          .string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		// Set only once the folder exists: TearDown() also runs after a failed SetUp() and takes
		// an empty fRoot to mean there is nothing to remove.
		fRoot = pattern;
	}

	void TearDown() override
	{
		// With an error code passed in, remove_all() reports trouble there instead of throwing out
		// of TearDown().
		std::error_code ignored;
		if (!fRoot.empty())
			std::filesystem::remove_all(fRoot, ignored);
	}

	std::string At(const std::string& name) const { return fRoot + "/" + name; }

	// Gives a test its own copy to change, so the built file stays as it was for other tests. The
	// permissions are copied too, which keeps an executable runnable.
	std::string Copy(const char* from, const std::string& name) const
	{
		std::filesystem::copy_file(from, At(name));
		return At(name);
	}

	void Write(const std::string& name, const std::string& bytes) const
	{
		// The temporary stream closes at the end of the statement, so the bytes are in the file
		// when this returns. Zero bytes inside the string are written as well.
		std::ofstream(At(name), std::ios::binary) << bytes;
	}

	std::string fRoot;
};

int RunClearPie(const std::string& path)
{
	// The single quotes let the shell take a path with spaces as one word; the path itself must
	// not contain a single quote.
	std::string command
	    = std::string("'") + VTL_CLEARPIE + "' '" + path + "' 2>/dev/null";
	int status = system(command.c_str());
	// system() returns a wait status, not the exit code. A shell that was killed or never started
	// gives -1, which matches neither 0 nor 1, the codes the tests expect.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// A file that can't be opened reads as an empty string, not as an error.
	return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(ImageTest, ExecutableGivesItsDataAndTextSymbols)
{
	image_id image = load_add_on(VTL_TEST_ADDON);
	ASSERT_GT(image, 0);

	void* data = nullptr;
	ASSERT_EQ(
	    get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_DATA, &data), B_OK);
	EXPECT_EQ(*static_cast<int32*>(data), 3);
	void* text = nullptr;
	ASSERT_EQ(
	    get_image_symbol(image, "InstantiateValue", B_SYMBOL_TYPE_TEXT, &text),
	    B_OK);
	EXPECT_EQ(reinterpret_cast<ValueFunction>(text)(), 42);

	// A lookup with B_SYMBOL_TYPE_ANY must reach the very addresses that the typed lookups found.
	void* any = nullptr;
	EXPECT_EQ(
	    get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_ANY, &any), B_OK);
	EXPECT_EQ(any, data);
	EXPECT_EQ(
	    get_image_symbol(image, "InstantiateValue", B_SYMBOL_TYPE_ANY, &any),
	    B_OK);
	EXPECT_EQ(any, text);

	EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST_F(ImageTest, SymbolOfTheOtherKindIsMissing)
{
	image_id image = load_add_on(VTL_TEST_ADDON);
	ASSERT_GT(image, 0);
	// The first two cases ask for an existing symbol as the wrong kind. The add-on exports no
	// InstantiateObject, and an empty name counts as a missing symbol, not as a bad argument.
	struct Case {
		const char* name;
		int32 type;
	} cases[] = {
	    {"InstantiateValue", B_SYMBOL_TYPE_DATA},
	    {"addOnType", B_SYMBOL_TYPE_TEXT},
	    {"InstantiateObject", B_SYMBOL_TYPE_ANY},
	    {"", B_SYMBOL_TYPE_ANY},
	};
	for (const Case& c : cases) {
		// Starts at an address no lookup would return, so that any write on failure shows.
		void* location = &cases;
		EXPECT_EQ(get_image_symbol(image, c.name, c.type, &location),
		    B_MISSING_SYMBOL)
		    << c.name << " " << c.type;
		EXPECT_EQ(location, &cases) << "left alone on failure";
	}
	EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST_F(ImageTest, SharedLibraryGivesOnlyItsOwnSymbols)
{
	image_id image = load_add_on(VTL_TEST_LIBRARY);
	ASSERT_GT(image, 0);
	void* data = nullptr;
	ASSERT_EQ(
	    get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_DATA, &data), B_OK);
	EXPECT_EQ(*static_cast<int32*>(data), 1);
	void* text = nullptr;
	ASSERT_EQ(
	    get_image_symbol(image, "InstantiateValue", B_SYMBOL_TYPE_TEXT, &text),
	    B_OK);
	EXPECT_EQ(reinterpret_cast<ValueFunction>(text)(), 7);

	// The library uses load_add_on, but the platform library defines it.
	void* foreign = nullptr;
	EXPECT_EQ(
	    get_image_symbol(image, "load_add_on", B_SYMBOL_TYPE_ANY, &foreign),
	    B_MISSING_SYMBOL);
	EXPECT_EQ(get_image_symbol(image, "malloc", B_SYMBOL_TYPE_TEXT, &foreign),
	    B_MISSING_SYMBOL);
	EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST_F(ImageTest, EachLoadHasItsOwnId)
{
	image_id first = load_add_on(VTL_TEST_LIBRARY);
	image_id second = load_add_on(VTL_TEST_LIBRARY);
	ASSERT_GT(first, 0);
	ASSERT_GT(second, 0);
	EXPECT_NE(first, second);

	// Both ids came from one path. Unloading the first must leave the code mapped for the second,
	// which is why the function is looked up and called only after this.
	EXPECT_EQ(unload_add_on(first), B_OK);
	void* text = nullptr;
	ASSERT_EQ(
	    get_image_symbol(second, "InstantiateValue", B_SYMBOL_TYPE_TEXT, &text),
	    B_OK);
	EXPECT_EQ(reinterpret_cast<ValueFunction>(text)(), 7);
	EXPECT_EQ(unload_add_on(second), B_OK);
}

TEST_F(ImageTest, StaleAndUnknownIdsAreErrors)
{
	image_id image = load_add_on(VTL_TEST_LIBRARY);
	ASSERT_GT(image, 0);
	ASSERT_EQ(unload_add_on(image), B_OK);

	void* location = nullptr;
	// Covers an id already unloaded, zero, a negative one, and 1073741824, which is far more loads
	// than a test run makes.
	for (image_id id : {image, image_id(0), image_id(-1), image_id(1 << 30)}) {
		EXPECT_EQ(unload_add_on(id), B_BAD_IMAGE_ID) << id;
		EXPECT_EQ(
		    get_image_symbol(id, "addOnType", B_SYMBOL_TYPE_DATA, &location),
		    B_BAD_IMAGE_ID)
		    << id;
	}
	// Ids are not reused, so the stale one stays stale.
	image_id next = load_add_on(VTL_TEST_LIBRARY);
	ASSERT_GT(next, 0);
	EXPECT_NE(next, image);
	EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);
	EXPECT_EQ(unload_add_on(next), B_OK);
}

TEST_F(ImageTest, BadLookupArgumentsAreRefused)
{
	image_id image = load_add_on(VTL_TEST_LIBRARY);
	ASSERT_GT(image, 0);
	void* location = nullptr;
	EXPECT_EQ(get_image_symbol(image, nullptr, B_SYMBOL_TYPE_ANY, &location),
	    B_BAD_VALUE);
	EXPECT_EQ(get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_ANY, nullptr),
	    B_BAD_VALUE);
	// The name and the location are valid here, so only the type, 0 or 3, can be the reason for
	// the refusal.
	EXPECT_EQ(get_image_symbol(image, "addOnType", 0, &location), B_BAD_VALUE);
	EXPECT_EQ(get_image_symbol(image, "addOnType", 3, &location), B_BAD_VALUE);
	EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST_F(ImageTest, FilesThatAreNotImagesAreRefused)
{
	Write("points.txt", "#N1\n#P0 0 0 1 1 1\n");
	Write("empty", "");
	// Looks like ELF for its first bytes only.
	Write("broken.so", std::string("\x7f"
	                               "ELF\x02\x01\x01",
	                       7)
	                       + std::string(100, '\0'));
	std::filesystem::create_directory(At("folder"));
	// A copy of a library cut in the middle of its segments.
	std::string cut = ReadAll(VTL_TEST_LIBRARY);
	// The start of the file survives, so its first bytes still look right and only the later data
	// is gone: of 15000 bytes, 5000 would stay.
	Write("cut.so", cut.substr(0, cut.size() / 3));

	// load_add_on() returns either an id above zero or an error code in its place, so its result
	// can be compared with a status directly.
	struct Case {
		std::string path;
		status_t expected;
	} cases[] = {
	    {At("missing.so"), B_ENTRY_NOT_FOUND},
	    {At("points.txt/inside"), B_ENTRY_NOT_FOUND},
	    {At("points.txt"), B_NOT_AN_EXECUTABLE},
	    {At("empty"), B_NOT_AN_EXECUTABLE},
	    {At("folder"), B_NOT_AN_EXECUTABLE},
	    {At("broken.so"), B_NOT_AN_EXECUTABLE},
	    {At("cut.so"), B_NOT_AN_EXECUTABLE},
	    {"", B_BAD_VALUE},
	};
	for (const Case& c : cases)
		EXPECT_EQ(load_add_on(c.path.c_str()), c.expected) << c.path;
	// Tested apart from the table, because a std::string can't be made from a null pointer.
	EXPECT_EQ(load_add_on(nullptr), B_BAD_VALUE);
}

TEST_F(ImageTest, RelativePathNamesTheFileNotALibrary)
{
	std::string copy = Copy(VTL_TEST_LIBRARY, "libcopy.so");
	std::string here = std::filesystem::current_path().string();
	// The working directory belongs to the whole process, so both results are kept and checked
	// only after it is restored. An ASSERT in between could leave later tests in a deleted folder.
	ASSERT_EQ(chdir(fRoot.c_str()), 0);
	image_id image = load_add_on("libcopy.so");
	// A search by bare library name would find the C library; taken as a file in the current
	// folder, the name leads nowhere.
	image_id missing = load_add_on("libc.so.6");
	ASSERT_EQ(chdir(here.c_str()), 0);
	EXPECT_GT(image, 0);
	EXPECT_EQ(missing, B_ENTRY_NOT_FOUND);
	EXPECT_EQ(unload_add_on(image), B_OK);
}

TEST_F(ImageTest, PieExecutableLoadsOnceItsFlagIsCleared)
{
	std::string copy = Copy(VTL_TEST_PIE, "pie");
	EXPECT_EQ(load_add_on(copy.c_str()), B_MISSING_LIBRARY);

	// Changes the copy in place, so the same path that was just refused must now load.
	ASSERT_EQ(RunClearPie(copy), 0);
	image_id image = load_add_on(copy.c_str());
	ASSERT_GT(image, 0);
	void* data = nullptr;
	EXPECT_EQ(
	    get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_DATA, &data), B_OK);
	EXPECT_EQ(unload_add_on(image), B_OK);

	// Clearing again finds nothing to do; the file still runs.
	std::string before = ReadAll(copy);
	EXPECT_EQ(RunClearPie(copy), 0);
	EXPECT_EQ(ReadAll(copy), before);
	EXPECT_EQ(system(("'" + copy + "'").c_str()), 0);
}

TEST_F(ImageTest, ClearPieRefusesWhatItDoesNotUnderstand)
{
	std::string elf = ReadAll(VTL_TEST_PIE);
	// The edits below reach up to byte 38 and one case keeps 64 bytes, the size of a 64-bit ELF
	// header. This also stops the test if the file could not be read.
	ASSERT_GT(elf.size(), 64u);
	std::string wrongClass = elf;
	wrongClass[4] = 1; // ELFCLASS32
	std::string bigEndian = elf;
	bigEndian[5] = 2; // ELFDATA2MSB
	std::string badHeaders = elf;
	// e_phoff fills bytes 32 to 39, lowest first. With 0xff in the first and 0x7f in the seventh,
	// an offset of 64 becomes 0x7f0000000000ff.
	badHeaders[32] = '\xff'; // e_phoff far past the end
	badHeaders[38] = '\x7f';

	struct Case {
		const char* name;
		std::string bytes;
	} cases[] = {
	    {"text", "not an executable\n"},
	    {"empty", ""},
	    {"header-only", elf.substr(0, 64)},
	    {"cut", elf.substr(0, elf.size() / 4)},
	    {"class", wrongClass},
	    {"endian", bigEndian},
	    {"headers", badHeaders},
	};
	for (const Case& c : cases) {
		Write(c.name, c.bytes);
		// Exactly 1 is expected: a shell that can't find the command gives 127, which must not
		// pass for a refusal.
		EXPECT_EQ(RunClearPie(At(c.name)), 1) << c.name;
		EXPECT_EQ(ReadAll(At(c.name)), c.bytes) << c.name << " changed";
	}
	EXPECT_EQ(RunClearPie(At("missing")), 1);
}

TEST_F(ImageTest, ThreadsLoadAndUnloadTogether)
{
	std::atomic<int> failures{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&failures] {
			for (int i = 0; i < 25; i++) {
				image_id image = load_add_on(VTL_TEST_LIBRARY);
				void* text = nullptr;
				// The order matters: each step runs only if the one before succeeded, so no bad id
				// is looked up and no null function called. The second unload must fail even while
				// other threads are loading, since ids are not reused.
				if (image <= 0
				    || get_image_symbol(
				           image, "InstantiateValue", B_SYMBOL_TYPE_TEXT, &text)
				           != B_OK
				    || reinterpret_cast<ValueFunction>(text)() != 7
				    || unload_add_on(image) != B_OK
				    || unload_add_on(image) != B_BAD_IMAGE_ID) {
					failures++;
				}
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failures.load(), 0);
}
