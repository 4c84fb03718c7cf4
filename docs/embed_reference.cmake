# Writes the reference's source files (FILES, a list, in their order) into
# the C++ source OUTPUT as byte arrays, for programs that show the reference
# without the source tree at hand. ROOT is cut from the file names kept.
set(arrays "")
set(rows "")
set(n 0)
foreach(f IN LISTS FILES)
  file(READ "${f}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # One line of the array to a line of the text.
  string(REPLACE "'\\x0a'," "'\\x0a',\n    " bytes "${bytes}")
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  file(RELATIVE_PATH name "${ROOT}" "${f}")
  string(APPEND arrays "const char text_${n}[] = {\n    ${bytes}0};\n\n")
  string(APPEND rows "    {\"${name}\", {text_${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
     "// Made at build time from docs/reference/*.txt; edit those files, not this one.\n"
     "#include \"docs/tools/reference_text.h\"\n\n"
     "namespace zfet::reference {\n\n"
     "namespace {\n\n"
     "${arrays}"
     "const SourceText SOURCES[] = {\n${rows}};\n\n"
     "} // namespace\n\n"
     "std::span<const SourceText> built_in_sources() {\n"
     "    return SOURCES;\n"
     "}\n\n"
     "} // namespace zfet::reference\n")
# An unchanged source leaves the output as it is, and nothing is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
