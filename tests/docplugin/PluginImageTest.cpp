// The built plug-in loaded as the browser loads it: its exports read from
// the image, and its project built on the toolkit's own help pages.
#include <AppRegistry.h>
#include <HTMLLabel.h>
#include <HTMLProject.h>
#include <Message.h>
#include <QuorbelLink.h>
#include <image.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// get_image_symbol hands back an untyped address, so nothing checks this signature against the
// plug-in's export. The two have to be changed together.
typedef HTMLProject* (*InstantiateFunc)(BMessage*);

// Walks the tree depth first, parent before children, with two spaces of indent per level. One
// flat list of strings then shows names, order and nesting at once.
void Describe(const QuorbelLink* link, int depth, std::vector<std::string>* out)
{
	out->push_back(std::string(size_t(2 * depth), ' ') + link->Name());
	for (int32 i = 0; i < link->CountChildren(); i++)
		Describe(link->ChildAt(i), depth + 1, out);
}

class DocPluginImage : public ::testing::Test {
protected:
	void SetUp() override
	{
		// load_add_on gives a negative number on failure. The field also starts at -1, so TearDown
		// unloads just what was really loaded.
		fImage = load_add_on(VTL_QBVTLT);
		ASSERT_GE(fImage, 0) << "the plug-in cannot be loaded";
		ASSERT_EQ(get_image_symbol(fImage, "InstantiateProject",
		              B_SYMBOL_TYPE_TEXT, reinterpret_cast<void**>(&fInstantiate)),
		    B_OK);
	}
	void TearDown() override
	{
		if (fImage >= 0)
			unload_add_on(fImage);
	}

	image_id fImage = -1;
	InstantiateFunc fInstantiate = nullptr;
};

} // namespace

TEST_F(DocPluginImage, ExportsItsVersionsAndName)
{
	// A data symbol's address is the address of the variable itself. The versions are byte arrays,
	// so that address is already the first byte; projectName is a pointer variable, so its address
	// has to be followed once more, as *name does below.
	const uint8* version = nullptr;
	const uint8* compatible = nullptr;
	const char* const* name = nullptr;
	ASSERT_EQ(get_image_symbol(fImage, "QBVersion", B_SYMBOL_TYPE_DATA,
	              reinterpret_cast<void**>(const_cast<uint8**>(&version))),
	    B_OK);
	ASSERT_EQ(get_image_symbol(fImage, "QBVLastCompatible", B_SYMBOL_TYPE_DATA,
	              reinterpret_cast<void**>(const_cast<uint8**>(&compatible))),
	    B_OK);
	ASSERT_EQ(get_image_symbol(fImage, "projectName", B_SYMBOL_TYPE_DATA,
	              reinterpret_cast<void**>(const_cast<char***>(&name))),
	    B_OK);
	EXPECT_EQ(std::vector<uint8>(version, version + 2), (std::vector<uint8>{2, 1}));
	EXPECT_EQ(std::vector<uint8>(compatible, compatible + 2),
	    (std::vector<uint8>{5, 0}));
	EXPECT_STREQ(*name, "VTL Toolkit Documentation");
}

TEST_F(DocPluginImage, BuildsTheTreeOfTheToolkitsHelpPages)
{
	// The toolkit as installed: its program, with the help beside it.
	char pattern[] = "/tmp/vtl-docimage-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const fs::path root = pattern;
	fs::copy_file(VTL_TOOLKIT, root / "vtltoolkit");
	fs::copy(VTL_HELP, root / "Doc", fs::copy_options::recursive);
	// FindHome below is expected to end in the "Doc" folder beside the program registered here, so
	// the copy and this entry have to be in place before it is called.
	ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(
	              "application/x-vnd.AKelmon-Vantrel.Toolkit",
	              (root / "vtltoolkit").c_str()),
	    B_OK);

	// Null asks for a new project; the same function given an archive rebuilds one, as at the end
	// of this test. Both projects are locals of the test body, so they are deleted before TearDown
	// unloads the image that created them.
	std::unique_ptr<HTMLProject> project(fInstantiate(nullptr));
	ASSERT_NE(project, nullptr);
	EXPECT_TRUE(project->FindHome());
	// The expected path goes through canonical because HomePath is compared in resolved form;
	// where the temporary folder is reached through a symbolic link, the plain path would differ.
	EXPECT_EQ(fs::path(project->HomePath()), fs::canonical(root / "Doc"));
	project->Update(nullptr);
	// Every page of the help is an HTML file.
	EXPECT_EQ(project->Announced(), 9u);

	// What index.html links between its marks, in order, and the class
	// pages among them again under "Classes".
	std::vector<std::string> tree;
	ASSERT_NE(project->rootLink, nullptr);
	Describe(project->rootLink, 0, &tree);
	// The five class pages stand in both branches, in the same order, while the three guide pages
	// stand under "Summary" alone. A new page in the help's index changes this list, the file
	// names below and probably the count above.
	EXPECT_EQ(tree, (std::vector<std::string>{"VTL Toolkit Documentation",
	                    "  Summary", "    Using the application",
	                    "    Loading Bitmaps", "    Doing an add-on", "    VTVector",
	                    "    VTMatrix", "    VTPoints", "    VTObject",
	                    "    VTObjectTranslator", "  Classes", "    VTVector",
	                    "    VTMatrix", "    VTPoints", "    VTObject",
	                    "    VTObjectTranslator"}));
	// The comparison above has fixed "Summary" as the first child with eight children, which is
	// what lets the names below be matched by index.
	const QuorbelLink* summary = project->rootLink->ChildAt(0);
	const char* pages[] = {"using.html", "bitmaps.html", "addon.html",
	    "VTVector.html", "VTMatrix.html", "VTPoints.html", "VTObject.html",
	    "VTObjectTranslator.html"};
	for (int32 i = 0; i < summary->CountChildren(); i++)
		EXPECT_STREQ(summary->ChildAt(i)->Label()->file, pages[i]) << i;

	// A project rebuilt from its archive keeps its home.
	BMessage archive;
	ASSERT_EQ(project->Archive(&archive), B_OK);
	std::unique_ptr<HTMLProject> restored(fInstantiate(&archive));
	ASSERT_NE(restored, nullptr);
	// The restored project has had neither FindHome nor Update called on it, so its home can have
	// come from nowhere but the archive.
	EXPECT_EQ(restored->HomePath(), project->HomePath());
	std::error_code ignored;
	fs::remove_all(root, ignored);
}
