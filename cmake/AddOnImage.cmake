# Build steps for images: executables that other programs load as add-ons,
# and resources attached to a target's file.

# Makes an executable loadable with load_add_on(): its symbols are exported
# and, after linking, the flag that marks it as a position-independent
# executable is cleared, since the dynamic loader refuses to load such a
# file into another program. The file still runs as a program.
function(vtl_make_loadable target)
	set_target_properties(${target} PROPERTIES
		ENABLE_EXPORTS ON
		POSITION_INDEPENDENT_CODE ON)
	# Only a position-independent executable can be loaded at all.
	target_link_options(${target} PRIVATE -pie)
	add_custom_command(TARGET ${target} POST_BUILD
		COMMAND $<TARGET_FILE:vtlclearpie> $<TARGET_FILE:${target}>
		COMMENT "Making ${target} loadable as an image"
		VERBATIM)
	add_dependencies(${target} vtlclearpie)
endfunction()

# Attaches resources to a target's file after each link, replacing the
# resources it had. Each RESOURCE is one vtlrescomp --add clause with its
# fields joined by "|": TYPE|ID|NAME|KIND|VALUE, for instance
#   vtl_add_resources(app RESOURCE "MIMS|1|BEOS:APP_SIG|--string|x/y")
# where an empty NAME means none and KIND is --string, --int32 or --file.
# Files named by --file are relative to the current source folder.
function(vtl_add_resources target)
	cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "RESOURCE")
	set(arguments)
	set(depends)
	foreach(resource IN LISTS ARG_RESOURCE)
		# The clause came as one argument; its fields are split here.
		string(REPLACE "|" ";" fields "${resource}")
		list(LENGTH fields count)
		if(NOT count EQUAL 5)
			message(FATAL_ERROR
				"vtl_add_resources: '${resource}' needs TYPE|ID|NAME|KIND|VALUE")
		endif()
		list(GET fields 0 type)
		list(GET fields 1 id)
		list(GET fields 2 name)
		list(GET fields 3 kind)
		list(GET fields 4 value)
		if(name STREQUAL "")
			set(name "-")
		endif()
		if(kind STREQUAL "--file")
			get_filename_component(value "${value}" ABSOLUTE
				BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
			list(APPEND depends "${value}")
		endif()
		list(APPEND arguments --add "${type}" "${id}" "${name}" "${kind}" "${value}")
	endforeach()
	add_custom_command(TARGET ${target} POST_BUILD
		COMMAND $<TARGET_FILE:vtlrescomp> $<TARGET_FILE:${target}> --clear
			${arguments}
		COMMENT "Attaching resources to ${target}"
		VERBATIM)
	add_dependencies(${target} vtlrescomp)
	if(depends)
		set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${depends})
	endif()
endfunction()

# Program identities are resources too.
include(${CMAKE_CURRENT_LIST_DIR}/AppIdentity.cmake)
