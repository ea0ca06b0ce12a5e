// The point-cloud file types that the toolkit installs, as the platform
// then tells them: by name, and by content whatever the name.
#include <FindDirectory.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(CloudTypes, AreKnownByNameAndByContent)
{
	// The program's own data folder, before anything asked for a type.
	const char* data = std::getenv("XDG_DATA_HOME");
	ASSERT_NE(data, nullptr);
	fs::create_directories(fs::path(data) / "mime" / "packages");
	fs::copy_file(VTL_MIME_TYPES, fs::path(data) / "mime" / "packages" / "vantrel-toolkit.xml",
	    fs::copy_options::overwrite_existing);
	const fs::path folder = fs::path(data) / "files";
	fs::create_directories(folder);
	const struct {
		const char* name;
		const char* content;
		const char* type;
	} cases[] = {
	    {"cloud.ply", "ply\nformat ascii 1.0\n", "application/x-ply"},
	    {"cloud.pcd", "# .PCD v0.7\nVERSION 0.7\n", "application/x-pcd"},
	    {"cloud.xyz", "1 2 3\n", "application/x-xyz-points"},
	    {"scan.dat", "ply\nformat binary_little_endian 1.0\n", "application/x-ply"},
	    {"scan", "VERSION 0.7\nFIELDS x y z\n", "application/x-pcd"},
	    {"notes.txt", "1 2 3\n", "text/plain"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::ofstream(folder / c.name) << c.content;
		BNode node((folder / c.name).c_str());
		char type[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(BNodeInfo(&node).GetType(type), B_OK);
		EXPECT_STREQ(type, c.type);
	}
}
