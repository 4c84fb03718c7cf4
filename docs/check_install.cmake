# Installs the build into a fresh prefix and checks that the man page and
# the syntax definitions land where man and the editors look for them, as
# the files the build made.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(pair "share/man/man7/zfet-language.7;zfet-language.7"
             "share/vim/vimfiles/syntax/zfet.vim;editors/vim/syntax/zfet.vim"
             "share/vim/vimfiles/ftdetect/zfet.vim;editors/vim/ftdetect/zfet.vim"
             "share/org.kde.syntax-highlighting/syntax/zfet.xml;editors/kate/zfet.xml"
             "share/zfet/zfet.tmLanguage.json;editors/textmate/zfet.tmLanguage.json")
  list(GET pair 0 installed)
  list(GET pair 1 made)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
  file(READ "${PREFIX}/${installed}" a)
  file(READ "${MADE}/${made}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${installed} is not the file the build made")
  endif()
endforeach()
# The grammar is JSON that a reader takes.
file(READ "${PREFIX}/share/zfet/zfet.tmLanguage.json" grammar)
string(JSON scope ERROR_VARIABLE json_error GET "${grammar}" scopeName)
if(json_error OR NOT scope STREQUAL "source.zfet")
  message(FATAL_ERROR "the TextMate grammar does not read as JSON: ${json_error}")
endif()
