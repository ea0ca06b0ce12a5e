# Installing, with the usual Linux layout under the prefix:
#   bin/vtltoolkit, bin/vtlssobjects    links to the programs below
#   lib/vantrel-toolkit/                the programs with what they look
#                                       for beside them: their private
#                                       libraries (libVTL.so and those it
#                                       needs, found through $ORIGIN, so
#                                       the system's loader cache never
#                                       sees them), the help (Doc/), the
#                                       samples, the add-on and the
#                                       documentation plug-in
#   include/vantrel-toolkit/            the headers add-ons are built with
#   share/applications, share/icons     the desktop entry and the icon
#   share/mime/packages                 the point-cloud file types
#   share/vantrel-toolkit/Vantrel       the sample screen-saver module
#   share/doc/vantrel-toolkit/          the README, copyright and changelog
#   share/man/man1/                     the programs' manual pages
# and cpack makes a Debian package of the same, its programs stripped.
include(GNUInstallDirs)

set(vtl_app_dir ${CMAKE_INSTALL_LIBDIR}/vantrel-toolkit)
install(TARGETS VTL vtlplatform quorbelhost LIBRARY DESTINATION ${vtl_app_dir})
install(TARGETS vtltoolkit vtlssobjects RUNTIME DESTINATION ${vtl_app_dir})
install(TARGETS QBVTLT LIBRARY DESTINATION ${vtl_app_dir})
# Everything finds its libraries beside it (the platform needs none of
# them).
set_target_properties(VTL quorbelhost vtltoolkit vtlssobjects QBVTLT
	PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(vtlplatform PROPERTIES INSTALL_RPATH "")
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Doc ${CMAKE_BINARY_DIR}/bin/samples
	DESTINATION ${vtl_app_dir})
install(FILES ${VTL_SAMPLE_MODULE}
	DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel-toolkit)

# Relative links, so that the installed tree can move as a whole.
file(RELATIVE_PATH vtl_bin_to_app /${CMAKE_INSTALL_BINDIR} /${vtl_app_dir})
foreach(program vtltoolkit vtlssobjects)
	install(CODE "
		file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
		file(CREATE_LINK \"${vtl_bin_to_app}/${program}\"
			\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
			SYMBOLIC)")
endforeach()

# The headers of the library and of the platform's kits, for add-ons.
file(GLOB vtl_headers ${PROJECT_SOURCE_DIR}/lib/*.h)
install(FILES ${vtl_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel-toolkit)
foreach(kit support kernel app storage interface translation)
	file(GLOB kit_headers ${PROJECT_SOURCE_DIR}/platform/${kit}/*.h)
	install(FILES ${kit_headers}
		DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel-toolkit)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/dist/vantrel-toolkit.desktop
	DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/vantrel-toolkit-mime.xml
	DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
	RENAME vantrel-toolkit.xml)
install(FILES ${PROJECT_SOURCE_DIR}/dist/vantrel-toolkit.svg
	DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The changelog compressed as Debian's policy asks: at most, and without
# a time stamp, so that the same source gives the same package.
set(vtl_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${vtl_changelog}
	COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/dist/changelog > ${vtl_changelog}
	DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(vtlchangelog ALL DEPENDS ${vtl_changelog})
# The manual pages of the two programs in bin/, compressed the same way.
set(vtl_manuals)
foreach(program vtltoolkit vtlssobjects)
	set(manual ${CMAKE_BINARY_DIR}/${program}.1.gz)
	add_custom_command(OUTPUT ${manual}
		COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/dist/${program}.1 > ${manual}
		DEPENDS ${PROJECT_SOURCE_DIR}/dist/${program}.1 VERBATIM)
	list(APPEND vtl_manuals ${manual})
endforeach()
add_custom_target(vtlmanuals ALL DEPENDS ${vtl_manuals})
install(FILES ${vtl_manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/dist/copyright
	${vtl_changelog}
	DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel-toolkit)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel-toolkit)
set(CPACK_PACKAGE_VENDOR "Vantrel Toolkit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
	"Build and preview morphs between coloured 3D point clouds")
set(CPACK_PACKAGE_DESCRIPTION
	"Load two objects (text point files, pictures turned into grids of coloured
points and pushed into relief by a height picture, PLY, PCD and XYZ point
clouds, or objects from add-ons), watch the morph between them spin in a 3D
window, choose the morph position with a slider, tune each object in its
panel, and save the result as a text point file or export the morph as
pictures.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel Toolkit developers <toolkit@vantrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
	"libqt6core6, libqt6gui6, libqt6widgets6, qt6-qpa-plugins, liblzf1, libc6, libstdc++6")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
