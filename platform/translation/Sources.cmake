# Picture decoding into bitmaps.
list(APPEND PLATFORM_SOURCES
	translation/TranslationUtils.cpp
)
