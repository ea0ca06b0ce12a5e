// The display server's side of a BBox: a widget that paints the view's
// colour, the border and the label, under the box's children.
#ifndef _BOX_PEER_H
#define _BOX_PEER_H

#include "ViewPeer.h"

#include <InterfaceDefs.h>

#include <QSize>

#include <string>

namespace BPrivate {

class BoxPeer : public ViewPeer {
public:
	BoxPeer(const ViewPeerState& view, const std::string& label,
	    bool hasLabel, border_style border);

	void SetLabel(const std::string& label, bool hasLabel);
	void SetBorder(border_style border);
	std::string ShownLabel() const;

	// The size the label and the border need.
	static QSize Measure(const std::string& label, bool hasLabel);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	friend class BoxWidget;

	std::string fLabel;
	bool fHasLabel;
	border_style fBorder;
};

} // namespace BPrivate

#endif
