#include "VTBusy.h"

#include "../../platform/TestThreads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What an indicator was told, in order: "busy", "idle", or a fraction.
class Recorder : public BusyIndicator {
public:
	void ShowBusy(bool busy) override { Add(busy ? "busy" : "idle"); }
	void ShowProgress(float fraction) override
	{
		Add(fraction < 0 ? std::string("end") : std::to_string(fraction));
	}
	std::vector<std::string> Events()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fEvents;
	}

private:
	void Add(const std::string& event)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fEvents.push_back(event);
	}

	std::mutex fLock;
	std::vector<std::string> fEvents;
};

std::string Fraction(float f)
{
	return std::to_string(f);
}

} // namespace

TEST(BusyScope, QuickWorkShowsNothing)
{
	Recorder recorder;
	{
		BusyScope busy(&recorder, 10000000);
		for (int i = 0; i <= 10; i++)
			ReportProgress(i / 10.0f);
	}
	EXPECT_TRUE(recorder.Events().empty());
}

TEST(BusyScope, LongWorkShowsBusyThenItsReportsInTheirRanges)
{
	Recorder recorder;
	{
		BusyScope busy(&recorder, 0);
		{
			ProgressRange reading(0.0f, 0.3f);
			ReportProgress(1.0f);
		}
		ProgressRange loading(0.3f, 1.0f);
		{
			// A scope inside watches nothing of its own.
			BusyScope inner(&recorder, 0);
			// Within 40 ms of the last one shown: dropped.
			ReportProgress(0.25f);
		}
		ReportProgress(1.0f);
		// From another thread, nobody watches.
		std::thread([] { ReportProgress(0.5f); }).join();
	}
	EXPECT_EQ(
	    recorder.Events(), (std::vector<std::string>{"busy", Fraction(0.3f),
	                           Fraction(1.0f), "end", "idle"}));
}

TEST(BusyScope, TheTimerShowsBusyAndAnAlertEndsIt)
{
	Recorder recorder;
	{
		BusyScope busy(&recorder, 1000);
		// The work goes on until the timer has spoken.
		ASSERT_TRUE(
		    vttest::Eventually([&] { return !recorder.Events().empty(); }));
		EXPECT_EQ(recorder.Events().front(), "busy");
		ASSERT_TRUE(vttest::Eventually([&] {
			ReportProgress(0.5f);
			return recorder.Events().size() >= 2;
		}));
		EndBusyWork();
		// Waiting for the user: nothing more is shown.
		ReportProgress(1.0f);
	}
	EXPECT_EQ(recorder.Events(),
	    (std::vector<std::string>{"busy", Fraction(0.5f), "end", "idle"}));
	// Ended, the thread has no watch left.
	Recorder after;
	{
		BusyScope busy(&after, 10000000);
	}
	EXPECT_TRUE(after.Events().empty());
}
