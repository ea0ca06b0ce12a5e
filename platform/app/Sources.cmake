# Messages and their flattened form.
list(APPEND PLATFORM_SOURCES
	app/Message.cpp
	app/MessageFlatten.cpp
)

# Handlers, loopers, messengers, invokers, archiving and the application.
list(APPEND PLATFORM_SOURCES
	app/Application.cpp
	app/Archivable.cpp
	app/Handler.cpp
	app/Invoker.cpp
	app/Looper.cpp
	app/Messenger.cpp
)
