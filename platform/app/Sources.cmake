# Messages and their flattened form.
list(APPEND PLATFORM_SOURCES
	app/Message.cpp
	app/MessageData.cpp
	app/MessageFlatten.cpp
)

# Handlers, loopers, messengers, invokers, archiving and the application.
list(APPEND PLATFORM_SOURCES
	app/Application.cpp
	app/Archivable.cpp
	app/Handler.cpp
	app/Invoker.cpp
	app/LocalReplyTarget.cpp
	app/Looper.cpp
	app/LooperLock.cpp
	app/Messenger.cpp
	app/MessengerReplyTarget.cpp
	app/RemoteConnection.cpp
	app/RemoteListener.cpp
	app/RemotePort.cpp
	app/RemoteReplyTarget.cpp
	app/TokenSpace.cpp
)

# The roster: program identities, the registry of programs and launching.
list(APPEND PLATFORM_SOURCES
	app/AppFileInfo.cpp
	app/AppLauncher.cpp
	app/AppRegistry.cpp
	app/Roster.cpp
)
