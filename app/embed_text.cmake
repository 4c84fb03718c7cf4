# Writes the text file INPUT into the C++ source OUTPUT as the UTF-16 array
# NAME of zfet::app (declared in HEADER), byte for byte: its line ends stay
# as they are. Only ASCII text is taken, one byte to a UTF-16 unit.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " units "${hex}")
if(units MATCHES "0x[89a-f]")
  message(FATAL_ERROR "${INPUT}: only ASCII text can be embedded")
endif()
# One row of the array to a line of the text.
string(REPLACE "0x0a, " "0x0a,\n    " units "${units}")
file(WRITE "${OUTPUT}.new"
     "// Made at build time from ${INPUT}; edit that file, not this one.\n"
     "#include \"${HEADER}\"\n\n"
     "namespace zfet::app {\n\n"
     "const char16_t ${NAME}[] = {\n    ${units}0};\n\n"
     "} // namespace zfet::app\n")
# An unchanged text leaves the source as it is, and nothing is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
