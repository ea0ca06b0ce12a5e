/*
 * Joins a label and an edit field in one widget and reports typing and commits to the model.
 * TextControlWidget lays the two out, and the peer fills them from fControl, fLayout and
 * fCommitted. Edits leave through the field's textEdited signal. Commits go through Commit(),
 * which Enter reaches by way of EnterFilter and the end of editing by way of editingFinished.
 * Type(), Clear() and LoseFocus() send Qt events to the field, so they take the same path as a
 * user's input.
 */
#include "TextControlPeer.h"

#include "PaintedWidget.h"
#include "StringViewPeer.h"

#include <Message.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// The narrowest field worth typing into, in pixels.
constexpr int kMinimumField = 20;

// Sees Enter before the field does, so that a commit by Enter is told
// apart from the field losing the focus.
class EnterFilter : public QObject {
public:
	EnterFilter(TextControlPeer* peer, QObject* field)
	    : QObject(field), fPeer(peer)
	{
	}

	// An event filter runs before the widget's own handling, where Qt would drop keys for a
	// disabled field, so the enabled state has to be checked here. Both the main Return key and
	// the keypad's Enter count, and only the press does: the release must not commit again.
	bool eventFilter(QObject* object, QEvent* event) override
	{
		if (event->type() == QEvent::KeyPress) {
			auto* key = static_cast<QKeyEvent*>(event);
			auto* field = static_cast<QWidget*>(object);
			if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
			    && field->isEnabled())
				fPeer->Commit(true);
		}
		// The field still gets the key. Its own handling of Enter then ends in editingFinished and
		// Commit(false), which finds the text already in fCommitted and posts nothing, so one
		// Enter gives one '_TXC'.
		return false;
	}

private:
	TextControlPeer* fPeer;
};

} // namespace

// The label and the field, split at the divider.
class TextControlWidget : public QWidget {
public:
	TextControlWidget(const ViewPeer* peer, QWidget* parent)
	    : QWidget(parent), fPeer(peer), fDivider(0)
	{
		fLabel = new QLabel(this);
		fLabel->setTextFormat(Qt::PlainText);
		fField = new QLineEdit(this);
		// Giving the focus to the whole control puts it in the field.
		setFocusProxy(fField);
	}

	QLabel* Label() const { return fLabel; }
	QLineEdit* Field() const { return fField; }

	void SetDivider(float divider)
	{
		// The wish is stored unclamped by the width, since Arrange() fits it to the current size
		// on each call.
		fDivider = std::max(0, int(std::lround(divider)));
		Arrange();
	}

	// Keeps 20 pixels for the field where the width allows. With a divider of 90, a width of 100
	// gives the label 80 and the field 20; a width of 10 gives a divider of 0, a hidden label and
	// a field of 10. fDivider is left alone, so widening the control brings the wanted split back.
	void Arrange()
	{
		int divider = std::min(fDivider, std::max(0, width() - kMinimumField));
		fLabel->setGeometry(0, 0, divider, height());
		fLabel->setVisible(divider > 0 && !fLabel->text().isEmpty());
		fField->setGeometry(divider, 0, width() - divider, height());
	}

protected:
	void resizeEvent(QResizeEvent* event) override
	{
		QWidget::resizeEvent(event);
		Arrange();
	}

	void paintEvent(QPaintEvent* event) override
	{
		if (fPeer != nullptr)
			fPeer->PaintLayers(this, event->rect());
	}

private:
	const ViewPeer* fPeer;
	QLabel* fLabel;
	QLineEdit* fField;
	int fDivider;
};

TextControlPeer::TextControlPeer(const ViewPeerState& view,
    const ControlPeerState& control, const TextControlLayout& layout)
    : ControlPeer(view, control),
      fLayout(layout),
      fCommitted(QString::fromStdString(layout.text))
{
}

TextControlPeer::~TextControlPeer()
{
	// The widget goes after this part of the peer. A field that has the
	// focus loses it then and reports the end of its editing, which must
	// not reach a peer that is half gone.
	if (TextControlWidget* widget = Control())
		widget->Field()->blockSignals(true);
}

QWidget* TextControlPeer::CreateWidget(QWidget* parent)
{
	auto* widget = new TextControlWidget(this, parent);
	widget->Label()->setText(QString::fromStdString(fControl.label));
	widget->Label()->setAlignment(
	    HorizontalAlignment(fLayout.labelAlignment) | Qt::AlignVCenter);
	QLineEdit* field = widget->Field();
	field->setText(fCommitted);
	field->setAlignment(
	    HorizontalAlignment(fLayout.textAlignment) | Qt::AlignVCenter);
	// This comes after the label has its text, because Arrange() hides a label that is empty at
	// the time.
	widget->SetDivider(fLayout.divider);
	field->installEventFilter(new EnterFilter(this, field));
	// textEdited() comes from the user only, never from setText().
	QObject::connect(field, &QLineEdit::textEdited, field,
	    [this](const QString& text) {
		    BMessage edited('_TXM');
		    edited.AddString("text", text.toStdString().c_str());
		    PostChange(&edited);
	    });
	// The field is the context object, so the connection ends with it. Losing the focus without a
	// change arrives here too, hence the false.
	QObject::connect(field, &QLineEdit::editingFinished, field,
	    [this] { Commit(false); });
	return widget;
}

// With `always` set, unchanged text is posted as well, so pressing Enter twice gives two messages.
// fCommitted is updated before posting, so a later call for the same text compares equal.
void TextControlPeer::Commit(bool always)
{
	TextControlWidget* widget = Control();
	if (widget == nullptr)
		return;
	QString text = widget->Field()->text();
	if (!always && text == fCommitted)
		return;
	fCommitted = text;
	BMessage committed('_TXC');
	committed.AddString("text", text.toStdString().c_str());
	PostChange(&committed);
}

// Null before Build() and once the widget is gone, so callers check it. TextControlWidget has no
// Q_OBJECT macro, which qobject_cast needs, hence the dynamic_cast.
TextControlWidget* TextControlPeer::Control() const
{
	return dynamic_cast<TextControlWidget*>(Widget());
}

QWidget* TextControlPeer::InputWidget() const
{
	TextControlWidget* widget = Control();
	return widget != nullptr ? widget->Field() : nullptr;
}

void TextControlPeer::SetLabel(const std::string& label, bool hasLabel)
{
	ControlPeer::SetLabel(label, hasLabel);
	if (TextControlWidget* widget = Control()) {
		widget->Label()->setText(QString::fromStdString(label));
		widget->Arrange();
	}
}

// Text from the model counts as committed: fCommitted follows it, and setText() does not emit
// textEdited, so nothing is sent back.
void TextControlPeer::SetText(const std::string& text)
{
	fLayout.text = text;
	fCommitted = QString::fromStdString(text);
	if (TextControlWidget* widget = Control())
		widget->Field()->setText(fCommitted);
}

void TextControlPeer::SetDivider(float divider)
{
	fLayout.divider = divider;
	if (TextControlWidget* widget = Control())
		widget->SetDivider(divider);
}

void TextControlPeer::SetAlignment(alignment forLabel, alignment forText)
{
	fLayout.labelAlignment = forLabel;
	fLayout.textAlignment = forText;
	if (TextControlWidget* widget = Control()) {
		widget->Label()->setAlignment(
		    HorizontalAlignment(forLabel) | Qt::AlignVCenter);
		widget->Field()->setAlignment(
		    HorizontalAlignment(forText) | Qt::AlignVCenter);
	}
}

std::string TextControlPeer::ShownLabel() const
{
	TextControlWidget* widget = Control();
	return widget != nullptr ? widget->Label()->text().toStdString()
	                         : std::string();
}

std::string TextControlPeer::ShownText() const
{
	TextControlWidget* widget = Control();
	return widget != nullptr ? widget->Field()->text().toStdString()
	                         : std::string();
}

// The characters travel as the text of key events with an unknown key code, and the field inserts
// that text. Typing "abc" with a commit posts three '_TXM' and then one '_TXC'.
bool TextControlPeer::Type(const std::string& text, bool commit)
{
	TextControlWidget* widget = Control();
	// A disabled field takes no typing, as for a user.
	if (widget == nullptr || !widget->Field()->isEnabled())
		return false;
	QLineEdit* field = widget->Field();
	const QString characters = QString::fromStdString(text);
	for (QChar character : characters) {
		QKeyEvent press(
		    QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
		QApplication::sendEvent(field, &press);
		QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
		    QString(character));
		QApplication::sendEvent(field, &release);
	}
	if (commit) {
		QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
		    QStringLiteral("\r"));
		QApplication::sendEvent(field, &press);
		QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
		    QStringLiteral("\r"));
		QApplication::sendEvent(field, &release);
	}
	return true;
}

bool TextControlPeer::Clear()
{
	TextControlWidget* widget = Control();
	if (widget == nullptr || !widget->Field()->isEnabled())
		return false;
	QLineEdit* field = widget->Field();
	const struct {
		int key;
		Qt::KeyboardModifiers modifiers;
	} keys[] = {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::NoModifier}};
	for (const auto& k : keys) {
		QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
		QApplication::sendEvent(field, &press);
		QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
		QApplication::sendEvent(field, &release);
	}
	return true;
}

bool TextControlPeer::LoseFocus()
{
	TextControlWidget* widget = Control();
	if (widget == nullptr)
		return false;
	// The field keeps Qt's real focus and merely gets the event. The reason matters: for a change
	// of active window or a popup, QLineEdit does not report the end of editing.
	QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
	QApplication::sendEvent(widget->Field(), &out);
	return true;
}

// The width is the label's plus the 20 pixel minimum, the height the larger of the two. A label of
// 60 by 17 beside a field 24 high gives 80 by 24.
QSize TextControlPeer::Measure(const std::string& label, bool hasLabel)
{
	QLineEdit field;
	QSize size(kMinimumField, field.sizeHint().height());
	if (hasLabel && !label.empty()) {
		QLabel text;
		text.setTextFormat(Qt::PlainText);
		text.setText(QString::fromStdString(label));
		QSize labelSize = text.sizeHint();
		size.rwidth() += labelSize.width();
		size.setHeight(std::max(size.height(), labelSize.height()));
	}
	return size;
}

} // namespace BPrivate
