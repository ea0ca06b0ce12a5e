// The documentation plug-in's project against the host library of the
// browser's classes, on help folders written by the tests.
#include "Add-On.h"

#include <AppRegistry.h>
#include <Directory.h>
#include <HTMLBeacon.h>
#include <HTMLFile.h>
#include <HTMLLabel.h>
#include <Node.h>
#include <NodeInfo.h>
#include <QuorbelLink.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tree below a link, one line per link, indented by depth.
void Describe(const QuorbelLink* link, int depth, std::vector<std::string>* out)
{
	out->push_back(std::string(size_t(2 * depth), ' ') + link->Name());
	for (int32 i = 0; i < link->CountChildren(); i++)
		Describe(link->ChildAt(i), depth + 1, out);
}

std::vector<std::string> Tree(const HTMLProject& project)
{
	std::vector<std::string> lines;
	if (project.rootLink != nullptr)
		Describe(project.rootLink, 0, &lines);
	return lines;
}

// A page of the help: its page-kind mark (none when null), then the links
// between "<!start" and "<!stop", and any other body.
std::string Page(const char* kind, const std::string& links, const std::string& rest = "")
{
	std::string page = "<html><head><title>t</title>";
	if (kind != nullptr)
		page += std::string("<!DK><!") + kind + "><!DK>";
	page += "</head><body>" + rest + "<!start>\n" + links + "\n<!stop>\n</body></html>\n";
	return page;
}

std::string Link(const char* file, const char* title)
{
	return std::string("<a href=\"") + file + "\">" + title + "</a>\n";
}

class DocAddOn : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-docaddon-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		fs::create_directories(fRoot / "Doc");
	}
	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

	void Write(const char* name, const std::string& content, const char* type = "text/html")
	{
		const fs::path path = fRoot / "Doc" / name;
		fs::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary) << content;
		BNode node(path.c_str());
		if (type != nullptr) {
			ASSERT_EQ(BNodeInfo(&node).SetType(type), B_OK) << name;
		}
	}

	// A project whose home is the test's "Doc", built.
	void Build(AddOn* project)
	{
		project->SetHome(BDirectory((fRoot / "Doc").c_str()));
		project->Update(nullptr);
	}

	fs::path fRoot;
};

} // namespace

TEST_F(DocAddOn, ClassPagesFollowTheSummaryUnderClasses)
{
	Write("index.html", Page("no", Link("Alpha.html", "Alpha") + Link("Beta.html", "Beta")));
	Write("Alpha.html", Page("Alpha", "", "<a name=\"make\">Making one</a>"));
	Write("Beta.html", Page("Beta", Link("guide.html", "Guide")));
	Write("guide.html", Page("no", ""));
	AddOn project;
	Build(&project);
	EXPECT_EQ(Tree(project), (std::vector<std::string>{"VTL Toolkit Documentation",
	                             "  Summary", "    Alpha", "      Making one", "    Beta",
	                             "      Guide", "  Classes", "    Alpha",
	                             "      Making one", "    Beta", "      Guide"}));
	// The root and both branches lead to the index; the links to their
	// pages' labels.
	EXPECT_STREQ(project.rootLink->Label()->file, "index.html");
	const QuorbelLink* summary = project.rootLink->ChildAt(0);
	EXPECT_STREQ(summary->Label()->title, "Index");
	EXPECT_STREQ(summary->ChildAt(1)->Label()->file, "Beta.html");
	EXPECT_STREQ(summary->ChildAt(0)->ChildAt(0)->Label()->anchor, "make");
	EXPECT_EQ(project.Printed(), (std::vector<std::string>{
	                                 "Parsing:Alpha.html", "Parsing:Beta.html",
	                                 "Parsing:guide.html"}));

	// A second build starts afresh.
	project.Update(nullptr);
	EXPECT_EQ(Tree(project).size(), 11u);
}

TEST_F(DocAddOn, WithoutClassPagesThereIsNoClassesBranch)
{
	Write("index.html", Page("no", Link("guide.html", "Guide")));
	Write("guide.html", Page("no", ""));
	AddOn project;
	Build(&project);
	EXPECT_EQ(Tree(project), (std::vector<std::string>{
	                             "VTL Toolkit Documentation", "  Summary", "    Guide"}));
}

TEST_F(DocAddOn, APageWithoutItsKindAddsNothingBelowItsLink)
{
	Write("index.html", Page("no", Link("plain.html", "Plain")));
	Write("plain.html", Page(nullptr, Link("index.html", "Back"), "<a name=\"x\">X</a>"));
	AddOn project;
	Build(&project);
	EXPECT_EQ(Tree(project), (std::vector<std::string>{
	                             "VTL Toolkit Documentation", "  Summary", "    Plain"}));
}

TEST_F(DocAddOn, PagesInACircleAreBuiltOnceAndMetAgainAsLeaves)
{
	Write("index.html", Page("no", Link("a.html", "A") + Link("index.html", "Home")));
	Write("a.html", Page("A", Link("b.html", "B") + Link("a.html", "Self")));
	Write("b.html", Page("no", Link("a.html", "Back to A") + Link("index.html", "Home")));
	AddOn project;
	Build(&project);
	EXPECT_EQ(Tree(project),
	    (std::vector<std::string>{"VTL Toolkit Documentation", "  Summary", "    A",
	        "      B", "        Back to A", "        Home", "      Self", "    Home",
	        "  Classes", "    A", "      B", "        Back to A", "        Home",
	        "      Self"}));
}

TEST_F(DocAddOn, LabelsWithoutFileNameOrTitleCountAsEmpty)
{
	// A page the browser scans from elsewhere, whose labels have neither.
	class Scripted : public HTMLFile {
	public:
		using HTMLFile::HTMLFile;
		void Search() override
		{
			for (int32 i = 0; i < beaconList.CountItems(); i++)
				static_cast<HTMLBeacon*>(beaconList.ItemAt(i))
				    ->Search("<!DK><!no><!DK><!start<!stop");
		}
		void GetLists(unsigned int, unsigned int, BList* pages, BList* anchors) override
		{
			BList* list = pages != nullptr ? pages : anchors;
			list->AddItem(new HTMLLabel(Project(), nullptr, nullptr, nullptr, 0));
		}
	};
	Write("index.html", Page("no", ""));
	AddOn project;
	Build(&project);
	QuorbelLink* summary = project.rootLink->ChildAt(0);
	Scripted page(&project, "scripted.html");
	project.NewFile(&page, summary);
	// An anchor leaf, then a page link whose page is nowhere to be read.
	ASSERT_EQ(summary->CountChildren(), 2);
	EXPECT_STREQ(summary->ChildAt(0)->Name(), "");
	EXPECT_STREQ(summary->ChildAt(1)->Name(), "");
	EXPECT_EQ(summary->ChildAt(1)->CountChildren(), 0);
	EXPECT_EQ(project.Printed(), std::vector<std::string>{"Parsing:"});
}

TEST_F(DocAddOn, OnlyExactHTMLFilesCountOnceEachFolderIncluded)
{
	// The type counts, not the name: "page" is HTML, "notes.html" is not;
	// XHTML is HTML too.
	Write("index.html", Page("no", ""));
	Write("a.html", "<html></html>");
	Write("b.html", "<html></html>");
	Write("picture.png", "not really", "image/png");
	Write("sub/c.html", "<html></html>");
	Write("sub/d.html", "<html></html>");
	Write("notes.html", "plain", "text/plain");
	Write("page", "<html></html>", "text/html");
	Write("e.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"></html>",
	    "application/xhtml+xml");
	// Links back to the folder and to itself: each folder counts once.
	fs::create_directory_symlink(fRoot / "Doc", fRoot / "Doc" / "sub" / "up");
	fs::create_directory_symlink(fRoot / "Doc" / "sub", fRoot / "Doc" / "sub" / "same");
	AddOn project;
	BDirectory folder((fRoot / "Doc").c_str());
	EXPECT_EQ(project.CountHTMLFiles(folder), 7u);
	Build(&project);
	EXPECT_EQ(project.Announced(), 7u);
}

TEST_F(DocAddOn, AChainOfTensOfThousandsOfPagesIsBuiltWhole)
{
	// Each page links the next: a tree as deep as the chain is long.
	const int pages = 30000;
	const auto name = [](int i) { return "p" + std::to_string(i) + ".html"; };
	Write("index.html", Page("no", Link(name(1).c_str(), "1")));
	for (int i = 1; i <= pages; i++) {
		const std::string next = i < pages ? Link(name(i + 1).c_str(), "next") : "";
		Write(name(i).c_str(), Page(i == pages ? "Last" : "no", next));
	}
	AddOn project;
	Build(&project);
	int depth = 0;
	for (const QuorbelLink* link = project.rootLink->ChildAt(0); link->CountChildren() > 0;
	     link = link->ChildAt(0))
		depth++;
	EXPECT_EQ(depth, pages);
	EXPECT_EQ(project.Printed().size(), size_t(pages));
	// The last page is a class page: it is listed under "Classes" too.
	ASSERT_EQ(project.rootLink->CountChildren(), 2);
	EXPECT_STREQ(project.rootLink->ChildAt(1)->Name(), "Classes");
	// A second build deletes the deep tree and builds it again.
	project.Update(nullptr);
	EXPECT_EQ(project.Printed().size(), size_t(pages));
}

TEST_F(DocAddOn, HomeIsTheHelpBesideTheRegisteredToolkitOrTheUsersHome)
{
	AddOn project;
	// Nobody registered, and nothing in the folders searched: an installed
	// toolkit on the machine's own PATH must not be found.
	const char* path = std::getenv("PATH");
	const std::string kept = path != nullptr ? path : "";
	fs::create_directories(fRoot / "empty");
	setenv("PATH", (fRoot / "empty").c_str(), 1);
	EXPECT_FALSE(project.FindHome());
	EXPECT_EQ(fs::path(project.HomePath()), fs::canonical(std::getenv("HOME")));

	// The toolkit's program, with its help beside it.
	fs::create_directories(fRoot / "app");
	fs::copy_file(VTL_TOOLKIT, fRoot / "app" / "vtltoolkit");
	fs::create_directories(fRoot / "app" / "Doc");
	ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(
	              "application/x-vnd.AKelmon-Vantrel.Toolkit",
	              (fRoot / "app" / "vtltoolkit").c_str()),
	    B_OK);
	EXPECT_TRUE(project.FindHome());
	EXPECT_EQ(fs::path(project.HomePath()), fs::canonical(fRoot / "app" / "Doc"));
	// Without its help folder, the user's home again.
	fs::remove(fRoot / "app" / "Doc");
	EXPECT_FALSE(project.FindHome());
	setenv("PATH", kept.c_str(), 1);
}

TEST_F(DocAddOn, ConfigurationAndAbout)
{
	AddOn project;
	const uint8* config = static_cast<const uint8*>(project.GiveConfig());
	ASSERT_NE(config, nullptr);
	EXPECT_EQ(std::vector<uint8>(config, config + 8),
	    (std::vector<uint8>{0, 0, 0, 0, 1, 0, 0, 0}));
	EXPECT_EQ(project.GiveSupportedAddOns(), nullptr);
}
