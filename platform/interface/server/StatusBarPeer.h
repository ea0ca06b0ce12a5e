// The display server's side of a BStatusBar: two labels over a
// QProgressBar of 0 to 10,000 steps.
#ifndef _STATUS_BAR_PEER_H
#define _STATUS_BAR_PEER_H

#include "ViewPeer.h"

#include <QSize>

#include <string>

class QLabel;
class QProgressBar;

namespace BPrivate {

struct StatusBarPeerState {
	std::string leading;  // label and text
	std::string trailing; // trailing text and trailing label
	float fraction = 0.0f; // 0 ... 1
};

class StatusBarPeer : public ViewPeer {
public:
	StatusBarPeer(const ViewPeerState& view, const StatusBarPeerState& bar);

	void Set(const StatusBarPeerState& bar);
	// What the display shows: the texts, and the bar's fill in 0 ... 1.
	StatusBarPeerState Shown() const;

	static QSize Measure(const std::string& leading, const std::string& trailing);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	StatusBarPeerState fBar;
	QLabel* fLeading = nullptr;
	QLabel* fTrailing = nullptr;
	QProgressBar* fProgress = nullptr;
};

} // namespace BPrivate

#endif
