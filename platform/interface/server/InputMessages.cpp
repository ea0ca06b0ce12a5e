/*
 * Translates keys, buttons and modifiers between Qt's values and the platform's, keeping no state
 * between calls. For an incoming key event, BuildKeyMessage() takes the character from RawCharOf()
 * and the modifier bits from ModifiersOf(), and adds both to the caller's message. QtModifiers()
 * and QtKeyOf() translate the opposite way, from platform values to Qt's.
 */
#include "InputMessages.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <QKeyEvent>

#include <cctype>

namespace BPrivate {

uint32 ButtonsOf(Qt::MouseButtons buttons)
{
	uint32 result = 0;
	if (buttons & Qt::LeftButton)
		result |= B_PRIMARY_MOUSE_BUTTON;
	if (buttons & Qt::RightButton)
		result |= B_SECONDARY_MOUSE_BUTTON;
	if (buttons & Qt::MiddleButton)
		result |= B_TERTIARY_MOUSE_BUTTON;
	return result;
}

uint32 ModifiersOf(Qt::KeyboardModifiers modifiers)
{
	uint32 result = 0;
	if (modifiers & Qt::ShiftModifier)
		result |= B_SHIFT_KEY;
	if (modifiers & Qt::ControlModifier)
		result |= B_COMMAND_KEY | B_CONTROL_KEY;
	if (modifiers & Qt::AltModifier)
		result |= B_OPTION_KEY;
	if (modifiers & Qt::MetaModifier)
		result |= B_MENU_KEY;
	return result;
}

Qt::KeyboardModifiers QtModifiers(uint32 modifiers)
{
	Qt::KeyboardModifiers result = Qt::NoModifier;
	if (modifiers & B_SHIFT_KEY)
		result |= Qt::ShiftModifier;
	// Either bit is enough, and both together still give one Ctrl. The round trip can therefore
	// widen a value: B_COMMAND_KEY alone becomes Ctrl, which ModifiersOf() reports as both bits.
	if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
		result |= Qt::ControlModifier;
	if (modifiers & B_OPTION_KEY)
		result |= Qt::AltModifier;
	if (modifiers & B_MENU_KEY)
		result |= Qt::MetaModifier;
	return result;
}

int32 RawCharOf(const QKeyEvent* event)
{
	// Named keys are matched before the event's text is looked at, so they give the platform's
	// code whatever text Qt attached to them.
	switch (event->key()) {
	case Qt::Key_Return:
	case Qt::Key_Enter:
		return B_RETURN;
	case Qt::Key_Backspace:
		return B_BACKSPACE;
	case Qt::Key_Tab:
		return B_TAB;
	case Qt::Key_Escape:
		return B_ESCAPE;
	case Qt::Key_Left:
		return B_LEFT_ARROW;
	case Qt::Key_Right:
		return B_RIGHT_ARROW;
	case Qt::Key_Up:
		return B_UP_ARROW;
	case Qt::Key_Down:
		return B_DOWN_ARROW;
	case Qt::Key_Delete:
		return B_DELETE;
	case Qt::Key_Home:
		return B_HOME;
	case Qt::Key_End:
		return B_END;
	case Qt::Key_PageUp:
		return B_PAGE_UP;
	case Qt::Key_PageDown:
		return B_PAGE_DOWN;
	case Qt::Key_Insert:
		return B_INSERT;
	default:
		break;
	}
	QString text = event->text();
	if (!text.isEmpty())
		return int32(text.at(0).unicode());
	return 0;
}

void BuildKeyMessage(const QKeyEvent* event, BMessage* message)
{
	int32 raw = RawCharOf(event);
	// Printable characters carry the event's whole text as UTF-8, so "é" gives two bytes. Control
	// codes and B_DELETE carry the code itself as a single byte. A key without a character has raw
	// 0, which makes "bytes" an empty string.
	QByteArray bytes = raw >= 0x20 && raw != B_DELETE
		? event->text().toUtf8()
		: QByteArray(1, char(raw));
	message->what = event->type() == QEvent::KeyPress ? B_KEY_DOWN : B_KEY_UP;
	message->AddInt64("when", system_time());
	message->AddInt32("modifiers", int32(ModifiersOf(event->modifiers())));
	message->AddInt32("key", int32(event->nativeScanCode()));
	message->AddInt32("raw_char", raw);
	message->AddString("bytes", bytes.constData());
	if (event->isAutoRepeat())
		message->AddInt32("be:key_repeat", 1);
}

int QtKeyOf(uint32 key)
{
	switch (key) {
	case B_RETURN:
		return Qt::Key_Return;
	case B_BACKSPACE:
		return Qt::Key_Backspace;
	case B_TAB:
		return Qt::Key_Tab;
	case B_ESCAPE:
		return Qt::Key_Escape;
	case B_LEFT_ARROW:
		return Qt::Key_Left;
	case B_RIGHT_ARROW:
		return Qt::Key_Right;
	case B_UP_ARROW:
		return Qt::Key_Up;
	case B_DOWN_ARROW:
		return Qt::Key_Down;
	case B_DELETE:
		return Qt::Key_Delete;
	case B_HOME:
		return Qt::Key_Home;
	case B_END:
		return Qt::Key_End;
	case B_PAGE_UP:
		return Qt::Key_PageUp;
	case B_PAGE_DOWN:
		return Qt::Key_PageDown;
	case B_SPACE:
		return Qt::Key_Space;
	default:
		break;
	}
	// Letters of either case give the same Qt key: 'l' becomes 'L', 11 places after 'A', hence
	// Qt::Key_L. The test against 128 comes first because isalpha() is only defined for small
	// values.
	if (key < 128 && std::isalpha(int(key)))
		return Qt::Key_A + (std::toupper(int(key)) - 'A');
	if (key < 128 && std::isdigit(int(key)))
		return Qt::Key_0 + (int(key) - '0');
	// Other characters: Qt's keys for Latin-1 equal their codes.
	return int(key);
}

} // namespace BPrivate
