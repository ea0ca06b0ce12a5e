# The identity of a program, kept as resources of its file: what the roster
# reads to know a program by its signature, how it may be launched, its
# version and the file types it opens.
#
#   vtl_add_app_identity(target
#       SIGNATURE "application/x-vnd.Maker-Program"
#       VERSION 1.0.7 [VARIETY final] [INTERNAL 0]
#       [SHORT "1.07"] [LONG "1.07"]
#       [FLAGS B_SINGLE_LAUNCH ...]
#       [TYPES "image" "text/plain" ...]
#       [RESOURCE "TYPE|ID|NAME|KIND|VALUE" ...])
#
# The resources, all with id 1:
#   'MIMS' "BEOS:APP_SIG"     the signature, a string with its NUL
#   'APPF' "BEOS:APP_FLAGS"   the launch flags, a little-endian uint32
#   'APPV' "BEOS:APP_VERSION" a version_info record: five little-endian
#                             uint32 (major, middle, minor, variety,
#                             internal), the short text in 64 bytes and the
#                             long text in 256, both padded with NULs
#   'MSGG' "BEOS:FILE_TYPES"  a flattened message whose string field
#                             "types" lists the supported types
# Without FLAGS a program may run several times (B_MULTIPLE_LAUNCH); the
# flattened message is written in the form of platform/app/MessageFormat.h.
# Further RESOURCE clauses are attached with the identity, since attaching
# resources replaces those the file had.

# The hex digits of `value` as a little-endian uint32.
function(_vtl_hex_uint32 value out)
	set(digits "")
	foreach(shift 0 8 16 24)
		math(EXPR byte "(${value} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
		string(SUBSTRING "${byte}" 2 -1 byte)
		string(LENGTH "${byte}" length)
		if(length EQUAL 1)
			set(byte "0${byte}")
		endif()
		string(APPEND digits "${byte}")
	endforeach()
	set(${out} "${digits}" PARENT_SCOPE)
endfunction()

# The hex digits of `text` padded with NULs to `size` bytes; the text must
# leave room for at least one NUL.
function(_vtl_hex_text text size out)
	string(LENGTH "${text}" length)
	if(NOT length LESS size)
		message(FATAL_ERROR "vtl_add_app_identity: '${text}' is longer than ${size} bytes allow")
	endif()
	string(HEX "${text}" digits)
	math(EXPR padding "${size} - ${length}")
	string(REPEAT "00" ${padding} zeros)
	set(${out} "${digits}${zeros}" PARENT_SCOPE)
endfunction()

function(vtl_add_app_identity target)
	cmake_parse_arguments(PARSE_ARGV 1 ARG ""
		"SIGNATURE;VERSION;VARIETY;INTERNAL;SHORT;LONG"
		"FLAGS;TYPES;RESOURCE")
	if(NOT ARG_SIGNATURE OR NOT ARG_VERSION)
		message(FATAL_ERROR "vtl_add_app_identity: SIGNATURE and VERSION are needed")
	endif()
	if(NOT ARG_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
		message(FATAL_ERROR "vtl_add_app_identity: VERSION must be MAJOR.MIDDLE.MINOR")
	endif()
	set(major ${CMAKE_MATCH_1})
	set(middle ${CMAKE_MATCH_2})
	set(minor ${CMAKE_MATCH_3})

	set(varieties development alpha beta gamma golden_master final)
	if(NOT ARG_VARIETY)
		set(ARG_VARIETY final)
	endif()
	list(FIND varieties "${ARG_VARIETY}" variety)
	if(variety LESS 0)
		message(FATAL_ERROR "vtl_add_app_identity: VARIETY must be one of ${varieties}")
	endif()
	if(NOT ARG_INTERNAL)
		set(ARG_INTERNAL 0)
	endif()
	if(NOT DEFINED ARG_SHORT)
		set(ARG_SHORT "${ARG_VERSION}")
	endif()
	if(NOT DEFINED ARG_LONG)
		set(ARG_LONG "${ARG_SHORT}")
	endif()

	# The launch flags of the roster (platform/app/Roster.h).
	set(flag_values B_SINGLE_LAUNCH 0 B_MULTIPLE_LAUNCH 1 B_EXCLUSIVE_LAUNCH 2
		B_BACKGROUND_APP 4 B_ARGV_ONLY 8)
	set(flags 0)
	if(NOT ARG_FLAGS)
		set(flags 1)
	endif()
	foreach(flag IN LISTS ARG_FLAGS)
		list(FIND flag_values "${flag}" index)
		if(index LESS 0)
			message(FATAL_ERROR "vtl_add_app_identity: unknown flag ${flag}")
		endif()
		math(EXPR index "${index} + 1")
		list(GET flag_values ${index} value)
		math(EXPR flags "${flags} | ${value}")
	endforeach()

	set(version "")
	foreach(number ${major} ${middle} ${minor} ${variety} ${ARG_INTERNAL})
		_vtl_hex_uint32(${number} digits)
		string(APPEND version "${digits}")
	endforeach()
	_vtl_hex_text("${ARG_SHORT}" 64 digits)
	string(APPEND version "${digits}")
	_vtl_hex_text("${ARG_LONG}" 256 digits)
	string(APPEND version "${digits}")

	set(resources
		"MIMS|1|BEOS:APP_SIG|--string|${ARG_SIGNATURE}"
		"APPF|1|BEOS:APP_FLAGS|--int32|${flags}"
		"APPV|1|BEOS:APP_VERSION|--hex|${version}")
	if(ARG_TYPES)
		_vtl_types_message("${ARG_TYPES}" types)
		list(APPEND resources "MSGG|1|BEOS:FILE_TYPES|--hex|${types}")
	endif()
	set(clauses)
	foreach(resource IN LISTS resources ARG_RESOURCE)
		list(APPEND clauses RESOURCE "${resource}")
	endforeach()
	vtl_add_resources(${target} ${clauses})
endfunction()

# A flattened message, what 0, with one string field "types".
function(_vtl_types_message types out)
	set(sizes "")
	set(data "")
	set(data_size 0)
	list(LENGTH types count)
	foreach(type IN LISTS types)
		string(LENGTH "${type}" length)
		math(EXPR length "${length} + 1")
		math(EXPR data_size "${data_size} + ${length}")
		_vtl_hex_uint32(${length} digits)
		string(APPEND sizes "${digits}")
		string(HEX "${type}" digits)
		string(APPEND data "${digits}00")
	endforeach()
	# Header of 24 bytes, field header of 16, the name, the sizes, the data.
	math(EXPR total "24 + 16 + 5 + 4 * ${count} + ${data_size}")
	_vtl_hex_uint32(0x47534D56 magic)
	_vtl_hex_uint32(${total} total_digits)
	_vtl_hex_uint32(${count} count_digits)
	_vtl_hex_uint32(${data_size} size_digits)
	_vtl_hex_uint32(0x43535452 string_type)
	string(HEX "types" name)
	# Version 1, nothing reserved, what 0, no current specifier.
	set(${out} "${magic}0100000000000000ffffffff${total_digits}01000000${string_type}00050000${count_digits}${size_digits}${name}${sizes}${data}" PARENT_SCOPE)
endfunction()
