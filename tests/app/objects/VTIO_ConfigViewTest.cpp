/*
 * Tests the panel that edits an image object's settings by working its controls as a user would,
 * then comparing what the panel shows, what the object holds and which points the slot contains.
 * Before each fixture test, set-up writes small pictures to disk, loads a 64 x 32 one into slot 1
 * and takes the panel's controls and the object from the window. Clicks, typing and file choices
 * are handled in the window, so the tests wait for it to be idle before reading results. Settings
 * reach the object at once, while the points keep their old state until kMsgUpdate, except when
 * the amplitude slider moves. The last test builds an object and its panel without a main window.
 */
#include "../toolkit/MainWinFixture.h"

#include "VTIO_ConfigView.h"

#include <Box.h>
#include <CheckBox.h>
#include <ChosenFile.h>
#include <MenuField.h>
#include <Node.h>
#include <NodeInfo.h>
#include <RadioButton.h>
#include <TextControl.h>

#include <cmath>
#include <functional>
#include <utility>

// The panel's controls, taken from it.
struct VTIO_ConfigViewTester {
	// Lets the fixture hold an empty tester as a member until SetUp has a panel to fill it from.
	VTIO_ConfigViewTester() = default;
	// Copies plain pointers and owns nothing, so the tester is usable only as long as the panel
	// exists.
	explicit VTIO_ConfigViewTester(VTIO_ConfigView* view)
	    : panel(view), newImage(view->fNewImage), newHeight(view->fNewHeight),
	      imageView(view->fImageView), heightView(view->fHeightView),
	      xBox(view->fXBox), yBox(view->fYBox), xField(view->fXField),
	      yField(view->fYField), amplitude(view->fAmplitude),
	      proportional(view->fProportional), ignoreBlack(view->fIgnoreBlack),
	      order(view->fOrder), plane(view->fPlane)
	{
	}

	// Relies on the box's child order: radio buttons first, in the order of their options, and the
	// text field last. The cast gives null for the field and for an index past the end, so callers
	// check the result where the index may be wrong.
	BRadioButton* Radio(bool across, int32 index) const
	{
		return dynamic_cast<BRadioButton*>(
		    (across ? xBox : yBox)->ChildAt(index));
	}

	VTIO_ConfigView* panel = nullptr;
	BButton* newImage = nullptr;
	BButton* newHeight = nullptr;
	BView* imageView = nullptr;
	BView* heightView = nullptr;
	BBox* xBox = nullptr;
	BBox* yBox = nullptr;
	BTextControl* xField = nullptr;
	BTextControl* yField = nullptr;
	BSlider* amplitude = nullptr;
	BCheckBox* proportional = nullptr;
	BCheckBox* ignoreBlack = nullptr;
	BMenuField* order = nullptr;
	BMenuField* plane = nullptr;
};

namespace {

struct Rgb {
	uint8 red, green, blue;
};

class VTIO_ConfigViewTest : public MainWinFixture {
protected:
	void SetUp() override
	{
		MainWinFixture::SetUp();
		// 64 x 32 pixels measure 63 x 31: 32 across, 15 down. The left
		// half is black.
		WritePicture("wide.ppm", 64, 32, [](int x, int) {
			return x < 32 ? Rgb{0, 0, 0} : Rgb{200, 100, 50};
		});
		WritePicture("tall.ppm", 32, 64, [](int, int) {
			return Rgb{10, 20, 30};
		});
		WritePicture("white.ppm", 8, 8, [](int, int) {
			return Rgb{255, 255, 255};
		});
		WritePicture("black.ppm", 8, 8, [](int, int) { return Rgb{0, 0, 0}; });
		// A picture's type, but not a picture's bytes.
		std::ofstream(fRoot / "broken.png") << "not a picture at all";
		BNode broken((fRoot / "broken.png").c_str());
		// The type is set by hand so that the file passes as an image and fails only when its
		// contents are read. The refusal test needs this to reach the second alert of the picture
		// loader.
		ASSERT_EQ(BNodeInfo(&broken).SetType("image/png"), B_OK);

		Choose(1, "wide.ppm");
		VTIO_ConfigView* panel
		    = dynamic_cast<VTIO_ConfigView*>(MainWinTester(fWindow).Panel(1));
		// A fatal failure in SetUp makes the test framework skip the test body, so the tests can
		// use the panel and the object without checking them for null.
		ASSERT_NE(panel, nullptr);
		c = VTIO_ConfigViewTester(panel);
		fObject
		    = dynamic_cast<VTImageObject*>(MainWinTester(fWindow).Object(1));
		ASSERT_NE(fObject, nullptr);
	}

	void WritePicture(const char* name, int width, int height,
	    const std::function<Rgb(int, int)>& color)
	{
		// A binary PPM: the header gives width, height and the largest channel value, then come
		// three raw bytes for each pixel, row by row from the top.
		std::string ppm = "P6\n" + std::to_string(width) + " "
		                  + std::to_string(height) + "\n255\n";
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				const Rgb c = color(x, y);
				// The braces build a string of exactly three characters. Black pixels are zero
				// bytes, which would end the text early if it were handled as a C string.
				ppm += std::string{char(c.red), char(c.green), char(c.blue)};
			}
		}
		std::ofstream(fRoot / name, std::ios::binary) << ppm;
	}

	// Presses one of the panel's buttons and picks the file in the shared
	// open panel; then the panel's handling, and whatever it caused.
	void PickThrough(BButton* button, const char* name)
	{
		ASSERT_EQ(driver::ClickControl(button), B_OK);
		// The click returns before the open panel is necessarily on screen, so wait for it; there
		// is nothing to choose a file in until then.
		ASSERT_TRUE(vttest::Eventually(
		    [] { return driver::PanelShowing(g_FilePanel); }));
		ASSERT_EQ(
		    driver::ChooseFile(g_FilePanel, (fRoot / name).c_str()), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	void Click(BControl* control)
	{
		ASSERT_EQ(driver::ClickControl(control), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	// The user replaces the field's text and confirms it with Enter.
	void Enter(BTextControl* field, const char* text)
	{
		ASSERT_EQ(driver::ClearField(field), B_OK);
		ASSERT_EQ(driver::TypeInto(field, text, true), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	// The overload is picked by the static type: a text control gives its text, while radio
	// buttons, check boxes and the slider go to the BControl version and give their value. Both
	// use EXPECT because ASSERT cannot be used in a function that returns a value.
	std::string Shown(BTextControl* field)
	{
		std::string text;
		EXPECT_EQ(driver::PeerText(field, &text), B_OK);
		return text;
	}
	int32 Shown(BControl* control)
	{
		// Neither B_CONTROL_ON nor B_CONTROL_OFF, so a failed read cannot pass for a control that
		// is off.
		int32 value = -1;
		EXPECT_EQ(driver::PeerValue(control, &value), B_OK);
		return value;
	}
	bool Enabled(BControl* control)
	{
		bool enabled = false;
		EXPECT_EQ(driver::PeerEnabled(control, &enabled), B_OK);
		return enabled;
	}

	void Counts(unsigned* x, unsigned* y)
	{
		// The object is also used by the window's thread, so its counts are computed with the
		// window locked.
		BAutolock lock(fWindow);
		fObject->CalcSize(x, y);
	}

	// The depth of every point of the slot's set, as one value when they
	// all agree, or NaN.
	float CommonDepth()
	{
		const VTPoints points = MainWinTester(fWindow).Points(1);
		// An empty set has no first point to read. NaN compares unequal to everything, so a test
		// expecting a depth fails both here and when the points disagree.
		if (points.CountPoints() == 0)
			return NAN;
		const float first = points.Coords()[2];
		for (unsigned i = 0; i < points.CountPoints(); i++) {
			// Coordinates are packed three to a point, so the depth of point i is at 3 * i + 2;
			// point 1's is at 5.
			if (std::fabs(points.Coords()[3 * i + 2] - first) > 1e-6f)
				return NAN;
		}
		return first;
	}

	VTIO_ConfigViewTester c;
	// Owned elsewhere; the fixture only looks at it and never deletes it.
	VTImageObject* fObject = nullptr;
};

} // namespace

TEST_F(VTIO_ConfigViewTest, ANewPanelShowsTheObjectsDefaults)
{
	// Labels are compared letter for letter, so a change of wording in the panel has to be
	// repeated here.
	struct Label {
		BView* view;
		const char* text;
	} labels[] = {{c.panel, "Image Object"}, {c.newImage, "New Image"},
	    {c.newHeight, "New Height Image"}, {c.xBox, "X Points"},
	    {c.yBox, "Y Points"}, {c.amplitude, "Height amplitude"},
	    {c.proportional, "Proportionnal object"},
	    {c.ignoreBlack, "Ignore black points"}};
	for (const Label& l : labels) {
		std::string shown;
		ASSERT_EQ(driver::PeerLabel(l.view, &shown), B_OK) << l.text;
		EXPECT_EQ(shown, l.text);
	}

	// The first choice of each box is on, and only that one.
	for (bool across : {true, false}) {
		const char** options = across ? c_xpOptions : c_ypOptions;
		// The option lists end with a null pointer, and an option's index is also the index of its
		// radio button in the box.
		for (int32 i = 0; options[i] != nullptr; i++) {
			SCOPED_TRACE(options[i]);
			BRadioButton* radio = c.Radio(across, i);
			ASSERT_NE(radio, nullptr);
			std::string shown;
			ASSERT_EQ(driver::PeerLabel(radio, &shown), B_OK);
			EXPECT_EQ(shown, options[i]);
			EXPECT_EQ(Shown(radio), i == 0 ? B_CONTROL_ON : B_CONTROL_OFF);
		}
	}
	EXPECT_EQ(Shown(c.xField), "32");
	EXPECT_EQ(Shown(c.yField), "15");
	// The fields are off because neither box has "other:" chosen, yet they still show the counts
	// in use.
	EXPECT_FALSE(Enabled(c.xField));
	EXPECT_FALSE(Enabled(c.yField));

	EXPECT_EQ(Shown(c.proportional), B_CONTROL_ON);
	EXPECT_EQ(Shown(c.ignoreBlack), B_CONTROL_OFF);
	// The slider runs in thousandths, so 1000 is an amplitude of 1.0. It is off because no height
	// picture has been loaded.
	EXPECT_EQ(Shown(c.amplitude), 1000);
	EXPECT_FALSE(Enabled(c.amplitude));

	struct Menu {
		BMenuField* field;
		const char* label;
		const char** options;
	} menus[] = {{c.order, "Order:", c_orderOptions},
	    {c.plane, "Plane:", c_planeOptions}};
	for (const Menu& m : menus) {
		SCOPED_TRACE(m.label);
		std::string label;
		bool visible = false;
		ASSERT_EQ(driver::GetShownFieldLabel(m.field, &label, &visible), B_OK);
		EXPECT_EQ(label, m.label);
		std::string button;
		bool enabled = false;
		ASSERT_EQ(driver::GetShownField(m.field, &button, &enabled), B_OK);
		EXPECT_EQ(button, m.options[0]);
		std::vector<driver::ShownMenuItem> items;
		ASSERT_EQ(driver::GetShownItems(m.field, "", &items), B_OK);
		size_t count = 0;
		while (m.options[count] != nullptr)
			count++;
		// Must be fatal: the loop below indexes the items by the option count.
		ASSERT_EQ(items.size(), count);
		for (size_t i = 0; i < count; i++) {
			EXPECT_EQ(items[i].label, m.options[i]);
			EXPECT_EQ(items[i].marked, i == 0);
		}
	}
}

TEST_F(VTIO_ConfigViewTest, TheLayoutFollowsItsStepsInThreeColumns)
{
	// Held for the whole test, since frames and preferred sizes are read straight from the views
	// and not through the driver.
	BAutolock lock(fWindow);
	const BRect image = c.newImage->Frame();
	const BRect height = c.newHeight->Frame();
	// A BRect's height is bottom minus top, one less than the rows it covers. Everything below is
	// in these units, so sizes and frames compare directly.
	const float h = image.Height();
	float preferredWidth = 0;
	float preferredHeight = 0;

	// The buttons: one above the other, as wide as "New Height Image"
	// needs, as high as a button is.
	EXPECT_EQ(image.LeftTop(), BPoint(10, 16));
	c.newImage->GetPreferredSize(nullptr, &preferredHeight);
	EXPECT_EQ(h, preferredHeight);
	EXPECT_EQ(height.LeftTop(), BPoint(10, image.bottom + 10));
	EXPECT_EQ(height.Height(), h);
	c.newHeight->GetPreferredSize(&preferredWidth, nullptr);
	EXPECT_EQ(height.Width(), preferredWidth);
	EXPECT_EQ(image.Width(), height.Width());

	// The square thumbnails beside them, the slider under all four.
	const float x1 = height.right + 10;
	EXPECT_EQ(c.imageView->Frame(), BRect(x1, 16, x1 + h, 16 + h));
	EXPECT_EQ(c.heightView->Frame(),
	    BRect(x1, image.bottom + 10, x1 + h, image.bottom + 10 + h));
	const BRect slider = c.amplitude->Frame();
	EXPECT_EQ(slider.LeftTop(), BPoint(height.left, height.bottom + 10));
	EXPECT_EQ(slider.right, x1 + h);

	// The count boxes: side by side, their radio buttons stacked from 11,
	// the field beside the last one.
	const BRect xBox = c.xBox->Frame();
	const BRect yBox = c.yBox->Frame();
	EXPECT_EQ(xBox.LeftTop(), BPoint(x1 + h + 10, 16));
	EXPECT_EQ(yBox.LeftTop(), BPoint(xBox.right + 10, 16));
	for (bool across : {true, false}) {
		SCOPED_TRACE(across ? "X" : "Y");
		BBox* box = across ? c.xBox : c.yBox;
		BTextControl* field = across ? c.xField : c.yField;
		float y = 11;
		float widest = 0;
		BRadioButton* last = nullptr;
		// The last child is the text field, so it is left out of the stack of radio buttons.
		for (int32 i = 0; i < box->CountChildren() - 1; i++) {
			BRadioButton* radio = c.Radio(across, i);
			ASSERT_NE(radio, nullptr);
			EXPECT_EQ(radio->Frame().LeftTop(), BPoint(10, y));
			radio->GetPreferredSize(&preferredWidth, &preferredHeight);
			EXPECT_EQ(radio->Frame().Width(), preferredWidth);
			// Frame edges are inclusive, so the next button starts one row below: if this one ends
			// at 28, the next begins at 29 and the two do not overlap.
			y = radio->Frame().bottom + 1;
			widest = std::max(widest, radio->Frame().right);
			last = radio;
		}
		ASSERT_NE(last, nullptr);
		EXPECT_EQ(box->ChildAt(box->CountChildren() - 1), field);
		EXPECT_EQ(field->Frame().LeftTop(),
		    BPoint(last->Frame().right + 5, last->Frame().top));
		EXPECT_EQ(field->Frame().Width(), 40);
		widest = std::max(widest, field->Frame().right);
		// y is already one past the last button's bottom. With that bottom at 60, y is 61 and the
		// box ends at 66.
		EXPECT_EQ(box->Bounds(), BRect(0, 0, widest + 5, y + 5));
	}

	// The third column: check boxes and menus 10 apart.
	const float x3 = yBox.right + 10;
	BView* column[] = {c.proportional, c.ignoreBlack, c.order, c.plane};
	float top = 16;
	for (BView* view : column) {
		EXPECT_EQ(view->Frame().LeftTop(), BPoint(x3, top));
		top = view->Frame().bottom + 10;
	}
	EXPECT_EQ(c.order->Divider(), 45);
	EXPECT_EQ(c.plane->Divider(), 45);

	// The panel fits it all, 10 to spare.
	const float right = std::max({c.proportional->Frame().right,
	    c.ignoreBlack->Frame().right, c.plane->Frame().right});
	const float bottom = std::max(
	    {slider.bottom, xBox.bottom, yBox.bottom, c.plane->Frame().bottom});
	EXPECT_EQ(c.panel->Bounds(), BRect(0, 0, right + 10, bottom + 10));

	// Nothing overlaps its neighbours or runs out of its parent, and every
	// control is at least as large as it asks to be.
	for (BView* parent : {static_cast<BView*>(c.panel),
	         static_cast<BView*>(c.xBox), static_cast<BView*>(c.yBox)}) {
		for (int32 i = 0; i < parent->CountChildren(); i++) {
			BView* a = parent->ChildAt(i);
			SCOPED_TRACE(i);
			const BRect bounds = parent->Bounds();
			EXPECT_TRUE(bounds.Contains(a->Frame()));
			// Starting at i + 1 compares each pair once. Intersects also counts frames that merely
			// share an edge coordinate, so neighbours need at least one unit between their edges.
			for (int32 j = i + 1; j < parent->CountChildren(); j++)
				EXPECT_FALSE(
				    a->Frame().Intersects(parent->ChildAt(j)->Frame()));
			// BMenuField is not a BControl, so it needs its own cast. The thumbnails and the boxes
			// are skipped, as only controls and menus are held to their preferred size.
			if (dynamic_cast<BControl*>(a) == nullptr
			    && dynamic_cast<BMenuField*>(a) == nullptr)
				continue;
			a->GetPreferredSize(&preferredWidth, &preferredHeight);
			EXPECT_LE(preferredWidth, a->Bounds().Width());
			EXPECT_LE(preferredHeight, a->Bounds().Height());
		}
	}
}

TEST_F(VTIO_ConfigViewTest, OtherEnablesItsFieldWhichTakesConfirmedCounts)
{
	// "Other:" is the third choice for X but the fourth for Y, hence index 2 here and index 3 for
	// the Y box.
	Click(c.Radio(true, 2));
	EXPECT_EQ(fObject->xPointsMode, 2);
	EXPECT_TRUE(Enabled(c.xField));
	EXPECT_EQ(Shown(c.xField), "32");
	EXPECT_FALSE(Enabled(c.yField));

	// Y stays proportional: 31 / 63 of the count across.
	const struct {
		const char* typed;
		unsigned across;
	} cases[] = {{"100", 100}, {"12ab", 12}, {"  7", 7}, {"abc", 1}, {"0", 1},
	    {"-5", 1}, {"", 1}};
	for (const auto& row : cases) {
		SCOPED_TRACE(std::string("typed \"") + row.typed + "\"");
		Enter(c.xField, row.typed);
		unsigned x = 0;
		unsigned y = 0;
		Counts(&x, &y);
		EXPECT_EQ(x, row.across);
		EXPECT_EQ(Shown(c.xField), std::to_string(row.across));
		EXPECT_EQ(Shown(c.yField), std::to_string(y));
		// Whole-number division rounds down: 100 gives 3100 / 63 = 49, 12 gives 5 and 7 gives 3. A
		// count of 1 would give 0, so at least 1 is kept.
		EXPECT_EQ(y, std::max(1u, row.across * 31 / 63));
	}

	// Back to "32": the field is off again and shows the count in use.
	Click(c.Radio(true, 0));
	EXPECT_FALSE(Enabled(c.xField));
	EXPECT_EQ(Shown(c.xField), "32");
}

TEST_F(VTIO_ConfigViewTest, YFollowsXAndTheOtherYChoices)
{
	// Y's second choice copies the count across, whichever way that was chosen: first the preset
	// 32, then a typed 50, then the picture's own 63.
	Click(c.Radio(false, 1));
	EXPECT_EQ(fObject->yPointsMode, 1);
	EXPECT_EQ(Shown(c.yField), "32");
	Click(c.Radio(true, 2));
	Enter(c.xField, "50");
	EXPECT_EQ(Shown(c.yField), "50");
	Click(c.Radio(true, 1));
	EXPECT_EQ(Shown(c.xField), "63");
	EXPECT_EQ(Shown(c.yField), "63");

	// The third choice takes the picture's height as measured, 31 for 32 rows, and no longer
	// depends on X.
	Click(c.Radio(false, 2));
	EXPECT_EQ(Shown(c.yField), "31");
	Click(c.Radio(false, 3));
	EXPECT_TRUE(Enabled(c.yField));
	Enter(c.yField, "9");
	unsigned x = 0;
	unsigned y = 0;
	Counts(&x, &y);
	EXPECT_EQ(x, 63u);
	EXPECT_EQ(y, 9u);
	// A confirmed count chooses "other:" by itself.
	Click(c.Radio(false, 0));
	EXPECT_FALSE(Enabled(c.yField));
	Click(c.Radio(false, 3));
	EXPECT_EQ(Shown(c.Radio(false, 3)), B_CONTROL_ON);
}

TEST_F(VTIO_ConfigViewTest, AHeightPictureEnablesTheSliderThatReshapesTheSet)
{
	EXPECT_EQ(CommonDepth(), 0.0f);
	{
		AlertLog alerts;
		PickThrough(c.newHeight, "white.ppm");
		EXPECT_TRUE(alerts.Seen().empty());
	}
	EXPECT_NE(fObject->heightImage, nullptr);
	EXPECT_TRUE(Enabled(c.amplitude));
	// The owner is not told: the set waits for the next recomputation.
	EXPECT_EQ(CommonDepth(), 0.0f);

	// Every move of the slider recomputes the set: white is pushed forward
	// by the amplitude, to nothing at 0.
	ASSERT_EQ(driver::DragSlider(c.amplitude, {750, 500}), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_FLOAT_EQ(fObject->heightAmplitude, 0.5f);
	EXPECT_FLOAT_EQ(CommonDepth(), 0.5f);
	ASSERT_EQ(driver::DragSlider(c.amplitude, {0}), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(CommonDepth(), 0.0f);
	// The slider depends on there being a height picture, not on the amplitude, so it stays usable
	// at 0.
	EXPECT_TRUE(Enabled(c.amplitude));
}

TEST_F(VTIO_ConfigViewTest, OtherChangesWaitForTheNextRecomputation)
{
	MainWinTester tester(fWindow);
	const VTPoints before = tester.Points(1);
	ASSERT_EQ(before.CountPoints(), 32u * 15u);

	Click(c.ignoreBlack);
	Click(c.proportional);
	ASSERT_EQ(driver::PickMenuItem(c.order, "Vertical"), B_OK);
	ASSERT_EQ(driver::PickMenuItem(c.plane, "XZ"), B_OK);
	Click(c.Radio(true, 1));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	// The object already holds all five new settings here, while the points compared below are
	// still the old ones.
	EXPECT_TRUE(fObject->ignoreBlack);
	EXPECT_FALSE(fObject->proportional);
	EXPECT_EQ(fObject->order, 1);
	EXPECT_EQ(fObject->plane, 1);
	EXPECT_EQ(fObject->xPointsMode, 1);
	const VTPoints unchanged = tester.Points(1);
	ASSERT_EQ(unchanged.CountPoints(), before.CountPoints());
	EXPECT_TRUE(std::equal(before.Coords(),
	    before.Coords() + 3 * before.CountPoints(), unchanged.Coords()));

	// The recomputation takes them all: 63 by 31 points (the picture's
	// measures, with the aspect no longer kept), the black half dropped,
	// turned into the XZ plane.
	Send(kMsgUpdate);
	const VTPoints after = tester.Points(1);
	// Of 63 columns of 31 points about half are black. Where the sampling meets the edge between
	// the halves is left open, so 30 to 32 remaining columns pass, while 29 (899 points) and 33
	// (1023) fail.
	EXPECT_GT(after.CountPoints(), 31u * 29u);
	EXPECT_LT(after.CountPoints(), 31u * 33u);
	for (unsigned i = 0; i < after.CountPoints(); i++) {
		// In the XZ plane a flat picture has no extent along Y, so the second coordinate of every
		// point must be about zero.
		EXPECT_NEAR(after.Coords()[3 * i + 1], 0.0f, 1e-5f) << i;
		const rgb_color color = after.Colors()[i];
		EXPECT_TRUE(color.red != 0 || color.green != 0 || color.blue != 0) << i;
	}
}

TEST_F(VTIO_ConfigViewTest, RefusedFilesSayWhyAndChangeNothing)
{
	// Kept to show that a refused file leaves the very same bitmap in place, not merely an equal
	// one.
	const BBitmap* picture = fObject->image;
	// For the picture, a wrong file type and unreadable contents give different alerts; for the
	// height picture, both give the same one.
	const struct {
		const char* name;
		bool height;
		const char* alert;
	} cases[] = {
	    {"a text file as the picture", false,
	        "Image loader: File must be an image!"},
	    {"a broken picture", false,
	        "Vantrel image loader: Unable to load image"},
	    {"a text file as the height picture", true,
	        "VTL Toolkit: can't load image!"},
	    {"a broken height picture", true, "VTL Toolkit: can't load image!"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		AlertLog alerts;
		// The row's name also selects the file: any name containing "text" uses points.txt, the
		// others broken.png. Renaming a row can therefore change what it tests.
		const bool text
		    = std::string(row.name).find("text") != std::string::npos;
		PickThrough(row.height ? c.newHeight : c.newImage,
		    text ? "points.txt" : "broken.png");
		EXPECT_EQ(alerts.Seen(), std::vector<std::string>{row.alert});
		EXPECT_EQ(fObject->image, picture);
		EXPECT_EQ(fObject->heightImage, nullptr);
		EXPECT_FALSE(Enabled(c.amplitude));
		// Still 15, so the counts are computed from the 63 x 31 picture as before.
		EXPECT_EQ(Shown(c.yField), "15");
	}
}

TEST_F(VTIO_ConfigViewTest, NewPicturesReplaceTheOldOnesInTheirThumbnails)
{
	// What a thumbnail shows, in the middle of it.
	auto shownIn = [&](BView* thumbnail) {
		BPoint middle;
		{
			// The lock covers only the reading of the geometry. The middle is rounded down to a
			// whole pixel and turned from screen coordinates into ones relative to the window's
			// top left corner.
			BAutolock lock(fWindow);
			const BRect bounds = thumbnail->Bounds();
			const BPoint screen = thumbnail->ConvertToScreen(
			    BPoint(std::floor(bounds.Width() / 2),
			        std::floor(bounds.Height() / 2)));
			middle = screen - fWindow->Frame().LeftTop();
		}
		rgb_color color{};
		EXPECT_EQ(driver::PixelAt(fWindow, middle, &color), B_OK);
		// Packed as 0xRRGGBB, so the tall picture's 10, 20, 30 reads as 0x0a141e.
		return (uint32(color.red) << 16) | (uint32(color.green) << 8)
		       | color.blue;
	};

	PickThrough(c.newImage, "tall.ppm");
	EXPECT_EQ(shownIn(c.imageView), 0x0a141eu);
	// The counts follow the tall picture at once; the set waits.
	EXPECT_EQ(Shown(c.yField), std::to_string(32 * 63 / 31));
	EXPECT_EQ(MainWinTester(fWindow).Count(1), 32u * 15u);

	PickThrough(c.newHeight, "white.ppm");
	EXPECT_EQ(shownIn(c.heightView), 0xffffffu);
	const BBitmap* first = fObject->heightImage;
	PickThrough(c.newHeight, "black.ppm");
	EXPECT_NE(fObject->heightImage, first);
	EXPECT_EQ(shownIn(c.heightView), 0x000000u);
	Send(kMsgUpdate);
	// Black is pushed back as far as white is pushed forward: the slider is still at 1000, so the
	// depth is minus 1.0.
	EXPECT_EQ(CommonDepth(), -1.0f);
}

TEST(VTIO_ConfigView, CountsWithoutAPictureAreThoseOfAnEmptyOne)
{
	// After a failed first load the panel still shows counts: the missing
	// picture measures 0 by 0.
	VTImageObject object;
	// The panel is in no window that would delete it, so the pointer owns it. The object is
	// declared first and so outlives the panel, whose destruction clears the object's configView.
	std::unique_ptr<BView> panel(object.CreateView());
	VTIO_ConfigView* view = dynamic_cast<VTIO_ConfigView*>(panel.get());
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(object.configView, view);
	EXPECT_STREQ(view->XPointsText(), "32");
	EXPECT_STREQ(view->YPointsText(), "1");
	object.yPointsMode = 2;
	// Writing the object's field directly does not refresh the panel, so the texts are updated by
	// hand. In this mode the picture's height is shown as it is, 0, without the minimum of 1 seen
	// above.
	view->UpdateXYBoxes();
	EXPECT_STREQ(view->YPointsText(), "0");
	panel.reset();
	EXPECT_EQ(object.configView, nullptr);
}
