// Screen-saver modules for the tests, whole or damaged on purpose, written
// at the module's place in the test's own add-ons folder.
#ifndef _SCREEN_SAVER_MODULE_H
#define _SCREEN_SAVER_MODULE_H

#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vttest {

// One stored object: its coordinate block and its colour item, either of
// which may be left out; the points are k, k + 1, ... in every coordinate.
struct StoredObject {
	std::string name;
	std::optional<std::string> coords;
	std::optional<std::string> colors;

	// n whole points of first, first + 1, ... and n colours of grey k.
	static StoredObject Whole(const std::string& name, unsigned n, float first)
	{
		std::string coords;
		std::string colors;
		for (unsigned i = 0; i < n; i++) {
			const float xyz[3] = {first + float(i), first + float(i) + 0.5f, -first};
			coords.append(reinterpret_cast<const char*>(xyz), sizeof(xyz));
			const char rgba[4] = {char(i), char(i + 1), char(i + 2), char(255)};
			colors.append(rgba, sizeof(rgba));
		}
		return {name, coords, colors};
	}
};

// The archive of the objects: a float field per object with coordinates,
// and the "colors" items of those with colours, in order.
inline std::string Archive(const std::vector<StoredObject>& objects)
{
	BMessage archive('VTSS');
	for (const StoredObject& object : objects) {
		if (object.coords) {
			EXPECT_EQ(archive.AddData(object.name.c_str(), B_FLOAT_TYPE,
			              object.coords->data(), ssize_t(object.coords->size()), false),
			    B_OK);
		}
		if (object.colors) {
			EXPECT_EQ(archive.AddData("colors", B_RGB_COLOR_TYPE,
			              object.colors->data(), ssize_t(object.colors->size()), false),
			    B_OK);
		}
	}
	std::string flat(size_t(archive.FlattenedSize()), '\0');
	EXPECT_EQ(archive.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	return flat;
}

// The module's place in this process's add-ons folder.
inline std::filesystem::path ModulePath()
{
	BPath folder;
	EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &folder), B_OK);
	return std::filesystem::path(folder.Path()) / "Screen Savers" / "Vantrel";
}

// Writes a module with the given 'ULNG' bytes and 'RAWT' bytes, each left
// out when absent; `raw` replaces the whole file when given.
inline void WriteModule(std::optional<std::string> count,
    std::optional<std::string> archive, std::optional<std::string> raw = {})
{
	const std::filesystem::path path = ModulePath();
	std::filesystem::create_directories(path.parent_path());
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	if (raw) {
		ASSERT_EQ(file.Write(raw->data(), raw->size()), ssize_t(raw->size()));
		return;
	}
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file, true), B_OK);
	if (count) {
		ASSERT_EQ(resources.AddResource('ULNG', 0, count->data(), count->size()),
		    B_OK);
	}
	if (archive) {
		ASSERT_EQ(resources.AddResource('RAWT', 0, archive->data(), archive->size()),
		    B_OK);
	}
	ASSERT_EQ(resources.WriteTo(&file), B_OK);
}

inline std::string Count(uint32 value)
{
	return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace vttest

#endif
