// The display server's side of a BStatusBar: two labels over a
// QProgressBar of 0 to 10,000 steps; in a view too low for both, the bar
// shows the texts inside itself.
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
	// What the display shows: the texts (over the bar or inside it), and
	// the bar's fill in 0 ... 1.
	StatusBarPeerState Shown() const;

	static QSize Measure(const std::string& leading, const std::string& trailing);

protected:
	QWidget* CreateWidget(QWidget* parent) override;
	void Resized(int oldWidth, int oldHeight) override;

private:
	// The texts over the bar where there is room, else inside it.
	void _Arrange();

	StatusBarPeerState fBar;
	QLabel* fLeading = nullptr;
	QLabel* fTrailing = nullptr;
	QProgressBar* fProgress = nullptr;
};

} // namespace BPrivate

#endif
