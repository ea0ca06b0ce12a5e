// The display server's side of a BTextControl: a QLabel and a QLineEdit
// side by side, split at the divider.
//
// Each edit of the user reaches the model as '_TXM' with the string
// "text"; a commit (Enter, or the focus leaving a changed field) as
// '_TXC' with the same field.
#ifndef _TEXT_CONTROL_PEER_H
#define _TEXT_CONTROL_PEER_H

#include "ControlPeer.h"

#include <InterfaceDefs.h>

#include <QSize>
#include <QString>

#include <string>

class QLineEdit;

namespace BPrivate {

class TextControlWidget;

struct TextControlLayout {
	std::string text;
	float divider = 0;
	alignment labelAlignment = B_ALIGN_LEFT;
	alignment textAlignment = B_ALIGN_LEFT;
};

class TextControlPeer : public ControlPeer {
public:
	TextControlPeer(const ViewPeerState& view,
	    const ControlPeerState& control, const TextControlLayout& layout);
	~TextControlPeer() override;

	void SetLabel(const std::string& label, bool hasLabel) override;
	void SetText(const std::string& text);
	void SetDivider(float divider);
	void SetAlignment(alignment forLabel, alignment forText);

	QWidget* InputWidget() const override;
	std::string ShownLabel() const override;
	std::string ShownText() const;

	// The test driver's typing: the characters as key presses, then
	// Enter when `commit` is set.
	bool Type(const std::string& text, bool commit);
	// The test driver's focus change: the field loses the focus.
	bool LoseFocus();
	// For the test driver: the user selects the whole text and deletes it,
	// key by key. False, doing nothing, while the field is disabled.
	bool Clear();

	// The size of the label (if any) and of a field, in pixels.
	static QSize Measure(const std::string& label, bool hasLabel);

	// From the field: the user pressed Enter (`always`) or the editing
	// ended otherwise.
	void Commit(bool always);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	TextControlWidget* Control() const;

	TextControlLayout fLayout;
	// The text last committed or set by the model: leaving the field
	// with it unchanged commits nothing.
	QString fCommitted;
};

} // namespace BPrivate

#endif
