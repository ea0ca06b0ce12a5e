#include <Alert.h>

#include <cstdio>
#include <mutex>

namespace {

// The handler is copied out under the lock and called outside it, so a
// handler may itself run an alert or replace the handler.
std::mutex& HandlerLock()
{
	static std::mutex lock;
	return lock;
}

BPrivate::AlertHandler& InstalledHandler()
{
	static BPrivate::AlertHandler handler;
	return handler;
}

BPrivate::AlertHandler CurrentHandler()
{
	std::lock_guard<std::mutex> guard(HandlerLock());
	return InstalledHandler();
}

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0,
    const char* button1, const char* button2, button_width width,
    alert_type type)
    : fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""),
      fButtonCount(0), fWidth(width), fType(type)
{
	const char* labels[kMaxButtons] = {button0, button1, button2};
	for (const char* label : labels) {
		if (label == nullptr)
			break;
		fButtons[fButtonCount++] = label;
	}
}

BAlert::~BAlert() {}

const char* BAlert::ButtonLabel(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return nullptr;
	return fButtons[index].c_str();
}

int32 BAlert::Go()
{
	const int32 answer = _Answer();
	delete this;
	return answer;
}

int32 BAlert::_Answer() const
{
	if (BPrivate::AlertHandler handler = CurrentHandler())
		return handler(*this);

	// One call writes the whole line, so lines of alerts run on several
	// threads at once do not interleave.
	const std::string line = fTitle + ": " + fText + "\n";
	std::fputs(line.c_str(), stderr);
	std::fflush(stderr);
	return fButtonCount - 1;
}

BPrivate::AlertHandler BPrivate::SetAlertHandler(AlertHandler handler)
{
	std::lock_guard<std::mutex> guard(HandlerLock());
	AlertHandler previous = std::move(InstalledHandler());
	InstalledHandler() = std::move(handler);
	return previous;
}
