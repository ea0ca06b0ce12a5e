#include <Alert.h>

#include "../TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Installs a handler for the life of the object and puts the one before it
// back afterwards.
class ScopedHandler {
public:
	explicit ScopedHandler(BPrivate::AlertHandler handler)
	    : fPrevious(BPrivate::SetAlertHandler(std::move(handler)))
	{
	}
	~ScopedHandler() { BPrivate::SetAlertHandler(std::move(fPrevious)); }

private:
	BPrivate::AlertHandler fPrevious;
};

// What a handler saw of one alert.
struct SeenAlert {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	alert_type type;
	button_width width;
};

SeenAlert Describe(const BAlert& alert)
{
	SeenAlert seen{
	    alert.Title(), alert.Text(), {}, alert.Type(), alert.ButtonWidth()};
	for (int32 i = 0; i < alert.CountButtons(); i++)
		seen.buttons.push_back(alert.ButtonLabel(i));
	return seen;
}

// An alert that reports its own deletion.
class WatchedAlert : public BAlert {
public:
	WatchedAlert(bool* deleted)
	    : BAlert("Watched", "Gone after Go", "OK"), fDeleted(deleted)
	{
	}
	~WatchedAlert() override { *fDeleted = true; }

private:
	bool* fDeleted;
};

} // namespace

TEST(BAlert, KeepsItsTextsButtonsTypeAndWidth)
{
	BAlert alert("Vantrel Toolkit", "Nothing to save!", "Cancel", "Retry",
	    nullptr, B_WIDTH_FROM_WIDEST, B_STOP_ALERT);
	EXPECT_STREQ(alert.Title(), "Vantrel Toolkit");
	EXPECT_STREQ(alert.Text(), "Nothing to save!");
	EXPECT_EQ(alert.CountButtons(), 2);
	EXPECT_STREQ(alert.ButtonLabel(0), "Cancel");
	EXPECT_STREQ(alert.ButtonLabel(1), "Retry");
	EXPECT_EQ(alert.ButtonLabel(2), nullptr);
	EXPECT_EQ(alert.ButtonLabel(-1), nullptr);
	EXPECT_EQ(alert.Type(), B_STOP_ALERT);
	EXPECT_EQ(alert.ButtonWidth(), B_WIDTH_FROM_WIDEST);

	BAlert defaults(nullptr, nullptr, "OK");
	EXPECT_STREQ(defaults.Title(), "");
	EXPECT_STREQ(defaults.Text(), "");
	EXPECT_EQ(defaults.Type(), B_INFO_ALERT);
	EXPECT_EQ(defaults.ButtonWidth(), B_WIDTH_AS_USUAL);
}

TEST(BAlert, ButtonsAfterAMissingLabelAreNotUsed)
{
	BAlert alert("T", "t", "A", nullptr, "C");
	EXPECT_EQ(alert.CountButtons(), 1);
	EXPECT_EQ(alert.ButtonLabel(1), nullptr);
}

TEST(BAlert, WithoutHandlerGoWritesOneLineAndPressesTheRightmostButton)
{
	struct Case {
		const char* labels[3];
		int32 expected;
	};
	const Case cases[] = {
	    {{nullptr, nullptr, nullptr}, -1},
	    {{"Cancel", nullptr, nullptr}, 0},
	    {{"No", "Yes", nullptr}, 1},
	    {{"Cancel", "Later", "Install"}, 2},
	};
	for (const Case& c : cases) {
		BAlert* alert = new BAlert("Vantrel text loader", "Invalid file!",
		    c.labels[0], c.labels[1], c.labels[2]);
		testing::internal::CaptureStderr();
		const int32 answer = alert->Go();
		const std::string written = testing::internal::GetCapturedStderr();
		EXPECT_EQ(answer, c.expected);
		EXPECT_EQ(written, "Vantrel text loader: Invalid file!\n");
	}
}

TEST(BAlert, HandlerSeesTheAlertInsteadOfStandardErrorAndChoosesTheAnswer)
{
	std::vector<SeenAlert> seen;
	ScopedHandler scope([&](const BAlert& alert) {
		seen.push_back(Describe(alert));
		return int32(0);
	});

	BAlert* alert = new BAlert("Vantrel Toolkit", "Unable to create file!",
	    "Cancel", "Retry", nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	testing::internal::CaptureStderr();
	const int32 answer = alert->Go();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	EXPECT_EQ(answer, 0);
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].title, "Vantrel Toolkit");
	EXPECT_EQ(seen[0].text, "Unable to create file!");
	EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"Cancel", "Retry"}));
	EXPECT_EQ(seen[0].type, B_STOP_ALERT);
	EXPECT_EQ(seen[0].width, B_WIDTH_AS_USUAL);
}

TEST(BAlert, SetAlertHandlerReturnsTheOneBeforeAndAnEmptyOneRemovesIt)
{
	ScopedHandler outer([](const BAlert&) { return int32(7); });
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([](const BAlert&) { return int32(5); });
	ASSERT_TRUE(previous);
	EXPECT_EQ(previous(BAlert("T", "t", "OK")), 7);
	EXPECT_EQ((new BAlert("T", "t", "OK"))->Go(), 5);

	BPrivate::SetAlertHandler(BPrivate::AlertHandler());
	testing::internal::CaptureStderr();
	EXPECT_EQ((new BAlert("T", "t", "A", "B"))->Go(), 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: t\n");
}

TEST(BAlert, GoDeletesTheAlert)
{
	ScopedHandler scope([](const BAlert&) { return int32(0); });
	bool deleted = false;
	(new WatchedAlert(&deleted))->Go();
	EXPECT_TRUE(deleted);
}

TEST(BAlert, GoFromManyThreadsReachesTheHandlerOncePerAlert)
{
	std::atomic<int> calls{0};
	ScopedHandler scope([&](const BAlert& alert) {
		calls++;
		return alert.CountButtons() - 1;
	});
	const int threads = 8;
	const int alertsEach = 200;
	std::atomic<int> wrongAnswers{0};
	vttest::ThreadGroup group;
	for (int t = 0; t < threads; t++) {
		group.Run([&] {
			for (int i = 0; i < alertsEach; i++) {
				if ((new BAlert("T", "t", "A", "B"))->Go() != 1)
					wrongAnswers++;
			}
		});
	}
	ASSERT_TRUE(group.WaitForFinished(threads));
	EXPECT_EQ(calls.load(), threads * alertsEach);
	EXPECT_EQ(wrongAnswers.load(), 0);
}
