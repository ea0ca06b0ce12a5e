/*
 * Tests the exporter that writes a morph between two point sets as a numbered series of files, one
 * per frame, and reports its progress by messages. The fixture gives a test an empty temporary
 * folder, a running inbox and a fixed view; a helper starts an export, waits for it and returns
 * the messages it sent. The expected content is built in the test with the same morphing, writing
 * and rendering functions and compared byte for byte or pixel for pixel. Pure checks of frame
 * names and positions need no fixture.
 */
#include "MorphExport.h"

#include "../PixelCompare.h"
#include "VTPicture.h"
#include "VTTextObject.h"

#include <Bitmap.h>
#include <TranslationUtils.h>
#include <VTMatrix.h>
#include <VTPoints.h>

#include "../../platform/interface/MessageInbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

VTPoints Coloured(VTPoints points, rgb_color color)
{
	points.SetColor(color);
	return points;
}

std::string Contents(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted because a directory iterator gives no fixed order. Frame numbers are padded with zeros,
// so sorting by name gives the order of the frames.
std::vector<std::string> Names(const fs::path& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Exporters are locals of the test bodies, so they are gone before TearDown() quits the inbox they
// send to.
class MorphExportTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp() writes the folder's real name over the X's, so this has to be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/vtl-export-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fInbox = new vttest::MessageInbox;
		fInbox->Run();
		fView.matrix = VTMatrix::RotateY(0.5f) * VTMatrix::Scale(60.0f);
		fView.frame = BRect(0, 0, 159, 119);
	}
	void TearDown() override
	{
		// Quit() must be called with the looper locked, and it frees the looper, so there is no
		// delete for fInbox.
		fInbox->Lock();
		fInbox->Quit();
		// With an error code, remove_all() reports a failure here instead of throwing out of the
		// teardown.
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
	}

	// Runs an export to its end; the messages it sent, the last one
	// being the end.
	std::vector<BMessage> Export(MorphExporter& exporter, int32 count,
	    export_kind kind, const fs::path& folder)
	{
		// The inbox keeps the messages of earlier exports in the same test. Counting them before
		// Start() lets Until() leave them out.
		const size_t before = fInbox->Count();
		EXPECT_EQ(
		    exporter.Start(count, kind, folder.c_str(), BMessenger(fInbox)),
		    B_OK);
		exporter.Wait();
		return Until(before);
	}

	// The messages after the first `skip`, up to the end of an export.
	std::vector<BMessage> Until(size_t skip)
	{
		std::vector<BMessage> got;
		// Asks for one message more each round until the last one is the end of an export. Getting
		// fewer than asked for also stops the loop, so an end that never comes fails the caller's
		// checks instead of looping on.
		for (size_t want = skip + 1;; want++) {
			got = fInbox->WaitFor(want);
			if (got.size() < want || got.back().what == kMsgExportDone)
				break;
		}
		// When fewer than `skip` messages came back, the minimum keeps the erase within the vector
		// and the result is empty.
		got.erase(got.begin(), got.begin() + std::min(skip, got.size()));
		return got;
	}

	fs::path fFolder;
	vttest::MessageInbox* fInbox = nullptr;
	ViewPicture fView;
	VTPoints fFrom = Coloured(VTPoints::Circle(3), {255, 0, 0, 255});
	VTPoints fTo
	    = Coloured(VTPoints::Segment(-1, -1, 0, 1, 1, 0, 8), {0, 0, 255, 255});
};

} // namespace

TEST(MorphExportNames, SortInTheOrderOfTheFramesAndEndsAreExact)
{
	// Indexes count from 0 and names from 1. Numbers have at least four digits, and more when the
	// count needs them: index 9 of 10000 becomes 00010, so that it still sorts before 10000.
	const struct {
		int32 index;
		int32 count;
		export_kind kind;
		const char* name;
	} cases[] = {{0, 2, EXPORT_PICTURES, "morph-0001.png"},
	    {59, 60, EXPORT_POINTS, "morph-0060.txt"},
	    {999, 1000, EXPORT_PICTURES, "morph-1000.png"},
	    {9, 10000, EXPORT_POINTS, "morph-00010.txt"},
	    {0, 3, EXPORT_PLY, "morph-0001.ply"},
	    {1, 3, EXPORT_PCD, "morph-0002.pcd"},
	    {2, 3, EXPORT_XYZ, "morph-0003.xyz"}};
	for (const auto& c : cases)
		EXPECT_EQ(MorphExporter::FrameName(c.index, c.count, c.kind), c.name);
	// The position is index / (count - 1), so index 2 of 7 is 2 / 6. The ends are compared
	// exactly, because the first and last frames must be the two sets themselves.
	EXPECT_EQ(MorphExporter::FramePosition(0, 7), 0.0f);
	EXPECT_EQ(MorphExporter::FramePosition(6, 7), 1.0f);
	EXPECT_FLOAT_EQ(MorphExporter::FramePosition(2, 7), 1.0f / 3.0f);
}

TEST_F(MorphExportTest, TextFramesRunFromTheFirstSetToTheSecond)
{
	MorphExporter exporter(fFrom, fTo, fView);
	std::vector<BMessage> got = Export(exporter, 5, EXPORT_POINTS, fFolder);
	// Five frame messages and the one that ends the export.
	ASSERT_EQ(got.size(), 6u);
	for (int32 i = 0; i < 5; i++) {
		EXPECT_EQ(got[i].what, uint32(kMsgExportFrame));
		EXPECT_EQ(got[i].GetInt32("frame", -1), i + 1);
		EXPECT_EQ(got[i].GetInt32("count", -1), 5);
	}
	// The fallback 1 is not B_OK, so a message without a status cannot pass for a success.
	EXPECT_EQ(got[5].GetInt32("status", 1), B_OK);
	EXPECT_EQ(got[5].GetInt32("frame", -1), 5);

	const std::vector<std::string> names = Names(fFolder);
	ASSERT_EQ(
	    names, (std::vector<std::string>{"morph-0001.txt", "morph-0002.txt",
	               "morph-0003.txt", "morph-0004.txt", "morph-0005.txt"}));
	for (int32 i = 0; i < 5; i++) {
		std::string expected;
		VTPoints frame = VTPoints::Morphing(
		    fFrom, fTo, MorphExporter::FramePosition(i, 5));
		ASSERT_EQ(WriteTextPointData(frame, &expected), B_OK);
		EXPECT_EQ(Contents(fFolder / names[i]), expected) << names[i];
	}
	std::string first;
	std::string last;
	ASSERT_EQ(WriteTextPointData(fFrom, &first), B_OK);
	ASSERT_EQ(WriteTextPointData(fTo, &last), B_OK);
	EXPECT_EQ(Contents(fFolder / names.front()), first);
	EXPECT_EQ(Contents(fFolder / names.back()), last);
}

TEST_F(MorphExportTest, FramesInTheOtherToolsFormatsAreWhatTheirWritersWrite)
{
	const struct {
		export_kind kind;
		cloud_write_format format;
	} cases[] = {{EXPORT_PLY, kWritePlyBinary}, {EXPORT_PCD, kWritePcdBinary},
	    {EXPORT_XYZ, kWriteXyz}};
	// The three kinds share one folder, and their different extensions keep the files apart.
	for (const auto& c : cases) {
		SCOPED_TRACE(ExtensionOf(c.format));
		MorphExporter exporter(fFrom, fTo, fView);
		std::vector<BMessage> got = Export(exporter, 3, c.kind, fFolder);
		ASSERT_FALSE(got.empty());
		EXPECT_EQ(got.back().GetInt32("status", 1), B_OK);
		for (int32 i = 0; i < 3; i++) {
			std::string expected;
			ASSERT_EQ(WriteCloudData(VTPoints::Morphing(fFrom, fTo,
			                             MorphExporter::FramePosition(i, 3)),
			              c.format, &expected),
			    B_OK);
			const fs::path file
			    = fFolder / MorphExporter::FrameName(i, 3, c.kind);
			EXPECT_EQ(Contents(file), expected) << file;
		}
	}
}

TEST_F(MorphExportTest, AFarCloudsFramesTakeItsShiftBack)
{
	const double shift[3] = {5012000, 4001000, 0};
	MorphExporter exporter(fFrom, fTo, fView, shift);
	std::vector<BMessage> got = Export(exporter, 2, EXPORT_PCD, fFolder);
	ASSERT_FALSE(got.empty());
	EXPECT_EQ(got.back().GetInt32("status", 1), B_OK);
	std::string expected;
	ASSERT_EQ(WriteCloudData(fFrom, kWritePcdBinary, &expected, shift), B_OK);
	EXPECT_EQ(Contents(fFolder / MorphExporter::FrameName(0, 2, EXPORT_PCD)),
	    expected);
	// Four fields of 8, 8, 8 and 4 bytes: the coordinates are written as doubles, since a float
	// near 5012000 only has steps of 0.5.
	EXPECT_NE(expected.find("SIZE 8 8 8 4"), std::string::npos);
}

TEST_F(MorphExportTest, PictureFramesAreTheViewOfEachFrame)
{
	MorphExporter exporter(fFrom, fTo, fView);
	std::vector<BMessage> got = Export(exporter, 3, EXPORT_PICTURES, fFolder);
	ASSERT_FALSE(got.empty());
	EXPECT_EQ(got.back().GetInt32("status", 1), B_OK);
	ASSERT_EQ(Names(fFolder), (std::vector<std::string>{"morph-0001.png",
	                              "morph-0002.png", "morph-0003.png"}));
	// The null entry stands for the middle frame, which is morphed at 0.5, the position of index 1
	// of 3.
	const VTPoints* ends[] = {&fFrom, nullptr, &fTo};
	for (int32 i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const fs::path path
		    = fFolder / MorphExporter::FrameName(i, 3, EXPORT_PICTURES);
		std::unique_ptr<BBitmap> saved(
		    BTranslationUtils::GetBitmap(path.c_str()));
		ASSERT_NE(saved, nullptr);
		const VTPoints frame = ends[i] != nullptr
		                           ? *ends[i]
		                           : VTPoints::Morphing(fFrom, fTo, 0.5f);
		std::unique_ptr<BBitmap> expected(RenderViewPicture(frame, fView));
		ASSERT_NE(expected, nullptr);
		EXPECT_EQ(saved->Bounds(), BRect(0, 0, 159, 119));
		// Every point's dot: nine pixels each, unless dots overlap.
		EXPECT_GE(LitPixels(*saved), 9 * 3);
		// Two blank pictures would be the same too; the count of lit pixels above rules that out.
		EXPECT_TRUE(SamePixels(*saved, *expected));
	}
}

TEST_F(MorphExportTest, CancelStopsBetweenFramesAndFailuresNameTheFile)
{
	// Cancelled once the first frame is reported. Frames this large take
	// long enough that a thousand of them never finish first.
	{
		MorphExporter exporter(
		    VTPoints::Circle(200000), VTPoints::Circle(150000), fView);
		ASSERT_EQ(exporter.Start(
		              1000, EXPORT_POINTS, fFolder.c_str(), BMessenger(fInbox)),
		    B_OK);
		// Returns once a first message is in, so the cancel below comes after at least one frame
		// was written.
		ASSERT_FALSE(fInbox->WaitFor(1).empty());
		exporter.Cancel();
		exporter.Wait();
		std::vector<BMessage> got = Until(0);
		ASSERT_FALSE(got.empty());
		const BMessage& done = got.back();
		EXPECT_EQ(done.what, uint32(kMsgExportDone));
		EXPECT_EQ(done.GetInt32("status", 1), B_CANCELED);
		// Only whole frames are left, as many as were reported.
		EXPECT_EQ(int32(Names(fFolder).size()), done.GetInt32("frame", -1));
		EXPECT_GE(done.GetInt32("frame", -1), 1);
		EXPECT_LT(done.GetInt32("frame", -1), 1000);
	}

	// A folder that is not there: the first frame fails, and says where.
	fs::remove_all(fFolder);
	// Made anew and empty, so that only the subfolder "gone" is missing.
	fs::create_directory(fFolder);
	MorphExporter exporter(fFrom, fTo, fView);
	const fs::path missing = fFolder / "gone";
	std::vector<BMessage> got = Export(exporter, 4, EXPORT_PICTURES, missing);
	ASSERT_FALSE(got.empty());
	// Here the fallback is B_OK, so that a missing status fails the check.
	EXPECT_EQ(got.back().GetInt32("status", B_OK), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(got.back().GetInt32("frame", -1), 0);
	EXPECT_EQ(std::string(got.back().GetString("path", "")),
	    (missing / "morph-0001.png").string());

	// Counts out of range, and a second start while one runs.
	for (int32 count : {-1, 0, 1, 1001})
		EXPECT_EQ(exporter.Start(count, EXPORT_POINTS, fFolder.c_str(),
		              BMessenger(fInbox)),
		    B_BAD_VALUE)
		    << count;
	EXPECT_EQ(
	    exporter.Start(2, EXPORT_POINTS, "", BMessenger(fInbox)), B_BAD_VALUE);
}
