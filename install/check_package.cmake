# Checks the Debian package against the install rules, in one of two modes.
#
# MODE=tree (the test package, no package built): stages BUILD's install
# rules under /usr and checks that the staged tree, as debhelper packs it
# (manual pages compressed, the copyright and the changelog added from
# debian/), holds every file of package_files.txt and each example, and
# nothing a package must not ship; then the fields of debian/control, that
# debian/changelog is at the build's version, and the licence.
#
# MODE=deb (make package): the package DEB built from BUILD must hold exactly
# what BUILD's install rules stage, as debhelper packs it, and the same
# files; then its control fields, and that it has no maintainer scripts.
#
# Arguments: MODE, SOURCE (the top of the tree), BUILD, WORK (a scratch
# folder, emptied first) and, for MODE=deb, DEB.
cmake_minimum_required(VERSION 3.25)

foreach(arg SOURCE BUILD WORK DEB)
  if(DEFINED ${arg})
    get_filename_component(${arg} "${${arg}}" ABSOLUTE)
  endif()
endforeach()

set(errors "")
function(fail text)
  set(errors "${errors}  ${text}\n" PARENT_SCOPE)
endfunction()

# The value of field NAME in the control paragraph TEXT, with its
# continuation lines.
function(control_field text name out)
  if(text MATCHES "(^|\n)${name}:[ \t]*([^\n]*(\n[ \t][^\n]*)*)")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The version comes from the one place the build keeps it: project() in the
# top CMakeLists.txt, as BUILD's cache holds it.
file(STRINGS "${BUILD}/CMakeCache.txt" version_line REGEX "^CMAKE_PROJECT_VERSION:")
string(REGEX REPLACE "^[^=]*=" "" version "${version_line}")
if(version STREQUAL "")
  message(FATAL_ERROR "no project version in ${BUILD}/CMakeCache.txt")
endif()

# Stage the install rules as the package build does (prefix /usr, DESTDIR).
file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/root")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                        ${CMAKE_COMMAND} --install "${BUILD}" --prefix /usr
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")

# What the package must hold.
file(STRINGS "${SOURCE}/install/package_files.txt" required REGEX "^[^#]")
file(GLOB examples RELATIVE "${SOURCE}/examples" "${SOURCE}/examples/*")
if(NOT examples)
  fail("no examples in ${SOURCE}/examples")
endif()
foreach(f IN LISTS examples)
  list(APPEND required "usr/share/doc/zfet/examples/${f}")
endforeach()
# The two files debhelper adds from debian/.
set(from_debhelper usr/share/doc/zfet/copyright usr/share/doc/zfet/changelog.gz)

# A package ships no caches (dpkg's triggers refresh those of the MIME types,
# the menu and the hicolor icons), no debug information (that is a package of
# its own) and nothing outside /usr (/usr/local is the administrator's, /etc
# would need configuration-file handling).
function(check_allowed files)
  foreach(f IN LISTS files)
    if((f MATCHES "^usr/share/mime/" AND NOT f MATCHES "^usr/share/mime/packages/[^/]+\\.xml$")
       OR f MATCHES "^usr/share/applications/mimeinfo\\.cache$"
       OR f MATCHES "/icon-theme\\.cache$" OR f MATCHES "^usr/lib/debug/"
       OR NOT f MATCHES "^usr/" OR f MATCHES "^usr/local/")
      fail("must not be in the package: ${f}")
    endif()
  endforeach()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "tree")
  # The staged tree as debhelper packs it.
  set(packed ${from_debhelper})
  foreach(f IN LISTS staged)
    if(f MATCHES "^usr/share/man/" AND NOT f MATCHES "\\.gz$")
      list(APPEND packed "${f}.gz")
    else()
      list(APPEND packed "${f}")
    endif()
  endforeach()
  foreach(f IN LISTS required)
    if(NOT f IN_LIST packed)
      fail("not installed by the install rules: ${f}")
    endif()
  endforeach()
  check_allowed("${packed}")

  file(READ "${SOURCE}/debian/control" control)
  string(FIND "${control}" "\n\nPackage:" split)
  if(split LESS 0)
    message(FATAL_ERROR "debian/control has no binary package paragraph")
  endif()
  string(SUBSTRING "${control}" 0 ${split} source_paragraph)
  string(SUBSTRING "${control}" ${split} -1 binary_paragraph)
  foreach(check "Source=^zfet$" "Maintainer=^[^<]+ <[^@>]+@[^>]+>$"
                "Build-Depends=debhelper-compat \\(= [0-9]+\\)" "Standards-Version=^[0-9.]+$"
                "Rules-Requires-Root=^no$")
    string(REGEX MATCH "^[^=]+" name "${check}")
    string(REGEX REPLACE "^[^=]+=" "" pattern "${check}")
    control_field("${source_paragraph}" ${name} value)
    if(NOT value MATCHES "${pattern}")
      fail("debian/control: ${name} is \"${value}\"")
    endif()
  endforeach()
  # The dependencies are computed from the binaries, never written by hand.
  foreach(check "Package=^zfet$" "Architecture=^any$"
                "Depends=^\\$\\{shlibs:Depends\\}, \\$\\{misc:Depends\\}$"
                "Description=^[^\n]+\n [^\n]")
    string(REGEX MATCH "^[^=]+" name "${check}")
    string(REGEX REPLACE "^[^=]+=" "" pattern "${check}")
    control_field("${binary_paragraph}" ${name} value)
    if(NOT value MATCHES "${pattern}")
      fail("debian/control: ${name} is \"${value}\"")
    endif()
  endforeach()

  # The package's version is the changelog's: it must be the build's.
  file(READ "${SOURCE}/debian/changelog" changelog)
  string(REGEX MATCH "^[^\n]*" first_line "${changelog}")
  if(NOT first_line MATCHES "^zfet \\(([^) ]+)\\) [a-z-]+\; urgency=")
    fail("debian/changelog starts with \"${first_line}\"")
  elseif(NOT CMAKE_MATCH_1 STREQUAL version)
    fail("debian/changelog is at ${CMAKE_MATCH_1}, the build at ${version}: add an entry for ${version}")
  endif()

  # Debian's packaging runs no scripts of its own at install or removal.
  file(GLOB scripts "${SOURCE}/debian/*preinst" "${SOURCE}/debian/*postinst"
                    "${SOURCE}/debian/*prerm" "${SOURCE}/debian/*postrm"
                    "${SOURCE}/debian/*triggers" "${SOURCE}/debian/*config")
  foreach(f IN LISTS scripts)
    fail("a maintainer script: ${f}")
  endforeach()

  file(READ "${SOURCE}/debian/copyright" copyright)
  if(NOT copyright MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
     OR NOT copyright MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n"
     OR NOT copyright MATCHES "\nLicense: GPL-3\\+\n [^\n]+ free software")
    fail("debian/copyright does not give the whole tree under GPL-3+")
  endif()
  file(READ "${SOURCE}/LICENSE" licence)
  if(NOT licence MATCHES "^ *GNU GENERAL PUBLIC LICENSE\n *Version 3, 29 June 2007\n")
    fail("LICENSE is not the GNU GPL version 3")
  elseif(EXISTS /usr/share/common-licenses/GPL-3)
    file(MD5 "${SOURCE}/LICENSE" ours)
    file(MD5 /usr/share/common-licenses/GPL-3 debians)
    if(NOT ours STREQUAL debians)
      fail("LICENSE differs from /usr/share/common-licenses/GPL-3")
    endif()
  endif()

elseif(MODE STREQUAL "deb")
  find_program(dpkg_deb dpkg-deb REQUIRED)
  execute_process(COMMAND ${dpkg_deb} -c "${DEB}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c ${DEB} failed: ${status}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(in_deb "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([-dl])[^ ]* ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ \\./(.*)$")
      fail("unread line of dpkg-deb -c: ${line}")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(owner "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_3}")
    if(NOT owner STREQUAL "root/root")
      fail("owned by ${owner}: ${path}")
    endif()
    if(kind STREQUAL "l")
      string(REGEX REPLACE " -> .*$" "" path "${path}")
    endif()
    if(NOT kind STREQUAL "d")
      list(APPEND in_deb "${path}")
    endif()
  endforeach()

  # Each staged file is in the package, as debhelper packs it: manual pages
  # compressed, other documents but the examples compressed when large.
  set(accounted ${from_debhelper})
  foreach(f IN LISTS staged)
    if(f MATCHES "^usr/share/man/" AND NOT f MATCHES "\\.gz$")
      set(names "${f}.gz")
    elseif(f MATCHES "^usr/share/doc/" AND NOT f MATCHES "^usr/share/doc/[^/]+/examples/")
      set(names "${f}" "${f}.gz")
    else()
      set(names "${f}")
    endif()
    set(found "")
    foreach(name IN LISTS names)
      if(name IN_LIST in_deb)
        set(found "${name}")
      endif()
    endforeach()
    if(found STREQUAL "")
      fail("installed by the install rules but not in the package: ${f}")
    else()
      list(APPEND accounted "${found}")
    endif()
  endforeach()
  foreach(f IN LISTS in_deb)
    if(NOT f IN_LIST accounted)
      fail("in the package but not installed by the install rules: ${f}")
    endif()
  endforeach()
  foreach(f IN LISTS required)
    if(NOT f IN_LIST in_deb)
      fail("not in the package: ${f}")
    endif()
  endforeach()
  check_allowed("${in_deb}")

  execute_process(COMMAND ${dpkg_deb} -f "${DEB}" OUTPUT_VARIABLE control RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${DEB} failed: ${status}")
  endif()
  control_field("${control}" Version deb_version)
  control_field("${control}" Architecture arch)
  foreach(check "Package=^zfet$" "Version=^${version}$" "Architecture=^[a-z0-9-]+$"
                "Maintainer=^[^<]+ <[^@>]+@[^>]+>$" "Section=^math$" "Priority=^optional$"
                "Installed-Size=^[0-9]+$" "Description=^[^\n]+\n [^\n]")
    string(REGEX MATCH "^[^=]+" name "${check}")
    string(REGEX REPLACE "^[^=]+=" "" pattern "${check}")
    control_field("${control}" ${name} value)
    if(NOT value MATCHES "${pattern}")
      fail("${DEB}: ${name} is \"${value}\"")
    endif()
  endforeach()
  get_filename_component(deb_name "${DEB}" NAME)
  if(NOT deb_name STREQUAL "zfet_${deb_version}_${arch}.deb")
    fail("${deb_name} is not named zfet_${deb_version}_${arch}.deb")
  endif()
  # Computed from both binaries: the C library and the C++ runtime, zfet's
  # line editing and zfet-calc's Qt.
  control_field("${control}" Depends depends)
  foreach(library libc6 libstdc\\+\\+6 libedit2 libqt6widgets6)
    if(NOT depends MATCHES "(^|, )${library}( |,|$)")
      fail("${DEB}: Depends lacks ${library}: ${depends}")
    endif()
  endforeach()

  # No maintainer scripts: the control archive holds the fields and the
  # checksums only.
  execute_process(COMMAND ${dpkg_deb} -e "${DEB}" "${WORK}/control" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -e ${DEB} failed: ${status}")
  endif()
  file(GLOB members RELATIVE "${WORK}/control" "${WORK}/control/*")
  foreach(m IN LISTS members)
    if(NOT m MATCHES "^(control|md5sums)$")
      fail("${DEB}: control archive holds ${m}")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "MODE must be tree or deb, not \"${MODE}\"")
endif()

if(NOT errors STREQUAL "")
  message(FATAL_ERROR "the package is not as it should be:\n${errors}")
endif()
