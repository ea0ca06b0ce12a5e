# Picture decoding into bitmaps, and bitmaps written as pictures.
list(APPEND PLATFORM_SOURCES
	translation/BitmapStream.cpp
	translation/TranslationUtils.cpp
	translation/TranslatorRoster.cpp
)
