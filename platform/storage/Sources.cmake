# Files, folders, paths, entries and the user's folders.
list(APPEND PLATFORM_SOURCES
	storage/Directory.cpp
	storage/Entry.cpp
	storage/File.cpp
	storage/FindDirectory.cpp
	storage/MimeType.cpp
	storage/Node.cpp
	storage/NodeInfo.cpp
	storage/Path.cpp
	storage/ReplaceFile.cpp
	storage/Resources.cpp
	storage/Statable.cpp
	storage/StoragePrivate.cpp
)
