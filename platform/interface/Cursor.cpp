/*
 * Maps cursor IDs to Qt shapes and shows the program's cursor through Qt's application-wide
 * override cursor. SetCursor() reduces the cursor to its ID on the calling thread, so the task
 * handed to the display server does not touch the BCursor object.
 */
#include <Cursor.h>

#include "server/DisplayServer.h"

#include <Application.h>

#include <QCursor>
#include <QGuiApplication>

using BPrivate::DisplayServer;

namespace {

const BCursor s_systemDefault(B_CURSOR_ID_SYSTEM_DEFAULT);

Qt::CursorShape ShapeOf(BCursorID id)
{
	switch (id) {
	case B_CURSOR_ID_PROGRESS:
		return Qt::BusyCursor;
	case B_CURSOR_ID_NOT_ALLOWED:
		return Qt::ForbiddenCursor;
	case B_CURSOR_ID_CROSS_HAIR:
		return Qt::CrossCursor;
	case B_CURSOR_ID_GRAB:
		return Qt::OpenHandCursor;
	case B_CURSOR_ID_GRABBING:
		return Qt::ClosedHandCursor;
	case B_CURSOR_ID_SYSTEM_DEFAULT:
	// IDs without a shape of their own here fall back to the arrow.
	default:
		return Qt::ArrowCursor;
	}
}

} // namespace

const BCursor* B_CURSOR_SYSTEM_DEFAULT = &s_systemDefault;

BCursor::BCursor(BCursorID id) : fID(id) {}

void BApplication::SetCursor(const BCursor* cursor, bool sync)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return;
	const BCursorID id
	    = cursor != nullptr ? cursor->ID() : B_CURSOR_ID_SYSTEM_DEFAULT;
	// One cursor of the program's own at most, over whatever the widgets
	// show.
	auto task = [id] {
		if (id == B_CURSOR_ID_SYSTEM_DEFAULT) {
			// Qt stacks override cursors, so the loop pops until none is left and the widgets' own
			// cursors show again.
			while (QGuiApplication::overrideCursor() != nullptr)
				QGuiApplication::restoreOverrideCursor();
		} else if (QGuiApplication::overrideCursor() != nullptr) {
			// Replacing the top entry keeps the stack from growing with each call.
			QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(id)));
		} else {
			QGuiApplication::setOverrideCursor(QCursor(ShapeOf(id)));
		}
	};
	// On the server's own thread even a sync request is posted.
	if (sync && !server->IsServerThread())
		server->Call(task);
	else
		server->Post(task);
}
