// The host library's page scanner, as the browser's plug-ins rely on it.
#include <HTMLBeacon.h>
#include <HTMLFile.h>
#include <HTMLLabel.h>
#include <HTMLProject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A project whose home holds one page, "page.html".
class HostPage : public ::testing::Test {
protected:
	// mkdtemp writes the unique name over the X's, so the pattern has to be a writable array and
	// not a string literal. A fatal failure here skips the test body, but TearDown still runs.
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-host-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		fProject.SetHome(BDirectory(fRoot.c_str()));
	}
	void TearDown() override
	{
		std::error_code ignored;
		// The error_code overload reports a failed removal through its argument instead of
		// throwing, so cleanup cannot fail a test.
		fs::remove_all(fRoot, ignored);
	}
	void Write(const std::string& page)
	{
		// The temporary stream is closed at the end of this statement, so the whole page is on
		// disk before an HTMLFile looks for it.
		std::ofstream(fRoot / "page.html") << page;
	}
	// "file|title" (title "(null)" for none) of each label.
	static std::vector<std::string> Labels(const BList& list)
	{
		std::vector<std::string> out;
		for (int32 i = 0; i < list.CountItems(); i++) {
			const HTMLLabel* label = static_cast<const HTMLLabel*>(list.ItemAt(i));
			// Three parts are joined by bars: file, anchor and title. A null pointer prints as
			// "(null)" and an empty string as nothing, so "two.htm||Two" means an anchor that is
			// empty but not null.
			out.push_back(std::string(label->file != nullptr ? label->file : "(null)")
			    + "|" + (label->anchor != nullptr ? label->anchor : "(null)") + "|"
			    + (label->title != nullptr ? label->title : "(null)"));
		}
		return out;
	}

	fs::path fRoot;
	HTMLProject fProject;
};

} // namespace

TEST_F(HostPage, BeaconsFindTheirMarksAndTheTextBetweenTwo)
{
	// The first beacon gets "VTPoints" because that is what stands between its opening "<!DK><!"
	// and its closing "><!DK>". "<!stop" is on the page too, but its closing mark is not, and a
	// beacon with two marks counts as found only with both.
	Write("head <!DK><!VTPoints><!DK> and <!start here, then <!stop.");
	HTMLFile file(&fProject, "page.html");
	HTMLBeacon* kind = new HTMLBeacon("<!DK><!", "><!DK>");
	HTMLBeacon* start = new HTMLBeacon("<!start");
	HTMLBeacon* missing = new HTMLBeacon("<!nowhere");
	HTMLBeacon* unpaired = new HTMLBeacon("<!stop", "<!never");
	for (HTMLBeacon* beacon : {kind, start, missing, unpaired})
		file.beaconList.AddItem(beacon);
	file.Search();
	EXPECT_TRUE(file.WasRead());
	EXPECT_TRUE(kind->found);
	EXPECT_STREQ(kind->text, "VTPoints");
	EXPECT_TRUE(start->found);
	EXPECT_FALSE(missing->found);
	EXPECT_FALSE(unpaired->found);

	HTMLFile absent(&fProject, "absent.html");
	absent.beaconList.AddItem(new HTMLBeacon("head"));
	absent.Search();
	EXPECT_FALSE(absent.WasRead());
	EXPECT_FALSE(static_cast<HTMLBeacon*>(absent.beaconList.ItemAt(0))->found);
}

TEST_F(HostPage, ListsGiveLocalPagesAndNamedAnchorsOfTheSpan)
{
	Write("<a name=\"top\">Top</a>\n"
	      "<a href=\"before.html\">Before</a>\n"
	      "<!start>\n"
	      "<a href=\"one.html\">One <em>page</em> &amp; more</a>\n"
	      "<a href='two.htm#part'>Two</a>\n"
	      "<a href=\"https://example.org/x.html\">Away</a>\n"
	      "<a href=\"#top\">Up</a>\n"
	      "<a href=\"/etc/abs.html\">Absolute</a>\n"
	      "<a href=\"style.css\">Style</a>\n"
	      "<abbr title=\"a\">A</abbr>\n"
	      "<a href=\"empty.html\"></a>\n"
	      "<a id=\"inner\" href=\"three.html?x=1\">Three</a>\n"
	      "<!stop>\n"
	      "<a href=\"after.html\">After</a>\n");
	HTMLFile file(&fProject, "page.html");
	file.beaconList.AddItem(new HTMLBeacon("<!DK><!", "><!DK>"));
	file.beaconList.AddItem(new HTMLBeacon("<!start"));
	file.beaconList.AddItem(new HTMLBeacon("<!stop"));
	file.Search();

	BList pages;
	BList anchors;
	// Spans are given by beacon position counted from one: 2 is "<!start" and 3 is "<!stop". 0 is
	// the top of the page and 4, one past the last beacon, its end, which is how the anchor "top"
	// before the start mark gets into the second list.
	file.GetLists(2, 3, &pages, nullptr);
	file.GetLists(0, 4, nullptr, &anchors);
	// The web address, the bare "#top", the absolute path and the style sheet are dropped, and
	// "#part" and "?x=1" are cut from the names that stay. Tags inside a title go and entities are
	// decoded; a link without text keeps its place with a null title.
	EXPECT_EQ(Labels(pages), (std::vector<std::string>{"one.html||One page & more",
	                             "two.htm||Two", "empty.html||(null)",
	                             "three.html||Three"}));
	EXPECT_EQ(Labels(anchors), (std::vector<std::string>{
	                               "page.html|top|Top", "page.html|inner|Three"}));

	// A span bounded by a beacon that was not found (the page kind) is empty.
	BList none;
	file.GetLists(1, 4, &none, &none);
	EXPECT_EQ(none.CountItems(), 0);
	// Both beacons were found here, but the span runs backwards, which also gives nothing.
	file.GetLists(3, 2, &none, &none);
	EXPECT_EQ(none.CountItems(), 0);
}
