# Installs the build into a fresh prefix and checks that the desktop finds
# what it needs there: the programs, the menu entry that opens both file
# types in zfet-calc, the file types themselves (in the refreshed MIME
# cache when update-mime-database is there), the icon, the man pages and the
# examples.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(f bin/zfet bin/zfet-calc share/applications/zfet-calc.desktop
          share/mime/packages/zfet.xml share/icons/hicolor/scalable/apps/zfet-calc.svg
          share/man/man1/zfet.1 share/man/man1/zfet-calc.1)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB examples RELATIVE "${SOURCE}/../examples" "${SOURCE}/../examples/*")
if(NOT examples)
  message(FATAL_ERROR "no examples in ${SOURCE}/../examples")
endif()
foreach(f IN LISTS examples)
  if(NOT EXISTS "${PREFIX}/share/doc/zfet/examples/${f}")
    message(FATAL_ERROR "example not installed: ${f}")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/zfet-calc.desktop" entry)
file(READ "${PREFIX}/share/mime/packages/zfet.xml" types)
foreach(pair "text/x-zfet;*.zfet" "text/x-zodt;*.zodt")
  list(GET pair 0 type)
  list(GET pair 1 glob)
  if(NOT entry MATCHES "MimeType=[^\n]*${type};")
    message(FATAL_ERROR "the menu entry does not open ${type}")
  endif()
  if(NOT types MATCHES "<mime-type type=\"${type}\">[^<]*<sub-class-of[^>]*>[^<]*<comment>[^<]*</comment>[^<]*<glob pattern=\"\\${glob}\"/>")
    message(FATAL_ERROR "no file type ${type} for ${glob}")
  endif()
endforeach()
if(NOT entry MATCHES "\nExec=zfet-calc %F\n" OR NOT entry MATCHES "\nIcon=zfet-calc\n")
  message(FATAL_ERROR "the menu entry does not start zfet-calc with its icon")
endif()

find_program(update_mime update-mime-database)
if(update_mime)
  file(READ "${PREFIX}/share/mime/globs2" globs)
  if(NOT globs MATCHES "text/x-zfet:\\*\\.zfet" OR NOT globs MATCHES "text/x-zodt:\\*\\.zodt")
    message(FATAL_ERROR "the MIME cache does not know *.zfet and *.zodt")
  endif()
endif()
