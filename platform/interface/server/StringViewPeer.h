// The display server's side of a BStringView: a plain-text QLabel.
#ifndef _STRING_VIEW_PEER_H
#define _STRING_VIEW_PEER_H

#include "ViewPeer.h"

#include <InterfaceDefs.h>

#include <QSize>

#include <string>

namespace BPrivate {

class StringViewPeer : public ViewPeer {
public:
	StringViewPeer(
	    const ViewPeerState& view, const std::string& text, alignment align);

	void SetText(const std::string& text);
	void SetAlignment(alignment align);
	std::string ShownText() const;

	static QSize Measure(const std::string& text);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	std::string fText;
	alignment fAlignment;
};

// Qt's horizontal alignment for one of the kit's.
Qt::Alignment HorizontalAlignment(alignment align);

} // namespace BPrivate

#endif
