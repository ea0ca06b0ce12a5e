// The point-cloud file types that the toolkit installs, as a chosen file
// is then typed: by name, and by content whatever the name, even where
// another package gives the name to something else.
#include <WholeFile.h>

#include <Entry.h>
#include <File.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(CloudTypes, AreKnownByNameAndByContent)
{
	// The program's own data folder, before anything asked for a type,
	// with a package that takes "*.dat" for a chemistry format, as one of
	// Debian's science packages does.
	const char* data = std::getenv("XDG_DATA_HOME");
	ASSERT_NE(data, nullptr);
	const fs::path packages = fs::path(data) / "mime" / "packages";
	fs::create_directories(packages);
	fs::copy_file(VTL_MIME_TYPES, packages / "vantrel-toolkit.xml",
	    fs::copy_options::overwrite_existing);
	std::ofstream(packages / "chemistry.xml")
	    << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	       "<mime-info "
	       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
	       "  <mime-type type=\"chemical/x-mopac-input\">\n"
	       "    <glob pattern=\"*.dat\"/>\n"
	       "    <glob pattern=\"*.las\"/>\n"
	       "  </mime-type>\n"
	       "  <mime-type type=\"chemical/x-xyz\">\n"
	       "    <glob pattern=\"*.xyz\"/>\n"
	       "    <sub-class-of type=\"text/plain\"/>\n"
	       "  </mime-type>\n"
	       "</mime-info>\n";
	// And the desktop's own spreadsheets and PGP files, which share names
	// with text clouds.
	std::ofstream(packages / "desktop.xml")
	    << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	       "<mime-info "
	       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
	       "  <mime-type type=\"text/csv\">\n"
	       "    <glob pattern=\"*.csv\"/>\n"
	       "  </mime-type>\n"
	       "  <mime-type type=\"application/pgp-signature\">\n"
	       "    <glob pattern=\"*.asc\"/>\n"
	       "  </mime-type>\n"
	       "</mime-info>\n";
	const fs::path folder = fs::path(data) / "files";
	fs::create_directories(folder);
	std::string las(227, '\0');
	las.replace(0, 4, "LASF");
	std::string laz = las;
	laz[104] = char(0x83);
	const struct {
		const char* name;
		std::string content;
		const char* type;
	} cases[] = {
	    {"cloud.ply", "ply\nformat ascii 1.0\n", "application/x-ply"},
	    {"cloud.pcd", "# .PCD v0.7\nVERSION 0.7\n", "application/x-pcd"},
	    {"cloud.xyz", "1 2 3\n", "application/x-xyz-points"},
	    {"scan.dat", "ply\nformat binary_little_endian 1.0\n",
	        "application/x-ply"},
	    {"scan.txt", "ply\r\nformat ascii 1.0\r\n", "application/x-ply"},
	    {"scan", "VERSION 0.7\nFIELDS x y z\n", "application/x-pcd"},
	    {"site.dat", las, "application/vnd.las"},
	    {"site.las", las, "application/vnd.las"},
	    {"site.laz", laz, "application/vnd.laszip"},
	    {"site", "ASTM-E57\0\0\0\0", "application/x-e57"},
	    {"notes.txt", "1 2 3\n", "text/plain"},
	    {"site.pts", "1\n1 2 3 0 10 20 30\n", "application/x-xyz-points"},
	    {"cloud.xyzrgb", "1 2 3 0.5 0.5 0.5\n", "application/x-xyz-points"},
	    {"cloud.xyzn", "1 2 3 0 0 1\n", "application/x-xyz-points"},
	    {"scan.asc", "//X Y Z\n1 2 3\n", "application/x-xyz-points"},
	    {"key.asc", "-----BEGIN PGP SIGNATURE-----\n",
	        "application/pgp-signature"},
	    {"table.csv", "x,y,z\n1,2,3\n", "text/csv"},
	    {"plywood.txt", "plywood\n", "text/plain"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::ofstream(folder / c.name, std::ios::binary) << c.content;
		const entry_ref ref(folder.c_str(), c.name);
		BFile file;
		char type[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(OpenTypedFile(ref, &file, type), B_OK);
		EXPECT_STREQ(type, c.type);
	}
}
