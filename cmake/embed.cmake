# cmake -DOUT=file.cpp -DFILES="a.bmp|b.bmp" -P embed.cmake
# Writes the files' bytes as arrays, with a table from each file's name to its bytes
# (app/Resources.h declares it), so the program carries them in itself.
string(REPLACE "|" ";" FILES "${FILES}")
set(body "// Generated from the pictures in app/res; do not edit.\n#include \"Resources.h\"\n\nnamespace {\n")
set(table "")
set(i 0)
foreach(f IN LISTS FILES)
  get_filename_component(name "${f}" NAME)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kData${i}[${size}] = {\n${bytes}};\n")
  string(APPEND table "    {\"${name}\", kData${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "const Resource kResources[] = {\n${table}};\n} // namespace\n\n"
  "std::span<const Resource> Resources() { return kResources; }\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
