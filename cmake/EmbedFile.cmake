# Writes a C++ source file that holds the bytes of a file, so that the
# program carries the file inside itself.
#   cmake -DINPUT=FILE -DOUTPUT=SOURCE -DNAMESPACE=NS -DFUNCTION=NAME -DHEADER=HEADER -P EmbedFile.cmake
# The source defines std::span<const std::uint8_t> NS::NAME() (declared in
# HEADER), returning the bytes.
foreach(var INPUT OUTPUT NAMESPACE FUNCTION HEADER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedFile.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS ${INPUT})
  message(FATAL_ERROR "EmbedFile.cmake: ${INPUT} does not exist")
endif()
file(READ ${INPUT} hex HEX)
file(SIZE ${INPUT} size)
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated from ${name} (${size} bytes) by cmake/EmbedFile.cmake: do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
alignas(64) const std::uint8_t EmbeddedBytes[${size}] = {
${bytes}};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return {EmbeddedBytes, sizeof EmbeddedBytes}; }

}  // namespace ${NAMESPACE}
")
# Only a changed file is written, so that nothing is rebuilt for nothing.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
