# The installed Orvex: orvex and orvex-lab linked with the data-folder rule, the demo content and
# patient files they start a new folder with, the desktop entry, icons, metainfo, manual pages and
# licence, and the Debian package CPack makes of them (make package: orvex_<version>_<arch>.deb).
# Included from CMakeLists.txt when ORVEX_PACKAGE is on.

set(INSTALLED_DIR ${CMAKE_BINARY_DIR}/installed)
foreach(program orvex orvex-lab)
  set(main orvex_main)
  if(program STREQUAL "orvex-lab")
    set(main orvex_lab_main)
  endif()
  add_executable(${program}_installed ${FOLDER_RULE_userDataFolder})
  target_link_libraries(${program}_installed PRIVATE ${main})
  # Relocations read-only and bound at start: the link-time half of the distribution's
  # hardening, which costs no compile of the libraries.
  target_link_options(${program}_installed PRIVATE -Wl,-z,relro -Wl,-z,now)
  set_target_properties(${program}_installed PROPERTIES
    OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${INSTALLED_DIR}/bin)
  install(TARGETS ${program}_installed RUNTIME DESTINATION bin)
endforeach()

# The release named by the changelog must be the project's one version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^orvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_head}\"; its first entry "
                      "must be the version ${PROJECT_VERSION} of CMakeLists.txt")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in \"${changelog_trailer}\"")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
list(FIND "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec" ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
if(day LESS 10)
  string(PREPEND day 0)
endif()
set(ORVEX_RELEASE_DATE ${year}-${month}-${day})
configure_file(${CMAKE_SOURCE_DIR}/packaging/orvex.metainfo.xml.in
               ${INSTALLED_DIR}/invalid.orvex.Orvex.metainfo.xml @ONLY)

# Manual pages from the installed programs' own --help; the changelog compressed as Debian's
# documentation is.
add_custom_command(
  OUTPUT ${INSTALLED_DIR}/orvex.1.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvex_installed> -DNAME=orvex
          "-DSUMMARY=microworld for research on diagnostic decision making"
          -DSEE_ALSO=orvex-lab -DOUT=${INSTALLED_DIR}/orvex.1.gz
          -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
  DEPENDS orvex_installed ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake VERBATIM)
add_custom_command(
  OUTPUT ${INSTALLED_DIR}/orvex-lab.1.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvex-lab_installed> -DNAME=orvex-lab
          "-DSUMMARY=the researcher's tool for an Orvex study"
          -DCOMMANDS=export,scenario,check,simulate,summary,copy
          -DSEE_ALSO=orvex -DOUT=${INSTALLED_DIR}/orvex-lab.1.gz
          -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
  DEPENDS orvex-lab_installed ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake VERBATIM)
add_custom_command(
  OUTPUT ${INSTALLED_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${INSTALLED_DIR}
  COMMAND gzip -9nf ${INSTALLED_DIR}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(installed_documents ALL
  DEPENDS ${INSTALLED_DIR}/orvex.1.gz ${INSTALLED_DIR}/orvex-lab.1.gz ${INSTALLED_DIR}/changelog.gz)

install(FILES ${INSTALLED_DIR}/orvex.1.gz ${INSTALLED_DIR}/orvex-lab.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/content/demo.sql DESTINATION share/orvex)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/Patients DESTINATION share/orvex
        PATTERN ".*" EXCLUDE)
# The patients' description texts are content the program shows, not documentation.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION share/lintian/overrides RENAME orvex)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvex.desktop DESTINATION share/applications)
install(FILES ${INSTALLED_DIR}/invalid.orvex.Orvex.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvex.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/orvex-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvex.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${INSTALLED_DIR}/changelog.gz
        DESTINATION share/doc/orvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VENDOR "Orvex developers")
set(CPACK_PACKAGE_CONTACT "Orvex developers <developers@orvex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "microworld for research on diagnostic decision making")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex developers <developers@orvex.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps; the fixed-pitch font of the scenario
# tables and the sqlcipher shell for reading the record are recommended beside them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, sqlcipher")
# The synopsis is the summary above; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A participant, addressed as a doctor, works through the simulated patients of a
scenario: notes symptoms, orders tests that take simulated time, states disease
hypotheses with belief meters, and diagnoses and treats while the patient's
health drifts. Every episode is scored against the Bayesian probability of each
disease, and every action is recorded in one password-protected database.
.
orvex-lab, the researcher's tool, exports the record as CSV files with a
codebook, imports and checks scenarios and runs scripted participants.
.
The programs keep their data in ~/.local/share/orvex, or in the folder the
environment variable ORVEX_HOME names; removing the package leaves it in place.")
include(CPack)
