# Installing, with the usual Linux layout under the prefix:
#   bin/vtltoolkit, bin/vtlssobjects    links to the programs below
#   lib/libVTL.so and the libraries it needs
#   lib/vantrel-toolkit/                the programs with what they look
#                                       for beside them: the help (Doc/),
#                                       the samples, the add-on and the
#                                       documentation plug-in
#   include/vantrel-toolkit/            the headers add-ons are built with
#   share/applications, share/icons     the desktop entry and the icon
#   share/mime/packages                 the point-cloud file types
#   share/vantrel-toolkit/Vantrel       the sample screen-saver module
# and cpack makes a Debian package of the same.
include(GNUInstallDirs)

set(vtl_app_dir ${CMAKE_INSTALL_LIBDIR}/vantrel-toolkit)
install(TARGETS VTL vtlplatform quorbelhost
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS vtltoolkit vtlssobjects RUNTIME DESTINATION ${vtl_app_dir})
install(TARGETS QBVTLT LIBRARY DESTINATION ${vtl_app_dir})
# The libraries find each other beside them (the platform needs none of
# them); the programs sit one folder below them.
set_target_properties(VTL quorbelhost PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(vtlplatform PROPERTIES INSTALL_RPATH "")
set_target_properties(vtltoolkit vtlssobjects QBVTLT PROPERTIES
	INSTALL_RPATH "$ORIGIN/..")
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
install(FILES ${PROJECT_SOURCE_DIR}/README.md
	DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel-toolkit)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel-toolkit)
set(CPACK_PACKAGE_VENDOR "Vantrel Toolkit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
	"Build and preview morphs between coloured 3D point clouds")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel Toolkit developers <toolkit@vantrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
	"libqt6core6, libqt6gui6, libqt6widgets6, qt6-qpa-plugins, libc6, libstdc++6")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
