// The kit's controls, as models and on the display server, driven the way
// a user would drive them.
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Control.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <RadioButton.h>
#include <Slider.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <TextControl.h>
#include <Window.h>

#include <server/DisplayServer.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

// Windows need a display; tests use the one that draws into memory.
const bool s_offscreen = [] {
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

// Keeps copies of the messages it is given, for any thread to read.
class MessageLog {
public:
	void Add(const BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	std::vector<BMessage> Messages() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}

	// Waits, at most two seconds, until `count` messages have come.
	bool WaitFor(size_t count) const
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::seconds(2),
		    [&] { return fMessages.size() >= count; });
	}

private:
	mutable std::mutex fLock;
	mutable std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

// Whether a message is one a control sent: the system's own codes start
// with '_'.
bool IsControlMessage(uint32 what)
{
	return char(what >> 24) != '_';
}

class RecordingWindow : public BWindow {
public:
	RecordingWindow()
	    : BWindow(BRect(100, 100, 499, 299), "Controls", B_TITLED_WINDOW, 0)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (IsControlMessage(message->what))
			fLog.Add(message);
		else
			BWindow::MessageReceived(message);
	}

	MessageLog fLog;
};

class RecordingLooper : public BLooper {
public:
	RecordingLooper() : BLooper("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		if (IsControlMessage(message->what))
			fLog.Add(message);
		else
			BLooper::MessageReceived(message);
	}

	MessageLog fLog;
};

std::vector<uint32> Codes(const std::vector<BMessage>& messages)
{
	std::vector<uint32> codes;
	for (const BMessage& message : messages)
		codes.push_back(message.what);
	return codes;
}

int32 ValueOf(const BMessage& message)
{
	int32 value = -1;
	message.FindInt32("be:value", &value);
	return value;
}

// A shown window with a grey panel, where each test puts its controls.
class ControlsTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow();
		fPanel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL_SIDES,
		    B_WILL_DRAW);
		fPanel->SetViewColor(216, 216, 216);
		fWindow->AddChild(fPanel);
	}

	void TearDown() override
	{
		if (fWindow->Lock())
			fWindow->Quit();
		// The widgets go on the display server; they are gone before the
		// next test, and before the process ends.
		if (BPrivate::DisplayServer* server = BPrivate::DisplayServer::Get())
			server->Sync();
	}

	// Adds the views and shows the window, then waits for it to settle.
	void Show(const std::vector<BView*>& views)
	{
		for (BView* view : views)
			fPanel->AddChild(view);
		fWindow->Show();
		ASSERT_TRUE(TD::WaitIdle(fWindow));
	}

	void Settle() { ASSERT_TRUE(TD::WaitIdle(fWindow)); }

	// Runs `change` on the models with the window locked.
	template <class Change> void Locked(Change change)
	{
		ASSERT_TRUE(fWindow->Lock());
		change();
		fWindow->Unlock();
	}

	int32 ShownValue(BControl* control)
	{
		int32 value = -1;
		EXPECT_EQ(TD::PeerValue(control, &value), B_OK);
		return value;
	}

	RecordingWindow* fWindow;
	BView* fPanel;
};

// Models alone: what Invoke sends and the rules for values.

TEST(ControlModel, InvokeSendsACopyWithWhenSourceAndValue)
{
	RecordingLooper* looper = new RecordingLooper();
	looper->Run();
	BCheckBox box(BRect(0, 0, 99, 19), "box", "Check", new BMessage('ChkB'));
	box.SetTarget(looper);
	box.SetValue(B_CONTROL_ON);
	bigtime_t before = system_time();
	ASSERT_EQ(box.Invoke(), B_OK);
	// Another message may be sent in place of the kept one.
	BMessage other('Othr');
	ASSERT_EQ(box.Invoke(&other), B_OK);
	ASSERT_TRUE(looper->fLog.WaitFor(2));

	std::vector<BMessage> sent = looper->fLog.Messages();
	EXPECT_EQ(Codes(sent), (std::vector<uint32>{'ChkB', 'Othr'}));
	for (const BMessage& message : sent) {
		int64 when = 0;
		void* source = nullptr;
		EXPECT_EQ(message.FindInt64("when", &when), B_OK);
		EXPECT_GE(when, before);
		EXPECT_EQ(message.FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, &box);
		EXPECT_EQ(ValueOf(message), B_CONTROL_ON);
	}
	// The kept message and the caller's stay as they were.
	EXPECT_FALSE(box.Message()->HasData("when", B_INT64_TYPE));
	EXPECT_FALSE(other.HasData("when", B_INT64_TYPE));

	BButton silent(BRect(0, 0, 99, 19), "silent", "Silent", nullptr);
	EXPECT_EQ(silent.Invoke(), B_BAD_VALUE);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(ControlModel, OnOffControlsKeepOnlyOnAndOff)
{
	BCheckBox box(BRect(0, 0, 99, 19), nullptr, "Check", nullptr);
	BRadioButton radio(BRect(0, 0, 99, 19), nullptr, "Radio", nullptr);
	for (BControl* control : {static_cast<BControl*>(&box),
	         static_cast<BControl*>(&radio)}) {
		EXPECT_EQ(control->Value(), B_CONTROL_OFF);
		control->SetValue(7);
		EXPECT_EQ(control->Value(), B_CONTROL_ON);
		control->SetValue(B_CONTROL_OFF);
		EXPECT_EQ(control->Value(), B_CONTROL_OFF);
	}
	EXPECT_STREQ(box.Label(), "Check");
	BCheckBox unlabelled(BRect(0, 0, 9, 9), nullptr, nullptr, nullptr);
	EXPECT_EQ(unlabelled.Label(), nullptr);
	unlabelled.SetLabel("Now");
	EXPECT_STREQ(unlabelled.Label(), "Now");
}

TEST(ControlModel, SliderClampsAndMapsPositions)
{
	BSlider slider(BRect(0, 0, 199, 29), nullptr, nullptr, nullptr, 0, 1000);
	EXPECT_EQ(slider.Value(), 0);
	EXPECT_EQ(slider.Style(), B_BLOCK_THUMB);
	EXPECT_EQ(slider.Orientation(), B_HORIZONTAL);

	struct Case {
		int32 set;
		int32 value;
		float position;
	};
	const Case cases[] = {
	    {250, 250, 0.25f},
	    {1000, 1000, 1.0f},
	    {-5, 0, 0.0f},
	    {1200, 1000, 1.0f},
	};
	for (const Case& c : cases) {
		slider.SetValue(c.set);
		EXPECT_EQ(slider.Value(), c.value) << c.set;
		EXPECT_FLOAT_EQ(slider.Position(), c.position) << c.set;
	}
	slider.SetPosition(0.3337f);
	EXPECT_EQ(slider.Value(), 334);
	slider.SetPosition(2.0f);
	EXPECT_EQ(slider.Value(), 1000);

	// A smaller range pulls the value in.
	slider.SetLimits(10, 20);
	EXPECT_EQ(slider.Value(), 20);
	int32 low = 0, high = 0;
	slider.GetLimits(&low, &high);
	EXPECT_EQ(low, 10);
	EXPECT_EQ(high, 20);

	// An empty or reversed range has one value, at position 0.
	BSlider flat(BRect(0, 0, 99, 29), nullptr, nullptr, nullptr, 5, 2,
	    B_VERTICAL, B_TRIANGLE_THUMB);
	flat.SetValue(9);
	EXPECT_EQ(flat.Value(), 5);
	EXPECT_FLOAT_EQ(flat.Position(), 0.0f);
	EXPECT_EQ(flat.Orientation(), B_VERTICAL);
	EXPECT_EQ(flat.Style(), B_TRIANGLE_THUMB);

	// No fraction at all leaves the value alone.
	slider.SetValue(15);
	slider.SetPosition(std::nanf(""));
	EXPECT_EQ(slider.Value(), 15);

	slider.SetLimitLabels("Flat", nullptr);
	EXPECT_STREQ(slider.MinLimitLabel(), "Flat");
	EXPECT_EQ(slider.MaxLimitLabel(), nullptr);
	slider.SetKeyIncrementValue(0);
	EXPECT_EQ(slider.KeyIncrementValue(), 1);
}

TEST(ControlModel, SliderPositionSpansTheWholeInt32Range)
{
	BSlider slider(BRect(0, 0, 199, 29), nullptr, nullptr, nullptr, INT32_MIN,
	    INT32_MAX);
	struct Case {
		int32 value;
		float position;
	};
	const Case cases[] = {
	    {INT32_MIN, 0.0f},
	    {0, 0.5f},
	    {INT32_MAX, 1.0f},
	};
	for (const Case& c : cases) {
		slider.SetValue(c.value);
		EXPECT_FLOAT_EQ(slider.Position(), c.position) << c.value;
	}
	slider.SetPosition(0.5f);
	EXPECT_NEAR(double(slider.Value()), 0.0, 1.0);
}

TEST(ControlModel, TextControlDividerAndText)
{
	BTextControl labelled(BRect(0, 0, 199, 19), nullptr, "Name:", nullptr,
	    nullptr);
	EXPECT_STREQ(labelled.Text(), "");
	EXPECT_FLOAT_EQ(labelled.Divider(), 99.0f);
	BTextControl bare(BRect(0, 0, 40, 10), nullptr, nullptr, "ABCD", nullptr);
	EXPECT_STREQ(bare.Text(), "ABCD");
	EXPECT_FLOAT_EQ(bare.Divider(), 0.0f);
	bare.SetDivider(-3);
	EXPECT_FLOAT_EQ(bare.Divider(), 0.0f);
	bare.SetText(nullptr);
	EXPECT_STREQ(bare.Text(), "");
}

// Controls in a window, through their widgets.

TEST_F(ControlsTest, ButtonMessageReachesItsTarget)
{
	// Without a target the window gets the message; with one, the target.
	BButton* toWindow = new BButton(
	    BRect(10, 10, 90, 10), nullptr, "Update", new BMessage('MwUp'));
	BButton* toLooper = new BButton(
	    BRect(10, 50, 90, 50), "other", "Other", new BMessage('OthB'));
	RecordingLooper* looper = new RecordingLooper();
	looper->Run();
	toLooper->SetTarget(looper);
	Show({toWindow, toLooper});

	ASSERT_EQ(TD::ClickControl(toWindow), B_OK);
	ASSERT_EQ(TD::ClickControl(toLooper), B_OK);
	Settle();
	ASSERT_TRUE(looper->fLog.WaitFor(1));
	std::vector<BMessage> atWindow = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(atWindow), (std::vector<uint32>{'MwUp'}));
	void* source = nullptr;
	atWindow[0].FindPointer("source", &source);
	EXPECT_EQ(source, toWindow);
	EXPECT_EQ(Codes(looper->fLog.Messages()), (std::vector<uint32>{'OthB'}));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST_F(ControlsTest, ButtonGivesItselfItsPreferredHeight)
{
	// A frame of no height grows; a higher frame stays as it is.
	BButton* flat
	    = new BButton(BRect(10, 10, 90, 10), nullptr, "Update", nullptr);
	BButton* tall
	    = new BButton(BRect(10, 60, 90, 139), nullptr, "Tall", nullptr);
	float width = 0, height = 0;
	flat->GetPreferredSize(&width, &height);
	EXPECT_GT(height, 0.0f);
	EXPECT_FLOAT_EQ(flat->Frame().Height(), height);
	EXPECT_FLOAT_EQ(flat->Frame().Width(), 80.0f);
	Show({flat, tall});
	Locked([&] {
		EXPECT_FLOAT_EQ(flat->Frame().Height(), height);
		EXPECT_FLOAT_EQ(flat->Frame().top, 10.0f);
		EXPECT_FLOAT_EQ(tall->Frame().Height(), 79.0f);
	});
	BRect shown = TD::PeerFrame(flat);
	EXPECT_FLOAT_EQ(shown.Height(), height);
}

TEST_F(ControlsTest, AWindowHasOneDefaultButtonAtMost)
{
	BButton* ok = new BButton(BRect(10, 10, 90, 10), nullptr, "OK", nullptr);
	BButton* cancel
	    = new BButton(BRect(100, 10, 190, 10), nullptr, "Cancel", nullptr);
	Show({ok, cancel});
	// A button deeper in the window's tree takes part as well.
	BBox* group = new BBox(BRect(10, 50, 200, 150));
	BButton* apply
	    = new BButton(BRect(10, 20, 90, 20), nullptr, "Apply", nullptr);
	apply->MakeDefault(true);
	group->AddChild(apply);

	Locked([&] {
		ok->MakeDefault(true);
		cancel->MakeDefault(true);
		EXPECT_FALSE(ok->IsDefault());
		EXPECT_TRUE(cancel->IsDefault());
		// Joining the window as its default takes the part as well.
		fPanel->AddChild(group);
		EXPECT_FALSE(cancel->IsDefault());
		EXPECT_TRUE(apply->IsDefault());
		ok->MakeDefault(true);
		EXPECT_FALSE(apply->IsDefault());
		EXPECT_TRUE(ok->IsDefault());
	});
	// Outside a window a button may be default on its own.
	BButton loose(BRect(0, 0, 9, 9), nullptr, "Loose", nullptr);
	loose.MakeDefault(true);
	EXPECT_TRUE(loose.IsDefault());
}

TEST_F(ControlsTest, EnterClicksTheDefaultButtonUnlessATextFieldHasTheFocus)
{
	BButton* ok = new BButton(
	    BRect(10, 10, 90, 10), nullptr, "OK", new BMessage('Okay'));
	BView* plain = new BView(
	    BRect(10, 50, 59, 99), "plain", B_FOLLOW_NONE, B_NAVIGABLE);
	BTextControl* field = new BTextControl(BRect(100, 50, 300, 70), nullptr,
	    "Scale", "1", new BMessage('Scal'));
	Show({ok, plain, field});
	Locked([&] {
		EXPECT_EQ(fWindow->DefaultButton(), nullptr);
		fWindow->SetDefaultButton(ok);
		EXPECT_EQ(fWindow->DefaultButton(), ok);
		EXPECT_TRUE(ok->IsDefault());
		plain->MakeFocus(true);
	});
	Settle();

	ASSERT_EQ(TD::PressKey(fWindow, B_ENTER), B_OK);
	ASSERT_TRUE(fWindow->fLog.WaitFor(1));
	EXPECT_EQ(Codes(fWindow->fLog.Messages()), std::vector<uint32>{'Okay'});

	// Enter with the command key, or on a disabled button, clicks nothing;
	// nor does it in a text field, where it commits the text.
	ASSERT_EQ(TD::PressKey(fWindow, B_ENTER, B_COMMAND_KEY), B_OK);
	Settle();
	Locked([&] { ok->SetEnabled(false); });
	Settle();
	ASSERT_EQ(TD::PressKey(fWindow, B_ENTER), B_OK);
	// The key is handled before the button is enabled again.
	Settle();
	Locked([&] { ok->SetEnabled(true); });
	ASSERT_EQ(TD::TypeInto(field, "5", true), B_OK);
	Settle();
	ASSERT_TRUE(fWindow->fLog.WaitFor(2));
	EXPECT_EQ(Codes(fWindow->fLog.Messages()),
	    (std::vector<uint32>{'Okay', 'Scal'}));

	Locked([&] {
		fWindow->SetDefaultButton(nullptr);
		EXPECT_FALSE(ok->IsDefault());
		EXPECT_EQ(fWindow->DefaultButton(), nullptr);
	});
}

TEST_F(ControlsTest, CheckBoxTogglesAndReportsItsValue)
{
	BCheckBox* box = new BCheckBox(
	    BRect(10, 10, 150, 30), nullptr, "Ignore black points",
	    new BMessage('IoIB'));
	Show({box});

	ASSERT_EQ(TD::ClickControl(box), B_OK);
	Settle();
	Locked([&] { EXPECT_EQ(box->Value(), B_CONTROL_ON); });
	ASSERT_EQ(TD::ClickControl(box), B_OK);
	Settle();
	Locked([&] { EXPECT_EQ(box->Value(), B_CONTROL_OFF); });

	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'IoIB', 'IoIB'}));
	EXPECT_EQ(ValueOf(sent[0]), B_CONTROL_ON);
	EXPECT_EQ(ValueOf(sent[1]), B_CONTROL_OFF);

	// The program's change shows, and sends nothing.
	Locked([&] { box->SetValue(B_CONTROL_ON); });
	Settle();
	EXPECT_EQ(ShownValue(box), B_CONTROL_ON);
	EXPECT_EQ(fWindow->fLog.Messages().size(), 2u);
}

TEST_F(ControlsTest, RadioButtonsOfOneParentExcludeEachOther)
{
	BBox* group = new BBox(BRect(10, 10, 200, 120));
	BRadioButton* radios[3];
	const char* labels[3] = {"32", "same as image", "other:"};
	for (int32 i = 0; i < 3; i++) {
		BMessage* message = new BMessage('IoXP');
		message->AddInt32("number", i);
		radios[i] = new BRadioButton(BRect(10, 11 + 25 * i, 150, 31 + 25 * i),
		    nullptr, labels[i], message);
		group->AddChild(radios[i]);
	}
	// A radio button elsewhere is of another group.
	BRadioButton* outsider = new BRadioButton(
	    BRect(220, 10, 350, 30), nullptr, "Elsewhere", nullptr);
	Show({group, outsider});
	Locked([&] {
		radios[0]->SetValue(B_CONTROL_ON);
		outsider->SetValue(B_CONTROL_ON);
	});
	Settle();

	auto expectOn = [&](int32 on) {
		Locked([&] {
			for (int32 i = 0; i < 3; i++)
				EXPECT_EQ(radios[i]->Value(), i == on ? 1 : 0) << i;
			EXPECT_EQ(outsider->Value(), B_CONTROL_ON);
		});
		for (int32 i = 0; i < 3; i++)
			EXPECT_EQ(ShownValue(radios[i]), i == on ? 1 : 0) << i;
		EXPECT_EQ(ShownValue(outsider), B_CONTROL_ON);
	};

	// The user's click, on an off button and on the one that is on.
	ASSERT_EQ(TD::ClickControl(radios[2]), B_OK);
	Settle();
	expectOn(2);
	ASSERT_EQ(TD::ClickControl(radios[2]), B_OK);
	Settle();
	expectOn(2);
	// The program's change.
	Locked([&] { radios[1]->SetValue(B_CONTROL_ON); });
	Settle();
	expectOn(1);

	// Each click invoked, with the button's own "number".
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'IoXP', 'IoXP'}));
	for (const BMessage& message : sent) {
		int32 number = -1;
		EXPECT_EQ(message.FindInt32("number", &number), B_OK);
		EXPECT_EQ(number, 2);
		EXPECT_EQ(ValueOf(message), B_CONTROL_ON);
	}
}

TEST_F(ControlsTest, SliderSendsModificationsWhileDraggedAndInvokesOnRelease)
{
	BSlider* morph = new BSlider(BRect(10, 10, 300, 40), nullptr, nullptr,
	    nullptr, 0, 1000, B_BLOCK_THUMB, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	morph->SetModificationMessage(new BMessage('MwMo'));
	BSlider* amplitude = new BSlider(BRect(10, 60, 300, 90), nullptr,
	    "Height amplitude", new BMessage('SlDn'), 0, 1000);
	amplitude->SetModificationMessage(new BMessage('IoHA'));
	Show({morph, amplitude});

	ASSERT_EQ(TD::DragSlider(morph, {100, 250, 600}), B_OK);
	Settle();
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	// No invocation message: the release sends nothing more.
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'MwMo', 'MwMo', 'MwMo'}));
	EXPECT_EQ(ValueOf(sent[0]), 100);
	EXPECT_EQ(ValueOf(sent[1]), 250);
	EXPECT_EQ(ValueOf(sent[2]), 600);
	Locked([&] {
		EXPECT_EQ(morph->Value(), 600);
		EXPECT_FLOAT_EQ(morph->Position(), 0.6f);
	});

	ASSERT_EQ(TD::DragSlider(amplitude, {200, 1000, 400}), B_OK);
	Settle();
	sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent),
	    (std::vector<uint32>{'MwMo', 'MwMo', 'MwMo', 'IoHA', 'IoHA', 'IoHA',
	        'SlDn'}));
	EXPECT_EQ(ValueOf(sent[6]), 400);
	Locked([&] { EXPECT_EQ(amplitude->Value(), 400); });

	// The program's value shows on the thumb and sends nothing.
	Locked([&] { morph->SetValue(50); });
	Settle();
	EXPECT_EQ(ShownValue(morph), 50);
	EXPECT_EQ(fWindow->fLog.Messages().size(), 7u);
}

TEST_F(ControlsTest, AHandMovesASliderWhileItsWindowIsBusy)
{
	BSlider* amplitude = new BSlider(BRect(10, 10, 300, 40), nullptr,
	    "Height amplitude", new BMessage('SlDn'), 0, 1000);
	amplitude->SetModificationMessage(new BMessage('IoHA'));
	Show({amplitude});

	{
		TD::SliderHand hand(amplitude);
		ASSERT_EQ(hand.InitCheck(), B_OK);
		// The moves reach the thumb while the window is locked, and the
		// window learns of them once it is free.
		Locked([&] {
			hand.Move(300);
			hand.Move(700);
			EXPECT_EQ(ShownValue(amplitude), 700);
		});
	}
	Settle();
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'IoHA', 'IoHA', 'SlDn'}));
	EXPECT_EQ(ValueOf(sent[0]), 300);
	EXPECT_EQ(ValueOf(sent[2]), 700);
	Locked([&] { EXPECT_EQ(amplitude->Value(), 700); });
	EXPECT_EQ(TD::SliderHand(nullptr).InitCheck(), B_BAD_VALUE);
}

TEST_F(ControlsTest, SliderHeldWhileTheProgramMovesItSendsNoModification)
{
	BSlider* amplitude = new BSlider(BRect(10, 10, 300, 40), nullptr,
	    "Height amplitude", new BMessage('SlDn'), 0, 1000);
	amplitude->SetModificationMessage(new BMessage('IoHA'));
	// A full int32 range works on screen as well.
	BSlider* wide = new BSlider(BRect(10, 60, 300, 90), nullptr, nullptr,
	    nullptr, INT32_MIN, INT32_MAX);
	wide->SetHashMarkCount(5);
	Show({amplitude, wide});

	ASSERT_EQ(TD::HoldSlider(amplitude, true), B_OK);
	Settle();
	Locked([&] { amplitude->SetValue(50); });
	Settle();
	EXPECT_EQ(ShownValue(amplitude), 50);
	ASSERT_EQ(TD::HoldSlider(amplitude, false), B_OK);
	Settle();
	// Only the release: the program's move is no user's.
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'SlDn'}));
	EXPECT_EQ(ValueOf(sent[0]), 50);
	Locked([&] { EXPECT_EQ(amplitude->Value(), 50); });

	Locked([&] { wide->SetValue(INT32_MAX); });
	Settle();
	EXPECT_EQ(ShownValue(wide), INT32_MAX);
}

// A user's change and a program's change that cross: the user's is on its
// way to the window while the program's is on its way to the widget. The
// window is held locked until the user's change is in its queue.
TEST_F(ControlsTest, ProgramChangeCrossingTheUsersStandsOnModelAndWidget)
{
	BCheckBox* box = new BCheckBox(
	    BRect(10, 10, 150, 30), nullptr, "Check", new BMessage('Chk1'));
	BSlider* slider = new BSlider(BRect(10, 40, 300, 70), nullptr, nullptr,
	    new BMessage('Sld1'), 0, 1000);
	slider->SetModificationMessage(new BMessage('SldM'));
	BTextControl* field = new BTextControl(BRect(10, 80, 150, 100), nullptr,
	    nullptr, "32", new BMessage('Txt1'));
	Show({box, slider, field});

	struct Case {
		const char* name;
		std::function<void()> user;
		std::function<void()> program;
		std::function<void()> expect;
	};
	const Case cases[] = {
	    {"check box",
	        [&] { ASSERT_EQ(TD::ClickControl(box), B_OK); },
	        [&] {
		        box->SetValue(B_CONTROL_ON);
		        box->SetValue(B_CONTROL_OFF);
	        },
	        [&] {
		        Locked([&] { EXPECT_EQ(box->Value(), B_CONTROL_OFF); });
		        EXPECT_EQ(ShownValue(box), B_CONTROL_OFF);
	        }},
	    {"slider",
	        [&] { ASSERT_EQ(TD::DragSlider(slider, {300}), B_OK); },
	        [&] { slider->SetValue(700); },
	        [&] {
		        Locked([&] { EXPECT_EQ(slider->Value(), 700); });
		        EXPECT_EQ(ShownValue(slider), 700);
	        }},
	    {"text control",
	        [&] { ASSERT_EQ(TD::TypeInto(field, "7", true), B_OK); },
	        [&] { field->SetText("1"); },
	        [&] {
		        Locked([&] { EXPECT_STREQ(field->Text(), "1"); });
		        std::string shown;
		        ASSERT_EQ(TD::PeerText(field, &shown), B_OK);
		        EXPECT_EQ(shown, "1");
	        }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Locked([&] {
			c.user();
			BPrivate::DisplayServer::Get()->Sync();
			c.program();
		});
		Settle();
		c.expect();
	}
	// The drag's release still reports, with the value the slider has.
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'Sld1'}));
	EXPECT_EQ(ValueOf(sent[0]), 700);

	// Afterwards the user's changes count again.
	ASSERT_EQ(TD::DragSlider(slider, {400}), B_OK);
	ASSERT_EQ(TD::TypeInto(field, "5", true), B_OK);
	Settle();
	Locked([&] {
		EXPECT_EQ(slider->Value(), 400);
		EXPECT_STREQ(field->Text(), "15");
	});
}

TEST_F(ControlsTest, SliderLooksChangedDuringADragKeepTheUsersValue)
{
	BSlider* slider = new BSlider(BRect(10, 10, 300, 40), nullptr, nullptr,
	    new BMessage('Sld1'), 0, 1000);
	Show({slider});
	// Marks and limit labels do not move the values on the bar: the drag
	// that crossed them counts, and the thumb stays where it was let go.
	Locked([&] {
		ASSERT_EQ(TD::DragSlider(slider, {300}), B_OK);
		BPrivate::DisplayServer::Get()->Sync();
		slider->SetLimitLabels("Low", "High");
		slider->SetHashMarks(B_HASH_MARKS_BOTH);
	});
	Settle();
	Locked([&] { EXPECT_EQ(slider->Value(), 300); });
	EXPECT_EQ(ShownValue(slider), 300);
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'Sld1'}));
	EXPECT_EQ(ValueOf(sent[0]), 300);

	// A new range that keeps the value shows the model's value.
	Locked([&] {
		ASSERT_EQ(TD::DragSlider(slider, {900}), B_OK);
		BPrivate::DisplayServer::Get()->Sync();
		slider->SetLimits(0, 500);
	});
	Settle();
	Locked([&] { EXPECT_EQ(slider->Value(), 300); });
	EXPECT_EQ(ShownValue(slider), 300);
}

TEST_F(ControlsTest, TextControlSendsItsMessageWhenTheTextIsCommitted)
{
	BTextControl* field = new BTextControl(
	    BRect(10, 10, 150, 30), nullptr, "Count:", "32", new BMessage('IoXP'));
	Show({field});

	// Enter commits, even when nothing changed.
	ASSERT_EQ(TD::TypeInto(field, "100", true), B_OK);
	Settle();
	Locked([&] { EXPECT_STREQ(field->Text(), "32100"); });
	ASSERT_EQ(TD::TypeInto(field, "", true), B_OK);
	Settle();
	EXPECT_EQ(fWindow->fLog.Messages().size(), 2u);

	// Typing alone commits nothing; leaving the field commits a change
	// once.
	ASSERT_EQ(TD::TypeInto(field, "7", false), B_OK);
	Settle();
	EXPECT_EQ(fWindow->fLog.Messages().size(), 2u);
	Locked([&] { EXPECT_STREQ(field->Text(), "321007"); });
	ASSERT_EQ(TD::LeaveField(field), B_OK);
	ASSERT_EQ(TD::LeaveField(field), B_OK);
	Settle();
	std::vector<BMessage> sent = fWindow->fLog.Messages();
	ASSERT_EQ(Codes(sent), (std::vector<uint32>{'IoXP', 'IoXP', 'IoXP'}));

	// The program's text shows, sends nothing, and is the new base: leaving
	// the field unchanged commits nothing.
	Locked([&] { field->SetText("1"); });
	Settle();
	std::string shown;
	ASSERT_EQ(TD::PeerText(field, &shown), B_OK);
	EXPECT_EQ(shown, "1");
	ASSERT_EQ(TD::LeaveField(field), B_OK);
	Settle();
	EXPECT_EQ(fWindow->fLog.Messages().size(), 3u);
}

TEST_F(ControlsTest, TextControlRemovedWhileEditedGoesQuietly)
{
	// The field has the focus and an edit not yet committed when the
	// control leaves the window: its widget goes, and with it the edit.
	BTextControl* field = new BTextControl(BRect(10, 10, 150, 30), nullptr,
	    "Count:", "32", new BMessage('Txt1'));
	Show({field});
	Locked([&] { field->MakeFocus(true); });
	ASSERT_EQ(TD::TypeInto(field, "7", false), B_OK);
	Settle();
	Locked([&] {
		EXPECT_STREQ(field->Text(), "327");
		field->RemoveSelf();
	});
	Settle();
	BPrivate::DisplayServer::Get()->Sync();
	EXPECT_TRUE(fWindow->fLog.Messages().empty());
	delete field;
}

TEST_F(ControlsTest, TextControlSendsModificationsWhileTyped)
{
	BTextControl* field = new BTextControl(
	    BRect(10, 10, 150, 30), nullptr, nullptr, nullptr, nullptr);
	field->SetModificationMessage(new BMessage('TxMo'));
	Show({field});
	ASSERT_EQ(TD::TypeInto(field, "ab", true), B_OK);
	Settle();
	// One per key; no invocation message, so Enter sends nothing.
	EXPECT_EQ(Codes(fWindow->fLog.Messages()),
	    (std::vector<uint32>{'TxMo', 'TxMo'}));
	Locked([&] { EXPECT_STREQ(field->Text(), "ab"); });
}

TEST_F(ControlsTest, DisabledControlsRefuseTheUser)
{
	BButton* button
	    = new BButton(BRect(10, 10, 90, 10), nullptr, "Update", new BMessage('Btn1'));
	BCheckBox* box = new BCheckBox(
	    BRect(10, 50, 150, 70), nullptr, "Check", new BMessage('Chk1'));
	BSlider* slider = new BSlider(BRect(10, 80, 200, 110), nullptr, nullptr,
	    new BMessage('Sld1'), 0, 10);
	slider->SetModificationMessage(new BMessage('SldM'));
	BTextControl* field = new BTextControl(BRect(10, 120, 150, 140), nullptr,
	    nullptr, "ABCD", new BMessage('Txt1'));
	std::vector<BControl*> controls = {button, box, slider, field};
	for (BControl* control : controls)
		control->SetEnabled(false);
	Show({button, box, slider, field});

	for (BControl* control : controls) {
		bool enabled = true;
		ASSERT_EQ(TD::PeerEnabled(control, &enabled), B_OK);
		EXPECT_FALSE(enabled);
	}
	ASSERT_EQ(TD::ClickControl(button), B_OK);
	ASSERT_EQ(TD::ClickControl(box), B_OK);
	ASSERT_EQ(TD::DragSlider(slider, {3, 7}), B_OK);
	ASSERT_EQ(TD::TypeInto(field, "9", true), B_OK);
	Settle();
	EXPECT_TRUE(fWindow->fLog.Messages().empty());
	Locked([&] {
		EXPECT_EQ(box->Value(), B_CONTROL_OFF);
		EXPECT_EQ(slider->Value(), 0);
		EXPECT_STREQ(field->Text(), "ABCD");
	});
	EXPECT_EQ(ShownValue(box), B_CONTROL_OFF);
	EXPECT_EQ(ShownValue(slider), 0);

	// Enabled again, they answer.
	Locked([&] {
		for (BControl* control : controls)
			control->SetEnabled(true);
	});
	Settle();
	ASSERT_EQ(TD::ClickControl(button), B_OK);
	ASSERT_EQ(TD::ClickControl(box), B_OK);
	Settle();
	EXPECT_EQ(Codes(fWindow->fLog.Messages()),
	    (std::vector<uint32>{'Btn1', 'Chk1'}));
}

TEST_F(ControlsTest, LabelChangesReachTheWidgets)
{
	BButton* button
	    = new BButton(BRect(10, 10, 90, 10), nullptr, "Update", nullptr);
	BCheckBox* box
	    = new BCheckBox(BRect(10, 40, 150, 60), nullptr, "Check", nullptr);
	BRadioButton* radio
	    = new BRadioButton(BRect(10, 70, 150, 90), nullptr, "Radio", nullptr);
	BSlider* slider = new BSlider(
	    BRect(10, 100, 200, 140), nullptr, "Slide", nullptr, 0, 10);
	BTextControl* field = new BTextControl(
	    BRect(210, 10, 390, 30), nullptr, "Name:", "", nullptr);
	BStringView* text = new BStringView(BRect(210, 40, 390, 56), nullptr,
	    "Use the menu to load objects");
	BBox* frame = new BBox(BRect(210, 60, 390, 150));
	frame->SetLabel("Image Object");
	Show({button, box, radio, slider, field, text, frame});

	struct Case {
		BView* view;
		std::string before;
		std::string after;
	};
	const Case cases[] = {
	    {button, "Update", "Save & Quit"},
	    {box, "Check", "Proportionnal object"},
	    {radio, "Radio", "other:"},
	    {slider, "Slide", "Height amplitude"},
	    {field, "Name:", "Count:"},
	    {text, "Use the menu to load objects", "Morphing:"},
	    {frame, "Image Object", "X Points"},
	};
	for (const Case& c : cases) {
		std::string shown;
		ASSERT_EQ(TD::PeerLabel(c.view, &shown), B_OK);
		EXPECT_EQ(shown, c.before);
	}
	Locked([&] {
		for (const Case& c : cases) {
			if (auto* control = dynamic_cast<BControl*>(c.view))
				control->SetLabel(c.after.c_str());
			else if (auto* label = dynamic_cast<BStringView*>(c.view))
				label->SetText(c.after.c_str());
			else if (auto* boxed = dynamic_cast<BBox*>(c.view))
				boxed->SetLabel(c.after.c_str());
		}
	});
	Settle();
	for (const Case& c : cases) {
		std::string shown;
		ASSERT_EQ(TD::PeerLabel(c.view, &shown), B_OK);
		EXPECT_EQ(shown, c.after);
	}
}

TEST_F(ControlsTest, PreferredSizesFollowTheText)
{
	BButton shortButton(BRect(0, 0, 10, 10), nullptr, "OK", nullptr);
	BButton longButton(
	    BRect(0, 0, 10, 10), nullptr, "New Height Image and more", nullptr);
	BCheckBox shortBox(BRect(0, 0, 10, 10), nullptr, "On", nullptr);
	BCheckBox longBox(
	    BRect(0, 0, 10, 10), nullptr, "Proportionnal object", nullptr);
	BRadioButton shortRadio(BRect(0, 0, 10, 10), nullptr, "32", nullptr);
	BRadioButton longRadio(
	    BRect(0, 0, 10, 10), nullptr, "same as image", nullptr);
	BStringView shortText(BRect(0, 0, 10, 10), nullptr, "Morphing:");
	BStringView longText(
	    BRect(0, 0, 10, 10), nullptr, "Use the menu to load objects");
	std::pair<BView*, BView*> pairs[] = {
	    {&shortButton, &longButton},
	    {&shortBox, &longBox},
	    {&shortRadio, &longRadio},
	    {&shortText, &longText},
	};
	for (auto [shorter, longer] : pairs) {
		float shortWidth = 0, shortHeight = 0, longWidth = 0, longHeight = 0;
		shorter->GetPreferredSize(&shortWidth, &shortHeight);
		longer->GetPreferredSize(&longWidth, &longHeight);
		EXPECT_GT(shortWidth, 0.0f);
		EXPECT_GT(shortHeight, 0.0f);
		EXPECT_GT(longWidth, shortWidth);
		// One line of text either way.
		EXPECT_FLOAT_EQ(longHeight, shortHeight);
		longer->ResizeToPreferred();
		EXPECT_FLOAT_EQ(longer->Frame().Width(), longWidth);
		EXPECT_FLOAT_EQ(longer->Frame().Height(), longHeight);
	}

	// A slider keeps its length and a text control its width; both take
	// the height they need.
	BSlider slider(BRect(0, 0, 250, 5), nullptr, "Height amplitude", nullptr,
	    0, 1000);
	slider.ResizeToPreferred();
	EXPECT_FLOAT_EQ(slider.Frame().Width(), 250.0f);
	EXPECT_GT(slider.Frame().Height(), 5.0f);
	BSlider bare(BRect(0, 0, 250, 5), nullptr, nullptr, nullptr, 0, 1000);
	bare.ResizeToPreferred();
	EXPECT_LT(bare.Frame().Height(), slider.Frame().Height());

	BTextControl field(BRect(0, 0, 40, 10), nullptr, nullptr, "ABCD", nullptr);
	field.ResizeToPreferred();
	EXPECT_FLOAT_EQ(field.Frame().Width(), 40.0f);
	EXPECT_GT(field.Frame().Height(), 10.0f);

	// A box is at least as large as its label needs, and keeps a larger
	// frame.
	const char* title = "Vantrel screen saver objects";
	BStringView titleText(BRect(0, 0, 10, 10), nullptr, title);
	float titleWidth = 0;
	titleText.GetPreferredSize(&titleWidth, nullptr);
	BBox box(BRect(0, 0, 5, 5));
	box.SetLabel(title);
	box.ResizeToPreferred();
	EXPECT_GT(box.Frame().Width(), titleWidth);
	EXPECT_GT(box.Frame().Height(), 5.0f);
	BBox large(BRect(0, 0, 349, 99));
	large.ResizeToPreferred();
	EXPECT_FLOAT_EQ(large.Frame().Width(), 349.0f);
	EXPECT_FLOAT_EQ(large.Frame().Height(), 99.0f);
}

TEST_F(ControlsTest, ControlsTakeTheirParentsColourUnlessGivenOne)
{
	BBox* box = new BBox(BRect(10, 10, 200, 100), nullptr,
	    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, B_PLAIN_BORDER);
	BButton* inside
	    = new BButton(BRect(10, 20, 90, 20), nullptr, "New File", nullptr);
	box->AddChild(inside);
	BStringView* status
	    = new BStringView(BRect(10, 110, 200, 124), nullptr, "");
	status->SetViewColor(make_color(219, 219, 219));
	Show({box, status});
	Locked([&] {
		EXPECT_EQ(box->ViewColor(), make_color(216, 216, 216));
		EXPECT_EQ(inside->ViewColor(), make_color(216, 216, 216));
		EXPECT_EQ(status->ViewColor(), make_color(219, 219, 219));
		EXPECT_EQ(box->Border(), B_PLAIN_BORDER);
		EXPECT_EQ(inside->Parent(), box);
	});
	// The button sits inside the box, in the box's coordinates.
	BRect shown = TD::PeerFrame(inside);
	EXPECT_FLOAT_EQ(shown.left, 10.0f);
	EXPECT_FLOAT_EQ(shown.top, 20.0f);
}

} // namespace

TEST_F(ControlsTest, StatusBarShowsItsTextsAndFillWithinItsRange)
{
	BStatusBar* bar = new BStatusBar(BRect(10, 10, 210, 50), "bar", "Frames:", "total");
	Show({bar});
	// Each step: the model's value, then what the display shows.
	struct Step {
		const char* what;
		std::function<void()> change;
		float value;
		const char* leading;
		const char* trailing;
		float fraction;
	} steps[] = {
	    {"start", [] {}, 0, "Frames:", "total", 0},
	    {"max 40, to 10", [&] { bar->SetMaxValue(40); bar->SetTo(10, "ten", "of 40"); },
	        10, "Frames: ten", "of 40 total", 0.25f},
	    {"beyond the end", [&] { bar->Update(100); }, 40, "Frames: ten", "of 40 total", 1},
	    {"below the start", [&] { bar->Update(-500); }, 0, "Frames: ten", "of 40 total", 0},
	    {"no maximum", [&] { bar->SetMaxValue(0); bar->SetTo(0.5f); }, 0.5f,
	        "Frames: ten", "of 40 total", 0.5f},
	    {"reset", [&] { bar->Reset("Done", nullptr); }, 0, "Done", "", 0},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		Locked(step.change);
		Settle();
		EXPECT_FLOAT_EQ(bar->CurrentValue(), step.value);
		std::string leading;
		std::string trailing;
		float fraction = -1;
		ASSERT_EQ(TD::PeerProgress(bar, &leading, &trailing, &fraction), B_OK);
		EXPECT_EQ(leading, step.leading);
		EXPECT_EQ(trailing, step.trailing);
		EXPECT_NEAR(fraction, step.fraction, 1e-4f);
	}
	float width = 0;
	float height = 0;
	Locked([&] { bar->GetPreferredSize(&width, &height); });
	EXPECT_GT(width, 20);
	EXPECT_GT(height, 20);
}

TEST_F(ControlsTest, AStatusBarNeverPaintsItsFillWithAnOlderText)
{
	// Too low for a line above it, the bar draws its texts itself; a
	// progress shown at once after a reset paints the new fill with the
	// new text, even for a moment.
	BStatusBar* bar = new BStatusBar(BRect(10, 10, 210, 30), "bar");
	bar->SetMaxValue(1.0f);
	Show({bar});
	ASSERT_EQ(TD::RecordProgressPaints(bar), B_OK);
	for (int round = 0; round < 20; round++) {
		Locked([&] {
			bar->Reset("Loading");
			bar->SetTo(float(round + 1) / 40.0f, nullptr, "busy");
		});
		Settle();
	}
	std::vector<TD::ProgressPaint> paints;
	ASSERT_EQ(TD::PaintedProgress(bar, &paints), B_OK);
	ASSERT_FALSE(paints.empty());
	for (const TD::ProgressPaint& paint : paints) {
		if (paint.fraction > 0) {
			EXPECT_EQ(paint.text, "Loading  busy") << "at " << paint.fraction;
		}
	}
}
