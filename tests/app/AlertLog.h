// Records every alert as "title: text" while it lives, and checks the form
// that all of the toolkit's error alerts share: one "Cancel" button, the
// usual width, the stop icon.
#ifndef _ALERT_LOG_H
#define _ALERT_LOG_H

#include <Alert.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class AlertLog {
public:
	AlertLog()
	    : fPrevious(BPrivate::SetAlertHandler([this](const BAlert& alert) {
		      EXPECT_EQ(alert.CountButtons(), 1);
		      EXPECT_STREQ(alert.ButtonLabel(0), "Cancel");
		      EXPECT_EQ(alert.ButtonWidth(), B_WIDTH_AS_USUAL);
		      EXPECT_EQ(alert.Type(), B_STOP_ALERT);
		      fSeen.push_back(std::string(alert.Title()) + ": " + alert.Text());
		      return int32(0);
	      }))
	{
	}
	~AlertLog() { BPrivate::SetAlertHandler(std::move(fPrevious)); }

	const std::vector<std::string>& Seen() const { return fSeen; }

private:
	std::vector<std::string> fSeen;
	BPrivate::AlertHandler fPrevious;
};

#endif
