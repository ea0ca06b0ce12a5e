// Qt's input in the platform's terms: buttons, modifier keys, key messages.
#ifndef _INPUT_MESSAGES_H
#define _INPUT_MESSAGES_H

#include <SupportDefs.h>

#include <Qt>

class BMessage;
class QKeyEvent;

namespace BPrivate {

uint32 ButtonsOf(Qt::MouseButtons buttons);
// Ctrl is the command key here: it reports B_COMMAND_KEY and B_CONTROL_KEY.
uint32 ModifiersOf(Qt::KeyboardModifiers modifiers);
// The other way round, for shortcuts: B_COMMAND_KEY (or B_CONTROL_KEY)
// becomes Ctrl.
Qt::KeyboardModifiers QtModifiers(uint32 modifiers);
// The character of a key in the platform's codes for special keys
// (B_RETURN, B_ESCAPE, ...), 0 for keys that send none.
int32 RawCharOf(const QKeyEvent* event);
// Fills a B_KEY_DOWN or B_KEY_UP message for the event.
void BuildKeyMessage(const QKeyEvent* event, BMessage* message);
// The Qt key for a platform character: B_RETURN, B_ESCAPE, 'L'...
int QtKeyOf(uint32 key);

} // namespace BPrivate

#endif
